#pragma once
// Video frames as numbered PNG files in one folder: frame-000001.png,
// frame-000002.png, ... (the pattern frame-%06d.png that video tools take).
// Each file is written whole through the raster back end. Until Commit, the
// frames of this run are removed again on destruction (and the folder too,
// when this run created it); Commit also removes frames a longer earlier run
// left after this run's last, so the folder holds exactly one sequence.

#include "platform/graphics/RasterBackend.h"

#include <string>

namespace Render {

class FrameSequence {
public:
    // Creates the folder if it does not exist (its parent must) and checks
    // that it takes files; throws RenderError.
    explicit FrameSequence(std::string folder);
    ~FrameSequence();
    FrameSequence(const FrameSequence&) = delete;
    FrameSequence& operator=(const FrameSequence&) = delete;

    // Writes the next frame; throws RenderError.
    void Write(const iplug::igraphics::RasterBackend& image);
    int Count() const { return mCount; }
    const std::string& Folder() const { return mFolder; }
    void Commit() noexcept;

private:
    std::string FramePath(int number) const;

    std::string mFolder;
    bool mCreatedFolder = false;
    bool mCommitted = false;
    int mCount = 0;
};

} // namespace Render
