/*
 * Turns a running frame count into a text bar, a percentage and elapsed seconds. The constructor
 * decides once whether anything is drawn, and mLastPercent carries the last drawn state from one
 * call to the next.
 */
#include "tools/render/ProgressBar.h"

#include <cstdio>
#include <unistd.h>

namespace Render {

ProgressBar::ProgressBar(bool enabled, int64_t totalFrames, int sampleRate, double minimumSeconds)
    : mTotal(totalFrames)
    , mRate(sampleRate > 0 ? sampleRate : 1)
{
    // A total of 0 or less keeps mShown false, so the divisions by mTotal are not reached.
    mShown = enabled && totalFrames > 0 && static_cast<double>(totalFrames) / mRate > minimumSeconds &&
             isatty(STDERR_FILENO) == 1;
}

ProgressBar::~ProgressBar()
{
    // An error ends the run mid-way: its message starts on a fresh line.
    if (mShown && mLastPercent >= 0 && mLastPercent < 100)
        std::fputc('\n', stderr);
}

void ProgressBar::Update(int64_t framesDone)
{
    if (!mShown)
        return;
    const int percent = static_cast<int>(framesDone * 100 / mTotal);
    // Redrawn only when the whole percentage changes; the initial -1 makes the first call draw
    // even 0 %.
    if (percent != mLastPercent)
        Draw(framesDone);
}

void ProgressBar::Finish()
{
    if (!mShown)
        return;
    Draw(mTotal);
    std::fputc('\n', stderr);
}

void ProgressBar::Draw(int64_t framesDone)
{
    constexpr int kWidth = 40;
    if (framesDone > mTotal)
        framesDone = mTotal;
    const int percent = static_cast<int>(framesDone * 100 / mTotal);
    // Rounds down: a quarter done gives 25 % and 10 of 40 marks.
    const int filled = static_cast<int>(framesDone * kWidth / mTotal);
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = '\0';
    std::fprintf(stderr, "\r[%s] %3d%%  %.1f / %.1f s", bar, percent, static_cast<double>(framesDone) / mRate,
                 static_cast<double>(mTotal) / mRate);
    std::fflush(stderr);
    mLastPercent = percent;
}

} // namespace Render
