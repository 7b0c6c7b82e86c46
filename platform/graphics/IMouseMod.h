#pragma once
// Which buttons and modifier keys were down with a mouse event.

namespace iplug::igraphics {

struct IMouseMod {
    bool L = false;   // left button
    bool R = false;   // right button
    bool S = false;   // shift
    bool C = false;   // control
    bool A = false;   // alt

    friend constexpr bool operator==(const IMouseMod&, const IMouseMod&) = default;
};

} // namespace iplug::igraphics
