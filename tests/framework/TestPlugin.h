#pragma once
// A small plug-in for the framework's tests: four parameters shaped like a
// real plug-in's (one of them an enumeration of three), records of what the
// framework called, and fixed-size storage so that recording never
// allocates on the audio thread.

#include "platform/framework/IPlugBase.h"

#include <array>
#include <atomic>
#include <vector>

namespace testplugin {

inline constexpr iplug::Config kConfig{
    .nParams = 4,
    .channelIOStr = "1-1 2-2",
};

class TestPlugin : public iplug::IPlugBase {
public:
    static constexpr int kMaxRecorded = 64;

    TestPlugin()
        : IPlugBase(kConfig)
    {
        GetParam(0)->InitDouble("Tuning", 440, 415, 465, 0.01, "Hz");
        GetParam(1)->InitEnum("Channel", 0, 3);
        GetParam(2)->InitDouble("MagMin", -50, -120, 20, 1, "dB");
        GetParam(3)->InitDouble("MagMax", 10, -120, 40, 1, "dB");
    }

    void OnParamChange(int idx) override
    {
        if (idx >= 0 && idx < 4)
            paramChanges[static_cast<size_t>(idx)].fetch_add(1);
    }

    void OnReset() override
    {
        ++resets;
        resetRate = GetSampleRate();
        resetBlockSize = GetBlockSize();
    }

    void ProcessBlock(double** inputs, double** outputs, int nFrames) override
    {
        if (blockCount < kMaxRecorded)
            lengths[static_cast<size_t>(blockCount)] = nFrames;
        ++blockCount;
        connectedIn = NInChansConnected();
        connectedOut = NOutChansConnected();
        for (int c = 0; c < 2; ++c) {
            bool zero = true;
            for (int k = 0; k < nFrames; ++k)
                zero = zero && inputs[c][k] == 0.0;
            inputZero[static_cast<size_t>(c)] = zero;
        }
        for (int k = 0; k < nFrames && seenIn0Count < static_cast<int>(seenIn0.size()); ++k)
            seenIn0[static_cast<size_t>(seenIn0Count++)] = inputs[0][k];
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < nFrames; ++k)
                outputs[c][k] = inputs[c][k];
        // Dirty the inputs: scratch must come back zeroed next block.
        if (dirtyInputs)
            for (int k = 0; k < nFrames; ++k)
                inputs[1][k] = 99.0;
    }

    std::array<std::atomic<int>, 4> paramChanges{};
    int resets = 0;
    double resetRate = 0;
    int resetBlockSize = 0;
    int blockCount = 0;
    std::array<int, kMaxRecorded> lengths{};
    int connectedIn = -1;
    int connectedOut = -1;
    std::array<bool, 2> inputZero{};
    bool dirtyInputs = false;
    std::vector<double> seenIn0; // sized by the test before processing
    int seenIn0Count = 0;
};

} // namespace testplugin
