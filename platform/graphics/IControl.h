#pragma once
// The base of everything attached to a graphics context: a rectangle in base
// coordinates, a draw operation, a message operation for data sent to the
// control's tag, mouse hooks, and a dirty flag that asks for a redraw at the
// next frame. A control is created by its user and owned by the context once
// attached. User-interface thread only.

#include "platform/graphics/IMouseMod.h"
#include "platform/graphics/IRECT.h"

#include <functional>

namespace iplug::igraphics {

class IGraphics;
class IControl;

inline constexpr int kNoTag = -1;
inline constexpr int kNoParameter = -1;

// Called by SetDirty(true), for controls that act on a change.
using IActionFunction = std::function<void(IControl*)>;

class IControl {
public:
    explicit IControl(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction action = nullptr);
    virtual ~IControl() = default;
    IControl(const IControl&) = delete;
    IControl& operator=(const IControl&) = delete;

    // Draws the control in base coordinates; called whenever it must be redrawn.
    virtual void Draw(IGraphics& g) = 0;

    // Split drawing, for a control whose picture mostly stays from frame to
    // frame. Such a control returns true from HasMovingPart and draws its
    // picture in two parts: DrawStatic what changes only when the control
    // calls SetStaticDirty (or its size, the scale or its visibility
    // changes), DrawMoving what changes from frame to frame, over it. Draw
    // must stay exactly DrawStatic followed by DrawMoving: it is what is drawn
    // wherever the context keeps no static layer (see IGraphics). A control
    // that does not split is static as a whole: its DrawStatic is Draw.
    virtual bool HasMovingPart() const { return false; }
    virtual void DrawStatic(IGraphics& g) { Draw(g); }
    virtual void DrawMoving(IGraphics& g);

    // A message sent to this control's tag; dataSize bytes at data (null when
    // dataSize is 0). The bytes are only valid during the call.
    virtual void OnMsgFromDelegate(int msgTag, int dataSize, const void* data);

    // Mouse hooks, in base coordinates. The window that owns the context
    // drives them; controls that ignore the mouse never get them.
    virtual void OnMouseDown(float x, float y, const IMouseMod& mod);
    virtual void OnMouseUp(float x, float y, const IMouseMod& mod);
    virtual void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
    virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
    virtual void OnMouseOut();
    // The second press of a double-click (the first came as OnMouseDown);
    // by default a press like the first.
    virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod);
    // One notch of the wheel: d is +1 away from the user (up), -1 towards.
    // True when the control used it.
    virtual bool OnMouseWheel(float x, float y, const IMouseMod& mod, float d);

    // Marks the control for redraw at the next frame; with triggerAction its
    // action function (if any) runs as well.
    void SetDirty(bool triggerAction = true);
    bool IsDirty() const { return mDirty; }
    void SetClean() { mDirty = false; }
    // Marks what DrawStatic draws as changed (and the control dirty). Only
    // meaningful for a control with a moving part; any other control's
    // whole picture is static, and SetDirty already says it changed.
    void SetStaticDirty() { mStaticDirty = true; SetDirty(false); }
    bool IsStaticDirty() const { return mStaticDirty; }

    const IRECT& GetRECT() const { return mRECT; }
    void SetRECT(const IRECT& bounds) { mRECT = bounds; SetStaticDirty(); }

    int GetTag() const { return mTag; }
    int GetParamIdx() const { return mParamIdx; }

    // A hidden control is neither drawn nor reached by the mouse.
    void Hide(bool hide) { mHidden = hide; SetStaticDirty(); }
    bool IsHidden() const { return mHidden; }

    void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
    bool GetIgnoreMouse() const { return mIgnoreMouse; }

    void SetActionFunction(IActionFunction action) { mActionFunc = std::move(action); }

    // The context the control is attached to; null before attachment.
    IGraphics* GetUI() const { return mGraphics; }

protected:
    IRECT mRECT;

private:
    friend class IGraphics;
    void OnAttached(IGraphics& g, int tag) { mGraphics = &g; mTag = tag; }

    IGraphics* mGraphics = nullptr;
    int mTag = kNoTag;
    int mParamIdx = kNoParameter;
    bool mDirty = true;   // a new control is drawn in the first frame
    bool mStaticDirty = true;
    bool mHidden = false;
    bool mIgnoreMouse = false;
    IActionFunction mActionFunc;
};

} // namespace iplug::igraphics
