/*
 * Holds a string that is replaced through SetStr and painted within the control's rectangle.
 */
#include "platform/graphics/ITextControl.h"

#include "platform/graphics/IGraphics.h"

namespace iplug::igraphics {

ITextControl::ITextControl(const IRECT& bounds, const char* str, const IText& text, const IColor& bgColor)
    : ITextControl(bounds, kNoParameter, str, text, bgColor) {}

ITextControl::ITextControl(const IRECT& bounds, int paramIdx, const char* str, const IText& text,
                           const IColor& bgColor)
    : IControl(bounds, paramIdx), mStr(str ? str : ""), mText(text), mBGColor(bgColor) {
    SetIgnoreMouse(true);
}

void ITextControl::SetStr(const char* str) {
    // Null counts as the empty string, so passing null when mStr is already empty changes nothing.
    const std::string next = str ? str : "";
    if (next != mStr) {
        mStr = next;
        SetDirty(false);
    }
}

void ITextControl::Draw(IGraphics& g) {
    // An opaque background filled after the text would hide it.
    g.FillRect(mBGColor, mRECT);
    g.DrawText(mText, mStr, mRECT);
}

} // namespace iplug::igraphics
