// Fuzz target: control messages of any length and content, to any tag, sent
// to the editor as the idle callback sends them, with frames drawn in
// between through the recording back end.
//
// Every primitive of every frame must carry finite geometry (a NaN or an
// infinity would put a Cairo context into its error state and blank the
// editor for good), and the displays' own state must stay sane: bar levels
// within 0..1, chart values finite.

#include "editor/EditorLayout.h"
#include "editor/IChromaFeature.h"
#include "editor/ICqtMagnitudes.h"
#include "editor/IOctaveMagnitudes.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/RecordingBackend.h"
#include "protocol/MeterPacket.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzInput.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

namespace {

using namespace fuzz;
using namespace iplug::igraphics;

bool Finite(const IRECT& r) { return std::isfinite(r.L) && std::isfinite(r.T) && std::isfinite(r.R) && std::isfinite(r.B); }

void CheckFrame(const RecordingBackend& backend)
{
    for (const RecordedCall& c : backend.calls) {
        if (!Finite(c.rect) || !std::isfinite(c.x1 + c.y1 + c.x2 + c.y2 + c.cx + c.cy + c.r + c.a1 + c.a2)) {
            // Named in the report before the check below fails.
            std::ostringstream what;
            what << c;
            std::fprintf(stderr, "bad primitive: %s\n", what.str().c_str());
        }
        FUZZ_CHECK(Finite(c.rect));
        FUZZ_CHECK(std::isfinite(c.x1) && std::isfinite(c.y1) && std::isfinite(c.x2) && std::isfinite(c.y2));
        FUZZ_CHECK(std::isfinite(c.thickness) && std::isfinite(c.dashLength));
        FUZZ_CHECK(std::isfinite(c.cx) && std::isfinite(c.cy) && std::isfinite(c.r));
        FUZZ_CHECK(std::isfinite(c.a1) && std::isfinite(c.a2));
        FUZZ_CHECK(c.str.size() < 256);
    }
}

void CheckDisplays(IGraphics& g)
{
    if (auto* cqt = dynamic_cast<ICqtMagnitudes<12, 9>*>(g.GetControlWithTag(cqtDisplayTag)))
        for (const auto& meter : cqt->meters)
            FUZZ_CHECK(meter->level >= 0.0 && meter->level <= 1.0);
    if (auto* chroma = dynamic_cast<IChromaFeature<12>*>(g.GetControlWithTag(noteDistributionTag)))
        for (double v : chroma->values)
            FUZZ_CHECK(std::isfinite(v));
    if (auto* octaves = dynamic_cast<IOctaveMagnitudes<9>*>(g.GetControlWithTag(octaveMagnitudesTag))) {
        for (double v : octaves->levels)
            FUZZ_CHECK(std::isfinite(v));
        for (double d : octaves->decibels)
            FUZZ_CHECK(!std::isnan(d));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    RecordingBackend backend;
    auto graphics = MakeSpectrineGraphics(nullptr);
    graphics->SetBackend(&backend);
    LayoutSpectrineEditor(*graphics);
    if (input.flag())
        graphics->SetScale(0.5f + static_cast<float>(input.u8()) / 170.0f);

    int messages = 0;
    while (!input.empty() && messages++ < 256) {
        const uint8_t op = input.u8();
        const int tag = (op & 0x80) != 0 ? static_cast<int>(input.u32()) : (op & 0x1f) % 3;
        const int msgTag = static_cast<int>(input.u8()) - 1;
        // Sizes around the three packet sizes (84, 108, 140 bytes) and beyond.
        const uint8_t sizeKind = input.u8();
        int dataSize = 0;
        std::vector<uint8_t> bytes;
        if (sizeKind < 64) {
            // A packet of the tag's kind with values chosen to hurt.
            const int n = tag == cqtDisplayTag ? 16 : tag == noteDistributionTag ? 12 : 9;
            bytes.assign(12 + 8 * static_cast<std::size_t>(n) + 4, 0);
            const int32_t header[3] = {tag, 1, 0};
            std::memcpy(bytes.data(), header, sizeof header);
            for (int i = 0; i < n; ++i) {
                const double v = input.anyDouble();
                std::memcpy(bytes.data() + 16 + 8 * i, &v, sizeof v);
            }
            // The packet's real size (the values start at offset 16 after padding).
            bytes.resize(n == 16 ? sizeof(OctavePacket) : n == 12 ? sizeof(PitchClassPacket) : sizeof(OctaveMeanPacket));
            dataSize = static_cast<int>(bytes.size()) - (sizeKind % 4 == 3 ? 1 : 0);
        } else if (sizeKind < 200) {
            bytes = input.bytes(sizeKind - 64 + input.u8() % 64);
            dataSize = static_cast<int>(bytes.size());
        } else {
            // A size that does not match the bytes: negative, or none at all.
            dataSize = sizeKind == 200 ? -1 : sizeKind == 201 ? static_cast<int>(input.u32()) : 0;
        }
        const void* payload = bytes.empty() ? nullptr : bytes.data();
        if (dataSize > static_cast<int>(bytes.size()))
            dataSize = payload == nullptr ? dataSize : static_cast<int>(bytes.size());
        graphics->ReceiveControlMsg(tag, msgTag, dataSize, payload);
        if ((op & 0x40) != 0) {
            backend.Clear();
            graphics->Draw((op & 0x20) != 0);
            CheckFrame(backend);
        }
    }
    CheckDisplays(*graphics);
    backend.Clear();
    graphics->Draw();
    CheckFrame(backend);
    return 0;
}
