#pragma once
// The octave magnitudes display: the mean magnitude of each octave as a
// circular chart of OctaveCount equal sectors, the lowest octave ("A1") at
// the top right and the octaves rising clockwise. A sector reaches from the
// centre to ((dB + 80) / 80) of the radius, nothing at -80 dB and the rim at
// 0 dB, where dB = 20·log10 of the smoothed linear level. A white radius
// marks 12 o'clock, where the highest octave meets the lowest.
//
// Every message moves each linear level 10 % of the way towards the
// incoming one: a level held at 1 gives 0.1 (-20 dB, 0.75 of the radius)
// after one message and 0.19 after two; at one message every 20 ms a level
// covers 90 % of a step in 22 messages (0.44 s). A message shorter than a
// whole packet counts as all zeros. Design choice: a non-finite incoming
// value also counts as 0, so no level is ever stuck at NaN or infinity.

#include "editor/CircularChart.h"
#include "editor/HslColor.h"
#include "editor/PacketValues.h"
#include "platform/graphics/IControl.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/IVStyle.h"

#include <array>
#include <cmath>

template <int OctaveCount>
class IOctaveMagnitudes : public iplug::igraphics::IControl {
    static_assert(OctaveCount == 9, "the octave names cover nine octaves");

public:
    using IRECT = iplug::igraphics::IRECT;
    using IColor = iplug::igraphics::IColor;
    using IText = iplug::igraphics::IText;

    // User-interface thread. Only the style's value text is used, as the
    // title's style.
    IOctaveMagnitudes(const IRECT& bounds, const iplug::igraphics::IVStyle& style)
        : iplug::igraphics::IControl(bounds), titleStyle(style.mValueText)
    {
        decibels.fill(-80.0);
    }

    // User-interface thread, from the idle callback; the message tag is not
    // looked at.
    void OnMsgFromDelegate(int /*msgTag*/, int dataSize, const void* pData) override
    {
        const auto incoming = ReadPacketValues<OctaveCount>(dataSize, pData);
        for (int o = 0; o < OctaveCount; ++o) {
            const double x = std::isfinite(incoming[o]) ? incoming[o] : 0.0;
            levels[o] = 0.9 * levels[o] + 0.1 * x;
            decibels[o] = std::log(std::fabs(levels[o])) * 8.685889638065037;
        }
        SetDirty(false);
    }

    // User-interface thread. The title and the disc stay; the sectors move,
    // and the octave names, the white radius and the centre dot are drawn
    // over them.
    void Draw(iplug::igraphics::IGraphics& g) override
    {
        DrawStatic(g);
        DrawMoving(g);
    }

    bool HasMovingPart() const override { return true; }

    void DrawStatic(iplug::igraphics::IGraphics& g) override
    {
        g.DrawText(titleStyle, "Octave Magnitudes", ChartTitleRect(mRECT));
        const ChartGeometry chart = ComputeChartGeometry(mRECT);
        g.FillCircle(IColor(255, 0, 0, 0), chart.cx, chart.cy, chart.radius);
    }

    void DrawMoving(iplug::igraphics::IGraphics& g) override
    {
        const IColor white(255, 255, 255, 255);
        const ChartGeometry chart = ComputeChartGeometry(mRECT);
        const float sectorDegrees = 360.0f / static_cast<float>(OctaveCount);
        for (int m = 0; m < OctaveCount; ++m) {
            // Sector 0 shows the lowest octave, whose index is the highest.
            const double decibel = decibels[OctaveCount - 1 - m];
            const float radius = static_cast<float>((decibel + 80.0) * 0.0125) * chart.radius;
            // An empty sector (-80 dB or less) is not drawn at all.
            if (!(radius > 0.0f))
                continue;
            const float start = sectorDegrees * static_cast<float>(m);
            g.FillArc(OctaveColor(m), chart.cx, chart.cy, radius, start, start + sectorDegrees);
        }
        DrawChartLabels(g, chart, octaveNames, OctaveCount, sectorDegrees / 2.0, sectorDegrees);
        g.DrawLine(white, chart.cx, chart.cy, chart.cx, chart.cy - chart.radius, 3.0f);
        g.FillCircle(white, chart.cx, chart.cy, 1.5f);
    }

    // Smoothed linear levels, index 0 = highest octave.
    std::array<double, OctaveCount> levels{};
    // 20·log10 of the levels, same order; minus infinity for a level of 0.
    std::array<double, OctaveCount> decibels{};
    std::array<const char*, OctaveCount> octaveNames{"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9"};
    IText titleStyle;
};
