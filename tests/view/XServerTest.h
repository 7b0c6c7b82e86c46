#pragma once
// A fixture on the tests' own X server (Xvfb): SetUp skips the test, saying
// why, where there is none, and opens the test's own connection (the
// host's); TearDown closes it. A fixture built on it calls both, and returns
// from its own SetUp when `display` is still null.

#include <gtest/gtest.h>

// Xlib's own name for a connection; its header's macros stay out of here.
struct _XDisplay;

namespace viewtest {

class XServerTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    _XDisplay* display = nullptr;
};

} // namespace viewtest
