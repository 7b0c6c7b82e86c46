/*
 * Installs a process-wide Xlib error handler that prints each error and appends it to one list
 * under a mutex. Errors hands out a copy of that list, which Describe turns into one line per
 * error. Nothing here empties the list, so it keeps growing from Prepare on.
 */
#include "tests/juce-host/XlibHost.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <mutex>

namespace XlibHost {

namespace {

std::mutex gMutex;
std::vector<Error> gErrors;

int OnError(Display* display, XErrorEvent* event)
{
    char text[128] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "[x11] %s: request %d, resource 0x%lx, connection %p\n", text, event->request_code,
                 event->resourceid, static_cast<void*>(display));
    // Xlib calls the handler on whichever thread meets the error, while another may be reading the
    // list.
    std::lock_guard lock(gMutex);
    gErrors.push_back({reinterpret_cast<unsigned long>(display), event->error_code, event->request_code,
                       event->resourceid, text});
    return 0;
}

} // namespace

void Prepare()
{
    XInitThreads();
    XSetErrorHandler(OnError);
}

std::vector<Error> Errors()
{
    std::lock_guard lock(gMutex);
    return gErrors;
}

std::string Describe(const std::vector<Error>& errors)
{
    std::string text;
    for (const Error& e : errors)
        text += e.text + " (request " + std::to_string(e.request) + ", resource " + std::to_string(e.resource) +
                ")\n";
    return text;
}

} // namespace XlibHost
