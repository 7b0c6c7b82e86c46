#pragma once
// A graphics context at the editor's base size drawing into a recording back
// end, and helpers that send packets to a control the way the idle callback
// does: through the context, by tag, as raw bytes.

#include "platform/graphics/IGraphics.h"
#include "platform/graphics/RecordingBackend.h"
#include "protocol/MeterPacket.h"
#include "tests/support/DisplayPackets.h"

#include <array>
#include <cstring>
#include <vector>

namespace editortest {

using namespace iplug::igraphics;

struct Recorder {
    RecordingBackend backend;
    IGraphics graphics{1100, 550, 60, 1.0f, nullptr};

    Recorder() { graphics.SetBackend(&backend); }

    // Draws one whole frame and returns its primitives.
    std::vector<RecordedCall> Frame()
    {
        backend.Clear();
        graphics.Draw();
        return backend.calls;
    }

    template <int N>
    void Send(int tag, const MeterPacket<N>& packet)
    {
        graphics.ReceiveControlMsg(tag, 0, static_cast<int>(sizeof packet), &packet);
    }
};

inline std::vector<RecordedCall> OfType(const std::vector<RecordedCall>& calls, EDrawOp op)
{
    std::vector<RecordedCall> out;
    for (const auto& c : calls)
        if (c.op == op)
            out.push_back(c);
    return out;
}

using testsupport::MakeOctavePacket;

template <int N>
MeterPacket<N> MakePacket(int tag, const std::array<double, N>& values)
{
    MeterPacket<N> p;
    p.controlTag = tag;
    for (int i = 0; i < N; ++i)
        p.values[i] = values[i];
    return p;
}

inline float CentreX(const IRECT& r) { return 0.5f * (r.L + r.R); }
inline float CentreY(const IRECT& r) { return 0.5f * (r.T + r.B); }

} // namespace editortest
