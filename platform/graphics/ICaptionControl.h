#pragma once
// Shows a parameter's value: its display text, then a blank and its unit when
// it has one ("440.00 Hz"), read from the context's delegate at every draw,
// over a background (default (255, 200, 200, 200)). Without a delegate, or for
// an index the delegate does not have, only the background is drawn.
//
// A left click asks the context for an edit of the parameter
// (IGraphics::RequestParamEdit); the window that owns the context opens a
// menu of the list texts for a list parameter, else a text entry.
//
// The wheel changes the value by one step a notch (the fine step with Shift
// or Control held), a list parameter to its next or previous entry, and a
// double-click resets the parameter to its default; each is one edit
// (begin, set, end) through the delegate, clamped by the parameter.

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

    void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
    bool OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;

    // Plain units a wheel notch moves the value by; 0 (the default for a
    // parameter that is not a list) leaves the wheel alone. The result is
    // rounded to the fine step, so that steps add up without drift.
    void SetWheelSteps(double step, double fineStep);

    // What the caption shows now; empty without a delegate.
    std::string GetCaptionText() const;

private:
    // One edit of the parameter to plain (begin, set, end).
    void Edit(double plain);

    bool mShowParamLabel;
    double mWheelStep = 0.0;
    double mFineWheelStep = 0.0;
};

} // namespace iplug::igraphics
