/*
 * Owns one Cairo image surface and hands it to the base class to draw into. A frame of unchanged
 * size reuses the image, while a new size replaces it. Pixel reads and PNG writing work on that
 * same image; without one they give a transparent colour and false.
 */
#include "platform/graphics/RasterBackend.h"

#include <cstdint>
#include <cstring>

namespace iplug::igraphics {

RasterBackend::~RasterBackend() {
    EndFrame();
    SetSurface(nullptr);
    if (mImage) cairo_surface_destroy(mImage);
}

void RasterBackend::BeginFrame(const FrameInfo& frame) {
    EndFrame();
    if (!mImage || Width() != frame.pixelWidth || Height() != frame.pixelHeight) {
        // The base is given null before the old image is destroyed, and the new image only once
        // its status is checked.
        SetSurface(nullptr);
        if (mImage) cairo_surface_destroy(mImage);
        mImage = nullptr;
        if (frame.pixelWidth > 0 && frame.pixelHeight > 0) {
            mImage = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame.pixelWidth, frame.pixelHeight);
            // Cairo reports failure with an error surface, not null.
            if (cairo_surface_status(mImage) != CAIRO_STATUS_SUCCESS) {
                cairo_surface_destroy(mImage);
                mImage = nullptr;
            }
        }
        SetSurface(mImage);
    }
    CairoBackend::BeginFrame(frame);
}

int RasterBackend::Width() const { return mImage ? cairo_image_surface_get_width(mImage) : 0; }
int RasterBackend::Height() const { return mImage ? cairo_image_surface_get_height(mImage) : 0; }

IColor RasterBackend::GetPixel(int x, int y) const {
    if (!mImage || x < 0 || y < 0 || x >= Width() || y >= Height()) return IColor(0, 0, 0, 0);
    cairo_surface_flush(mImage);
    const unsigned char* data = cairo_image_surface_get_data(mImage);
    const int stride = cairo_image_surface_get_stride(mImage);
    std::uint32_t p = 0;
    // ARGB32: one native-endian 32-bit word per pixel, alpha premultiplied.
    std::memcpy(&p, data + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 4u, sizeof p);
    const int a = int(p >> 24);
    if (a == 0) return IColor(0, 0, 0, 0);
    // Undoes the premultiplication, rounding to nearest: 64 at alpha 128 gives (16320 + 64) / 128
    // = 128. The return above keeps a from being 0.
    auto unpremultiply = [a](std::uint32_t c) { return int((c * 255u + std::uint32_t(a) / 2u) / std::uint32_t(a)); };
    return IColor(a, unpremultiply((p >> 16) & 0xffu), unpremultiply((p >> 8) & 0xffu), unpremultiply(p & 0xffu));
}

bool RasterBackend::WritePng(const std::string& path) const { return mImage && WritePng(mImage, path); }

} // namespace iplug::igraphics
