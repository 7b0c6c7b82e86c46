/*
 * Connects each test to the shared Xvfb server or skips it, and afterwards closes the connection,
 * which a skipped test never opened.
 */
#include "tests/view/XServerTest.h"

#include "tests/view/Xvfb.h"

#include <X11/Xlib.h>

namespace viewtest {

void XServerTest::SetUp()
{
    Xvfb& server = Xvfb::Instance();
    if (!server.Running())
        GTEST_SKIP() << "No X server for the window tests: " << server.Problem();
    display = XOpenDisplay(server.DisplayName().c_str());
    ASSERT_NE(display, nullptr);
}

void XServerTest::TearDown()
{
    if (display != nullptr)
        XCloseDisplay(display);
    display = nullptr;
}

} // namespace viewtest
