#pragma once

#include <string>
#include <vector>

// What a GUI host application does with Xlib before anything else: thread
// support on (the plug-in's editor may talk to the server from its own
// thread) and an error handler that keeps errors instead of letting Xlib
// end the process. JUCE does both itself only inside a JUCEApplication,
// which this console host is not.
namespace XlibHost {

// Once, before the first Xlib call of the process.
void Prepare();

struct Error {
    unsigned long connection; // the Display's address
    int code;
    int request;
    unsigned long resource;
    std::string text;
};
std::vector<Error> Errors();
std::string Describe(const std::vector<Error>& errors);

} // namespace XlibHost
