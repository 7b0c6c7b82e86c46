#pragma once
// One vertical bar of the constant-Q display: a fill that grows upwards from
// the bottom edge of its rectangle to `level` of its height. The owning
// display creates, feeds and draws it; it is never attached to a graphics
// context and never receives input or messages.
//
// The new top edge is top + (h - h·level) with h in single precision and the
// product and difference in double, rounded once before the addition. Levels
// of 0.001 or less (and a level that is not a number) draw nothing, which is
// how a decaying bar finally disappears. A level above 1 is not clamped; the
// owner keeps it within 0 to 1.

#include "platform/graphics/IControl.h"
#include "platform/graphics/IGraphics.h"

class IMagnitudeMeter : public iplug::igraphics::IControl {
public:
    // User-interface thread.
    IMagnitudeMeter(const iplug::igraphics::IRECT& bounds, const iplug::igraphics::IColor& colour)
        : iplug::igraphics::IControl(bounds), colour(colour)
    {
    }

    // User-interface thread.
    void Draw(iplug::igraphics::IGraphics& g) override
    {
        if (!(level > 0.001))
            return;
        const iplug::igraphics::IRECT& r = mRECT;
        const float h = r.B - r.T;
        const float rise = static_cast<float>(static_cast<double>(h) - static_cast<double>(h) * level);
        g.FillRect(colour, iplug::igraphics::IRECT(r.L, r.T + rise, r.R, r.B), &iplug::igraphics::BLEND_COPY);
    }

    iplug::igraphics::IColor colour;
    // Bar height as a fraction of the rectangle's height; written by the
    // owner between draws.
    double level = 0.0;
};
