// Fuzz target: the input is a program of VST 3 calls on one instance, in any
// order: initialise and terminate, bus arrangements, set-up with any rate
// from 1 Hz to 768 kHz and any block size from 0 to 65536, activation and
// deactivation, blocks of up to twice the block size (32- or 64-bit, in
// place or not, with parameter changes inside), parameter edits with any id
// and value, state save and restore, view create and release, parameter
// queries.
//
// Whenever process succeeds the output equals the input bit for bit, NaNs
// and infinities included (the
// plug-in only analyses; before set-up, when bypassed or when a set-up was
// refused it still passes the audio through), nothing past a channel's end
// is written, every reference the plug-in took on a host object is given
// back, and the last release destroys the instance.

#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzHost.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/host/AudioBlock.h"
#include "tests/host/HostObjects.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace {

using namespace fuzz;

constexpr ParamID kBypassId = 0x62797073;
// Bounds the work of one input: one block of twice the largest size.
constexpr int64_t kFrameBudget = 1 << 17;

double AnyRate(FuzzInput& in)
{
    constexpr double rates[] = {1.0, 768000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0,
                                352800.0, 384000.0, 705600.0, 8000.0, 22050.0, 32000.0, 1.5, 767999.9};
    const uint8_t pick = in.u8();
    if (pick < 3 * std::size(rates))
        return rates[pick % std::size(rates)];
    // Anywhere from 1 Hz to 768 kHz, fractions included.
    return 1.0 + static_cast<double>(in.u32()) / 4294967295.0 * (768000.0 - 1.0);
}

int32 AnyBlockSize(FuzzInput& in)
{
    constexpr int32 sizes[] = {0, 1, 2, 3, 32, 64, 441, 480, 512, 1024, 4096, 65535, 65536};
    const uint8_t pick = in.u8();
    if (pick < 3 * std::size(sizes))
        return sizes[pick % std::size(sizes)];
    return static_cast<int32>(in.upTo(65536));
}

ParamID AnyParamId(FuzzInput& in)
{
    const uint8_t pick = in.u8();
    if (pick < 200)
        return pick % 6 == 5 ? kBypassId : pick % 6;
    return in.u32();
}

struct Driver {
    Instance instance;
    TestHost::HostApplication host;
    TestHost::ComponentHandler handler;
    bool initialised = false;
    int channels = 2;
    int32 blockSize = 0;
    int32 sampleSize = kSample32;
    int64_t framesLeft = kFrameBudget;

    template <typename Sample>
    void Process(FuzzInput& in, int frames, int blockChannels)
    {
        TestHost::AudioBlock<Sample> block(blockChannels, frames, in.u32());
        // A few samples no audio holds: NaN, infinities, extremes. (As 32-bit
        // samples they come from a conversion, so they are quiet NaNs: the
        // framework works in 64 bits, and a signalling NaN comes back quiet.)
        if (frames > 0) {
            const int hostile = in.u8() % 4;
            for (int i = 0; i < hostile; ++i) {
                auto& channel = block.inputs[in.u8() % block.inputs.size()];
                channel[in.upTo(static_cast<uint32_t>(frames - 1))] = static_cast<Sample>(in.anyDouble());
            }
        }
        TestHost::ParameterChanges changes;
        const int changeCount = in.u8() % 4;
        for (int i = 0; i < changeCount; ++i) {
            const ParamID id = AnyParamId(in);
            const int32 offset = static_cast<int32>(in.upTo(static_cast<uint32_t>(frames)));
            changes.add(id, {{offset, in.anyDouble()}});
        }
        if (changeCount > 0)
            block.data.inputParameterChanges = &changes;
        const bool inPlace = in.flag();
        if (inPlace)
            block.makeInPlace();
        const tresult result = instance.processor->process(block.data);
        FUZZ_CHECK(result == kResultOk);
        if (inPlace) {
            // Bit for bit: a NaN must stay the very same NaN.
            for (std::size_t c = 0; c < block.inputs.size(); ++c)
                FUZZ_CHECK(std::memcmp(block.inputs[c].data(), block.expected[c].data(),
                                       block.inputs[c].size() * sizeof(Sample)) == 0);
            FUZZ_CHECK(block.guardsIntact());
        } else {
            FUZZ_CHECK(block.passedThrough());
        }
    }

    void Step(FuzzInput& in)
    {
        switch (in.u8() % 12) {
        case 0:
            if (instance.component->initialize(&host) == kResultOk) {
                initialised = true;
                instance.controller->setComponentHandler(&handler);
            }
            break;
        case 1:
            instance.controller->setComponentHandler(nullptr);
            instance.component->terminate();
            initialised = false;
            break;
        case 2: {
            const uint8_t pick = in.u8();
            SpeakerArrangement arrangements[] = {SpeakerArr::kMono, SpeakerArr::kStereo, 0, 0x3f};
            SpeakerArrangement input = arrangements[pick % 4];
            SpeakerArrangement output = arrangements[(pick / 4) % 4];
            if (instance.processor->setBusArrangements(&input, 1, &output, 1) == kResultTrue)
                channels = input == SpeakerArr::kMono ? 1 : 2;
            break;
        }
        case 3: {
            ProcessSetup setup{};
            setup.processMode = static_cast<int32>(in.u8() % 3);
            setup.symbolicSampleSize = in.flag() ? kSample64 : kSample32;
            setup.maxSamplesPerBlock = AnyBlockSize(in);
            setup.sampleRate = AnyRate(in);
            const tresult result = instance.processor->setupProcessing(setup);
            // A block size of 0 is refused; everything else in range is taken
            // while inactive.
            if (setup.maxSamplesPerBlock == 0)
                FUZZ_CHECK(result != kResultOk);
            blockSize = setup.maxSamplesPerBlock;
            sampleSize = setup.symbolicSampleSize;
            break;
        }
        case 4:
            instance.component->setActive(1);
            instance.processor->setProcessing(1);
            break;
        case 5:
            instance.processor->setProcessing(0);
            instance.component->setActive(0);
            break;
        case 6:
        case 7: {
            const uint32_t bound = blockSize > 0 ? 2u * static_cast<uint32_t>(blockSize) : 16u;
            int frames = static_cast<int>(in.upTo(bound));
            frames = static_cast<int>(std::min<int64_t>(frames, framesLeft));
            framesLeft -= frames;
            const int blockChannels = in.u8() < 224 ? channels : 1 + in.u8() % 2;
            const bool wide = in.u8() < 224 ? sampleSize == kSample64 : in.flag();
            if (wide)
                Process<double>(in, frames, blockChannels);
            else
                Process<float>(in, frames, blockChannels);
            break;
        }
        case 8: {
            const ParamID id = AnyParamId(in);
            const double value = in.anyDouble();
            const tresult result = instance.controller->setParamNormalized(id, value);
            if (!std::isfinite(value))
                FUZZ_CHECK(result != kResultOk);
            const double back = instance.controller->getParamNormalized(id);
            FUZZ_CHECK(back >= 0.0 && back <= 1.0);
            break;
        }
        case 9: {
            TestHost::MemoryStream saved;
            FUZZ_CHECK(instance.component->getState(&saved) == kResultOk);
            FUZZ_CHECK(saved.bytes().size() == 36);
            std::vector<uint8_t> bytes = saved.bytes();
            if (in.flag()) {
                // A damaged copy: some bytes replaced, maybe cut short.
                const int edits = in.u8() % 4;
                for (int i = 0; i < edits; ++i)
                    bytes[in.u8() % bytes.size()] = in.u8();
                bytes.resize(in.u8() % 40);
            }
            TestHost::MemoryStream restore(bytes);
            FUZZ_CHECK(instance.component->setState(&restore) == kResultOk);
            TestHost::MemoryStream controllerRestore(bytes);
            FUZZ_CHECK(instance.controller->setComponentState(&controllerRestore) == kResultOk);
            FUZZ_CHECK(saved.refCount() == 1 && restore.refCount() == 1 && controllerRestore.refCount() == 1);
            break;
        }
        case 10: {
            const char* names[] = {"editor", "", "other"};
            IPlugView* view = instance.controller->createView(in.flag() ? names[in.u8() % 3] : nullptr);
            if (view != nullptr) {
                // Everything a host may ask before it has a window to give:
                // sizes, constraints, scale, and an attach without a parent
                // (refused). No X connection is ever opened here.
                ViewRect size{};
                FUZZ_CHECK(view->getSize(&size) == kResultOk);
                FUZZ_CHECK(size.right - size.left >= 550 && size.bottom - size.top >= 275);
                view->isPlatformTypeSupported(in.flag() ? "X11EmbedWindowID" : "HWND");
                const int sizing = in.u8() % 4;
                for (int i = 0; i < sizing; ++i) {
                    ViewRect rect{static_cast<int32>(in.u32()), static_cast<int32>(in.u32()),
                                  static_cast<int32>(in.u32()), static_cast<int32>(in.u32())};
                    if (in.flag()) {
                        if (view->checkSizeConstraint(&rect) == kResultTrue) {
                            const int64_t w = static_cast<int64_t>(rect.right) - rect.left;
                            const int64_t h = static_cast<int64_t>(rect.bottom) - rect.top;
                            FUZZ_CHECK(w >= 550 && w <= 2200 && h >= 275 && h <= 1100);
                        }
                    } else {
                        view->onSize(&rect);
                    }
                }
                void* scale = nullptr;
                if (view->queryInterface(IPlugViewContentScaleSupport::iid.data(), &scale) == kResultOk) {
                    auto* support = static_cast<IPlugViewContentScaleSupport*>(scale);
                    support->setContentScaleFactor(static_cast<float>(in.anyDouble()));
                    support->release();
                }
                FUZZ_CHECK(view->attached(nullptr, "X11EmbedWindowID") != kResultOk);
                view->removed();
                view->onFocus(in.flag());
                view->getSize(&size);
                FUZZ_CHECK(size.right - size.left >= 550 && size.bottom - size.top >= 275);
                FUZZ_CHECK(view->release() == 0);
            }
            break;
        }
        case 11: {
            const ParamID id = AnyParamId(in);
            String128 text{};
            instance.controller->getParamStringByValue(id, in.anyDouble(), text);
            const std::vector<uint8_t> typed = in.bytes(in.u8() % 16);
            String128 entry{};
            for (std::size_t i = 0; i < typed.size(); ++i)
                entry[i] = static_cast<char16>(typed[i]);
            ParamValue value = 0.0;
            if (instance.controller->getParamValueByString(id, entry, value) == kResultOk)
                FUZZ_CHECK(value >= 0.0 && value <= 1.0);
            ParameterInfo info{};
            instance.controller->getParameterInfo(static_cast<int32>(in.u8()) - 1, info);
            break;
        }
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    Driver driver;
    FUZZ_CHECK(driver.instance.created());
    for (int steps = 0; steps < 64 && !input.empty(); ++steps)
        driver.Step(input);
    if (driver.initialised) {
        driver.instance.controller->setComponentHandler(nullptr);
        driver.instance.component->terminate();
    }
    FUZZ_CHECK(driver.instance.releaseAll() == 0);
    FUZZ_CHECK(driver.host.refCount() == 1 && driver.handler.refCount() == 1);
    return 0;
}
