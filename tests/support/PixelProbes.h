#pragma once
// Pixels of a raster picture that must have a colour: each probe names what
// it looks at, at base coordinates, so one table serves every scale.

#include "platform/graphics/IColor.h"
#include "platform/graphics/RasterBackend.h"

#include <gtest/gtest.h>

#include <span>

namespace testsupport {

struct Probe {
    const char* what;
    float x, y; // base coordinates
    iplug::igraphics::IColor expected;
};

inline void ExpectProbes(const iplug::igraphics::RasterBackend& raster, float scale, std::span<const Probe> probes)
{
    for (const Probe& p : probes) {
        const iplug::igraphics::IColor got =
            raster.GetPixel(static_cast<int>(p.x * scale), static_cast<int>(p.y * scale));
        EXPECT_EQ(got, p.expected) << p.what << ": got (" << got.A << ", " << got.R << ", " << got.G << ", " << got.B
                                   << ")";
    }
}

} // namespace testsupport
