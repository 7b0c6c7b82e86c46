/*
 * Captures what a context draws as plain pixel arrays and measures how two captures differ.
 * RasterPicture redraws the context through a temporary raster back end, Compare counts
 * mismatching pixels, and WriteDifference saves both pictures and a map through WritePng.
 */
#include "tests/support/Picture.h"

#include "platform/graphics/IGraphics.h"
#include "platform/graphics/RasterBackend.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace testsupport {

Picture Picture::Crop(int x, int y, int w, int h) const
{
    Picture out;
    // A rectangle may touch the edge: x = 90 with w = 10 fits a width of 100, while w = 11 returns
    // the empty picture.
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > width || y + h > height)
        return out;
    out.width = w;
    out.height = h;
    out.rgb.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col)
            out.rgb.push_back(At(col, row));
    return out;
}

bool Picture::WritePng(const std::string& path) const
{
    if (width <= 0 || height <= 0)
        return false;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    // Cairo may pad its rows, so each is copied to its own stride offset. An RGB24 pixel is a
    // native 32-bit word with the top byte unused, which lets 0xRRGGBB go in unchanged.
    for (int y = 0; y < height; ++y)
        std::memcpy(data + static_cast<size_t>(y) * static_cast<size_t>(stride),
                    rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width), 4u * static_cast<size_t>(width));
    // Cairo has to be told that the pixels were written directly, not through its own drawing
    // calls.
    cairo_surface_mark_dirty(s);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

Picture RasterPicture(iplug::igraphics::IGraphics& graphics)
{
    auto* saved = graphics.GetBackend();
    iplug::igraphics::RasterBackend raster;
    graphics.SetBackend(&raster);
    graphics.Draw(false);
    // The saved back end returns before raster is destroyed; otherwise the context would keep a
    // dangling pointer.
    graphics.SetBackend(saved);
    Picture p;
    p.width = raster.Width();
    p.height = raster.Height();
    p.rgb.reserve(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const auto c = raster.GetPixel(x, y);
            p.rgb.push_back(uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | uint32_t(c.B));
        }
    return p;
}

Difference Compare(const Picture& a, const Picture& b, int tolerance)
{
    Difference d;
    if (a.width != b.width || a.height != b.height) {
        // Pixels cannot be paired here, so the larger picture's whole count is reported, whatever
        // the tolerance.
        d.largest = 255;
        d.differing = d.over = static_cast<long>(std::max(a.rgb.size(), b.rgb.size()));
        return d;
    }
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        int worst = 0;
        // The worst channel decides, not the sum: 0x102030 against 0x122033 is off by 3, which
        // counts as differing but not as over at tolerance 3.
        for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(int((a.rgb[i] >> shift) & 0xff) - int((b.rgb[i] >> shift) & 0xff)));
        d.largest = std::max(d.largest, worst);
        if (worst > 0)
            ++d.differing;
        if (worst > tolerance)
            ++d.over;
    }
    return d;
}

void WriteDifference(const Picture& a, const Picture& b, const std::string& folder, const std::string& name)
{
    const std::string base = folder + "/" + name;
    a.WritePng(base + "-a.png");
    b.WritePng(base + "-b.png");
    Picture diff = a;
    // Stops at the shorter array, so sizes may differ; white marks a mismatch, black a match.
    for (size_t i = 0; i < diff.rgb.size() && i < b.rgb.size(); ++i)
        diff.rgb[i] = a.rgb[i] == b.rgb[i] ? 0 : 0xffffff;
    diff.WritePng(base + "-difference.png");
}

} // namespace testsupport
