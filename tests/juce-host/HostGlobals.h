#pragma once

#include <string>

namespace JuceHost {
// Why the private virtual display could not be started (empty when it runs).
extern std::string gDisplayError;
} // namespace JuceHost
