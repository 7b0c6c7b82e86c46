#pragma once
// A problem with what the user gave us (an option, the input file, an output
// path). The message is one line that names the problem; main prints it and
// exits with status 2.

#include <stdexcept>
#include <string>

namespace Render {

class RenderError : public std::runtime_error {
public:
    explicit RenderError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace Render
