// A host's life cycle through the VST 3 interfaces, in process: a tone goes
// in through process(), and the packets that the idle timer sends to the
// editor come out. The loaded bundle (tests/host) exports only its entry
// points, so nothing there can stand where the editor receives; here a
// receiver is attached to the instance behind the interfaces instead.
#include "platform/framework/IControlMessageReceiver.h"
#include "platform/vst3/PluginFactory.h"
#include "platform/vst3/PluginInstance.h"
#include "platform/vst3/PluginRegistration.h"
#include "platform/vst3/abi/IAudioProcessor.h"
#include "platform/vst3/abi/IComponent.h"
#include "protocol/MeterPacket.h"
#include "plugin/Spectrine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <numbers>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Keeps the newest packet of each kind (and of each octave).
struct LatestPackets : iplug::IControlMessageReceiver {
    void OnMessageFromDelegate(int ctrlTag, int msgTag, int size, const void* data) override
    {
        std::lock_guard lock(mutex);
        ++count;
        if (msgTag != 0)
            return;
        if (ctrlTag == cqtDisplayTag && size == static_cast<int>(sizeof(OctavePacket))) {
            OctavePacket p;
            std::memcpy(&p, data, sizeof p);
            const int o = static_cast<int>(p.values[0]);
            if (o >= 0 && o < 9)
                octaves[o] = p;
        } else if (ctrlTag == noteDistributionTag && size == static_cast<int>(sizeof(PitchClassPacket))) {
            PitchClassPacket p;
            std::memcpy(&p, data, sizeof p);
            pitchClasses = p;
        }
    }
    void Forget()
    {
        std::lock_guard lock(mutex);
        for (auto& o : octaves)
            o.reset();
        pitchClasses.reset();
    }

    std::mutex mutex;
    int count = 0;
    std::optional<OctavePacket> octaves[9];
    std::optional<PitchClassPacket> pitchClasses;
};

int ArgMax(const double* first, int n)
{
    return static_cast<int>(std::max_element(first, first + n) - first);
}

TEST(SpectrineHosted, A440At48kHzPeaksInA4AndPitchClassA)
{
    const auto& d = iplug::vst3::GetModuleDescription();
    const Uid cid = makeUid(d.classIdWords[0], d.classIdWords[1], d.classIdWords[2], d.classIdWords[3]);
    void* obj = nullptr;
    ASSERT_EQ(iplug::vst3::PluginFactory::Instance().createInstance(cid.data(), IComponent::iid.data(), &obj),
              kResultOk);
    auto* component = static_cast<IComponent*>(obj);
    ASSERT_EQ(component->queryInterface(IAudioProcessor::iid.data(), &obj), kResultOk);
    auto* processor = static_cast<IAudioProcessor*>(obj);
    auto* instance = dynamic_cast<iplug::vst3::PluginInstance*>(component);
    ASSERT_NE(instance, nullptr);
    auto& spectrine = dynamic_cast<Spectrine&>(instance->Plugin());
    LatestPackets receiver;
    spectrine.AttachControlMessageReceiver(&receiver);
    spectrine.EditorOpened(); // as the editor's view does: the workers run for it

    ASSERT_EQ(component->initialize(nullptr), kResultOk); // starts the idle timer
    ProcessSetup setup{kRealtime, kSample32, 480, 48000.0};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(1), kResultOk);
    ASSERT_EQ(processor->setProcessing(1), kResultOk);

    // 800 ms of a 440 Hz tone in 10 ms blocks at about the pace of a host:
    // octave 5 (1500 Hz) fills its 512-sample frame after 341 ms.
    std::vector<float> in(480), out(480);
    float* inPtr = in.data();
    float* outPtr = out.data();
    AudioBusBuffers inBus{}, outBus{};
    inBus.numChannels = 1;
    outBus.numChannels = 1;
    inBus.channelBuffers32 = &inPtr;
    outBus.channelBuffers32 = &outPtr;
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = 480;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    long n = 0;
    for (int block = 0; block < 80; ++block) {
        for (float& x : in)
            x = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(n++) / 48000.0));
        ASSERT_EQ(processor->process(data), kResultOk);
        ASSERT_EQ(in, out);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // The workers go on analysing the newest stored samples: wait (bounded,
    // against a hang only) for packets made after the tone was complete.
    receiver.Forget();
    bool complete = false;
    for (int i = 0; i < 2000 && !complete; ++i) {
        // No view ticks the idle callback here: ask its resting thread.
        spectrine.RequestIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard lock(receiver.mutex);
        complete = receiver.pitchClasses.has_value() &&
                   std::all_of(std::begin(receiver.octaves), std::end(receiver.octaves),
                               [](const auto& o) { return o.has_value(); });
    }
    ASSERT_TRUE(complete);
    {
        std::lock_guard lock(receiver.mutex);
        const OctavePacket& five = *receiver.octaves[5];
        EXPECT_EQ(five.controlTag, 0);
        EXPECT_EQ(five.values[0], 5.0);
        EXPECT_EQ(five.values[3], 440.0);
        EXPECT_EQ(ArgMax(five.values + 4, 12), 9); // A4
        // ... and the largest of all 108 bins.
        for (int o = 0; o < 9; ++o)
            EXPECT_LE(*std::max_element(receiver.octaves[o]->values + 4, receiver.octaves[o]->values + 16),
                      five.values[4 + 9])
                << o;
        const PitchClassPacket& pc = *receiver.pitchClasses;
        EXPECT_EQ(pc.controlTag, 1);
        EXPECT_EQ(ArgMax(pc.values, 12), 9);
        EXPECT_NEAR(pc.values[9], 1.0, 1e-15); // c / peak: within one rounding of 1
        double second = 0;
        for (int k = 0; k < 12; ++k)
            if (k != 9)
                second = std::max(second, five.values[4 + k]);
        std::printf("[ measured ] A4 magnitude %.6f (4.2342 x 0.5 = 2.1171 for the bare tone), next bin of "
                    "octave 5 %.6f, pitch class 9 = %.17g\n",
                    five.values[4 + 9], second, pc.values[9]);
    }

    processor->setProcessing(0);
    component->setActive(0);
    component->terminate(); // stops the idle timer: nothing is sent after this
    spectrine.EditorClosed();
    spectrine.DetachControlMessageReceiver(&receiver);
    processor->release();
    EXPECT_EQ(component->release(), 0u);
}

} // namespace
