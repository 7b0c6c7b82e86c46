#pragma once
// The style record of the vector controls: a palette, frame and shadow
// settings, and the styles of a control's label and value texts. Controls take
// from it what they need; the others ignore the rest.
//
// Defaults: background transparent, foreground (255, 200, 200, 200), pressed
// (255, 240, 240, 240), frame (255, 70, 70, 70), highlight (30, 0, 0, 0),
// shadow (60, 0, 0, 0), the three extras (255, 255, 127, 0), (255, 0, 255, 127),
// (255, 0, 127, 255); a frame 1 pixel thick, no shadows, no emboss, square
// corners, widget fraction 1; label text size 14 centred at the top, value
// text size 14 centred at the bottom, both black in the default font.

#include "platform/graphics/IColor.h"
#include "platform/graphics/IText.h"

#include <array>
#include <cstddef>

namespace iplug::igraphics {

enum class EVColor { Background, Foreground, Pressed, Frame, Highlight, Shadow, Extra1, Extra2, Extra3 };
inline constexpr std::size_t kNumVColors = 9;

struct IVColorSpec {
    std::array<IColor, kNumVColors> mColors{
        COLOR_TRANSPARENT,      IColor(255, 200, 200, 200), IColor(255, 240, 240, 240),
        IColor(255, 70, 70, 70), IColor(30, 0, 0, 0),        IColor(60, 0, 0, 0),
        IColor(255, 255, 127, 0), IColor(255, 0, 255, 127),  IColor(255, 0, 127, 255)};

    const IColor& GetColor(EVColor c) const { return mColors[static_cast<std::size_t>(c)]; }
    void SetColor(EVColor c, const IColor& color) { mColors[static_cast<std::size_t>(c)] = color; }

    friend bool operator==(const IVColorSpec&, const IVColorSpec&) = default;
};

inline const IText DEFAULT_LABEL_TEXT{DEFAULT_TEXT_SIZE, DEFAULT_TEXT_FGCOLOR, nullptr, EAlign::Center, EVAlign::Top};
inline const IText DEFAULT_VALUE_TEXT{DEFAULT_TEXT_SIZE, DEFAULT_TEXT_FGCOLOR, nullptr, EAlign::Center, EVAlign::Bottom};

struct IVStyle {
    bool mShowLabel = true;
    bool mShowValue = true;
    IVColorSpec mColorSpec{};
    IText mLabelText = DEFAULT_LABEL_TEXT;
    IText mValueText = DEFAULT_VALUE_TEXT;
    bool mDrawFrame = true;
    bool mDrawShadows = false;
    bool mEmboss = false;
    float mRoundness = 0.f;       // 0 square .. 1 fully rounded corners
    float mFrameThickness = 1.f;  // pixels
    float mShadowOffset = 3.f;    // pixels
    float mWidgetFrac = 1.f;      // part of the control's area the widget takes
    float mAngle = 0.f;           // degrees

    const IColor& GetColor(EVColor c) const { return mColorSpec.GetColor(c); }

    IVStyle WithColor(EVColor c, const IColor& color) const { IVStyle s = *this; s.mColorSpec.SetColor(c, color); return s; }
    IVStyle WithLabelText(const IText& t) const { IVStyle s = *this; s.mLabelText = t; return s; }
    IVStyle WithValueText(const IText& t) const { IVStyle s = *this; s.mValueText = t; return s; }
    IVStyle WithShowLabel(bool show) const { IVStyle s = *this; s.mShowLabel = show; return s; }
    IVStyle WithShowValue(bool show) const { IVStyle s = *this; s.mShowValue = show; return s; }
    IVStyle WithDrawFrame(bool draw) const { IVStyle s = *this; s.mDrawFrame = draw; return s; }
    IVStyle WithFrameThickness(float t) const { IVStyle s = *this; s.mFrameThickness = t; return s; }

    friend bool operator==(const IVStyle&, const IVStyle&) = default;
};

inline const IVStyle DEFAULT_STYLE{};

} // namespace iplug::igraphics
