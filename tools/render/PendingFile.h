#pragma once
// An output file that appears whole or not at all: it is written under a
// temporary name in the same folder and renamed over the final path only by
// Commit. Until then (an error, an exception, Ctrl-C) the temporary file is
// removed again, so a failed run leaves nothing behind.

#include <string>

namespace Render {

class PendingFile {
public:
    // Creates the temporary file beside path; throws RenderError naming path
    // when the folder cannot take it (missing, read-only, path a folder).
    explicit PendingFile(std::string path);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::string& Path() const { return mPath; }
    const std::string& TemporaryPath() const { return mTemporary; }

    // Renames the temporary file over the final path; throws RenderError.
    void Commit();
    // Removes the temporary file (nothing after a Commit).
    void Discard() noexcept;

private:
    std::string mPath;
    std::string mTemporary;
    int mSlot = -1;
    bool mPending = false;
};

// Removes the temporary files of every PendingFile still open when the
// process is interrupted (SIGINT, SIGTERM, SIGHUP), then dies of the signal.
void RemovePendingFilesOnSignals();

// The message for a failed system call on path: "cannot write PATH: why".
std::string CannotWrite(const std::string& path, int error);

} // namespace Render
