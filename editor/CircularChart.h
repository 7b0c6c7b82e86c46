#pragma once
// Geometry shared by the two circular charts of the right-hand column: a
// title line along the bottom 8 % of the display, and above it a black
// disc with one pie sector per value and the value names placed at 0.7 of
// the radius, in the middle of their sectors.

#include "editor/EditorGeometry.h"
#include "platform/graphics/IGraphics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

struct ChartGeometry {
    iplug::igraphics::IRECT area; // the display less its title line
    float cx = 0.0f;
    float cy = 0.0f;
    float radius = 0.0f;
};

inline ChartGeometry ComputeChartGeometry(const iplug::igraphics::IRECT& bounds) noexcept
{
    const float H = bounds.B - bounds.T;
    ChartGeometry chart;
    chart.area = iplug::igraphics::IRECT(bounds.L, bounds.T, bounds.R, bounds.B - 0.08f * H);
    chart.cx = 0.5f * (chart.area.L + chart.area.R);
    chart.cy = 0.5f * (chart.area.T + chart.area.B);
    chart.radius = std::min(chart.area.R - chart.area.L, chart.area.B - chart.area.T) / 2.0f;
    return chart;
}

inline iplug::igraphics::IRECT ChartTitleRect(const iplug::igraphics::IRECT& bounds) noexcept
{
    const float H = bounds.B - bounds.T;
    return iplug::igraphics::IRECT(bounds.L, bounds.T + 0.92f * H, bounds.R, bounds.B);
}

// Draws names[0..count) centred at 0.7·r from the centre, name m in the
// direction firstDegrees + m·stepDegrees clockwise from 12 o'clock. Each
// text rectangle is the chart area moved so that its centre lands on the
// point; it travels from label to label by the change in position, so all
// rectangles keep the chart area's size.
template <typename Names>
void DrawChartLabels(iplug::igraphics::IGraphics& g, const ChartGeometry& chart, const Names& names, int count,
                     double firstDegrees, double stepDegrees)
{
    const iplug::igraphics::IText style(22.0f, iplug::igraphics::IColor(255, 255, 255, 255), "Roboto-Regular",
                                        iplug::igraphics::EAlign::Center, iplug::igraphics::EVAlign::Middle, 0.0f);
    const double distance = 0.7 * chart.radius;
    double previousX = 0.0;
    double previousY = 0.0;
    iplug::igraphics::IRECT rect = chart.area;
    for (int m = 0; m < count; ++m) {
        // Clockwise from 12 o'clock is 90° - a counter-clockwise from 3 o'clock.
        const double radians = (90.0 - (firstDegrees + stepDegrees * m)) * (std::numbers::pi / 180.0);
        const double x = distance * std::cos(radians);
        const double y = -distance * std::sin(radians);
        rect = Translated(rect, static_cast<float>(x - previousX), static_cast<float>(y - previousY));
        previousX = x;
        previousY = y;
        g.DrawText(style, names[m], rect);
    }
}
