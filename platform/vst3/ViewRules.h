#pragma once
// What every editor view does the same way on every platform: its size and
// scale arithmetic and the keys a host passes on.
//
// Size: 1100 x 550 at scale 1, resizable; the size a view asks for is
// always 2:1 between 550 x 275 and 2200 x 1100 window pixels. The drawing
// scale is the user's scale (corner resizer, host resizes) times the host's
// content scale factor, clamped. A host that gives the view another shape
// (onSize) gets a window of that size: the picture at the largest scale
// that fits, centred, the panel's colour around it.

#include "platform/vst3/abi/IPlugView.h"

namespace iplug::igraphics {
enum class EEditKey;
}

namespace iplug::vst3::ViewRules {

inline constexpr float kBaseWidth = 1100.f;
inline constexpr float kBaseHeight = 550.f;
// The largest window side a host's size is taken up to.
inline constexpr int kMaxWindowSide = 16384;

// Into the drawing layer's scale limits.
float ClampScale(float scale);
// The host's content scale factor as kept; false for one that is not a
// positive finite number.
bool AcceptContentScale(float factor, float& kept);
// Window pixels at a drawing scale.
void SizeFor(float scale, int& width, int& height);
// onSize: the drawing scale of the largest picture of our shape that fits
// rect, and the window's size (rect's, up to kMaxWindowSide); false for an
// empty or inverted rectangle.
bool ScaleToFit(const Steinberg::ViewRect& rect, float& scale, int& width, int& height);
// checkSizeConstraint: the nearest size we can take, following the side the
// host changed most from the current drawing scale.
void Constrain(Steinberg::ViewRect& rect, float currentScale);
// A character of onKeyDown as an edit key; false for one an edit does not use.
bool EditKeyFor(Steinberg::char16 key, igraphics::EEditKey& edit, char& ch);

} // namespace iplug::vst3::ViewRules
