#pragma once
// A private X server for the window tests: Xvfb on a display number it picks
// itself (-displayfd), so parallel test runs never collide. DISPLAY points at
// it for as long as it runs.

#include <string>
#include <sys/types.h>

namespace viewtest {

class Xvfb {
public:
    // Starts the server once per process; later calls return the same one.
    // It sets DISPLAY.
    static Xvfb& Instance();
    // A server of its own (DISPLAY untouched), for a test that ends it.
    static Xvfb StartPrivate() { return Xvfb(false); }
    // Ends the server at once, as a crash would.
    void Kill();

    Xvfb(Xvfb&& other) noexcept;

    // False when the binary is missing or the server did not come up;
    // Problem() then says why.
    bool Running() const { return mPid > 0 && !mDisplay.empty(); }
    const std::string& Problem() const { return mProblem; }
    const std::string& DisplayName() const { return mDisplay; }

    ~Xvfb();

private:
    explicit Xvfb(bool setDisplay = true);
    pid_t mPid = -1;
    std::string mDisplay;
    std::string mProblem;
};

} // namespace viewtest
