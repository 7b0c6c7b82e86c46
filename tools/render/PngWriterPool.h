#pragma once
// Encodes and writes PNG files on a few worker threads, so that the thread
// that runs the simulated clock and draws the editor goes on with the next
// frame meanwhile. Submit copies the frame's pixels; at most Capacity()
// frames wait or are being written at once (Submit waits for room), so the
// memory held stays bounded however long the run. Each file is written
// whole under a temporary name and renamed (RasterBackend::WritePng); the
// bytes depend only on the pixels, never on the thread or the order in
// which the workers finish. A failed file is reported, for the earliest
// frame that failed, by the next Submit or by Finish; nothing after it is
// started then.
//
// Submit and Finish: the one thread that owns the pool.

#include "platform/graphics/RasterBackend.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Render {

class PngWriterPool {
public:
    // threads >= 1.
    explicit PngWriterPool(int threads);
    // Drops the frames not yet started and waits for those being written.
    ~PngWriterPool();
    PngWriterPool(const PngWriterPool&) = delete;
    PngWriterPool& operator=(const PngWriterPool&) = delete;

    // Hands the image over to be written to path; throws RenderError for a
    // frame that failed earlier.
    void Submit(const iplug::igraphics::RasterBackend& image, std::string path);
    // Waits until every frame handed over is written; throws RenderError
    // for the earliest that failed.
    void Finish();

    int Capacity() const { return mCapacity; }

private:
    struct Frame {
        std::int64_t sequence = 0;
        std::string path;
        int width = 0;
        int height = 0;
        int stride = 0;
        std::vector<unsigned char> pixels;  // kept for the next frame
    };

    void Work();
    void ThrowIfFailed(std::unique_lock<std::mutex>& lock);

    const int mCapacity;
    std::mutex mMutex;
    std::condition_variable mWorkReady;  // a frame queued, or stopping
    std::condition_variable mRoomReady;  // a frame done
    std::deque<std::unique_ptr<Frame>> mQueued;
    std::vector<std::unique_ptr<Frame>> mSpare;
    int mHeld = 0;  // frames queued or being written
    bool mStopping = false;
    bool mFailed = false;
    std::int64_t mFailedSequence = 0;
    std::string mFailedPath;
    std::int64_t mNextSequence = 0;
    std::vector<std::thread> mThreads;
};

} // namespace Render
