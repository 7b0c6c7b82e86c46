#pragma once
// An axis-aligned rectangle: left, top, right, bottom as floats, y growing
// downwards, in the graphics context's base coordinates. A rectangle whose
// right is not beyond its left (or bottom not below its top) is empty.

namespace iplug::igraphics {

struct IRECT {
    float L = 0.f;
    float T = 0.f;
    float R = 0.f;
    float B = 0.f;

    constexpr IRECT() = default;
    constexpr IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}

    constexpr float W() const { return R - L; }
    constexpr float H() const { return B - T; }
    // Middle of the width and of the height.
    constexpr float MW() const { return 0.5f * (L + R); }
    constexpr float MH() const { return 0.5f * (T + B); }

    // True also for NaN edges, so that nothing is drawn from them.
    constexpr bool Empty() const { return !(R > L && B > T); }
    // Half-open: the left and top edges are inside, the right and bottom are not.
    constexpr bool Contains(float x, float y) const { return x >= L && x < R && y >= T && y < B; }
    constexpr bool Intersects(const IRECT& o) const {
        return !Empty() && !o.Empty() && L < o.R && o.L < R && T < o.B && o.T < B;
    }

    // Smallest rectangle holding both; an empty operand is ignored.
    constexpr IRECT Union(const IRECT& o) const {
        if (Empty()) return o;
        if (o.Empty()) return *this;
        return {L < o.L ? L : o.L, T < o.T ? T : o.T, R > o.R ? R : o.R, B > o.B ? B : o.B};
    }
    // Overlap of both; empty when they do not intersect.
    constexpr IRECT Intersect(const IRECT& o) const {
        if (!Intersects(o)) return {};
        return {L > o.L ? L : o.L, T > o.T ? T : o.T, R < o.R ? R : o.R, B < o.B ? B : o.B};
    }

    // Grown by padding on every side (negative padding shrinks).
    constexpr IRECT GetPadded(float padding) const {
        return {L - padding, T - padding, R + padding, B + padding};
    }
    // Width and height multiplied by scale, the centre kept.
    constexpr IRECT GetScaledAboutCentre(float scale) const {
        const float x = MW(), y = MH();
        const float hw = 0.5f * W() * scale, hh = 0.5f * H() * scale;
        return {x - hw, y - hh, x + hw, y + hh};
    }
    constexpr IRECT GetTranslated(float dx, float dy) const { return {L + dx, T + dy, R + dx, B + dy}; }
    // Every coordinate multiplied by scale (into a scaled coordinate space).
    constexpr IRECT GetScaled(float scale) const { return {L * scale, T * scale, R * scale, B * scale}; }

    friend constexpr bool operator==(const IRECT&, const IRECT&) = default;
};

} // namespace iplug::igraphics
