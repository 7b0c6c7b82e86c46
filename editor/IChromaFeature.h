#pragma once
// The note distribution display: the pitch-class profile as a circular
// chart of PitchClassCount equal sectors, C at the top right and the pitch
// classes following clockwise. Each sector is filled from the centre out to
// its smoothed value times the radius; values below 0 (classes weaker than
// the average) draw nothing.
//
// Every message moves each value 10 % of the way towards the incoming one,
// so a class held at 1 fills 0.1, 0.19, 0.271, ... of the radius; at one
// packet every 20 ms a value covers 90 % of a step in 22 packets (0.44 s).
// A message shorter than a whole packet counts as all zeros and lets the
// values decay. Design choices: a non-finite incoming value also counts as
// 0, so one bad packet cannot leave a value stuck at NaN or infinity; and a
// sector reaches at most twice the disc's radius.

#include "editor/CircularChart.h"
#include "editor/HslColor.h"
#include "editor/PacketValues.h"
#include "platform/graphics/IControl.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/IVStyle.h"

#include <algorithm>
#include <array>
#include <cmath>

template <int PitchClassCount>
class IChromaFeature : public iplug::igraphics::IControl {
    static_assert(PitchClassCount == 12, "the note names cover twelve pitch classes");

public:
    using IRECT = iplug::igraphics::IRECT;
    using IColor = iplug::igraphics::IColor;
    using IText = iplug::igraphics::IText;

    // User-interface thread. Only the style's value text is used, as the
    // title's style.
    IChromaFeature(const IRECT& bounds, const iplug::igraphics::IVStyle& style)
        : iplug::igraphics::IControl(bounds), titleStyle(style.mValueText)
    {
    }

    // User-interface thread, from the idle callback; the message tag is not
    // looked at.
    void OnMsgFromDelegate(int /*msgTag*/, int dataSize, const void* pData) override
    {
        const auto incoming = ReadPacketValues<PitchClassCount>(dataSize, pData);
        for (int i = 0; i < PitchClassCount; ++i) {
            const double x = std::isfinite(incoming[i]) ? incoming[i] : 0.0;
            values[i] = 0.9 * values[i] + 0.1 * x;
        }
        SetDirty(false);
    }

    // User-interface thread. The title and the disc stay; the sectors move,
    // and the note names are drawn over them.
    void Draw(iplug::igraphics::IGraphics& g) override
    {
        DrawStatic(g);
        DrawMoving(g);
    }

    bool HasMovingPart() const override { return true; }

    void DrawStatic(iplug::igraphics::IGraphics& g) override
    {
        g.DrawText(titleStyle, "Note Distribution", ChartTitleRect(mRECT));
        const ChartGeometry chart = ComputeChartGeometry(mRECT);
        g.FillCircle(IColor(255, 0, 0, 0), chart.cx, chart.cy, chart.radius);
    }

    void DrawMoving(iplug::igraphics::IGraphics& g) override
    {
        const ChartGeometry chart = ComputeChartGeometry(mRECT);
        const float sectorDegrees = 360.0f / static_cast<float>(PitchClassCount);
        for (int i = 0; i < PitchClassCount; ++i) {
            // Capped at twice the disc: the profile lies within -1..1, and a
            // garbage value must not hand the back end an infinite or
            // enormous arc (Cairo would stop drawing or spin on it).
            const float radius =
                static_cast<float>(std::min(chart.radius * values[i], 2.0 * static_cast<double>(chart.radius)));
            // An empty sector is not drawn at all; it would cover nothing.
            if (!(radius > 0.0f))
                continue;
            const float start = sectorDegrees * static_cast<float>(i);
            g.FillArc(PitchClassColor(i), chart.cx, chart.cy, radius, start, start + sectorDegrees);
        }
        DrawChartLabels(g, chart, noteNames, PitchClassCount, sectorDegrees / 2.0, sectorDegrees);
    }

    // Smoothed pitch-class values, index 0 = C.
    std::array<double, PitchClassCount> values{};
    std::array<const char*, PitchClassCount> noteNames{"C", "C#", "D", "D#", "E", "F",
                                                       "F#", "G", "G#", "A", "A#", "B"};
    IText titleStyle;
};
