#pragma once
// Threads of this process, as the system lists them (ThreadCountLinux.cpp:
// the kernel's task list; ThreadCountWin32.cpp: a Toolhelp snapshot). Each
// test binary that counts threads compiles its platform's file.

#include <chrono>
#include <thread>

namespace testsupport {

int ThreadCount();

// The thread count once it has stopped changing: a thread that was just
// joined can linger in the task list for a moment, so a baseline taken right
// after a join may count it. Bounded, against a hang only.
inline int SettledThreadCount()
{
    int last = ThreadCount();
    for (int same = 0, i = 0; same < 10 && i < 2000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const int now = ThreadCount();
        same = now == last ? same + 1 : 0;
        last = now;
    }
    return last;
}

} // namespace testsupport
