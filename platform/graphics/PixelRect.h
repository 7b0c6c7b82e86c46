#pragma once
// A rectangle of whole output pixels: x, y of the top-left corner, width,
// height. What a frame changed, what a window puts on the screen.

#include <algorithm>

namespace iplug::igraphics {

struct PixelRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    bool Empty() const { return w <= 0 || h <= 0; }
    bool Contains(const PixelRect& o) const { return x <= o.x && y <= o.y && x + w >= o.x + o.w && y + h >= o.y + o.h; }
    PixelRect Intersect(const PixelRect& o) const {
        const int l = std::max(x, o.x), t = std::max(y, o.y);
        const int r = std::min(x + w, o.x + o.w), b = std::min(y + h, o.y + o.h);
        if (r <= l || b <= t) return {};
        return {l, t, r - l, b - t};
    }
    PixelRect Union(const PixelRect& o) const {
        if (Empty()) return o;
        if (o.Empty()) return *this;
        const int l = std::min(x, o.x), t = std::min(y, o.y);
        const int r = std::max(x + w, o.x + o.w), b = std::max(y + h, o.y + o.h);
        return {l, t, r - l, b - t};
    }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

} // namespace iplug::igraphics
