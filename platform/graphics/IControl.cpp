/*
 * Supplies the default behaviour a control inherits: the message and mouse hooks do nothing and a
 * wheel notch is reported as unused. A double-click is passed to the virtual OnMouseDown, so a
 * subclass that overrides only that still reacts to it.
 */
#include "platform/graphics/IControl.h"

namespace iplug::igraphics {

IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction action)
    : mRECT(bounds), mParamIdx(paramIdx), mActionFunc(std::move(action)) {}

void IControl::OnMsgFromDelegate(int, int, const void*) {}
void IControl::OnMouseDown(float, float, const IMouseMod&) {}
void IControl::OnMouseUp(float, float, const IMouseMod&) {}
void IControl::OnMouseDrag(float, float, float, float, const IMouseMod&) {}
void IControl::OnMouseOver(float, float, const IMouseMod&) {}
void IControl::OnMouseOut() {}
void IControl::DrawMoving(IGraphics&) {}
void IControl::OnMouseDblClick(float x, float y, const IMouseMod& mod) { OnMouseDown(x, y, mod); }
bool IControl::OnMouseWheel(float, float, const IMouseMod&, float) { return false; }

// The flag is set before the action runs, so the action already finds the control dirty.
void IControl::SetDirty(bool triggerAction) {
    mDirty = true;
    if (triggerAction && mActionFunc) mActionFunc(this);
}

} // namespace iplug::igraphics
