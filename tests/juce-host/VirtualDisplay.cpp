/*
 * Forks an X server, waits on a pipe for the display number it reports, and exports that number as
 * DISPLAY for the whole process. Start blocks until a complete line has arrived or the wait fails;
 * the destructor ends the child and reaps it, so no zombie stays behind.
 */
#include "tests/juce-host/VirtualDisplay.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

VirtualDisplay::~VirtualDisplay()
{
    if (mPid > 0) {
        kill(mPid, SIGTERM);
        int status = 0;
        waitpid(mPid, &status, 0);
    }
}

bool VirtualDisplay::Start(const std::string& xvfbPath, std::string& error)
{
    if (xvfbPath.empty() || access(xvfbPath.c_str(), X_OK) != 0) {
        error = "Xvfb not found (package xvfb)";
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // The server goes with the host, even when the host crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may die before prctl takes effect, and then no signal would follow. A parent
        // of 1 means init has already adopted the child.
        if (getppid() == 1)
            _exit(1);
        close(fds[0]);
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, STDIN_FILENO);
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        // The pipe has no close-on-exec flag, so its write end stays open across execl under the
        // same number.
        const std::string fd = std::to_string(fds[1]);
        execl(xvfbPath.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-nolisten",
              "tcp", "-noreset", static_cast<char*>(nullptr));
        // _exit skips the exit handlers and stdio buffers inherited from the parent.
        _exit(127);
    }
    // While the parent held this write end, read could not report end of file for a dead server.
    close(fds[1]);
    // Set before the wait, so the destructor also ends a server that never reports.
    mPid = pid;

    // The server writes its display number and a newline once it accepts
    // clients. Thirty seconds covers a loaded two-core machine.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos) {
        if (poll(&p, 1, 30000) <= 0)
            break;
        char buffer[16];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        number.append(buffer, static_cast<size_t>(got));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        error = "Xvfb did not report a display number";
        return false;
    }
    // "99\n" becomes "99" here and ":99" as the name.
    number.erase(number.find('\n'));
    mName = ":" + number;
    setenv("DISPLAY", mName.c_str(), 1);
    return true;
}
