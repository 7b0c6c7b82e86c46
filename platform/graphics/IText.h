#pragma once
// A text style: font, size, colour, alignment inside the target rectangle,
// angle, and the colours a text entry uses while the text is being edited.
//
// Placement (see IGraphics::DrawText): horizontally the string's ink box is
// put against the rectangle's left edge (Near), right edge (Far) or centred on
// its middle (Center). Vertically the font's ascent and descent place the
// baseline: Top puts the ascent line on the top edge, Bottom the descent line
// on the bottom edge, Middle centres the ascent-to-descent band, so strings
// with and without descenders share a baseline. A non-zero angle (degrees,
// clockwise) rotates the placed text about the rectangle's centre.

#include "platform/graphics/IColor.h"

#include <string>

namespace iplug::igraphics {

enum class EAlign { Near, Center, Far };
enum class EVAlign { Top, Middle, Bottom };

// The font ID used when a style names none, and the fallback for a style whose
// font was never loaded.
inline constexpr const char* DEFAULT_FONT = "Roboto-Regular";
inline constexpr float DEFAULT_TEXT_SIZE = 14.f;
inline constexpr IColor DEFAULT_TEXT_FGCOLOR{255, 0, 0, 0};
inline constexpr IColor DEFAULT_TEXTENTRY_BGCOLOR{255, 255, 255, 255};
inline constexpr IColor DEFAULT_TEXTENTRY_FGCOLOR{255, 0, 0, 0};

struct IText {
    float mSize = DEFAULT_TEXT_SIZE;              // pixels (the em size), base coordinates
    IColor mFGColor = DEFAULT_TEXT_FGCOLOR;
    std::string mFont = DEFAULT_FONT;             // font ID as given to IGraphics::LoadFont
    EAlign mAlign = EAlign::Center;
    EVAlign mVAlign = EVAlign::Middle;
    float mAngle = 0.f;                           // degrees, clockwise
    IColor mTextEntryBGColor = DEFAULT_TEXTENTRY_BGCOLOR;
    IColor mTextEntryFGColor = DEFAULT_TEXTENTRY_FGCOLOR;

    IText() = default;
    explicit IText(float size, const IColor& color = DEFAULT_TEXT_FGCOLOR, const char* fontID = nullptr,
                   EAlign align = EAlign::Center, EVAlign valign = EVAlign::Middle, float angle = 0.f,
                   const IColor& textEntryBGColor = DEFAULT_TEXTENTRY_BGCOLOR,
                   const IColor& textEntryFGColor = DEFAULT_TEXTENTRY_FGCOLOR)
        : mSize(size), mFGColor(color), mFont(fontID && *fontID ? fontID : DEFAULT_FONT), mAlign(align),
          mVAlign(valign), mAngle(angle), mTextEntryBGColor(textEntryBGColor),
          mTextEntryFGColor(textEntryFGColor) {}

    IText WithFGColor(const IColor& c) const { IText t = *this; t.mFGColor = c; return t; }
    IText WithSize(float s) const { IText t = *this; t.mSize = s; return t; }
    IText WithFont(const char* fontID) const { IText t = *this; t.mFont = fontID && *fontID ? fontID : DEFAULT_FONT; return t; }
    IText WithAlign(EAlign a) const { IText t = *this; t.mAlign = a; return t; }
    IText WithVAlign(EVAlign v) const { IText t = *this; t.mVAlign = v; return t; }
    IText WithAngle(float degrees) const { IText t = *this; t.mAngle = degrees; return t; }

    friend bool operator==(const IText&, const IText&) = default;
};

// Size 14, black, the default font, centred both ways.
inline const IText DEFAULT_TEXT{};

} // namespace iplug::igraphics
