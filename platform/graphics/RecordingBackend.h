#pragma once
// A back end that draws nothing and logs every primitive with its exact
// arguments, in call order, so tests can check geometry, colours and text
// without looking at pixels. Frames are logged apart from the calls.

#include "platform/graphics/IDrawBackend.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace iplug::igraphics {

enum class EDrawOp { FillRect, DrawRect, DrawLine, DrawDottedLine, FillCircle, FillArc, DrawText };

// One primitive call. Fields a primitive does not have stay 0 (or default).
//   FillRect: color, rect            DrawRect: color, rect, thickness
//   DrawLine: color, x1..y2, thickness
//   DrawDottedLine: color, x1..y2, thickness, dashLength
//   FillCircle: color, cx, cy, r     FillArc: color, cx, cy, r, a1, a2
//   DrawText: text, str, rect; color is the text's colour
// blend is the blend passed (SrcOver weight 1 for none).
struct RecordedCall {
    EDrawOp op = EDrawOp::FillRect;
    IColor color;
    IRECT rect;
    float x1 = 0.f, y1 = 0.f, x2 = 0.f, y2 = 0.f;
    float thickness = 0.f;
    float dashLength = 0.f;
    float cx = 0.f, cy = 0.f, r = 0.f, a1 = 0.f, a2 = 0.f;
    IText text;
    std::string str;
    IBlend blend;

    friend bool operator==(const RecordedCall&, const RecordedCall&) = default;
};

// Readable form for test failure messages.
std::ostream& operator<<(std::ostream& os, const RecordedCall& call);
const char* ToString(EDrawOp op);

class RecordingBackend : public IDrawBackend {
public:
    std::vector<RecordedCall> calls;
    std::vector<FrameInfo> frames;

    void Clear() { calls.clear(); frames.clear(); }
    // The calls of one kind, in order.
    std::vector<RecordedCall> OfType(EDrawOp op) const;
    std::size_t Count(EDrawOp op) const;

    void BeginFrame(const FrameInfo& frame) override;
    void EndFrame() override;
    void FillRect(const IColor& color, const IRECT& bounds, const IBlend& blend) override;
    void DrawRect(const IColor& color, const IRECT& bounds, float thickness, const IBlend& blend) override;
    void DrawLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness,
                  const IBlend& blend) override;
    void DrawDottedLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness,
                        float dashLength, const IBlend& blend) override;
    void FillCircle(const IColor& color, float cx, float cy, float r, const IBlend& blend) override;
    void FillArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
                 const IBlend& blend) override;
    void DrawText(const IText& text, std::string_view str, const IRECT& bounds, const IBlend& blend,
                  const LoadedFont* font) override;
};

} // namespace iplug::igraphics
