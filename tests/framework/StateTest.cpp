/*
 * Checks how a plug-in's parameters and bypass flag survive being written to a byte chunk and read
 * back. The state is four 8-byte doubles followed by a 32-bit bypass word, 36 bytes in all. Tests
 * fill a plug-in or a chunk by hand, pass it through SerializeParams or UnserializeParams, and
 * compare values and the returned end position. The plug-in's own change counters show which
 * parameters were reported to it. A last test reaches the bypass flag through the host's parameter
 * index instead.
 */
#include "platform/framework/IByteChunk.h"
#include "tests/framework/TestPlugin.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <limits>

using testplugin::TestPlugin;

namespace {

void SetValues(TestPlugin& p, const double (&v)[4], bool bypassed)
{
    for (int i = 0; i < 4; ++i)
        p.GetParam(i)->Set(v[i]);
    p.SetBypassed(bypassed);
}

TEST(State, ThirtySixLittleEndianBytes)
{
    TestPlugin p;
    SetValues(p, {441.25, 2, -70, 5}, true);
    iplug::IByteChunk chunk;
    p.SerializeParams(chunk);
    ASSERT_EQ(chunk.Size(), 36);
    ASSERT_EQ(p.StateSize(), 36);
    const double expected[4] = {441.25, 2, -70, 5};
    for (int i = 0; i < 4; ++i) {
        const uint64_t bits = std::bit_cast<uint64_t>(expected[i]);
        // Shifting takes the bytes out lowest first, whatever the byte order of the machine. For
        // 441.25 the bits are 0x407B940000000000, so bytes 0 to 4 are 0, followed by 0x94, 0x7B
        // and 0x40.
        for (int b = 0; b < 8; ++b)
            EXPECT_EQ(chunk.GetData()[i * 8 + b], static_cast<uint8_t>(bits >> (8 * b))) << i << " " << b;
    }
    const uint8_t bypassWord[4] = {1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(chunk.GetData() + 32, bypassWord, 4), 0);

    p.SetBypassed(false);
    iplug::IByteChunk off;
    p.SerializeParams(off);
    EXPECT_EQ(off.GetData()[32], 0);
}

// Every length of a cut state: whole values are read, the first value that
// cannot be read whole becomes 0 clamped into its range, the rest keep
// theirs; a missing bypass word means not bypassed.
TEST(State, ShortStateOfEveryLength)
{
    // At each index the saved, earlier and zero-clamped values all differ, so a result shows which
    // source it came from. Only the first parameter has a range without 0, hence its minimum of
    // 415.
    const double saved[4] = {420.25, 1, -70, 5};
    const double before[4] = {450, 2, -10, 30};
    const double zeroClamped[4] = {415, 0, 0, 0};

    for (const bool savedBypass : {false, true}) {
        TestPlugin source;
        SetValues(source, saved, savedBypass);
        iplug::IByteChunk full;
        source.SerializeParams(full);

        for (int length = 0; length <= 36; ++length) {
            // The opposite of the saved flag, so that a bypass left alone cannot pass for one that
            // was restored.
            const bool bypassBefore = !savedBypass;
            TestPlugin p;
            SetValues(p, before, bypassBefore);
            // Clears what construction and SetValues may have counted, so that the 1 expected
            // below belongs to the restore alone.
            for (auto& n : p.paramChanges)
                n = 0;
            const iplug::IByteChunk cut(full.GetData(), length);
            const int end = p.UnserializeParams(cut, 0);

            // A length of 20 holds two whole values: reading ends at 16, value 2 becomes 0 and
            // value 3 stays at 30. Lengths 32 to 35 hold all four values but only part of the
            // bypass word, so reading ends at 32.
            const int whole = std::min(length / 8, 4);
            EXPECT_EQ(end, length >= 36 ? 36 : whole * 8) << length;
            for (int i = 0; i < 4; ++i) {
                const double expected = i < whole ? saved[i] : i == whole ? zeroClamped[i] : before[i];
                EXPECT_EQ(p.GetParam(i)->Value(), expected) << "length " << length << " value " << i;
                // Each parameter is reported exactly once, even one that kept its earlier value.
                EXPECT_EQ(p.paramChanges[static_cast<size_t>(i)], 1) << "length " << length;
            }
            // The flag is cleared only when all four values were read and the word is cut short.
            // If the state ends before that, the flag keeps its earlier setting.
            const bool expectedBypass = length >= 36 ? savedBypass : whole == 4 ? false : bypassBefore;
            EXPECT_EQ(p.GetBypassed(), expectedBypass) << "length " << length;
        }
    }
}

TEST(State, RestoredValuesAreRoundedAndClamped)
{
    iplug::IByteChunk chunk;
    chunk.PutDouble(1000);                                     // above the range
    chunk.PutDouble(1.4);                                      // stepped
    chunk.PutDouble(std::numeric_limits<double>::quiet_NaN()); // not a number
    chunk.PutDouble(-12.5);                                    // not stepped: kept
    chunk.PutInt32(7);                                         // any non-zero word bypasses
    TestPlugin p;
    EXPECT_EQ(p.UnserializeParams(chunk, 0), 36);
    EXPECT_EQ(p.GetParam(0)->Value(), 465);
    EXPECT_EQ(p.GetParam(1)->Value(), 1);
    // The default of this parameter is -50, so 0 shows that the NaN was replaced and not merely
    // skipped.
    EXPECT_EQ(p.GetParam(2)->Value(), 0);
    // The parameter is declared with a step of 1, yet a restore keeps the fraction; only the
    // enumeration is rounded.
    EXPECT_EQ(p.GetParam(3)->Value(), -12.5);
    EXPECT_TRUE(p.GetBypassed());
}

TEST(State, ReadsFromAnOffsetAndIgnoresWhatFollows)
{
    TestPlugin source;
    SetValues(source, {430, 1, -20, 0}, false);
    iplug::IByteChunk chunk;
    chunk.PutInt32(12345); // something before
    source.SerializeParams(chunk);
    chunk.PutDouble(1.0); // something after
    TestPlugin p;
    // Starts at 4 and ends at 4 + 36 = 40, leaving the trailing double unread. The offset also
    // puts the doubles at positions that are not multiples of 8.
    EXPECT_EQ(p.UnserializeParams(chunk, 4), 40);
    EXPECT_EQ(p.GetParam(0)->Value(), 430);
    EXPECT_EQ(p.GetParam(2)->Value(), -20);
}

} // namespace

namespace {

// The host's bypass is the framework's own parameter after the plug-in's:
// set like any other, shown as "Off"/"On", saved in the state's last word,
// and never reported to the plug-in.
TEST(BypassParameter, IsTheFrameworksParameterAfterThePluginsOwn)
{
    testplugin::TestPlugin p;
    ASSERT_EQ(p.NHostParams(), p.NParams() + 1);
    const iplug::IParam* bypass = p.GetParam(p.BypassParamIdx());
    ASSERT_NE(bypass, nullptr);
    EXPECT_TRUE(bypass->IsBypass());
    EXPECT_EQ(bypass->GetName(), "Bypass");
    EXPECT_EQ(bypass->GetNSteps(), 1);
    EXPECT_EQ(bypass->GetDisplay(0.0), "Off");
    EXPECT_EQ(bypass->GetDisplay(1.0), "On");
    // Indices run from 0 to NHostParams() - 1, so the count itself is the first one without a
    // parameter.
    EXPECT_EQ(p.GetParam(p.NHostParams()), nullptr);
    for (int i = 0; i < p.NParams(); ++i)
        EXPECT_FALSE(p.GetParam(i)->IsBypass()) << i;

    // Earlier calls may already have counted changes, so the test compares against a snapshot and
    // not against 0.
    std::array<int, 4> changesBefore{};
    for (size_t i = 0; i < changesBefore.size(); ++i)
        changesBefore[i] = p.paramChanges[i].load();
    // With a single step, 0.7 lands on "On" and is saved as the whole word 1, while 0.2 further
    // down lands on "Off".
    p.SetParameterFromHost(p.BypassParamIdx(), 0.7);
    EXPECT_TRUE(p.GetBypassed());
    iplug::IByteChunk chunk;
    p.SerializeParams(chunk);
    int32_t word = 0;
    // The word sits behind the four doubles, at 4 * 8 = 32. A negative return stops the test
    // before the word is compared.
    ASSERT_GE(chunk.GetInt32(word, p.NParams() * 8), 0);
    EXPECT_EQ(word, 1);
    p.SetParameterFromHost(p.BypassParamIdx(), 0.2);
    EXPECT_FALSE(p.GetBypassed());
    for (size_t i = 0; i < changesBefore.size(); ++i)
        EXPECT_EQ(p.paramChanges[i].load(), changesBefore[i]) << i;
}

} // namespace
