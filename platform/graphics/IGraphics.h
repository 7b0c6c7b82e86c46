#pragma once
// The graphics context of an editor: it owns the attached controls, draws them
// in attachment order through a back end, routes control messages to them by
// tag, keeps the fonts, and scales the whole picture uniformly.
//
// Layering: the panel background (AttachPanelBackground) is drawn beneath
// every control and the corner resizer (AttachCornerResizer) above every
// control, whenever each was attached; the other controls are drawn in the
// order they were attached.
//
// Coordinates: everything is laid out and drawn in base coordinates (the size
// given at creation). The output is base size x scale pixels; the back end
// scales the whole picture, so nothing moves relative to anything else when
// the scale changes. Scale is kept within 0.5..2.
//
// Dirty drawing: a frame either redraws everything or only the union of the
// dirty controls' rectangles; then every visible control that meets that
// region is redrawn in order, clipped to it, so whatever lies beneath a dirty
// control is redrawn too. Drawing clears the dirty flags.
//
// Static layer: when some control has a moving part (IControl::HasMovingPart)
// and the back end supports it, the static parts are drawn once into the
// back end's static layer and every frame draws only the moving parts over
// it. Into the layer go, in order: the panel, every control that does not
// split (whole), the static part of every control that does, and the
// resizer; except a control that lies over an earlier control's moving part
// (its rectangle meets that control's): it is drawn whole, with the moving
// parts, in its place in the order. The layer is drawn again when the scale
// changes, a control is attached, hidden, shown or moved, a split control
// calls SetStaticDirty, or a control in the layer is marked dirty (then the
// back end learns that only that control's rectangle changed, and a
// Draw(true) with no moving part dirty nor near it shows just that). A frame
// over the layer draws every moving part in full, never clipped, both for
// Draw(false) and for Draw(true); Draw(true) still draws nothing at all when
// nothing is dirty. Pixels that a control drawn every frame shares with a
// static part drawn after it (where their edges meet inside a pixel, at a
// fractional scale) are redrawn in full, in order, every frame. The
// composited picture is the full drawing's, but where a control draws
// beyond its rectangle over another's moving part, and for a level of
// antialiasing at those shared pixels. Each back end keeps its own layer;
// a context drawing through several redraws a layer that shows an older
// state.
//
// User-interface thread only; nothing here blocks.

#include "platform/graphics/IBlend.h"
#include "platform/graphics/IColor.h"
#include "platform/graphics/IControl.h"
#include "platform/graphics/IControlMsgReceiver.h"
#include "platform/graphics/IDrawBackend.h"
#include "platform/graphics/IRECT.h"
#include "platform/graphics/IText.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace iplug::igraphics {

class FontLibrary;
class IGraphicsDelegate;
class IPanelControl;
class ICornerResizerControl;
class IResourceProvider;

enum class EUIResizerMode { Scale, Size };

inline constexpr float kMinScale = 0.5f;
inline constexpr float kMaxScale = 2.f;

// Corner resizer defaults: translucent black, black while hovered or dragged.
inline constexpr IColor DEFAULT_RESIZER_COLOR{10, 0, 0, 0};
inline constexpr IColor DEFAULT_RESIZER_OVER_COLOR{255, 0, 0, 0};
inline constexpr IColor DEFAULT_RESIZER_DRAG_COLOR{255, 0, 0, 0};
inline constexpr float DEFAULT_RESIZER_SIZE = 20.f;

// Called when a control asks for a parameter to be edited (a caption was
// clicked). The window that owns the context opens a menu or a text entry and
// completes the edit through the delegate.
using IParamEditHandler = std::function<void(IControl& caller, int paramIdx)>;

class IGraphics : public IControlMsgReceiver {
public:
    // width x height is the base size; scale is clamped to 0.5..2. resources
    // is where fonts are found and delegate what captions read; both are
    // borrowed, may be null, and must outlive the context.
    IGraphics(int width, int height, int fps, float scale, const IResourceProvider* resources,
              IGraphicsDelegate* delegate = nullptr);
    ~IGraphics() override;
    IGraphics(const IGraphics&) = delete;
    IGraphics& operator=(const IGraphics&) = delete;

    // ---- size and scale
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int FPS() const { return mFPS; }
    IRECT GetBounds() const { return IRECT(0.f, 0.f, float(mWidth), float(mHeight)); }
    float GetDrawScale() const { return mScale; }
    // Clamped to 0.5..2; a non-finite scale is ignored. Marks everything dirty
    // when the scale changes.
    void SetScale(float scale);
    // Output size in pixels: base size x scale, rounded to the nearest pixel.
    int WindowWidth() const;
    int WindowHeight() const;

    // ---- resources and delegate
    // Loads the "TTF" resource named fileName (looked up upper-cased) as font
    // fontID, replacing an earlier font of that ID. False when the resource is
    // missing or is not a usable font (an earlier font of the ID then stays).
    bool LoadFont(std::string_view fontID, std::string_view fileName);
    bool HasFont(std::string_view fontID) const;
    IGraphicsDelegate* GetDelegate() const { return mDelegate; }
    void SetDelegate(IGraphicsDelegate* delegate) { mDelegate = delegate; }

    // ---- controls
    // Takes ownership and returns the control. A tag of 0 or more must be
    // unique: a duplicate (or a null control) throws std::invalid_argument,
    // and a control passed in is destroyed then. Tags below 0 mean no tag.
    IControl* AttachControl(IControl* control, int tag = kNoTag);
    template <class T>
    T* AttachControl(std::unique_ptr<T> control, int tag = kNoTag) {
        return static_cast<T*>(AttachControl(static_cast<IControl*>(control.release()), tag));
    }
    // A panel of colour over the whole context, beneath every control.
    // Replaces an earlier one.
    IPanelControl* AttachPanelBackground(const IColor& color);
    // The corner resizer, above every control: a size x size square in the
    // bottom-right corner, inset by 1. Replaces an earlier one.
    ICornerResizerControl* AttachCornerResizer(EUIResizerMode sizeMode = EUIResizerMode::Scale,
                                               bool layoutOnResize = false,
                                               const IColor& color = DEFAULT_RESIZER_COLOR,
                                               const IColor& mouseOverColor = DEFAULT_RESIZER_OVER_COLOR,
                                               const IColor& dragColor = DEFAULT_RESIZER_DRAG_COLOR,
                                               float size = DEFAULT_RESIZER_SIZE);
    IPanelControl* GetBackgroundControl() const { return mBackground.get(); }
    ICornerResizerControl* GetCornerResizer() const { return mCornerResizer.get(); }
    EUIResizerMode GetResizerMode() const { return mResizerMode; }
    bool GetLayoutOnResize() const { return mLayoutOnResize; }

    // The attached controls in attachment order (background and resizer apart).
    int NControls() const { return int(mControls.size()); }
    IControl* GetControl(int index) const;
    // Null for a tag below 0 or one that no control has.
    IControl* GetControlWithTag(int tag) const;
    // The topmost visible control under (x, y) (base coordinates) that takes
    // the mouse, the corner resizer included; null when there is none.
    IControl* GetMouseControl(float x, float y) const;
    // Destroys every control, the background and the resizer included.
    void RemoveAllControls();

    // Routes the message to the control with ctrlTag (IControl::OnMsgFromDelegate).
    // Dropped when no control has the tag. A negative size, or bytes promised
    // at a null pointer, reaches the control as an empty message.
    void ReceiveControlMsg(int ctrlTag, int msgTag, int dataSize, const void* data) override;

    // ---- dirty marking and drawing
    bool IsDirty() const;
    void SetAllControlsDirty();
    // Marks the controls bound to paramIdx (after the parameter changed).
    void SetParamDirty(int paramIdx);

    // The back end the primitives go to (borrowed; null drops them).
    void SetBackend(IDrawBackend* backend) { mBackend = backend; }
    IDrawBackend* GetBackend() const { return mBackend; }
    // Draws one frame through the back end: everything, or with onlyDirty only
    // the dirty region (nothing at all when nothing is dirty).
    void Draw(bool onlyDirty = false);
    // On by default; off, every frame is drawn in full (as with a back end
    // that has no static layer).
    void SetStaticLayerEnabled(bool enabled);
    bool IsStaticLayerEnabled() const { return mStaticLayerEnabled; }
    // How often the static layer has been drawn, for tests and diagnostics.
    int StaticLayerDrawCount() const { return mStaticLayerDraws; }

    // ---- edits requested by controls
    void SetParamEditHandler(IParamEditHandler handler) { mParamEditHandler = std::move(handler); }
    // Passes the request to the handler; ignored when there is none.
    void RequestParamEdit(IControl& caller, int paramIdx);

    // ---- primitives, base coordinates; blend null = alpha compositing "over"
    void FillRect(const IColor& color, const IRECT& bounds, const IBlend* blend = nullptr);
    // Stroked along the rectangle's edges (half the thickness lies outside).
    void DrawRect(const IColor& color, const IRECT& bounds, float thickness = 1.f, const IBlend* blend = nullptr);
    // Butt ends.
    void DrawLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness = 1.f,
                  const IBlend* blend = nullptr);
    // Dashes and gaps of dashLength each, starting with a dash at (x1, y1).
    void DrawDottedLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness = 1.f,
                        float dashLength = 2.f, const IBlend* blend = nullptr);
    void FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend = nullptr);
    // A pie slice from the centre, from angle a1 to a2 in degrees, 0 at 12
    // o'clock and growing clockwise. Nothing when a2 <= a1 or r <= 0; a sweep
    // of 360 degrees or more is the whole disc.
    void FillArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
                 const IBlend* blend = nullptr);
    // The string placed inside bounds by the style's alignments (see IText.h),
    // in the style's font, or the default font when that one is not loaded.
    // Nothing for an empty string.
    void DrawText(const IText& text, std::string_view str, const IRECT& bounds, const IBlend* blend = nullptr);

private:
    void DrawControl(IControl& control, const IRECT& region, bool clipped);
    bool UsesStaticLayer() const;
    void DrawFull(bool onlyDirty);
    void DrawOverStaticLayer(bool onlyDirty);
    template <class F>
    void ForEachInOrder(F&& f);

    int mWidth;
    int mHeight;
    int mFPS;
    float mScale = 1.f;
    const IResourceProvider* mResources;
    IGraphicsDelegate* mDelegate;
    IDrawBackend* mBackend = nullptr;
    std::unique_ptr<FontLibrary> mFonts;
    std::unique_ptr<IPanelControl> mBackground;
    std::vector<std::unique_ptr<IControl>> mControls;
    std::unique_ptr<ICornerResizerControl> mCornerResizer;
    EUIResizerMode mResizerMode = EUIResizerMode::Scale;
    bool mLayoutOnResize = false;
    IParamEditHandler mParamEditHandler;
    bool mStaticLayerEnabled = true;
    // The layers this context drew, one per back end, with the state each
    // shows (generation: counts the changes drawn into any layer); cleared
    // whenever what a layer shows may have changed unseen.
    struct StaticLayerRecord {
        IDrawBackend* backend;
        unsigned long serial;
        unsigned long generation;
    };
    std::vector<StaticLayerRecord> mStaticLayers;
    unsigned long mStaticGeneration = 0;
    int mStaticLayerDraws = 0;
};

} // namespace iplug::igraphics
