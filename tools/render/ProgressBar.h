#pragma once
// A one-line progress bar on standard error, redrawn in place. It shows only
// when standard error is a terminal, so logs and pipes never see it.

#include <cstdint>

namespace Render {

class ProgressBar {
public:
    // Shown when enabled, standard error is a terminal and totalFrames is
    // known and longer than minimumSeconds.
    ProgressBar(bool enabled, int64_t totalFrames, int sampleRate, double minimumSeconds);
    ~ProgressBar();

    void Update(int64_t framesDone);
    // Draws 100 % and ends the line.
    void Finish();

private:
    void Draw(int64_t framesDone);

    bool mShown = false;
    int64_t mTotal = 0;
    int mRate = 1;
    int mLastPercent = -1;
};

} // namespace Render
