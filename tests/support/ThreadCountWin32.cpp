// ThreadCount on Windows: the threads a Toolhelp snapshot lists for this
// process.
#include "tests/support/ThreadCount.h"
#include "platform/win32/Win32.h"

#include <tlhelp32.h>

int testsupport::ThreadCount()
{
    // A thread snapshot spans the whole system whatever process id is passed, hence the owner test
    // in the loop.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    const DWORD self = GetCurrentProcessId();
    int n = 0;
    THREADENTRY32 entry{};
    // Thread32First fails unless dwSize holds the structure's size.
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == self)
            ++n;
        // Thread32Next may have changed dwSize, so it is set again before each call.
        entry.dwSize = sizeof entry;
    }
    CloseHandle(snapshot);
    return n;
}
