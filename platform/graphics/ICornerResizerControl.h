#pragma once
// The square in the bottom-right corner that the user drags to resize the
// editor. It is drawn in its colour, or in the hover colour while the mouse is
// over it, or the drag colour while it is dragged. The dragging itself (asking
// the host for the new size and rescaling the context) belongs to the window
// that owns the context; this control keeps the mouse state and the drag.

#include "platform/graphics/IColor.h"
#include "platform/graphics/IControl.h"

namespace iplug::igraphics {

class ICornerResizerControl : public IControl {
public:
    // graphicsBounds: the context's base rectangle; the control's rectangle is
    // the size x size square in its bottom-right corner, inset by 1.
    ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color,
                          const IColor& mouseOverColor, const IColor& dragColor);

    void Draw(IGraphics& g) override;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const IMouseMod& mod) override;
    void OnMouseOut() override;

    bool IsMouseOver() const { return mMouseOver; }
    bool IsDragging() const { return mDragging; }
    // The colour the next draw uses.
    const IColor& GetCurrentColor() const;

private:
    IColor mColor;
    IColor mMouseOverColor;
    IColor mDragColor;
    bool mMouseOver = false;
    bool mDragging = false;
};

} // namespace iplug::igraphics
