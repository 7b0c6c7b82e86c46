/*
 * Draws a filled square in the bottom-right corner whose colour shows whether it is idle, hovered
 * or held. The mouse hooks only keep two flags, and GetCurrentColor picks the colour from them at
 * draw time. Redraws are requested without running the action function.
 */
#include "platform/graphics/ICornerResizerControl.h"

#include "platform/graphics/IGraphics.h"

namespace iplug::igraphics {

// With R 600, B 400 and size 20, the rectangle before padding runs from 580, 380 to 600, 400.
ICornerResizerControl::ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color,
                                             const IColor& mouseOverColor, const IColor& dragColor)
    : IControl(IRECT(graphicsBounds.R - size, graphicsBounds.B - size, graphicsBounds.R, graphicsBounds.B)
                   .GetPadded(-1.f)),
      mColor(color), mMouseOverColor(mouseOverColor), mDragColor(dragColor) {}

const IColor& ICornerResizerControl::GetCurrentColor() const {
    // Dragging wins over hovering, so the drag colour stays even when the pointer leaves the
    // square.
    if (mDragging) return mDragColor;
    return mMouseOver ? mMouseOverColor : mColor;
}

void ICornerResizerControl::Draw(IGraphics& g) { g.FillRect(GetCurrentColor(), mRECT); }

void ICornerResizerControl::OnMouseDown(float, float, const IMouseMod& mod) {
    if (!mod.L) return;
    mDragging = true;
    SetDirty(false);
}

void ICornerResizerControl::OnMouseUp(float, float, const IMouseMod&) {
    if (!mDragging) return;
    mDragging = false;
    SetDirty(false);
}

void ICornerResizerControl::OnMouseDrag(float, float, float, float, const IMouseMod&) {}

void ICornerResizerControl::OnMouseOver(float, float, const IMouseMod&) {
    // Repeated moves inside the square stop here and cause no further redraws.
    if (mMouseOver) return;
    mMouseOver = true;
    SetDirty(false);
}

void ICornerResizerControl::OnMouseOut() {
    if (!mMouseOver) return;
    mMouseOver = false;
    SetDirty(false);
}

} // namespace iplug::igraphics
