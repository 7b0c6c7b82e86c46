#pragma once
// Video frames as numbered PNG files in one folder: frame-000001.png,
// frame-000002.png, ... (the pattern frame-%06d.png that video tools take).
// Each file is written whole through the raster back end. Until Commit, the
// frames of this run are removed again on destruction (and the folder too,
// when this run created it); Commit also removes frames a longer earlier run
// left after this run's last, so the folder holds exactly one sequence.
//
// With more than one job the frames are encoded and written by a pool of
// that many worker threads (PngWriterPool), in the background of the run;
// the files are the same to the byte as with one job, which writes each
// frame at once on the calling thread.

#include "platform/graphics/RasterBackend.h"

#include "tools/render/PngWriterPool.h"

#include <memory>
#include <string>

namespace Render {

class FrameSequence {
public:
    // Creates the folder if it does not exist (its parent must) and checks
    // that it takes files; throws RenderError. jobs >= 1.
    explicit FrameSequence(std::string folder, int jobs = 1);
    ~FrameSequence();
    FrameSequence(const FrameSequence&) = delete;
    FrameSequence& operator=(const FrameSequence&) = delete;

    // Writes the next frame, or hands it over to be written; throws
    // RenderError (also for an earlier frame handed over).
    void Write(const iplug::igraphics::RasterBackend& image);
    // Waits until every frame is written; throws RenderError. Before Commit.
    void Finish();
    int Count() const { return mCount; }
    const std::string& Folder() const { return mFolder; }
    void Commit() noexcept;

private:
    std::string FramePath(int number) const;

    std::string mFolder;
    bool mCreatedFolder = false;
    bool mCommitted = false;
    int mCount = 0;
    std::unique_ptr<PngWriterPool> mPool;  // null with one job
};

} // namespace Render
