#include "platform/graphics/FrameImage.h"

#include "platform/graphics/IPixelStorage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace iplug::igraphics {
namespace {

// More rectangles than this are put as one: each put has a cost of its own.
constexpr std::size_t kMaxChanges = 8;

// Integer division rounding towards minus infinity, so that a picture larger
// than the window is cut evenly on both sides.
int FloorHalf(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

std::uint32_t Premultiplied(const IColor& c) {
    const auto scale = [a = std::uint32_t(c.A)](int v) { return (std::uint32_t(v) * a + 127u) / 255u; };
    return std::uint32_t(c.A) << 24 | scale(c.R) << 16 | scale(c.G) << 8 | scale(c.B);
}

} // namespace

FrameImage::FrameImage(IPixelStorage* storage) : mStorage(storage) {}

FrameImage::~FrameImage() { Clear(); }

void FrameImage::DropSurfaces() {
    mBackend.EndFrame();
    mBackend.SetSurface(nullptr);
    if (mPictureSurface) cairo_surface_destroy(mPictureSurface);
    if (mImage) cairo_surface_destroy(mImage);
    mPictureSurface = mImage = nullptr;
}

void FrameImage::Clear() {
    DropSurfaces();
    if (mFromStorage && mStorage) mStorage->ReleasePixels();
    mOwnData.reset();
    mFromStorage = false;
    mData = nullptr;
    mWidth = mHeight = mStride = 0;
    mPicture = {};
    mMarginsDone = false;
    mChanges.clear();
}

bool FrameImage::Resize(int width, int height) {
    if (mImage && width == mWidth && height == mHeight) return true;
    Clear();
    if (width <= 0 || height <= 0) return false;
    int stride = 0;
    unsigned char* data = mStorage ? mStorage->AllocatePixels(width, height, stride) : nullptr;
    if (data && (stride < 4 * width || stride % 4 != 0)) {
        mStorage->ReleasePixels();
        data = nullptr;
    }
    if (data) {
        mFromStorage = true;
    } else {
        stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
        if (stride <= 0) return false;
        mOwnData.reset(new (std::nothrow) unsigned char[std::size_t(stride) * std::size_t(height)]);
        if (!mOwnData) return false;
        data = mOwnData.get();
    }
    mImage = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(mImage) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mImage);
        mImage = nullptr;
        Clear();
        return false;
    }
    mData = data;
    mWidth = width;
    mHeight = height;
    mStride = stride;
    // Nothing undefined ever reaches the window: margin colour until the
    // first frame draws the picture.
    const std::uint32_t margin = Premultiplied(mMarginColor);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(mData + std::size_t(y) * std::size_t(mStride));
        std::fill(row, row + width, margin);
    }
    cairo_surface_mark_dirty(mImage);
    mChanges.assign(1, PixelRect{0, 0, width, height});
    return true;
}

void FrameImage::SetMarginColor(const IColor& color) {
    if (color == mMarginColor) return;
    mMarginColor = color;
    mMarginsDone = false;
}

unsigned FrameImage::PixelAt(int x, int y) const {
    if (!mData || x < 0 || y < 0 || x >= mWidth || y >= mHeight) return 0;
    std::uint32_t p = 0;
    std::memcpy(&p, mData + std::size_t(y) * std::size_t(mStride) + std::size_t(x) * 4u, sizeof p);
    return p & 0xffffffu;
}

void FrameImage::Place(int pictureWidth, int pictureHeight) {
    if (!mImage) return;
    const PixelRect picture{FloorHalf(mWidth - pictureWidth), FloorHalf(mHeight - pictureHeight), pictureWidth,
                            pictureHeight};
    if (picture != mPicture || !mPictureSurface) {
        mBackend.SetSurface(nullptr);
        if (mPictureSurface) cairo_surface_destroy(mPictureSurface);
        mPictureSurface = nullptr;
        if (picture != mPicture) mMarginsDone = false;
        mPicture = picture;
        // An image surface over the visible part of the picture, on the same
        // memory: Cairo draws into it exactly as into an image of its own,
        // whatever the row length. A picture larger than the window is cut,
        // its origin moved by whole pixels.
        const PixelRect visible = picture.Intersect({0, 0, mWidth, mHeight});
        if (!visible.Empty()) {
            unsigned char* origin = mData + std::size_t(visible.y) * std::size_t(mStride) + std::size_t(visible.x) * 4u;
            mPictureSurface =
                cairo_image_surface_create_for_data(origin, CAIRO_FORMAT_ARGB32, visible.w, visible.h, mStride);
            if (cairo_surface_status(mPictureSurface) != CAIRO_STATUS_SUCCESS) {
                cairo_surface_destroy(mPictureSurface);
                mPictureSurface = nullptr;
            } else if (visible.x != picture.x || visible.y != picture.y) {
                cairo_surface_set_device_offset(mPictureSurface, picture.x - visible.x, picture.y - visible.y);
            }
        }
    }
    if (!mMarginsDone) FillMargins();
}

void FrameImage::FillMargins() {
    mMarginsDone = true;
    const PixelRect all{0, 0, mWidth, mHeight};
    const PixelRect inner = mPicture.Intersect(all);
    PixelRect bands[4];
    if (inner.Empty()) {
        bands[0] = all;
    } else {
        bands[0] = {0, 0, mWidth, inner.y};                                     // above
        bands[1] = {0, inner.y + inner.h, mWidth, mHeight - (inner.y + inner.h)}; // below
        bands[2] = {0, inner.y, inner.x, inner.h};                               // left
        bands[3] = {inner.x + inner.w, inner.y, mWidth - (inner.x + inner.w), inner.h}; // right
    }
    const std::uint32_t margin = Premultiplied(mMarginColor);
    cairo_surface_flush(mImage);
    for (const PixelRect& band : bands) {
        if (band.Empty()) continue;
        for (int y = band.y; y < band.y + band.h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(mData + std::size_t(y) * std::size_t(mStride));
            std::fill(row + band.x, row + band.x + band.w, margin);
        }
        AddChange(band);
    }
    cairo_surface_mark_dirty(mImage);
}

void FrameImage::AddChange(const PixelRect& rect) {
    PixelRect r = rect.Intersect({0, 0, mWidth, mHeight});
    if (r.Empty()) return;
    // Overlapping rectangles become one, so no pixel is put twice.
    for (std::size_t i = 0; i < mChanges.size();) {
        if (!mChanges[i].Intersect(r).Empty()) {
            r = r.Union(mChanges[i]);
            mChanges.erase(mChanges.begin() + std::ptrdiff_t(i));
            i = 0;
        } else {
            ++i;
        }
    }
    mChanges.push_back(r);
    // Too many: the two whose union adds the least area become one (and so
    // on), so that scattered small changes do not grow into the whole window.
    while (mChanges.size() > kMaxChanges) {
        const auto area = [](const PixelRect& p) { return long(p.w) * long(p.h); };
        std::size_t bi = 0, bj = 1;
        long best = -1;
        for (std::size_t i = 0; i < mChanges.size(); ++i)
            for (std::size_t j = i + 1; j < mChanges.size(); ++j) {
                const long added = area(mChanges[i].Union(mChanges[j])) - area(mChanges[i]) - area(mChanges[j]);
                if (best < 0 || added < best) best = added, bi = i, bj = j;
            }
        const PixelRect merged = mChanges[bi].Union(mChanges[bj]);
        mChanges.erase(mChanges.begin() + std::ptrdiff_t(bj));
        mChanges.erase(mChanges.begin() + std::ptrdiff_t(bi));
        AddChange(merged);
    }
}

std::vector<PixelRect> FrameImage::TakeChanges() {
    std::vector<PixelRect> out;
    out.swap(mChanges);
    return out;
}

void FrameImage::PictureBackend::BeginFrame(const FrameInfo& frame) {
    EndFrame();
    mImage.Place(frame.pixelWidth, frame.pixelHeight);
    SetSurface(mImage.mPictureSurface);
    mInFrame = mImage.mPictureSurface != nullptr;
    CairoBackend::BeginFrame(frame);
}

void FrameImage::PictureBackend::EndFrame() {
    CairoBackend::EndFrame();
    if (!mInFrame) return;
    mInFrame = false;
    // What the frame changed, from picture to window pixels: its clip, or
    // over the static layer only the moving parts' pixels.
    const PixelRect& picture = mImage.mPicture;
    for (const PixelRect& r : LastChanges())
        mImage.AddChange(PixelRect{picture.x + r.x, picture.y + r.y, r.w, r.h}.Intersect(picture));
}

} // namespace iplug::igraphics
