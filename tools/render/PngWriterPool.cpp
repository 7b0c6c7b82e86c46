#include "tools/render/PngWriterPool.h"

#include "tools/render/RenderError.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace Render {

PngWriterPool::PngWriterPool(int threads)
    // Two frames beyond one per thread: the drawing thread never waits while
    // a worker is free, and memory stays a few frames.
    : mCapacity(std::max(threads, 1) + 2)
{
    mThreads.reserve(static_cast<size_t>(std::max(threads, 1)));
    for (int i = 0; i < std::max(threads, 1); ++i)
        mThreads.emplace_back([this] { Work(); });
}

PngWriterPool::~PngWriterPool()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
        mHeld -= static_cast<int>(mQueued.size());
        mQueued.clear();
    }
    mWorkReady.notify_all();
    for (std::thread& t : mThreads)
        t.join();
}

void PngWriterPool::ThrowIfFailed(std::unique_lock<std::mutex>& lock)
{
    if (!mFailed)
        return;
    // The frames still being written finish first: the error names the
    // earliest that failed, and nothing of this run is created after the
    // caller has cleaned up.
    mRoomReady.wait(lock, [this] { return mHeld == 0; });
    throw RenderError("cannot write " + mFailedPath);
}

void PngWriterPool::Submit(const iplug::igraphics::RasterBackend& image, std::string path)
{
    std::unique_ptr<Frame> frame;
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mRoomReady.wait(lock, [this] { return mHeld < mCapacity || mFailed; });
        ThrowIfFailed(lock);
        if (!mSpare.empty()) {
            frame = std::move(mSpare.back());
            mSpare.pop_back();
        }
    }
    if (!frame)
        frame = std::make_unique<Frame>();

    // The copy is made here, on the drawing thread, while the image is ours.
    cairo_surface_t* surface = image.GetSurface();
    if (surface == nullptr || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
        throw RenderError("cannot write " + path);
    cairo_surface_flush(surface);
    frame->sequence = mNextSequence++;
    frame->path = std::move(path);
    frame->width = cairo_image_surface_get_width(surface);
    frame->height = cairo_image_surface_get_height(surface);
    frame->stride = cairo_image_surface_get_stride(surface);
    const size_t bytes = static_cast<size_t>(frame->stride) * static_cast<size_t>(frame->height);
    frame->pixels.resize(bytes);
    std::memcpy(frame->pixels.data(), cairo_image_surface_get_data(surface), bytes);

    {
        std::lock_guard<std::mutex> lock(mMutex);
        mQueued.push_back(std::move(frame));
        ++mHeld;
    }
    mWorkReady.notify_one();
}

void PngWriterPool::Finish()
{
    std::unique_lock<std::mutex> lock(mMutex);
    mRoomReady.wait(lock, [this] { return mHeld == 0; });
    ThrowIfFailed(lock);
}

void PngWriterPool::Work()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mWorkReady.wait(lock, [this] { return mStopping || !mQueued.empty(); });
        if (mQueued.empty())
            return;  // stopping, nothing left
        std::unique_ptr<Frame> frame = std::move(mQueued.front());
        mQueued.pop_front();
        lock.unlock();

        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            frame->pixels.data(), CAIRO_FORMAT_ARGB32, frame->width, frame->height, frame->stride);
        const bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
                             iplug::igraphics::RasterBackend::WritePng(surface, frame->path);
        cairo_surface_destroy(surface);

        lock.lock();
        if (!written && (!mFailed || frame->sequence < mFailedSequence)) {
            mFailed = true;
            mFailedSequence = frame->sequence;
            mFailedPath = frame->path;
        }
        if (mFailed) {
            // Nothing more is started after a failure.
            mHeld -= static_cast<int>(mQueued.size());
            mQueued.clear();
        }
        --mHeld;
        mSpare.push_back(std::move(frame));
        mRoomReady.notify_all();
    }
}

} // namespace Render
