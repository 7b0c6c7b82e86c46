#pragma once
// The editor's regions in base coordinates (1100 x 550), as plain functions
// so that the layout and its tests share one computation. All arithmetic is
// single precision, like the rectangles it produces; the forms (W - 0.2·W
// rather than 0.8·W, cells cut off from the right) are kept because they fix
// the last bit of every edge.

#include "platform/graphics/IRECT.h"

#include <array>

// The rectangle scaled by the factor about its own centre.
inline iplug::igraphics::IRECT ScaledAboutCentre(const iplug::igraphics::IRECT& r, float scale) noexcept
{
    const float x = 0.5f * (r.L + r.R);
    const float y = 0.5f * (r.T + r.B);
    const float hw = (r.R - r.L) / 2.0f;
    const float hh = (r.B - r.T) / 2.0f;
    return iplug::igraphics::IRECT(x - hw * scale, y - hh * scale, x + hw * scale, y + hh * scale);
}

// The rectangle moved right by its own width: the next cell of a row.
inline iplug::igraphics::IRECT ShiftedRightByWidth(const iplug::igraphics::IRECT& r) noexcept
{
    const float w = r.R - r.L;
    return iplug::igraphics::IRECT(r.L + w, r.T, r.R + w, r.B);
}

// The rectangle moved by (dx, dy).
inline iplug::igraphics::IRECT Translated(const iplug::igraphics::IRECT& r, float dx, float dy) noexcept
{
    return iplug::igraphics::IRECT(r.L + dx, r.T + dy, r.R + dx, r.B + dy);
}

inline constexpr int headerCellCount = 7;

struct SpectrineRegions {
    // Seven equal cells across the header strip, left to right.
    std::array<iplug::igraphics::IRECT, headerCellCount> headerCells;
    iplug::igraphics::IRECT spectrum;
    iplug::igraphics::IRECT noteArea;
    iplug::igraphics::IRECT octaveArea;
    iplug::igraphics::IRECT footer;
    iplug::igraphics::IRECT versionText;
    iplug::igraphics::IRECT webAddressText;
    // The estimates' places in the footer, clear of its three texts: the
    // input's tuning between the version and the product name, the chord and
    // the key between the product name and the web address.
    iplug::igraphics::IRECT tuningEstimate;
    iplug::igraphics::IRECT chordEstimate;
    iplug::igraphics::IRECT keyEstimate;
};

// Regions of an editor of the given size (the layout always passes the base
// size; scaling is done by the drawing layer).
inline SpectrineRegions ComputeSpectrineRegions(float width, float height) noexcept
{
    using iplug::igraphics::IRECT;
    const float W = width;
    const float H = height;
    SpectrineRegions regions;

    const float headerHeight = H - 0.96f * H;
    const float headerRight = W - 0.2f * W;
    const float cellRight = headerRight - headerRight * (6.0f / 7.0f);
    regions.headerCells[0] = IRECT(0.0f, 0.0f, cellRight, headerHeight);
    for (int i = 1; i < headerCellCount; ++i)
        regions.headerCells[i] = ShiftedRightByWidth(regions.headerCells[i - 1]);

    regions.spectrum = IRECT(0.0f, 0.04f * H, W - 0.2f * W, H - 0.08f * H);

    // The side column is split in two with a gap of 0.02·h between the charts.
    const float columnLeft = 0.8f * W;
    const float h = H - 0.08f * H;
    const float split = 0.5f * h + 0.01f * h;
    regions.noteArea = IRECT(columnLeft, 0.0f, W, h - split);
    regions.octaveArea = IRECT(columnLeft, split, W, h);

    regions.footer = IRECT(0.0f, 0.92f * H, W, H);
    regions.versionText = IRECT(0.02f * W, 0.92f * H, W, H);
    regions.webAddressText = IRECT(0.0f, 0.92f * H, W - 0.02f * W, H);
    regions.tuningEstimate = IRECT(0.15f * W, 0.92f * H, 0.42f * W, H);
    regions.chordEstimate = IRECT(0.57f * W, 0.92f * H, 0.655f * W, H);
    regions.keyEstimate = IRECT(0.665f * W, 0.92f * H, 0.755f * W, H);
    return regions;
}

// A parameter caption sits in its header cell, scaled by 0.8 about the
// cell's centre.
inline iplug::igraphics::IRECT CaptionRect(const iplug::igraphics::IRECT& cell) noexcept
{
    return ScaledAboutCentre(cell, 0.8f);
}
