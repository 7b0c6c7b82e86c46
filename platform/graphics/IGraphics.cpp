/*
 * Owns a stack of controls between an optional background panel and an optional corner resizer,
 * finds the one under the mouse, and draws them through the current back end. Draw chooses between
 * two paths: DrawFull repaints everything or the union of the dirty rectangles, while
 * DrawOverStaticLayer keeps the still parts in a layer held by the back end and draws moving parts
 * over it. Dirty flags on the controls drive both. mStaticLayers records which layer each back end
 * was given; emptying it forces a new layer at the next layered draw.
 */
#include "platform/graphics/IGraphics.h"

#include "platform/graphics/FontLibrary.h"
#include "platform/graphics/ICornerResizerControl.h"
#include "platform/graphics/IPanelControl.h"
#include "platform/graphics/IResourceProvider.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <string>

namespace iplug::igraphics {
namespace {

constexpr IBlend kDefaultBlend{};

// Returns a reference to the caller's blend or to a constant that outlives the call, so no
// temporary is involved.
const IBlend& Resolve(const IBlend* blend) { return blend ? *blend : kDefaultBlend; }

std::string UpperCased(std::string_view s) {
    std::string out(s);
    // The cast matters: toupper is undefined for negative values, which a plain char may hold.
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

IGraphics::IGraphics(int width, int height, int fps, float scale, const IResourceProvider* resources,
                     IGraphicsDelegate* delegate)
    : mWidth(std::max(width, 1)), mHeight(std::max(height, 1)), mFPS(std::max(fps, 1)), mResources(resources),
      mDelegate(delegate), mFonts(std::make_unique<FontLibrary>()) {
    SetScale(scale);
}

IGraphics::~IGraphics() = default;

void IGraphics::SetScale(float scale) {
    // NaN would pass through the clamp unchanged and spoil each size computed from the scale, so
    // it is dropped here.
    if (!std::isfinite(scale)) return;
    const float clamped = std::clamp(scale, kMinScale, kMaxScale);
    if (clamped == mScale) return;
    mScale = clamped;
    // The layers hold pixels made at the old scale and can't be reused.
    mStaticLayers.clear();
    SetAllControlsDirty();
}

void IGraphics::SetStaticLayerEnabled(bool enabled) {
    mStaticLayerEnabled = enabled;
    mStaticLayers.clear();
    SetAllControlsDirty();
}

// Halves round away from zero: a width of 301 at scale 1.5 gives 451.5, so 452 pixels.
int IGraphics::WindowWidth() const { return int(std::lround(double(mWidth) * mScale)); }
int IGraphics::WindowHeight() const { return int(std::lround(double(mHeight) * mScale)); }

bool IGraphics::LoadFont(std::string_view fontID, std::string_view fileName) {
    if (!mResources || fontID.empty() || fileName.empty()) return false;
    // The file name is looked up in upper case, while the font ID is stored as given, so texts
    // must name it the same way.
    const auto bytes = mResources->FindResource(UpperCased(fileName), "TTF");
    if (bytes.empty()) return false;
    // Texts already in the static layer may change face.
    mStaticLayers.clear();
    return mFonts->Load(fontID, bytes);
}

bool IGraphics::HasFont(std::string_view fontID) const { return mFonts->Find(fontID) != nullptr; }

IControl* IGraphics::AttachControl(IControl* control, int tag) {
    // Ownership is taken before the checks, so a control refused for its tag is deleted when the
    // exception leaves. The caller must not delete it or use it again.
    std::unique_ptr<IControl> owned(control);
    if (!owned) throw std::invalid_argument("AttachControl: null control");
    if (tag < 0) tag = kNoTag;
    if (tag != kNoTag && GetControlWithTag(tag))
        throw std::invalid_argument("AttachControl: tag " + std::to_string(tag) + " is already in use");
    // Runs before the control joins the list, so lookups made from inside it don't find the
    // control yet.
    owned->OnAttached(*this, tag);
    owned->SetStaticDirty();
    mControls.push_back(std::move(owned));
    return mControls.back().get();
}

IPanelControl* IGraphics::AttachPanelBackground(const IColor& color) {
    // Replaces an earlier panel, which is destroyed; pointers to it become invalid.
    mBackground = std::make_unique<IPanelControl>(GetBounds(), color);
    mBackground->OnAttached(*this, kNoTag);
    // The panel lies beneath everything; whatever it covers is redrawn.
    mStaticLayers.clear();
    SetAllControlsDirty();
    return mBackground.get();
}

ICornerResizerControl* IGraphics::AttachCornerResizer(EUIResizerMode sizeMode, bool layoutOnResize,
                                                      const IColor& color, const IColor& mouseOverColor,
                                                      const IColor& dragColor, float size) {
    mResizerMode = sizeMode;
    mLayoutOnResize = layoutOnResize;
    mCornerResizer = std::make_unique<ICornerResizerControl>(GetBounds(), size, color, mouseOverColor, dragColor);
    mCornerResizer->OnAttached(*this, kNoTag);
    mStaticLayers.clear();
    return mCornerResizer.get();
}

IControl* IGraphics::GetControl(int index) const {
    if (index < 0 || index >= NControls()) return nullptr;
    return mControls[std::size_t(index)].get();
}

IControl* IGraphics::GetControlWithTag(int tag) const {
    if (tag < 0) return nullptr;
    for (const auto& c : mControls)
        if (c->GetTag() == tag) return c.get();
    return nullptr;
}

IControl* IGraphics::GetMouseControl(float x, float y) const {
    auto takes = [x, y](const IControl* c) {
        return c && !c->IsHidden() && !c->GetIgnoreMouse() && c->GetRECT().Contains(x, y);
    };
    // Searched from the top of the picture down: the resizer is drawn last, so it is asked first,
    // then the controls from the latest attached to the earliest. The background panel is never
    // returned.
    if (takes(mCornerResizer.get())) return mCornerResizer.get();
    for (auto it = mControls.rbegin(); it != mControls.rend(); ++it)
        if (takes(it->get())) return it->get();
    return nullptr;
}

void IGraphics::RemoveAllControls() {
    mControls.clear();
    mBackground.reset();
    mCornerResizer.reset();
    mStaticLayers.clear();
}

void IGraphics::ReceiveControlMsg(int ctrlTag, int msgTag, int dataSize, const void* data) {
    IControl* control = GetControlWithTag(ctrlTag);
    if (!control) return;
    // A bad size or a null pointer turns into the pair 0 and null, so the receiver never sees one
    // without the other.
    if (dataSize <= 0 || !data) {
        dataSize = 0;
        data = nullptr;
    }
    control->OnMsgFromDelegate(msgTag, dataSize, data);
}

bool IGraphics::IsDirty() const {
    if (mBackground && mBackground->IsDirty()) return true;
    if (mCornerResizer && mCornerResizer->IsDirty()) return true;
    return std::any_of(mControls.begin(), mControls.end(),
                       [](const auto& c) { return c->IsDirty() && !c->IsHidden(); });
}

void IGraphics::SetAllControlsDirty() {
    if (mBackground) mBackground->SetDirty(false);
    if (mCornerResizer) mCornerResizer->SetDirty(false);
    for (auto& c : mControls) c->SetDirty(false);
}

void IGraphics::SetParamDirty(int paramIdx) {
    if (paramIdx < 0) return;
    for (auto& c : mControls)
        if (c->GetParamIdx() == paramIdx) c->SetDirty(false);
}

void IGraphics::RequestParamEdit(IControl& caller, int paramIdx) {
    if (mParamEditHandler) mParamEditHandler(caller, paramIdx);
}

void IGraphics::DrawControl(IControl& control, const IRECT& region, bool clipped) {
    // Cleared first, so that a control marking itself dirty while it draws
    // (an animation) is drawn again at the next frame.
    control.SetClean();
    // Clean controls that touch the region are drawn too, which keeps the stacking order right
    // where they overlap a dirty one.
    if (!control.IsHidden() && (!clipped || control.GetRECT().Intersects(region))) control.Draw(*this);
}

template <class F>
void IGraphics::ForEachInOrder(F&& f) {
    if (mBackground) f(static_cast<IControl&>(*mBackground));
    for (auto& c : mControls) f(*c);
    if (mCornerResizer) f(static_cast<IControl&>(*mCornerResizer));
}

bool IGraphics::UsesStaticLayer() const {
    if (!mStaticLayerEnabled || !mBackend || !mBackend->SupportsStaticLayer()) return false;
    // With no visible control that has a moving part, a layer would save nothing, so the full path
    // is used.
    return std::any_of(mControls.begin(), mControls.end(),
                       [](const auto& c) { return c->HasMovingPart() && !c->IsHidden(); });
}

// Works in three stages: give each control a role, redraw the layer if it is stale, then draw the
// moving parts over it and repair the pixels where the order of drawing was broken.
void IGraphics::DrawOverStaticLayer(bool onlyDirty) {
    // Where each control goes: into the layer (Static; a split control's
    // static part), or into every frame (a split control's moving part;
    // Over: the whole of a control over an earlier moving part, whose
    // picture the layer cannot hold beneath that part).
    enum class Role { Hidden, Static, Split, Over };
    struct Entry {
        IControl* control;
        Role role;
    };
    std::vector<Entry> order;
    order.reserve(mControls.size() + 2);
    {
        // Rectangles of the earlier controls that are drawn in each frame. Controls with the role
        // Over join it too, so the effect spreads upwards: if a split control covers 0 to 50, a
        // label at 40 to 80 becomes Over, and so does a later one at 70 to 100 that never touches
        // the first.
        std::vector<IRECT> moving;
        ForEachInOrder([&](IControl& c) {
            Role role = Role::Hidden;
            if (!c.IsHidden()) {
                const IRECT& r = c.GetRECT();
                const bool over =
                    std::any_of(moving.begin(), moving.end(), [&r](const IRECT& m) { return m.Intersects(r); });
                role = over ? Role::Over : c.HasMovingPart() ? Role::Split : Role::Static;
                if (role != Role::Static) moving.push_back(r);
            }
            order.push_back({&c, role});
        });
    }

    // This back end's layer, as this context last drew it: lost when the back
    // end dropped it, or it shows an older state than the newest layer drawn
    // (through another back end meanwhile).
    auto record = std::find_if(mStaticLayers.begin(), mStaticLayers.end(),
                               [this](const StaticLayerRecord& r) { return r.backend == mBackend; });
    const bool layerLost = record == mStaticLayers.end() || record->serial == 0 ||
                           mBackend->StaticLayerSerial() != record->serial || record->generation != mStaticGeneration;
    // Kept apart from layerStale: a layer that was merely lost is redrawn with the same content,
    // whereas a pending change makes the layers of other back ends out of date as well.
    bool changesPending = false;
    bool layerStale = layerLost;
    // Where the layer changes when only controls in it are dirty (their
    // rectangles); unknown after anything else.
    bool changeKnown = !layerLost;
    IRECT change;
    bool framePending = false;
    for (const Entry& e : order) {
        // Shown, hidden or moved (IsStaticDirty) changes what the layer holds
        // whatever the role.
        if (e.control->IsStaticDirty()) layerStale = changesPending = true, changeKnown = false;
        if (e.role == Role::Static && e.control->IsDirty()) {
            layerStale = changesPending = true;
            change = change.Union(e.control->GetRECT());
        }
        if (e.role == Role::Split || e.role == Role::Over) framePending |= e.control->IsDirty();
    }
    if (onlyDirty && !layerStale && !framePending) {
        // Reached with flags set only on controls that need no drawing, such as hidden ones;
        // clearing them keeps them from lingering.
        for (const Entry& e : order) e.control->SetClean();
        return;
    }

    FrameInfo frame;
    frame.pixelWidth = WindowWidth();
    frame.pixelHeight = WindowHeight();
    frame.scale = mScale;
    if (layerStale) {
        // The clip only tells the back end where the new layer differs. The loop below still draws
        // the static parts whole.
        frame.clipped = changeKnown;
        frame.clip = change;
        mBackend->BeginStaticLayer(frame);
        // The same FrameInfo serves the frame that follows, which must not inherit the clip.
        frame.clipped = false;
        frame.clip = IRECT();
        for (const Entry& e : order) {
            // Cleared for each role, hidden ones included, since the new layer now reflects where
            // every control stands.
            e.control->mStaticDirty = false;
            if (e.role == Role::Static) {
                e.control->SetClean();
                e.control->Draw(*this);
            } else if (e.role == Role::Split) {
                // The ordinary dirty flag of a split control stays set here; the pass over the
                // moving parts clears it.
                e.control->DrawStatic(*this);
            }
        }
        mBackend->EndStaticLayer();
        ++mStaticLayerDraws;
        // Example: two back ends both hold generation 3. A static control changes and the first
        // one draws, giving 4; the second one's record still says 3, so its layer is redrawn at
        // its next frame.
        if (changesPending) ++mStaticGeneration;
        // The iterator is invalid from here on; the new record is appended once the serial is
        // known.
        if (record != mStaticLayers.end()) mStaticLayers.erase(record);
        // A few back ends at most (a window's, a test's or a snapshot's).
        if (mStaticLayers.size() >= 4) mStaticLayers.erase(mStaticLayers.begin());
        const unsigned long serial = mBackend->StaticLayerSerial();
        if (serial == 0) {
            // The back end could not keep a layer (no memory for the image):
            // this frame is drawn in full, and the next tries again.
            DrawFull(false);
            return;
        }
        mStaticLayers.push_back({mBackend, serial, mStaticGeneration});
    }

    frame.overStaticLayer = true;
    // This path returns without drawing moving parts, so none may be dirty, and the output must
    // already show the previous layer for the change to be applied to it.
    if (layerStale && changeKnown && onlyDirty && !framePending && mBackend->StaticLayerOnOutput()) {
        // Only the layer changed, within change: where no moving part lies
        // (what a frame puts back reaches two pixels beyond a control),
        // showing that change is the whole frame.
        const double sc = mScale;
        // Rounds outwards to whole pixels: at scale 1.5 an extent from 11 to 21 becomes 16.5 to
        // 31.5, then 16 to 32.
        const auto pixelsOf = [sc](const IRECT& r) {
            return IRECT(float(std::floor(r.L * sc)), float(std::floor(r.T * sc)), float(std::ceil(r.R * sc)),
                         float(std::ceil(r.B * sc)));
        };
        const IRECT changed = pixelsOf(change);
        const bool nearMoving = std::any_of(order.begin(), order.end(), [&](const Entry& e) {
            return (e.role == Role::Split || e.role == Role::Over) &&
                   pixelsOf(e.control->GetRECT()).GetPadded(2.f).Intersects(changed);
        });
        if (!nearMoving) {
            frame.clipped = true;
            frame.clip = change;
            mBackend->BeginFrame(frame);
            mBackend->EndFrame();
            return;
        }
    }
    mBackend->BeginFrame(frame);
    for (const Entry& e : order) {
        if (e.role == Role::Static) continue;
        // Hidden controls pass through here as well: they lose their flag and draw nothing.
        e.control->SetClean();
        if (e.role == Role::Split) e.control->DrawMoving(*this);
        if (e.role == Role::Over) e.control->Draw(*this);
    }

    // Seams: where a control drawn every frame shares output pixels (not base
    // area) with a static part drawn after it, only a full drawing in order
    // gives those pixels; they are redrawn so, clipped, after the moving parts.
    const double s = mScale;
    const auto pixels = [s](const IRECT& r) {
        return IRECT(float(std::floor(r.L * s)), float(std::floor(r.T * s)), float(std::ceil(r.R * s)),
                     float(std::ceil(r.B * s)));
    };
    // Example: at scale 1.5 one control ends at 11 and the next begins there. The edge falls at
    // 16.5, so the first reaches pixel 17 and the second starts at 16: they share column 16
    // although their base areas only touch.
    std::vector<IRECT> seams;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i].role != Role::Split && order[i].role != Role::Over) continue;
        const IRECT mine = pixels(order[i].control->GetRECT());
        for (std::size_t j = i + 1; j < order.size(); ++j) {
            // Earlier controls need no repair, as they belong beneath. Later Over controls were
            // drawn in order by the pass above. Only what went into the layer too early counts:
            // static controls and the static part of split ones.
            if (order[j].role != Role::Static && order[j].role != Role::Split) continue;
            const IRECT shared = mine.Intersect(pixels(order[j].control->GetRECT()));
            if (!shared.Empty() && std::find(seams.begin(), seams.end(), shared) == seams.end())
                seams.push_back(shared);
        }
    }
    for (const IRECT& seam : seams) {
        // Inset a little, so that rounding out in the back end gives back
        // exactly these pixels.
        constexpr float inset = 0.01f;
        // For a seam from 16 to 17 at scale 1.5 the region runs from about 10.673 to 11.327, which
        // scales back to 16.01 and 16.99 and rounds out to 16 and 17. Without the inset, a float
        // error could add a pixel.
        const IRECT region(float((seam.L + inset) / s), float((seam.T + inset) / s), float((seam.R - inset) / s),
                           float((seam.B - inset) / s));
        // The region is cleared first, so every visible control touching the seam must be drawn
        // again, static ones included, from back to front.
        mBackend->BeginRedraw(region);
        for (const Entry& e : order)
            if (e.role != Role::Hidden && pixels(e.control->GetRECT()).Intersects(seam)) e.control->Draw(*this);
        mBackend->EndRedraw();
    }
    mBackend->EndFrame();
}

void IGraphics::Draw(bool onlyDirty) {
    if (UsesStaticLayer())
        DrawOverStaticLayer(onlyDirty);
    else
        DrawFull(onlyDirty);
}

void IGraphics::DrawFull(bool onlyDirty) {
    // The region to redraw: the union of what is dirty, or everything.
    IRECT region = GetBounds();
    // One rectangle covers all changes, so two dirty controls in opposite corners cause everything
    // between them to be redrawn too.
    if (onlyDirty) {
        IRECT dirty;
        auto add = [&dirty](const IControl* c) {
            if (c && c->IsDirty() && !c->IsHidden()) dirty = dirty.Union(c->GetRECT());
        };
        add(mBackground.get());
        for (const auto& c : mControls) add(c.get());
        add(mCornerResizer.get());
        region = dirty.Intersect(GetBounds());
        if (region.Empty()) {
            // Hidden or off-screen changes still count as drawn.
            if (mBackground) mBackground->SetClean();
            for (auto& c : mControls) c->SetClean();
            if (mCornerResizer) mCornerResizer->SetClean();
            return;
        }
    }

    FrameInfo frame;
    frame.pixelWidth = WindowWidth();
    frame.pixelHeight = WindowHeight();
    frame.scale = mScale;
    frame.clipped = onlyDirty;
    frame.clip = region;
    // Without a back end the walk still happens: controls run their Draw and lose their flags,
    // while the primitives below discard the output.
    if (mBackend) mBackend->BeginFrame(frame);
    if (mBackground) DrawControl(*mBackground, region, onlyDirty);
    for (auto& c : mControls) DrawControl(*c, region, onlyDirty);
    if (mCornerResizer) DrawControl(*mCornerResizer, region, onlyDirty);
    if (mBackend) mBackend->EndFrame();
}

void IGraphics::FillRect(const IColor& color, const IRECT& bounds, const IBlend* blend) {
    // Like the other primitives, does nothing without a back end and uses the default blend when
    // given null.
    if (mBackend) mBackend->FillRect(color, bounds, Resolve(blend));
}

void IGraphics::DrawRect(const IColor& color, const IRECT& bounds, float thickness, const IBlend* blend) {
    if (mBackend) mBackend->DrawRect(color, bounds, thickness, Resolve(blend));
}

void IGraphics::DrawLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness,
                         const IBlend* blend) {
    if (mBackend) mBackend->DrawLine(color, x1, y1, x2, y2, thickness, Resolve(blend));
}

void IGraphics::DrawDottedLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness,
                               float dashLength, const IBlend* blend) {
    if (mBackend) mBackend->DrawDottedLine(color, x1, y1, x2, y2, thickness, dashLength, Resolve(blend));
}

void IGraphics::FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend) {
    if (mBackend) mBackend->FillCircle(color, cx, cy, r, Resolve(blend));
}

void IGraphics::FillArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
                        const IBlend* blend) {
    if (mBackend) mBackend->FillArc(color, cx, cy, r, a1, a2, Resolve(blend));
}

void IGraphics::DrawText(const IText& text, std::string_view str, const IRECT& bounds, const IBlend* blend) {
    // Stops empty strings here, which is what lets back ends rely on a non-empty text.
    if (!mBackend || str.empty()) return;
    const LoadedFont* font = mFonts->Find(text.mFont);
    // An unknown font falls back to the default one; if that isn't loaded either, the back end
    // receives null and has to cope with it.
    if (!font) font = mFonts->Find(DEFAULT_FONT);
    mBackend->DrawText(text, str, bounds, Resolve(blend), font);
}

} // namespace iplug::igraphics
