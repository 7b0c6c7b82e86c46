#pragma once
// A fixed string in a text style over a background colour. It ignores the
// mouse. Draws the background (a transparent one changes nothing), then the string.

#include "platform/graphics/IColor.h"
#include "platform/graphics/IControl.h"
#include "platform/graphics/IText.h"

#include <string>

namespace iplug::igraphics {

class ITextControl : public IControl {
public:
    ITextControl(const IRECT& bounds, const char* str = "", const IText& text = DEFAULT_TEXT,
                 const IColor& bgColor = COLOR_TRANSPARENT);

    void Draw(IGraphics& g) override;

    const std::string& GetStr() const { return mStr; }
    void SetStr(const char* str);
    const IText& GetText() const { return mText; }
    const IColor& GetBGColor() const { return mBGColor; }

protected:
    // For text controls bound to a parameter (captions).
    ITextControl(const IRECT& bounds, int paramIdx, const char* str, const IText& text, const IColor& bgColor);

    std::string mStr;
    IText mText;
    IColor mBGColor;
};

} // namespace iplug::igraphics
