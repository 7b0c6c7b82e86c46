#pragma once
// A colour as alpha, red, green and blue, each an integer 0..255. Alpha 255 is
// opaque. The constructor clamps each channel into range so a colour is always
// valid, whatever arithmetic produced its inputs.

#include <algorithm>

namespace iplug::igraphics {

struct IColor {
    int A = 255;
    int R = 0;
    int G = 0;
    int B = 0;

    constexpr IColor() = default;
    constexpr IColor(int a, int r, int g, int b)
        : A(std::clamp(a, 0, 255)), R(std::clamp(r, 0, 255)), G(std::clamp(g, 0, 255)), B(std::clamp(b, 0, 255)) {}

    // Same colour with another alpha.
    constexpr IColor WithAlpha(int a) const { return IColor(a, R, G, B); }

    friend constexpr bool operator==(const IColor&, const IColor&) = default;
};

inline constexpr IColor COLOR_TRANSPARENT{0, 0, 0, 0};
inline constexpr IColor COLOR_BLACK{255, 0, 0, 0};
inline constexpr IColor COLOR_WHITE{255, 255, 255, 255};
inline constexpr IColor COLOR_GRAY{255, 127, 127, 127};
inline constexpr IColor COLOR_LIGHT_GRAY{255, 200, 200, 200};

} // namespace iplug::igraphics
