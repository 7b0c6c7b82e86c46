/*
 * Turns pointer events in window pixels, and keys, into calls on a context's controls. A press,
 * move or release is converted to base coordinates, then goes to the open edit overlay, to the
 * control holding the pointer, or to the one under it. The captured control, the hovered control
 * and the last position carry over from one event to the next. Attach has to come first: before
 * it, and after Detach, events are ignored.
 */
#include "platform/graphics/WindowInput.h"

#include "platform/graphics/FrameImage.h"
#include "platform/graphics/ICornerResizerControl.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/IGraphicsDelegate.h"
#include "platform/graphics/ITextControl.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace iplug::igraphics {

void WindowInput::Attach(IGraphics& graphics, const FrameImage* image) {
    Detach();
    mGraphics = &graphics;
    mImage = image;
    mOverlay = graphics.AttachControl(std::make_unique<IEditOverlayControl>(graphics.GetBounds()));
    graphics.SetParamEditHandler([this](IControl& caller, int paramIdx) { OpenEdit(caller, paramIdx); });
}

void WindowInput::Detach() {
    if (mGraphics) {
        // The handler captures this, so it is removed while the context is still known.
        mGraphics->SetParamEditHandler(nullptr);
        if (mOverlay) mOverlay->Cancel();
    }
    // The size request callback is not cleared, so it still applies after the next Attach.
    mGraphics = nullptr;
    mImage = nullptr;
    mOverlay = nullptr;
    mCaptured = mHovered = nullptr;
    mResizing = false;
}

// With the picture starting at pixel 20 and a draw scale of 2, window pixel 120 becomes base 50.
// Needs mGraphics set, which the callers check first.
float WindowInput::BaseX(int x) const {
    const int origin = mImage ? mImage->PictureRect().x : 0;
    return float(x - origin) / mGraphics->GetDrawScale();
}

float WindowInput::BaseY(int y) const {
    const int origin = mImage ? mImage->PictureRect().y : 0;
    return float(y - origin) / mGraphics->GetDrawScale();
}

bool WindowInput::ButtonDown(int px, int py, const IMouseMod& mod) {
    if (!mGraphics || (!mod.L && !mod.R)) return false;
    const float x = BaseX(px), y = BaseY(py);
    mLastX = x;
    mLastY = y;
    if (mOverlay && mOverlay->IsOpen()) {
        // A click beside an open edit only closes it.
        if (mOverlay->GetRECT().Contains(x, y)) mOverlay->OnMouseDown(x, y, mod);
        else mOverlay->Cancel();
        // False even when the edit took the press: the overlay never captures the pointer here.
        return false;
    }
    IControl* control = mGraphics->GetMouseControl(x, y);
    if (!control) return false;
    // Set before the handler runs, because the handler may end the hold, for instance through
    // Detach; the return value reads it again afterwards.
    mCaptured = control;
    mResizing = control == mGraphics->GetCornerResizer() && mod.L;
    control->OnMouseDown(x, y, mod);
    return mCaptured != nullptr;
}

void WindowInput::ButtonUp(int px, int py, const IMouseMod& mod) {
    if (!mGraphics || !mCaptured) return;
    const float x = BaseX(px), y = BaseY(py);
    IControl* control = mCaptured;
    // The hold ends before the handler runs, so Holding() is already false inside it.
    mCaptured = nullptr;
    mResizing = false;
    control->OnMouseUp(x, y, mod);
    // The pointer may have left the control while it was held.
    SetHovered(mGraphics->GetMouseControl(x, y));
}

bool WindowInput::DoubleClick(int px, int py, const IMouseMod& mod) {
    if (!mGraphics || !mod.L) return false;
    const float x = BaseX(px), y = BaseY(py);
    mLastX = x;
    mLastY = y;
    // Beneath an edit the first press opened.
    if (mOverlay) mOverlay->SetIgnoreMouse(true);
    IControl* under = mGraphics->GetMouseControl(x, y);
    if (mOverlay) mOverlay->SetIgnoreMouse(false);
    // With no control beneath, this is an ordinary press: an open edit gets it or is closed by it.
    if (!under) return ButtonDown(px, py, mod);
    if (mOverlay && mOverlay->IsOpen()) mOverlay->Cancel();
    mCaptured = under;
    mResizing = under == mGraphics->GetCornerResizer();
    under->OnMouseDblClick(x, y, mod);
    return mCaptured != nullptr;
}

bool WindowInput::Wheel(int px, int py, const IMouseMod& mod, float steps) {
    if (!mGraphics || IsEditOpen() || !(steps != 0.f)) return false;
    const float x = BaseX(px), y = BaseY(py);
    mLastX = x;
    mLastY = y;
    IControl* control = mGraphics->GetMouseControl(x, y);
    // Only the sign of steps counts: 3 and 0.5 both scroll by 1.
    return control && control->OnMouseWheel(x, y, mod, steps > 0.f ? 1.f : -1.f);
}

bool WindowInput::HostWheel(const IMouseMod& mod, float steps) {
    // NaN compares unequal to zero, so it takes the isfinite test to reject it.
    if (!mGraphics || IsEditOpen() || !(steps != 0.f) || !std::isfinite(steps)) return false;
    IControl* control = mGraphics->GetMouseControl(mLastX, mLastY);
    return control && control->OnMouseWheel(mLastX, mLastY, mod, steps > 0.f ? 1.f : -1.f);
}

void WindowInput::Move(int px, int py, const IMouseMod& mod) {
    if (!mGraphics) return;
    const float x = BaseX(px), y = BaseY(py);
    // Taken before the last position is overwritten, so a drag gets the distance since the
    // previous event in base units.
    const float dx = x - mLastX, dy = y - mLastY;
    mLastX = x;
    mLastY = y;
    if (mCaptured) {
        if (mResizing && mSizeRequest) {
            // The pointer is the new bottom-right corner of the picture;
            // the larger of the two proportions keeps the corner under it,
            // 2:1 kept.
            const PixelRect picture = mImage ? mImage->PictureRect() : PixelRect{};
            // For a 600 by 300 context, a pointer 900 right of and 300 below the picture's corner
            // gives max(1.5, 1) = 1.5, so 900 by 450 is requested if the scale limits allow it.
            const double proposed = std::max(double(px - picture.x) / mGraphics->Width(),
                                             double(py - picture.y) / mGraphics->Height());
            const double s = std::clamp(proposed, double(kMinScale), double(kMaxScale));
            const int w = int(std::lround(mGraphics->Width() * s));
            const int h = int(std::lround(mGraphics->Height() * s));
            const int windowWidth = mImage ? mImage->Width() : mGraphics->WindowWidth();
            const int windowHeight = mImage ? mImage->Height() : mGraphics->WindowHeight();
            // Compared with the window's present size, so moves that round to that size send no
            // request.
            if (w != windowWidth || h != windowHeight) mSizeRequest(w, h);
        }
        // The owner may have detached us while it handled the request.
        if (mCaptured) mCaptured->OnMouseDrag(x, y, dx, dy, mod);
        return;
    }
    IControl* control = nullptr;
    // While an edit is open the controls around it get no hover; beside it nothing is hovered.
    if (mOverlay && mOverlay->IsOpen()) control = mOverlay->GetRECT().Contains(x, y) ? mOverlay : nullptr;
    else control = mGraphics->GetMouseControl(x, y);
    SetHovered(control);
    if (control) control->OnMouseOver(x, y, mod);
}

void WindowInput::Leave() {
    // A held control keeps its drag outside the window, so its hover state is left for the release
    // to settle.
    if (!mCaptured) SetHovered(nullptr);
}

void WindowInput::CaptureLost() {
    if (!mCaptured) return;
    // Ended where the pointer was last seen, as if released there.
    IControl* control = mCaptured;
    // Cleared first, so a further CaptureLost or ButtonUp cannot end the same hold twice.
    mCaptured = nullptr;
    mResizing = false;
    control->OnMouseUp(mLastX, mLastY, IMouseMod{});
    SetHovered(nullptr);
}

bool WindowInput::Key(EEditKey key, char ch) {
    return mOverlay && mOverlay->IsOpen() && mOverlay->OnKey(key, ch);
}

void WindowInput::SetHovered(IControl* control) {
    if (control == mHovered) return;
    // Only leaving is announced here; Move itself sends OnMouseOver to the new control.
    if (mHovered) mHovered->OnMouseOut();
    mHovered = control;
}

void WindowInput::OpenEdit(IControl& caller, int paramIdx) {
    if (!mGraphics || !mOverlay) return;
    IGraphicsDelegate* delegate = mGraphics->GetDelegate();
    if (!delegate || paramIdx < 0 || paramIdx >= delegate->NParams()) return;
    // The caller's own style, so the edit looks like what it replaces.
    IText style;
    if (const auto* text = dynamic_cast<const ITextControl*>(&caller)) style = text->GetText();
    // From now on Move considers only the overlay, so the control under the pointer is told here
    // that it was left.
    SetHovered(nullptr);
    if (delegate->IsParamList(paramIdx)) {
        std::vector<std::string> items = delegate->GetParamListTexts(paramIdx);
        const std::string current = delegate->GetParamDisplayText(paramIdx);
        const auto found = std::find(items.begin(), items.end(), current);
        // The first item whose text equals the displayed value is selected, or -1 when none does.
        const int selected = found == items.end() ? -1 : int(found - items.begin());
        mOverlay->OpenMenu(caller.GetRECT(), paramIdx, std::move(items), selected, style);
    } else {
        mOverlay->OpenTextEntry(caller.GetRECT(), paramIdx, delegate->GetParamDisplayText(paramIdx), style);
    }
}

} // namespace iplug::igraphics
