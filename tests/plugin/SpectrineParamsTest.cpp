/*
 * Checks the plug-in's parameters at three levels: their declared properties, the plain copies
 * that Spectrine keeps of their values, and the saved state. The ChannelList fixture adds a
 * recording host and an active plug-in to follow how the "Channel" texts are rebuilt. Audio blocks
 * set the connected input count, but the texts and the host notices change only in OnIdle, so the
 * tests call the two in turn. No editor or VST 3 wrapper is involved.
 */
#include "platform/framework/IHostCallbacks.h"
#include "plugin/Spectrine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using iplug::IParam;

namespace {

// One expected parameter; defaultText is what GetDisplay shows for the default value, with the
// given number of decimals.
struct ParamRow {
    int index;
    const char* name;
    double defaultValue, min, max, step;
    const char* label;
    bool stepped;
    int decimals;
    const char* defaultText;
};

// Values are compared exactly, so a changed default, range or step fails here. The trace adds the
// parameter's name to a failure in the loop.
TEST(SpectrineParams, TheFourParameters)
{
    const ParamRow rows[] = {
        {kTuning, "Tuning", 440, 415, 465, 0.01, "Hz", false, 2, "440.00"},
        {kChannel, "Channel", 0, 0, 1, 1, "", true, 0, "0"},
        {kMagMin, "MagMin", -50, -120, 20, 1, "dB", false, 0, "-50"},
        {kMagMax, "MagMax", 10, -120, 40, 1, "dB", false, 0, "10"},
    };
    Spectrine s;
    ASSERT_EQ(s.NParams(), 4);
    for (const ParamRow& r : rows) {
        SCOPED_TRACE(r.name);
        const IParam& p = *s.GetParam(r.index);
        EXPECT_EQ(p.GetName(), r.name);
        EXPECT_EQ(p.Value(), r.defaultValue);
        EXPECT_EQ(p.GetDefault(), r.defaultValue);
        EXPECT_EQ(p.GetMin(), r.min);
        EXPECT_EQ(p.GetMax(), r.max);
        EXPECT_EQ(p.GetStep(), r.step);
        EXPECT_EQ(p.GetLabel(), r.label);
        EXPECT_EQ(p.GetGroup(), "");
        EXPECT_EQ(p.GetStepped(), r.stepped);
        EXPECT_TRUE(p.GetCanAutomate());
        EXPECT_EQ(p.GetDisplayPrecision(), r.decimals);
        EXPECT_EQ(p.GetDisplay(), r.defaultText);
    }
    // "Channel" starts as an enumeration of one entry with no texts.
    EXPECT_EQ(s.GetParam(kChannel)->Type(), IParam::kTypeEnum);
    EXPECT_EQ(s.GetParam(kChannel)->NDisplayTexts(), 0);
}

TEST(SpectrineParams, CopiesFollowOnParamChange)
{
    Spectrine s;
    // Until the framework applies the values, the constructor's copies hold.
    EXPECT_EQ(s.MagnitudeFloor(), -120);
    EXPECT_EQ(s.MagnitudeCeiling(), 0);
    EXPECT_EQ(s.Tuning(), 440);
    EXPECT_EQ(s.SelectedChannel(), 0);
    // Brings the copies in line with the parameters: the floor goes from the constructor's -120 to
    // the declared default of -50, the ceiling from 0 to 10.
    s.OnParamReset();
    EXPECT_EQ(s.MagnitudeFloor(), -50);
    EXPECT_EQ(s.MagnitudeCeiling(), 10);

    // A tuning between two hundredths stays as it is; only its text rounds.
    s.SetParameterFromHost(kTuning, s.GetParam(kTuning)->ToNormalized(441.2345));
    EXPECT_NEAR(s.Tuning(), 441.2345, 1e-12); // one normalisation over a 50 Hz range
    EXPECT_EQ(s.GetParam(kTuning)->GetDisplay(), "441.23");
    // The floor may exceed the ceiling.
    s.SetParameterFromHost(kMagMin, s.GetParam(kMagMin)->ToNormalized(15));
    // Between these two calls the floor of 15 already lies above the ceiling of 10, and neither
    // value is pulled towards the other.
    s.SetParameterFromHost(kMagMax, s.GetParam(kMagMax)->ToNormalized(-30));
    EXPECT_DOUBLE_EQ(s.MagnitudeFloor(), 15);
    EXPECT_DOUBLE_EQ(s.MagnitudeCeiling(), -30);
    // The host speaks in normalised values; 1.0 is the top of the range, which is channel 1.
    s.SetParameterFromHost(kChannel, 1.0);
    EXPECT_EQ(s.SelectedChannel(), 1);
    s.OnParamChange(99); // unknown: nothing
}

// Keeps only what a list rebuild reports, the count of detail changes and the order of the dirty
// calls; edits are ignored.
struct RecordingHost : iplug::IHostCallbacks {
    void BeginEdit(int) override {}
    void PerformEdit(int, double) override {}
    void EndEdit(int) override {}
    void ParameterDetailsChanged() override { ++detailsChanged; }
    void SetDirty(bool dirty) override { dirtyCalls.push_back(dirty); }
    int detailsChanged = 0;
    std::vector<bool> dirtyCalls;
};

class ChannelList : public testing::Test {
protected:
    void SetUp() override
    {
        // Attached before any idle run, so that the notices of the first rebuild are recorded too.
        s.SetHostCallbacks(&host);
        s.OnParamReset();
        ASSERT_TRUE(s.SetupProcessing(48000, 64));
        s.SetActive(true);
    }

    // Passes one block through and checks that the audio comes out unchanged. Channels must be 1
    // or 2 and frames at most 64, the size of the buffers. The inputs hold different constants, so
    // swapped channels would show.
    void Block(int channels, int frames = 64)
    {
        std::vector<double> in0(64, 0.25), in1(64, -0.5), out0(64), out1(64);
        double* ins[2] = {in0.data(), in1.data()};
        double* outs[2] = {out0.data(), out1.data()};
        s.ProcessBuffers(ins, channels, outs, channels, frames);
        // With no frames nothing is written, and the zeroed outputs would not match the inputs.
        if (frames == 0)
            return;
        EXPECT_EQ(out0, in0);
        if (channels == 2) {
            EXPECT_EQ(out1, in1);
        }
    }

    // The text for a given plain value, whatever the parameter is set to.
    std::string Text(double v) const { return s.GetParam(kChannel)->GetDisplay(v); }

    Spectrine s;
    RecordingHost host;
};

TEST_F(ChannelList, FirstIdleBuildsTheListAndTellsTheHost)
{
    // No block has run yet, so the list gets a single entry.
    s.OnIdle();
    EXPECT_EQ(s.GetParam(kChannel)->NDisplayTexts(), 1);
    EXPECT_EQ(Text(0), "0");
    EXPECT_EQ(host.detailsChanged, 1);
    // Exactly one call, with false: the rebuild does not leave the host with a change to save.
    EXPECT_EQ(host.dirtyCalls, std::vector<bool>{false});
    s.OnIdle(); // nothing stale: nothing happens
    EXPECT_EQ(host.detailsChanged, 1);
}

TEST_F(ChannelList, FollowsTheConnectedInputsAndKeepsTheSelection)
{
    // Uses up the first rebuild, so the count of notices stands at 1 and the change to two inputs
    // makes it 2.
    s.OnIdle();
    Block(2);
    EXPECT_EQ(s.ConnectedInputCount(), 2);
    // Selected before the rebuild, which therefore has to carry the value over to the new list.
    s.SetParameterFromHost(kChannel, 1.0);
    s.OnIdle();
    EXPECT_EQ(s.GetParam(kChannel)->NDisplayTexts(), 2);
    EXPECT_EQ(Text(0), "0");
    EXPECT_EQ(Text(1), "1");
    // The shown value and the analysed channel still agree.
    EXPECT_EQ(s.GetParam(kChannel)->Value(), 1);
    EXPECT_EQ(s.SelectedChannel(), 1);
    EXPECT_EQ(host.detailsChanged, 2);

    Block(2); // same count: no rebuild
    s.OnIdle();
    EXPECT_EQ(host.detailsChanged, 2);

    Block(1);
    Block(1, 0); // a flush says nothing about channels
    s.OnIdle();
    // Both blocks ran before this one idle call, which gives a single further notice.
    EXPECT_EQ(host.detailsChanged, 3);
    EXPECT_EQ(s.GetParam(kChannel)->NDisplayTexts(), 1);
    // Mono: "Channel" still spans 0 to 1 and keeps 1 (it reads scratch).
    EXPECT_EQ(s.GetParam(kChannel)->GetMax(), 1);
    EXPECT_EQ(s.GetParam(kChannel)->Value(), 1);
    EXPECT_EQ(s.SelectedChannel(), 1);
    EXPECT_EQ(Text(1), "1");
}

TEST(SpectrineState, DefaultsAndARestoreThatKeepsChannelOne)
{
    Spectrine s;
    iplug::IByteChunk chunk;
    s.SerializeParams(chunk);
    // Four doubles and a 32-bit bypass flag: 4 x 8 + 4 = 36 bytes, so the flag starts at byte 32.
    ASSERT_EQ(chunk.Size(), 36);
    const double expected[4] = {440, 0, -50, 10};
    for (int i = 0; i < 4; ++i) {
        // Matches none of the expected values, so a read that stores nothing fails the check.
        double v = -1;
        chunk.GetDouble(v, i * 8);
        EXPECT_EQ(v, expected[i]);
    }
    int32_t bypass = -1;
    chunk.GetInt32(bypass, 32);
    EXPECT_EQ(bypass, 0);

    // Saved with "Channel" 1, restored where only one input is connected.
    Spectrine source;
    // Set alone is enough for the state, as the test then finds this value in the restored
    // parameter.
    source.GetParam(kChannel)->Set(1);
    iplug::IByteChunk saved;
    source.SerializeParams(saved);
    Spectrine mono;
    mono.OnIdle(); // list of one input
    mono.UnserializeParams(saved, 0);
    EXPECT_EQ(mono.GetParam(kChannel)->Value(), 1);
    // The restore has to refresh the plug-in's copy as well as the parameter.
    EXPECT_EQ(mono.SelectedChannel(), 1);
}

// A cut state: whole values are read, the first cut one becomes 0 clamped
// into its range, the rest keep theirs, and the copies follow all four.
TEST(SpectrineState, AShortStateAndTheCopiesThatFollowIt)
{
    Spectrine source;
    source.GetParam(kTuning)->Set(432.5);
    source.GetParam(kChannel)->Set(1);
    iplug::IByteChunk full;
    source.SerializeParams(full);
    struct Case {
        int length;
        double tuning;
        int channel;
    };
    // 4 bytes cut "Tuning" in half: it becomes 0, clamped to 415, and "Channel" keeps its 1. 12
    // bytes hold all of "Tuning", 432.5, and half of "Channel", which becomes 0.
    for (const Case c : {Case{4, 415, 1}, Case{12, 432.5, 0}}) {
        SCOPED_TRACE(c.length);
        Spectrine s;
        // Values other than the defaults (-50 and 0), so that a kept value can be told from one
        // reset to its default.
        s.GetParam(kMagMin)->Set(-33);
        s.GetParam(kChannel)->Set(1);
        s.UnserializeParams(iplug::IByteChunk(full.GetData(), c.length), 0);
        EXPECT_EQ(s.GetParam(kTuning)->Value(), c.tuning);
        EXPECT_EQ(s.GetParam(kChannel)->Value(), c.channel);
        EXPECT_EQ(s.GetParam(kMagMin)->Value(), -33); // after the cut: kept
        EXPECT_EQ(s.Tuning(), c.tuning);
        EXPECT_EQ(s.SelectedChannel(), c.channel);
        EXPECT_EQ(s.MagnitudeFloor(), -33);
        // This parameter was neither set nor restored, yet its copy has moved from the
        // constructor's 0 to 10: the restore refreshes all the copies, not just those whose values
        // were read.
        EXPECT_EQ(s.MagnitudeCeiling(), 10);
    }
}

} // namespace
