/*
 * Creates a uniquely named temporary file next to the final path, then either renames it over that
 * path or deletes it. The constructor leaves the file closed, so it is written by name. Each
 * object also books that name in a table of slots shared by the whole process, because the signal
 * handler cannot reach the objects themselves.
 */
#include "tools/render/PendingFile.h"

#include "tools/render/RenderError.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Render {

namespace {

// Temporary paths a signal handler may have to remove. Plain arrays: the
// handler can only use what needs no allocation and no lock.
constexpr int kSlots = 8;
constexpr size_t kPathBytes = 4096;
char gSlotPaths[kSlots][kPathBytes];
volatile std::sig_atomic_t gSlotUsed[kSlots] = {};

int TakeSlot(const std::string& path)
{
    if (path.size() >= kPathBytes)
        return -1;
    for (int i = 0; i < kSlots; ++i)
        if (!gSlotUsed[i]) {
            // Copied first, marked used second: the handler takes a marked slot to hold a complete
            // path.
            std::memcpy(gSlotPaths[i], path.c_str(), path.size() + 1);
            gSlotUsed[i] = 1;
            return i;
        }
    return -1;
}

void ReleaseSlot(int slot)
{
    if (slot >= 0)
        gSlotUsed[slot] = 0;
}

extern "C" void RemoveAndDie(int sig)
{
    for (int i = 0; i < kSlots; ++i)
        if (gSlotUsed[i])
            unlink(gSlotPaths[i]);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

mode_t FileMode()
{
    // What an ordinary open() would give: 0666 less the umask.
    const mode_t mask = umask(0);
    // The mask can only be read by replacing it, so the old value goes back at once; 022 gives
    // 0644.
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

std::string CannotWrite(const std::string& path, int error)
{
    return "cannot write " + path + ": " + std::strerror(error);
}

PendingFile::PendingFile(std::string path)
    : mPath(std::move(path))
{
    struct stat st {};
    if (stat(mPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw RenderError("cannot write " + mPath + ": it is a directory");
    // mkstemp replaces the six X in place, so it needs a writable, null-terminated buffer.
    std::vector<char> name(mPath.begin(), mPath.end());
    for (const char c : std::string_view(".XXXXXX"))
        name.push_back(c);
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        if (errno == ENOENT)
            throw RenderError("cannot write " + mPath + ": its directory does not exist");
        throw RenderError(CannotWrite(mPath, errno));
    }
    // mkstemp opens the file to its owner only.
    fchmod(fd, FileMode());
    close(fd);
    mTemporary = name.data();
    mPending = true;
    mSlot = TakeSlot(mTemporary);
}

PendingFile::~PendingFile()
{
    Discard();
}

void PendingFile::Commit()
{
    if (!mPending)
        return;
    if (std::rename(mTemporary.c_str(), mPath.c_str()) != 0) {
        // Kept before Discard, whose remove may overwrite errno.
        const int error = errno;
        Discard();
        throw RenderError(CannotWrite(mPath, error));
    }
    mPending = false;
    ReleaseSlot(mSlot);
    mSlot = -1;
}

void PendingFile::Discard() noexcept
{
    if (mPending) {
        std::remove(mTemporary.c_str());
        mPending = false;
    }
    // Freed after the removal, so that a signal in between still finds the path.
    ReleaseSlot(mSlot);
    mSlot = -1;
}

void RemovePendingFilesOnSignals()
{
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        std::signal(sig, RemoveAndDie);
}

} // namespace Render
