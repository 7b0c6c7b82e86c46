/*
 * Writes numbered PNG frames into a folder, either directly or through a worker pool, and takes
 * them back unless the run is committed. mCount is both the number of the last accepted frame and
 * the limit for the clean-up. The expected order is Write for each frame, then Finish, then
 * Commit.
 */
#include "tools/render/FrameSequence.h"

#include "tools/render/PendingFile.h"
#include "tools/render/RenderError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Render {

FrameSequence::FrameSequence(std::string folder, int jobs)
    : mFolder(std::move(folder))
{
    struct stat st {};
    if (stat(mFolder.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            throw RenderError("--frames " + mFolder + ": not a directory");
    } else if (mkdir(mFolder.c_str(), 0777) == 0) {
        // Remembered so that clean-up never removes a folder that was there before.
        mCreatedFolder = true;
    } else {
        throw RenderError("--frames " + mFolder + ": cannot create the directory: " + std::strerror(errno));
    }
    try {
        // Fails now, not after the analysis, when the folder takes no files.
        PendingFile probe(FramePath(1));
    } catch (...) {
        // The destructor does not run when a constructor throws, so the new folder is removed
        // here.
        if (mCreatedFolder)
            rmdir(mFolder.c_str());
        throw;
    }
    if (jobs > 1)
        mPool = std::make_unique<PngWriterPool>(jobs);
}

FrameSequence::~FrameSequence()
{
    // The workers end first: none may still create a frame being removed.
    mPool.reset();
    if (mCommitted)
        return;
    // Frames go before the folder, because rmdir only removes an empty one.
    for (int n = 1; n <= mCount; ++n)
        std::remove(FramePath(n).c_str());
    if (mCreatedFolder)
        rmdir(mFolder.c_str());
}

std::string FrameSequence::FramePath(int number) const
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", number);
    return mFolder + "/" + name;
}

void FrameSequence::Write(const iplug::igraphics::RasterBackend& image)
{
    const std::string path = FramePath(mCount + 1);
    if (mPool) {
        mPool->Submit(image, path);
    } else if (!image.WritePng(path)) {
        throw RenderError("cannot write " + path);
    }
    // Counted only once the frame was written or handed over without an exception.
    ++mCount;
}

void FrameSequence::Finish()
{
    if (mPool)
        mPool->Finish();
}

void FrameSequence::Commit() noexcept
{
    mCommitted = true;
    // After 100 frames this removes 101, 102 and so on, stopping at the first number that is
    // missing, not a regular file or not removable.
    for (int n = mCount + 1;; ++n) {
        const std::string stale = FramePath(n);
        struct stat st {};
        if (stat(stale.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || std::remove(stale.c_str()) != 0)
            break;
    }
}

} // namespace Render
