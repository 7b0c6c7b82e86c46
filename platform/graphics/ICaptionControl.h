#pragma once
// Shows a parameter's value: its display text, then a blank and its unit when
// it has one ("440.00 Hz"), read from the context's delegate at every draw,
// over a background (default (255, 200, 200, 200)). Without a delegate, or for
// an index the delegate does not have, only the background is drawn.
//
// A left click asks the context for an edit of the parameter
// (IGraphics::RequestParamEdit); the window that owns the context opens a
// menu of the list texts for a list parameter, else a text entry.

#include "platform/graphics/ITextControl.h"

#include <string>

namespace iplug::igraphics {

inline constexpr IColor DEFAULT_CAPTION_BGCOLOR{255, 200, 200, 200};

class ICaptionControl : public ITextControl {
public:
    ICaptionControl(const IRECT& bounds, int paramIdx, const IText& text = DEFAULT_TEXT,
                    const IColor& bgColor = DEFAULT_CAPTION_BGCOLOR, bool showParamLabel = true);

    void Draw(IGraphics& g) override;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;

    // What the caption shows now; empty without a delegate.
    std::string GetCaptionText() const;

private:
    bool mShowParamLabel;
};

} // namespace iplug::igraphics
