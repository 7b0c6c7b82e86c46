#pragma once
// What every editor view does the same way on every platform: its size and
// scale arithmetic and the keys a host passes on (onKeyDown/onKeyUp take
// characters and the VST 3 virtual key codes: Enter and the keypad's Enter,
// Escape, Backspace, Delete, the arrows, Home, End, the keypad's digits and
// signs).
//
// Size: the editor's size at scale 1 and its scale limits come from the
// plug-in's configuration (Shape); the size a view asks for always has that
// shape. The drawing scale is the user's scale (corner resizer, host
// resizes) times the host's content scale factor, clamped. A host that
// gives the view another shape (onSize) gets a window of that size: the
// picture at the largest scale that fits, centred, the panel's colour
// around it.

#include "platform/framework/Config.h"
#include "platform/vst3/abi/IPlugView.h"

#include <algorithm>

namespace iplug::igraphics {
enum class EEditKey;
}

namespace iplug::vst3::ViewRules {

// The editor's size at scale 1 (window pixels) and the scales it may take.
struct Shape {
    float width = 1.f;
    float height = 1.f;
    float minScale = 1.f;
    float maxScale = 1.f;
    float Clamp(float scale) const { return std::clamp(scale, minScale, maxScale); }
};

// The largest window side a host's size is taken up to: bounds the window
// image (256 MB at most).
inline constexpr int kMaxWindowSide = 8192;

// The shape from the plug-in's configuration: its size at scale 1 and the
// scales its limits allow, within what the drawing layer draws.
Shape ShapeOf(const Config& config);
// The host's content scale factor as kept; false for one that is not a
// positive finite number.
bool AcceptContentScale(float factor, float& kept);
// Window pixels at a drawing scale.
void SizeFor(const Shape& shape, float scale, int& width, int& height);
// onSize: the drawing scale of the largest picture of our shape that fits
// rect, and the window's size (rect's, up to kMaxWindowSide); false for an
// empty or inverted rectangle.
bool ScaleToFit(const Shape& shape, const Steinberg::ViewRect& rect, float& scale, int& width, int& height);
// checkSizeConstraint: the nearest size we can take, following the side the
// host changed most from the current drawing scale.
void Constrain(const Shape& shape, Steinberg::ViewRect& rect, float currentScale);
// A host's key (onKeyDown, onKeyUp) as an edit key: a printable character
// as it stands (hosts send the keypad's digits both ways), else the virtual
// key code, else the control characters some hosts send in its place. False
// for keys the editor has no use for.
bool DecodeHostKey(Steinberg::char16 key, Steinberg::int16 keyCode, igraphics::EEditKey& edit, char& ch);

} // namespace iplug::vst3::ViewRules
