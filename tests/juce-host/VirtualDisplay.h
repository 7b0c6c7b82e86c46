#pragma once

#include <string>
#include <sys/types.h>

// A private Xvfb on a display number the server picks itself (-displayfd),
// so parallel test processes never fight over one. DISPLAY points at it for
// as long as the object lives.
class VirtualDisplay {
public:
    VirtualDisplay() = default;
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    ~VirtualDisplay();

    // Returns false with a reason when the server cannot be started.
    bool Start(const std::string& xvfbPath, std::string& error);
    const std::string& Name() const { return mName; }

private:
    pid_t mPid = -1;
    std::string mName;
};
