/*
 * Compares two Cairo image surfaces word by word and folds the result into a count, the largest
 * channel gap and a bounding box, which the stream operator turns into a sentence for a test's
 * message. A count of -1 marks a pair that cannot be compared, and the operator then prints none
 * of the other fields.
 */
#include "tests/support/SurfaceDifference.h"

#include <cairo.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace testsupport {

SurfaceDifference CompareSurfaces(cairo_surface_t* a, cairo_surface_t* b)
{
    SurfaceDifference d;
    // Pixel memory is read directly below, so drawing still pending in Cairo has to reach it
    // first.
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b) || w <= 0 || h <= 0) {
        d.pixels = -1;
        return d;
    }
    // The box starts inside out so that the first differing pixel sets all four edges. For equal
    // images it stays that way, so it means something only when pixels is above 0.
    d.x0 = w, d.y0 = h;
    for (int y = 0; y < h; ++y) {
        const auto* ra = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(a) +
                                                                std::size_t(y) * cairo_image_surface_get_stride(a));
        const auto* rb = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(b) +
                                                                std::size_t(y) * cairo_image_surface_get_stride(b));
        for (int x = 0; x < w; ++x) {
            if (ra[x] == rb[x])
                continue;
            ++d.pixels;
            // Channels are compared as int because an unsigned difference would wrap: 0x2c against
            // 0x30 gives 4.
            for (int shift = 0; shift < 32; shift += 8)
                d.maxLevel = std::max(d.maxLevel, std::abs(int((ra[x] >> shift) & 0xffu) - int((rb[x] >> shift) & 0xffu)));
            d.x0 = std::min(d.x0, x), d.y0 = std::min(d.y0, y), d.x1 = std::max(d.x1, x), d.y1 = std::max(d.y1, y);
        }
    }
    return d;
}

std::ostream& operator<<(std::ostream& os, const SurfaceDifference& d)
{
    if (d.pixels < 0)
        return os << "the image sizes differ";
    return os << d.pixels << " pixels differ, by at most " << d.maxLevel << " levels, within x " << d.x0 << ".."
              << d.x1 << ", y " << d.y0 << ".." << d.y1;
}

} // namespace testsupport
