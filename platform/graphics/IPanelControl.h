/*
 * Keeps a colour that is read afresh at each drawing.
 */
#pragma once
// Fills its rectangle with one colour.

#include "platform/graphics/IColor.h"
#include "platform/graphics/IControl.h"

namespace iplug::igraphics {

class IPanelControl : public IControl {
public:
    IPanelControl(const IRECT& bounds, const IColor& color);

    void Draw(IGraphics& g) override;

    const IColor& GetColor() const { return mColor; }
    // Marks the control dirty even when the new colour equals the old one.
    void SetColor(const IColor& color) { mColor = color; SetDirty(false); }

private:
    IColor mColor;
};

} // namespace iplug::igraphics
