#pragma once
// What an editor window does with the user's pointer and keys, whatever the
// platform: presses, drags and hovering (window pixels turned into base
// coordinates) routed to the context's controls, the corner resizer's drag
// (which asks the owner for a new size, never resizes by itself), and the
// parameter edits that captions ask for, opened in the edit overlay.
// A platform window turns its native events into these calls.
//
// User-interface thread only.

#include "platform/graphics/IEditOverlayControl.h"
#include "platform/graphics/IMouseMod.h"

#include <functional>

namespace iplug::igraphics {

class FrameImage;
class IControl;
class IGraphics;

class WindowInput {
public:
    // Window pixels the user dragged the corner resizer to, 2:1 and within
    // the context's scale limits.
    using SizeRequestFunc = std::function<void(int width, int height)>;

    // Attaches the edit overlay to graphics and takes over its edit
    // requests. image, when given, is the window's picture: window pixels
    // are then taken relative to where the picture lies in it, and the
    // window's size is the image's. Both must stay alive until Detach.
    void Attach(IGraphics& graphics, const FrameImage* image = nullptr);
    void Detach();
    void SetSizeRequest(SizeRequestFunc request) { mSizeRequest = std::move(request); }

    // Window pixels. A press or a release of the left (mod.L) or right
    // (mod.R) button; ButtonDown is true when a control now holds the
    // pointer until the release (the window captures the pointer then).
    bool ButtonDown(int x, int y, const IMouseMod& mod);
    void ButtonUp(int x, int y, const IMouseMod& mod);
    // The second press of a double-click of the left button (the platform
    // tells it from two presses): it goes to the control the first press
    // reached, even when that press opened an edit over it (the edit goes).
    // True when that control now holds the pointer.
    bool DoubleClick(int x, int y, const IMouseMod& mod);
    // One notch of the wheel (steps > 0: away from the user) over the
    // control under (x, y); true when a control took it. Not while an edit
    // is open: it has the user's attention.
    bool Wheel(int x, int y, const IMouseMod& mod, float steps);
    // The host's wheel, which says nothing of where: over the control the
    // pointer was last seen on.
    bool HostWheel(const IMouseMod& mod, float steps);
    void Move(int x, int y, const IMouseMod& mod);
    // The pointer left the window.
    void Leave();
    // The window lost the pointer it captured (another window took it).
    void CaptureLost();
    // A key for the open edit; true when it was used.
    bool Key(EEditKey key, char ch = 0);

    bool Holding() const { return mCaptured != nullptr; }
    bool IsEditOpen() const { return mOverlay && mOverlay->IsOpen(); }
    IEditOverlayControl* Overlay() const { return mOverlay; }

private:
    float BaseX(int x) const;
    float BaseY(int y) const;
    void SetHovered(IControl* control);
    void OpenEdit(IControl& caller, int paramIdx);

    IGraphics* mGraphics = nullptr;
    const FrameImage* mImage = nullptr;
    IEditOverlayControl* mOverlay = nullptr;
    SizeRequestFunc mSizeRequest;
    IControl* mCaptured = nullptr;
    IControl* mHovered = nullptr;
    bool mResizing = false;
    float mLastX = 0.f, mLastY = 0.f; // base coordinates of the last pointer event
};

} // namespace iplug::igraphics
