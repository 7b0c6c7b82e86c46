/*
 * Turns each drawing call into one entry at the end of calls, and each frame start into one entry
 * in frames. Both lists grow across frames until Clear empties them. OfType and Count filter the
 * log by kind, and the stream operator prints an entry with the fields its kind uses.
 */
#include "platform/graphics/RecordingBackend.h"

#include <algorithm>
#include <ostream>

namespace iplug::igraphics {

const char* ToString(EDrawOp op) {
    switch (op) {
    case EDrawOp::FillRect: return "FillRect";
    case EDrawOp::DrawRect: return "DrawRect";
    case EDrawOp::DrawLine: return "DrawLine";
    case EDrawOp::DrawDottedLine: return "DrawDottedLine";
    case EDrawOp::FillCircle: return "FillCircle";
    case EDrawOp::FillArc: return "FillArc";
    case EDrawOp::DrawText: return "DrawText";
    }
    // Reached only by a value outside the enumerators. With no default case above, compilers that
    // warn about unhandled enumerators can point out a new one.
    return "?";
}

// Prints kind and colour, then the fields of that kind: a line from (0, 0) to (10, 5) of thickness
// 2 ends in "(0, 0)-(10, 5) t=2". Floats follow the stream's precision, so two calls that compare
// unequal can print alike.
std::ostream& operator<<(std::ostream& os, const RecordedCall& c) {
    auto color = [&os](const IColor& k) { os << "(" << k.A << ", " << k.R << ", " << k.G << ", " << k.B << ")"; };
    auto rect = [&os](const IRECT& r) { os << "{" << r.L << ", " << r.T << ", " << r.R << ", " << r.B << "}"; };
    os << ToString(c.op) << " ";
    color(c.color);
    switch (c.op) {
    case EDrawOp::FillRect: os << " "; rect(c.rect); break;
    case EDrawOp::DrawRect: os << " "; rect(c.rect); os << " t=" << c.thickness; break;
    case EDrawOp::DrawLine:
        os << " (" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2 << ") t=" << c.thickness;
        break;
    case EDrawOp::DrawDottedLine:
        os << " (" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2 << ") t=" << c.thickness
           << " dash=" << c.dashLength;
        break;
    case EDrawOp::FillCircle: os << " c=(" << c.cx << ", " << c.cy << ") r=" << c.r; break;
    case EDrawOp::FillArc:
        os << " c=(" << c.cx << ", " << c.cy << ") r=" << c.r << " " << c.a1 << ".." << c.a2 << " deg";
        break;
    case EDrawOp::DrawText:
        os << " \"" << c.str << "\" in ";
        rect(c.rect);
        os << " font=" << c.text.mFont << " size=" << c.text.mSize << " align=" << int(c.text.mAlign)
           << "/" << int(c.text.mVAlign) << " angle=" << c.text.mAngle;
        break;
    }
    // A default blend is left out to keep the common case short.
    if (c.blend != IBlend{}) os << " blend=" << int(c.blend.mMethod) << "x" << c.blend.mWeight;
    return os;
}

// Returns copies, so later drawing or Clear does not change the result.
std::vector<RecordedCall> RecordingBackend::OfType(EDrawOp op) const {
    std::vector<RecordedCall> out;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(out), [op](const auto& c) { return c.op == op; });
    return out;
}

// Equals OfType(op).size(), without copying the entries.
std::size_t RecordingBackend::Count(EDrawOp op) const {
    return std::size_t(std::count_if(calls.begin(), calls.end(), [op](const auto& c) { return c.op == op; }));
}

// Entries in calls hold no frame index, so the two lists alone do not tell which frame a call
// belongs to.
void RecordingBackend::BeginFrame(const FrameInfo& frame) { frames.push_back(frame); }
void RecordingBackend::EndFrame() {}

namespace {

// Starts the log entry of one primitive: its kind, colour and blend.
RecordedCall& Record(std::vector<RecordedCall>& calls, EDrawOp op, const IColor& color, const IBlend& blend) {
    // The new entry starts with default fields, so those a primitive lacks compare equal. The
    // reference is valid only until calls grows again; callers fill it in at once.
    RecordedCall& c = calls.emplace_back();
    c.op = op;
    c.color = color;
    c.blend = blend;
    return c;
}

} // namespace

void RecordingBackend::FillRect(const IColor& color, const IRECT& bounds, const IBlend& blend) {
    RecordedCall& c = Record(calls, EDrawOp::FillRect, color, blend);
    // Stored as passed, with no clipping or rounding, even when empty or inverted.
    c.rect = bounds;
}

void RecordingBackend::DrawRect(const IColor& color, const IRECT& bounds, float thickness, const IBlend& blend) {
    RecordedCall& c = Record(calls, EDrawOp::DrawRect, color, blend);
    c.rect = bounds;
    c.thickness = thickness;
}

void RecordingBackend::DrawLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness,
                                const IBlend& blend) {
    RecordedCall& c = Record(calls, EDrawOp::DrawLine, color, blend);
    c.x1 = x1;
    c.y1 = y1;
    c.x2 = x2;
    c.y2 = y2;
    c.thickness = thickness;
}

void RecordingBackend::DrawDottedLine(const IColor& color, float x1, float y1, float x2, float y2,
                                      float thickness, float dashLength, const IBlend& blend) {
    RecordedCall& c = Record(calls, EDrawOp::DrawDottedLine, color, blend);
    c.x1 = x1;
    c.y1 = y1;
    c.x2 = x2;
    c.y2 = y2;
    c.thickness = thickness;
    c.dashLength = dashLength;
}

void RecordingBackend::FillCircle(const IColor& color, float cx, float cy, float r, const IBlend& blend) {
    RecordedCall& c = Record(calls, EDrawOp::FillCircle, color, blend);
    c.cx = cx;
    c.cy = cy;
    c.r = r;
}

void RecordingBackend::FillArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
                               const IBlend& blend) {
    RecordedCall& c = Record(calls, EDrawOp::FillArc, color, blend);
    c.cx = cx;
    c.cy = cy;
    c.r = r;
    // Angles are not normalised or sorted: 350 to 370 stays 350 to 370.
    c.a1 = a1;
    c.a2 = a2;
}

void RecordingBackend::DrawText(const IText& text, std::string_view str, const IRECT& bounds, const IBlend& blend,
                                const LoadedFont*) {
    // The colour comes from the text style, as this call has no colour argument. The font pointer
    // is ignored, so calls that differ only in font record equal entries.
    RecordedCall& c = Record(calls, EDrawOp::DrawText, text.mFGColor, blend);
    c.rect = bounds;
    c.text = text;
    // Copied, because the view's characters may be gone by the time the log is read.
    c.str = std::string(str);
}

} // namespace iplug::igraphics
