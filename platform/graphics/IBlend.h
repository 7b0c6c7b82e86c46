#pragma once
// How a primitive combines with what is already drawn. Every primitive takes
// an optional blend; nullptr means SrcOver with weight 1: ordinary alpha
// compositing "over", where the colour's alpha decides how much shows through.
// Copy replaces the destination inside the shape ("no blending"): the colour,
// alpha included, is written as it is, which matters only for translucent
// colours. Weight (0..1) multiplies the colour's alpha in both modes.

namespace iplug::igraphics {

enum class EBlend { SrcOver, Copy };

struct IBlend {
    EBlend mMethod = EBlend::SrcOver;
    float mWeight = 1.f;

    constexpr IBlend() = default;
    constexpr explicit IBlend(EBlend method, float weight = 1.f) : mMethod(method), mWeight(weight) {}

    friend constexpr bool operator==(const IBlend&, const IBlend&) = default;
};

// For primitives that must not blend with what lies beneath.
inline constexpr IBlend BLEND_COPY{EBlend::Copy};

} // namespace iplug::igraphics
