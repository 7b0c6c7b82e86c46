#pragma once
// Hue, saturation, lightness to an ARGB colour, the colour scheme shared by
// all three displays: pitch class i takes hue i/12 and octave column or
// sector k hue k/9, always at saturation 0.7 and lightness 0.3.
//
// Everything is single precision with the hue boundaries written as float
// literals, so that colours land on the same integers on every build. The
// boundary tests are strict (x < 2/3): a red channel at exactly 0.6666667
// falls into the last segment, which is why hue 0.33333334 gives red 22.

#include "platform/graphics/IColor.h"

#include <algorithm>
#include <cmath>

// User-interface thread or set-up; pure.
inline iplug::igraphics::IColor HslToColor(float hue, float saturation, float lightness, float alpha) noexcept
{
    float h = std::fmod(hue, 1.0f);
    if (h < 0.0f)
        h += 1.0f;
    const float s = std::clamp(saturation, 0.0f, 1.0f);
    const float l = std::clamp(lightness, 0.0f, 1.0f);
    const float m2 = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float m1 = 2.0f * l - m2;

    const auto channel = [m1, m2](float x) noexcept {
        if (x < 0.0f)
            x += 1.0f;
        else if (x > 1.0f)
            x -= 1.0f;
        if (x < 0.16666667f)
            return m1 + (m2 - m1) * x * 6.0f;
        if (x < 0.5f)
            return m2;
        if (x < 0.6666667f)
            return m1 + (m2 - m1) * (0.6666667f - x) * 6.0f;
        return m1;
    };
    const auto toByte = [](float v) noexcept {
        return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f);
    };

    const int red = toByte(channel(h + 0.33333334f));
    const int green = toByte(channel(h));
    const int blue = toByte(channel(h - 0.33333334f));
    // Alpha is scaled but deliberately not clamped; every caller passes 1.
    const int a = static_cast<int>(alpha * 255.0f);
    return iplug::igraphics::IColor(a, red, green, blue);
}

// Hue distances between neighbouring pitch classes and octaves, 1/12 and 1/9
// rounded to single precision.
inline constexpr float pitchClassHueStep = 0.083333336f;
inline constexpr float octaveHueStep = 0.11111111f;
static_assert(pitchClassHueStep == 1.0f / 12.0f && octaveHueStep == 1.0f / 9.0f);
inline constexpr float displaySaturation = 0.7f;
inline constexpr float displayLightness = 0.3f;

// Colour of pitch class i (0 = C); the same in the bars and the note chart.
inline iplug::igraphics::IColor PitchClassColor(int i) noexcept
{
    return HslToColor(static_cast<float>(i) * pitchClassHueStep, displaySaturation, displayLightness, 1.0f);
}

// Colour of octave column or sector k (0 = the lowest octave, on the left
// of the bars and at the top right of the octave chart).
inline iplug::igraphics::IColor OctaveColor(int k) noexcept
{
    return HslToColor(static_cast<float>(k) * octaveHueStep, displaySaturation, displayLightness, 1.0f);
}
