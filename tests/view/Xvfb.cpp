#include "tests/view/Xvfb.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace viewtest {
namespace {

std::string FindOnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

} // namespace

Xvfb& Xvfb::Instance()
{
    static Xvfb server;
    return server;
}

Xvfb::Xvfb(Xvfb&& other) noexcept
    : mPid(other.mPid)
    , mDisplay(std::move(other.mDisplay))
    , mProblem(std::move(other.mProblem))
{
    other.mPid = -1;
}

void Xvfb::Kill()
{
    if (mPid > 0) {
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
    }
    mPid = -1;
}

Xvfb::Xvfb(bool setDisplay)
{
    const std::string binary = FindOnPath("Xvfb");
    if (binary.empty()) {
        mProblem = "Xvfb is not installed (Debian package xvfb, listed in scripts/apt/view.txt)";
        return;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        mProblem = "no pipe for Xvfb";
        return;
    }
    mPid = fork();
    if (mPid == 0) {
        // Ends with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(fds[0]);
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        const std::string fd = std::to_string(fds[1]);
        // Large enough for the editor at twice its size, and for eight
        // editors side by side (a window that another covers has no
        // pixels to read back).
        execl(binary.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "4480x1120x24", "-nolisten", "tcp",
              "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (mPid < 0) {
        close(fds[0]);
        mProblem = "could not start Xvfb";
        return;
    }
    // The server writes its display number once it accepts connections. The
    // wait is only a guard against a server that hangs; nothing is timed.
    std::string number;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0)
            break;
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) {
        mProblem = "Xvfb did not report a display";
        kill(mPid, SIGTERM);
        waitpid(mPid, nullptr, 0);
        mPid = -1;
        return;
    }
    mDisplay = ":" + number;
    if (setDisplay)
        setenv("DISPLAY", mDisplay.c_str(), 1);
}

Xvfb::~Xvfb()
{
    if (mPid > 0) {
        kill(mPid, SIGTERM);
        waitpid(mPid, nullptr, 0);
    }
}

} // namespace viewtest
