// A host that calls out of order or passes bad data gets a defined result
// and no crash; nothing outside the given buffers is touched.
#include "tests/host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <cstring>

namespace {

using namespace TestHost;

// The plug-in sits in an optional so that it is created in SetUp(), after the module check, and
// not together with the fixture. Tests start from an instance that is created but not initialised.
class BadInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_MODULE();
        plugin.emplace();
        ASSERT_TRUE(plugin->created());
    }

    // Processing that is not ready passes audio through or refuses; either
    // way no crash.
    template <class Sample>
    void expectSafeBlock(int channels, int frames)
    {
        // The result decides which check applies: success requires a bit-exact copy of the input,
        // and a refusal requires that no output sample was written. Reporting success without
        // writing, or writing and then refusing, fails.
        AudioBlock<Sample> block(channels, frames, 11);
        const tresult result = plugin->processor->process(block.data);
        if (result == kResultOk)
            EXPECT_TRUE(block.passedThrough());
        else
            EXPECT_TRUE(block.outputsUntouched());
    }

    std::optional<HostedPlugin> plugin;
};

// Walks the life cycle one call at a time and sends a block after each step, so that each
// half-ready state sees audio. The block's channel count follows the arrangement: two channels
// before arrange(), one after it.
TEST_F(BadInput, ProcessBeforeInitialiseSetUpOrActivation)
{
    expectSafeBlock<float>(2, 64);
    ASSERT_EQ(plugin->initialize(), kResultOk);
    expectSafeBlock<double>(2, 64);
    ASSERT_EQ(plugin->arrange(SpeakerArr::kMono, SpeakerArr::kMono), kResultTrue);
    expectSafeBlock<float>(1, 64);
    ASSERT_EQ(plugin->setup(kSample32, 64), kResultOk);
    expectSafeBlock<float>(1, 64); // set up, not active
    ASSERT_EQ(plugin->activate(true), kResultOk);
    // Now that the instance is set up and active, refusing is no longer allowed, so
    // expectSafeBlock() would be too lenient here.
    AudioBlock<float> block(1, 64, 12);
    ASSERT_EQ(plugin->processor->process(block.data), kResultOk);
    EXPECT_TRUE(block.passedThrough());
}

TEST_F(BadInput, ActivationWithoutSetUp)
{
    ASSERT_EQ(plugin->initialize(), kResultOk);
    // The result is ignored on purpose: the plug-in may accept or refuse the activation, as long
    // as the following block is handled cleanly.
    plugin->activate(true);
    expectSafeBlock<double>(2, 128);
    plugin->activate(false);
}

TEST_F(BadInput, InitialiseAndTerminateOutOfOrder)
{
    EXPECT_EQ(plugin->component->terminate(), kResultOk) << "terminate before initialize is harmless";
    ASSERT_EQ(plugin->initialize(), kResultOk);
    EXPECT_NE(plugin->component->initialize(&plugin->host), kResultOk) << "a second initialize is refused";
    EXPECT_EQ(plugin->terminate(), kResultOk);
    EXPECT_EQ(plugin->component->terminate(), kResultOk);
    // A count of 1 after the terminate calls means that the plug-in holds no reference to the host
    // context any more, and that the extra terminate did not release one too many.
    EXPECT_EQ(plugin->host.refCount(), 1u);
    // Initialising again after terminate is a fresh start.
    ASSERT_EQ(plugin->initialize(), kResultOk);
    plugin->start(2, kSample32, 64);
    AudioBlock<float> block(2, 64, 13);
    ASSERT_EQ(plugin->processor->process(block.data), kResultOk);
    EXPECT_TRUE(block.passedThrough());
}

TEST_F(BadInput, TerminateWithoutDeactivating)
{
    plugin->start(2, kSample64, 128);
    AudioBlock<double> block(2, 128, 14);
    ASSERT_EQ(plugin->processor->process(block.data), kResultOk);
    EXPECT_EQ(plugin->terminate(), kResultOk);
    expectSafeBlock<double>(2, 128); // a late block after terminate
    EXPECT_EQ(plugin->host.refCount(), 1u);
    EXPECT_EQ(plugin->handler.refCount(), 1u);
    // releaseAll() returning 0 shows that the skipped deactivation left no reference to the
    // plug-in behind.
    EXPECT_EQ(plugin->releaseAll(), 0u);
}

TEST_F(BadInput, ReleaseWhileActiveWithoutTerminate)
{
    plugin->start(2, kSample32, 128);
    plugin->initialised = false; // the host forgets terminate as well
    EXPECT_EQ(plugin->releaseAll(), 0u);
    EXPECT_EQ(plugin->host.refCount(), 1u) << "destruction lets go of the host context";
}

// Starts from a running instance: stereo, 64-bit samples, at most 256 frames per block. The tests
// below then spoil one aspect of an otherwise valid block.
class BadBlocks : public BadInput {
protected:
    void SetUp() override
    {
        BadInput::SetUp();
        // A skip or fatal failure in the base SetUp() only leaves that function, so without this
        // check start() would run on a plug-in that may not exist.
        if (IsSkipped() || HasFatalFailure())
            return;
        plugin->start(2, kSample64, 256);
    }
};

TEST_F(BadBlocks, NullBusArraysAndChannelPointers)
{
    {
        AudioBlock<double> block(2, 64, 20);
        block.data.inputs = nullptr;
        EXPECT_EQ(plugin->processor->process(block.data), kResultOk);
    }
    {
        AudioBlock<double> block(2, 64, 21);
        block.data.outputs = nullptr;
        EXPECT_EQ(plugin->processor->process(block.data), kResultOk);
    }
    {
        AudioBlock<double> block(2, 64, 22);
        block.data.inputs = nullptr;
        block.data.outputs = nullptr;
        EXPECT_EQ(plugin->processor->process(block.data), kResultOk);
    }
    {
        AudioBlock<double> block(2, 64, 23);
        // The buses still announce two channels; only the arrays of channel pointers are gone. A
        // channel count alone therefore does not prove that there is something to read.
        block.inputBus.channelBuffers64 = nullptr;
        block.outputBus.channelBuffers64 = nullptr;
        EXPECT_EQ(plugin->processor->process(block.data), kResultOk);
    }
    {
        // One missing input channel: the other still passes through.
        AudioBlock<double> block(2, 64, 24);
        // The bus refers to this list's storage, so the plug-in sees the null. `inputs[1]` itself
        // keeps its samples.
        block.inputPointers[1] = nullptr;
        EXPECT_EQ(plugin->processor->process(block.data), kResultOk);
        EXPECT_EQ(block.inputs[0], block.outputs[0]);
    }
    {
        AudioBlock<double> block(2, 64, 25);
        block.outputPointers[0] = nullptr;
        EXPECT_EQ(plugin->processor->process(block.data), kResultOk);
        // Channels count as connected up to the first missing one, so the
        // second output gets either its input or silence.
        EXPECT_TRUE(block.inputs[1] == block.outputs[1] || block.silent(1));
        EXPECT_TRUE(block.guardsIntact());
    }
    {
        // Bus counts without arrays, and arrays without counts.
        AudioBlock<double> block(2, 64, 26);
        // The arrays are valid but the counts say that there are no buses. The counts must win, so
        // the outputs keep their pattern.
        block.data.numInputs = 0;
        block.data.numOutputs = 0;
        EXPECT_EQ(plugin->processor->process(block.data), kResultOk);
        EXPECT_TRUE(block.outputsUntouched());
    }
}

TEST_F(BadBlocks, ZeroFramesTouchNothing)
{
    AudioBlock<double> block(2, 16, 30);
    // The buffers really hold 16 frames, so a plug-in that ignored the count of 0 would be caught
    // by the overwritten pattern.
    block.data.numSamples = 0;
    EXPECT_EQ(plugin->processor->process(block.data), kResultOk);
    EXPECT_TRUE(block.outputsUntouched());
    // Every pointer in this one is null and numSamples stays 0, also in the second call, where the
    // counts claim one bus each way.
    ProcessData empty{};
    empty.symbolicSampleSize = kSample64;
    EXPECT_EQ(plugin->processor->process(empty), kResultOk);
    empty.numInputs = 1;
    empty.numOutputs = 1; // counts without arrays
    EXPECT_EQ(plugin->processor->process(empty), kResultOk);
}

TEST_F(BadBlocks, MoreFramesThanTheMaximumBlockSize)
{
    // Set up for 256 frames, these are one too many, 3 * 256 + 232 and 16 * 256 + 3. None is a
    // multiple of 256, so work done in pieces of that size would end in a short piece that must be
    // copied too.
    for (int frames : {257, 1000, 4099}) {
        SCOPED_TRACE(frames);
        AudioBlock<double> block(2, frames, 31);
        EXPECT_EQ(plugin->processor->process(block.data), kResultOk);
        EXPECT_TRUE(block.passedThrough());
    }
}

TEST_F(BadBlocks, NegativeFramesAndUnknownSampleSizesAreRefused)
{
    AudioBlock<double> negative(2, 64, 32);
    // The buffers are valid, so the negative count is the only reason to refuse. Converted to an
    // unsigned length it would become huge.
    negative.data.numSamples = -5;
    EXPECT_EQ(plugin->processor->process(negative.data), kInvalidArgument);
    EXPECT_TRUE(negative.outputsUntouched());

    AudioBlock<double> unknown(2, 64, 33);
    unknown.data.symbolicSampleSize = 7;
    EXPECT_EQ(plugin->processor->process(unknown.data), kInvalidArgument);
    EXPECT_TRUE(unknown.outputsUntouched());
}

TEST_F(BadBlocks, MoreChannelsThanTheBusHas)
{
    // The bus was started with two channels and the block offers eight. Only the first two are
    // required to pass through; nothing is asked of outputs 2 to 7.
    AudioBlock<double> block(8, 64, 34);
    EXPECT_EQ(plugin->processor->process(block.data), kResultOk);
    EXPECT_EQ(block.inputs[0], block.outputs[0]);
    EXPECT_EQ(block.inputs[1], block.outputs[1]);
}

TEST_F(BadBlocks, MalformedParameterQueues)
{
    const ParamID magMin = plugin->id("MagMin");
    ParameterChanges changes;
    changes.add(magMin, {});                          // no points
    changes.add(plugin->id("Tuning"), {{0, std::nan("")}}); // not a number
    changes.add(plugin->id("MagMax"), {{0, 7.5}});     // outside 0..1
    changes.add(kNoParamId, {{0, 0.5}});
    AudioBlock<double> block(2, 64, 35);
    // All four bad queues arrive in one block, so one of them must not stop the others from being
    // handled, nor disturb the audio.
    block.data.inputParameterChanges = &changes;
    EXPECT_EQ(plugin->processor->process(block.data), kResultOk);
    EXPECT_TRUE(block.passedThrough());
    // An empty queue changes nothing. The default of -50 in the range -120 to 20 is (-50 + 120) /
    // 140 = 0.5.
    EXPECT_EQ(plugin->controller->getParamNormalized(magMin), 0.5);
    const double tuning = plugin->controller->getParamNormalized(plugin->id("Tuning"));
    // Which value results from the NaN is left open. NaN itself would fail, because both
    // comparisons with it are false.
    EXPECT_TRUE(tuning >= 0.0 && tuning <= 1.0);
    // 7.5 must be clamped and applied, not dropped: the untouched default of 10 in -120 to 40
    // would read (10 + 120) / 160 = 0.8125.
    EXPECT_EQ(plugin->controller->getParamNormalized(plugin->id("MagMax")), 1.0);
}

TEST_F(BadBlocks, BadSetupIsRefused)
{
    // Set-up belongs to the inactive state, so without this a refusal could come from the instance
    // still being active instead of from the bad values.
    plugin->activate(false);
    const double nan = std::nan("");
    struct Case {
        int32 mode, size, maxBlock;
        double rate;
    };
    // Each case has exactly one bad field, so a refusal can be traced to it. The fields are mode,
    // size, maxBlock, rate, while setup() takes the mode last.
    for (const Case& c : {Case{kRealtime, kSample64, 0, 48000.0}, Case{kRealtime, kSample64, -1, 48000.0},
                          Case{kRealtime, kSample64, 64, 0.0}, Case{kRealtime, kSample64, 64, -44100.0},
                          Case{kRealtime, kSample64, 64, nan}, Case{kRealtime, kSample64, 64, INFINITY},
                          Case{kRealtime, 9, 64, 48000.0}, Case{17, kSample64, 64, 48000.0}}) {
        EXPECT_NE(plugin->setup(c.size, c.maxBlock, c.rate, c.mode), kResultOk)
            << c.mode << " " << c.size << " " << c.maxBlock << " " << c.rate;
    }
    // The instance is still usable afterwards.
    ASSERT_EQ(plugin->setup(kSample32, 64), kResultOk);
    ASSERT_EQ(plugin->activate(true), kResultOk);
    AudioBlock<float> block(2, 64, 36);
    ASSERT_EQ(plugin->processor->process(block.data), kResultOk);
    EXPECT_TRUE(block.passedThrough());
}

// States of every length: a value that cannot be read whole becomes 0
// clamped into its range and ends the reading; later values keep theirs.
class BadState : public BadInput {
protected:
    void SetUp() override
    {
        BadInput::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(plugin->initialize(), kResultOk);
    }

    // The values in the order in which the state stores them. kZeroClamped is 0 brought into each
    // range: the first runs from 415 to 465, so 0 becomes 415, and the other three ranges contain
    // 0.
    static constexpr double kDefaults[4] = {440.0, 0.0, -50.0, 10.0};
    static constexpr double kZeroClamped[4] = {415.0, 0.0, 0.0, 0.0};
};

// A state is four 8-byte doubles and a 4-byte bypass flag, 36 bytes in all. With length 20, two
// values are whole and read as 450 and 1, the third has only 4 of its 8 bytes and becomes 0, and
// the fourth keeps its default of 10.
TEST_F(BadState, EveryLengthFromZeroToForty)
{
    const double saved[4] = {450.0, 1.0, -15.0, 20.0};
    auto full = encodeState(saved, 1);
    full.resize(40, 0xAB); // trailing bytes that are not ours
    const auto defaults = encodeState({440.0, 0.0, -50.0, 10.0}, 0);
    for (std::size_t length = 0; length <= 40; ++length) {
        SCOPED_TRACE(length);
        // Reloaded for each length, as otherwise values left from the previous round would hide
        // whether the later ones were kept.
        ASSERT_EQ(plugin->loadState(defaults), kResultOk);
        plugin->loadState(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(length)));
        const auto bytes = plugin->state();
        ASSERT_EQ(bytes.size(), 36u);
        const DecodedState state = decodeState(bytes);
        // Limited to 4 because bytes from 32 on belong to the flag. At an exact boundary such as
        // 16, value 2 has no bytes at all and still counts as the one that could not be read.
        const std::size_t whole = std::min<std::size_t>(length / 8, 4);
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            if (i < whole)
                EXPECT_EQ(state.values[i], saved[i]);
            else if (i == whole)
                EXPECT_EQ(state.values[i], kZeroClamped[i]);
            else
                EXPECT_EQ(state.values[i], kDefaults[i]);
        }
        // Lengths 32 to 35 cut the flag short, which must read as off; the four extra bytes past
        // 36 must change nothing.
        EXPECT_EQ(state.bypass, length >= 36 ? 1 : 0);
    }
}

// Random bytes read as doubles can be NaN, infinite or enormous. Whatever comes in, the saved
// values must lie in their ranges, the flag must be 0 or 1 and the controller must report values
// from 0 to 1.
TEST_F(BadState, RandomContentNeverBreaksTheInstance)
{
    // A fixed seed makes a failing round repeatable. Defaults are not reloaded between rounds, so
    // each state lands on whatever the one before it left.
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> size(0, 64);
    const double low[4] = {415.0, 0.0, -120.0, -120.0}, high[4] = {465.0, 1.0, 20.0, 40.0};
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes(static_cast<std::size_t>(size(random)));
        for (auto& b : bytes)
            b = static_cast<uint8_t>(byte(random));
        plugin->loadState(bytes);
        const DecodedState state = decodeState(plugin->state());
        // Written as a positive range check so that a NaN fails it.
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(state.values[i] >= low[i] && state.values[i] <= high[i])
                << "round " << round << " value " << i << " = " << state.values[i];
        ASSERT_TRUE(state.bypass == 0 || state.bypass == 1);
        for (int32 p = 0; p < plugin->controller->getParameterCount(); ++p) {
            ParameterInfo info{};
            ASSERT_EQ(plugin->controller->getParameterInfo(p, info), kResultOk);
            const double normalized = plugin->controller->getParamNormalized(info.id);
            ASSERT_TRUE(normalized >= 0.0 && normalized <= 1.0);
        }
    }
}

// Streams that misbehave: failing, lying about counts, never ending.
class OddStream final : public IBStream {
public:
    // The kind only steers read(). Writing and seeking fail for all of them.
    enum class Kind { Failing, Overreporting, Empty };
    explicit OddStream(Kind kind) : kind(kind) {}

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        return answerQuery<OddStream, IBStream>(this, iid, obj);
    }
    uint32 PLUGIN_API addRef() override { return refs.add(); }
    // Nothing is deleted when the count drops, so the tests can keep these streams on the stack.
    uint32 PLUGIN_API release() override { return refs.drop(); }
    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        ++calls;
        switch (kind) {
        case Kind::Failing:
            if (numBytesRead)
                *numBytesRead = 0;
            return kResultFalse;
        case Kind::Overreporting:
            // Fills just the bytes asked for and then claims 1000 more. A reader that advanced by
            // the reported count would leave its own buffer.
            std::memset(buffer, 0, static_cast<std::size_t>(numBytes));
            if (numBytesRead)
                *numBytesRead = numBytes + 1000;
            return kResultOk;
        case Kind::Empty:
            // Success with no bytes: a reader that repeats until its buffer is full would never
            // finish.
            if (numBytesRead)
                *numBytesRead = 0;
            return kResultOk;
        }
        return kResultFalse;
    }
    tresult PLUGIN_API write(void*, int32, int32* written) override
    {
        if (written)
            *written = 0;
        return kResultFalse;
    }
    tresult PLUGIN_API seek(int64, int32, int64*) override { return kResultFalse; }
    tresult PLUGIN_API tell(int64* pos) override
    {
        if (pos)
            *pos = 0;
        return kResultOk;
    }

    int calls = 0;

private:
    Kind kind;
    RefCount refs;
};

TEST_F(BadState, MisbehavingStreams)
{
    for (auto kind : {OddStream::Kind::Failing, OddStream::Kind::Overreporting, OddStream::Kind::Empty}) {
        OddStream stream(kind);
        // The result is left open. What counts is that reading stops and that a complete state can
        // still be saved afterwards.
        plugin->component->setState(&stream);
        // A state has only five fields, so 100 calls leaves ample room for any sensible way of
        // reading while still exposing a reader that keeps retrying.
        EXPECT_LT(stream.calls, 100) << "reading must end";
        EXPECT_EQ(plugin->state().size(), 36u);
    }
    OddStream refusing(OddStream::Kind::Failing);
    // A stream that takes no bytes must make saving fail; otherwise the host would believe that it
    // holds a state.
    EXPECT_NE(plugin->component->getState(&refusing), kResultOk);
    EXPECT_EQ(plugin->component->setState(nullptr), kInvalidArgument);
    EXPECT_EQ(plugin->component->getState(nullptr), kInvalidArgument);
    EXPECT_NE(plugin->controller->setComponentState(nullptr), kResultOk);
}

} // namespace

namespace {

using namespace TestHost;

TEST_F(BadInput, NonFiniteValuesInConversions)
{
    ASSERT_EQ(plugin->initialize(), kResultOk);
    IEditController* c = plugin->controller;
    const double nan = std::nan("");
    // The same number serves as list index in getParameterInfo() and as parameter id in the
    // conversions.
    for (ParamID id = 0; id < 4; ++id) {
        SCOPED_TRACE(id);
        ParameterInfo info{};
        ASSERT_EQ(c->getParameterInfo(static_cast<int32>(id), info), kResultOk);
        // The two values of 1e300 are finite, so a check for NaN and infinity alone would let them
        // through; they have to be clamped.
        for (double odd : {nan, double(INFINITY), -double(INFINITY), 1e300, -1e300}) {
            SCOPED_TRACE(odd);
            const double plain = c->normalizedParamToPlain(id, odd);
            EXPECT_TRUE(std::isfinite(plain));
            const double normalized = c->plainParamToNormalized(id, odd);
            EXPECT_TRUE(normalized >= 0.0 && normalized <= 1.0);
            String128 text{};
            // Declining to produce a text is fine, but a text reported as produced must not be
            // empty.
            if (c->getParamStringByValue(id, odd, text) == kResultOk) {
                EXPECT_FALSE(toAscii(text, 128).empty());
            }
        }
    }
}

} // namespace
