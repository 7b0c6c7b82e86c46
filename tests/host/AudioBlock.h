/*
 * Gives a plug-in one audio block and afterwards tells from the buffers what it did with it. The
 * constructor fills the sample vectors, collects pointers to them, wraps those in bus structures
 * and hangs these on `data`, which a test passes to process(). Since `data` points into the object
 * itself, a test can alter a bus, a pointer or a count before the call. The checks then read the
 * sample vectors, which keep owning the memory whatever pointers were changed.
 */
#pragma once
// ProcessData for one block of one input and one output bus, in 32- or
// 64-bit samples, filled with reproducible noise. Outputs start with a
// pattern no input produces, so untouched outputs show. Every channel has a
// few guard samples past its end that the plug-in must never write.

#include "platform/vst3/abi/Vst3.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

namespace TestHost {

template <class Sample>
class AudioBlock {
public:
    static constexpr Steinberg::int32 kSampleSize =
        std::is_same_v<Sample, double> ? Steinberg::Vst::kSample64 : Steinberg::Vst::kSample32;
    // Both patterns are exact in float as well as double, so == finds them, and both lie outside
    // the noise range of -1 to 1.
    static constexpr Sample kUntouched = Sample(1234.5);
    static constexpr Sample kGuard = Sample(-9876.5);
    static constexpr std::size_t kGuardLength = 16;

    // A copy's `data` and pointer lists would still refer to the buffers of the object it was
    // copied from.
    AudioBlock(const AudioBlock&) = delete;
    AudioBlock& operator=(const AudioBlock&) = delete;

    AudioBlock(int channels, int frameCount, uint32_t seed = 1)
        : frames(static_cast<std::size_t>(frameCount)),
          inputs(static_cast<std::size_t>(channels), std::vector<Sample>(frames + kGuardLength, kGuard)),
          outputs(static_cast<std::size_t>(channels), std::vector<Sample>(frames + kGuardLength, kGuard))
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> noise(-1.0, 1.0);
        for (auto& channel : inputs)
            for (std::size_t k = 0; k < frames; ++k)
                channel[k] = static_cast<Sample>(noise(random));
        for (auto& channel : outputs)
            std::fill_n(channel.begin(), frames, kUntouched);
        for (auto& channel : inputs)
            inputPointers.push_back(channel.data());
        for (auto& channel : outputs)
            outputPointers.push_back(channel.data());
        // Taken only once the pointer lists are complete: bus() stores the address of a list's
        // storage, which a further push_back could move.
        inputBus = bus(inputPointers);
        outputBus = bus(outputPointers);
        data = {};
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = kSampleSize;
        data.numSamples = frameCount;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
    }

    // Every output channel equals its input channel bit for bit (guards
    // included, so nothing past the block was written either).
    bool passedThrough() const
    {
        // Equal guards alone would not do: a plug-in that overwrote both sides alike would pass
        // this comparison, hence the guard check after it.
        for (std::size_t c = 0; c < inputs.size(); ++c)
            if (std::memcmp(inputs[c].data(), outputs[c].data(), inputs[c].size() * sizeof(Sample)) != 0)
                return false;
        return guardsIntact();
    }

    bool outputsUntouched() const
    {
        for (const auto& channel : outputs)
            for (std::size_t k = 0; k < frames; ++k)
                if (channel[k] != kUntouched)
                    return false;
        return guardsIntact();
    }

    bool silent(std::size_t channel) const
    {
        for (std::size_t k = 0; k < frames; ++k)
            if (outputs[channel][k] != Sample(0))
                return false;
        return true;
    }

    bool guardsIntact() const
    {
        for (const auto* side : {&inputs, &outputs})
            for (const auto& channel : *side)
                for (std::size_t k = frames; k < channel.size(); ++k)
                    if (channel[k] != kGuard)
                        return false;
        return true;
    }

    // Processes in place: outputs are the input buffers.
    void makeInPlace()
    {
        // `data.outputs` already points at outputBus, so replacing the bus is enough. The copy,
        // guards included, is what inPlaceKeptInput() compares with later.
        expected = inputs;
        outputBus = bus(inputPointers);
    }
    bool inPlaceKeptInput() const { return expected == inputs; }

    // Must stay declared before the sample vectors, whose initialisers use it for their length.
    std::size_t frames;
    std::vector<std::vector<Sample>> inputs;
    std::vector<std::vector<Sample>> outputs;
    std::vector<std::vector<Sample>> expected;
    std::vector<Sample*> inputPointers;
    std::vector<Sample*> outputPointers;
    Steinberg::Vst::AudioBusBuffers inputBus{};
    Steinberg::Vst::AudioBusBuffers outputBus{};
    Steinberg::Vst::ProcessData data{};

private:
    static Steinberg::Vst::AudioBusBuffers bus(std::vector<Sample*>& pointers)
    {
        Steinberg::Vst::AudioBusBuffers buffers{};
        buffers.numChannels = static_cast<Steinberg::int32>(pointers.size());
        if constexpr (std::is_same_v<Sample, double>)
            buffers.channelBuffers64 = pointers.data();
        else
            buffers.channelBuffers32 = pointers.data();
        return buffers;
    }
};

} // namespace TestHost
