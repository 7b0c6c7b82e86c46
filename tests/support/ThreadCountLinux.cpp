// ThreadCount on Linux: the entries of the kernel's task list.
#include "tests/support/ThreadCount.h"

#include <filesystem>

int testsupport::ThreadCount()
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}
