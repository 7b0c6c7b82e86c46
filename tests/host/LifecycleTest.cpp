// A host's life cycle with one instance: interfaces, initialisation, buses,
// set-up, activation, processing, parameters, state, teardown.
#include "tests/host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstring>

namespace {

using namespace TestHost;

// Drives one plug-in instance through the calls a host makes and checks what comes back. The
// fixtures build on each other: Lifecycle creates the instance, Initialised also initialises it,
// and Automation takes it on to active processing. Effects are often read back by another route
// than the one that caused them: a change sent with an audio block is looked up in the
// controller's normalised values and in the saved state. Change notices reach the handler during
// calls on the UI thread, so tests that wait for them keep making such calls. States are compared
// byte for byte, hence the demand for a little-endian machine.
static_assert(std::endian::native == std::endian::little, "the state is compared as little-endian bytes");

// Base fixture. It stops after creation, so a test that needs an initialised or running plug-in
// has to take those steps itself or use a derived fixture.
class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The module has to be there before the instance is built through its factory. Derived
        // fixtures must expect that this set-up ended early and left plugin empty.
        REQUIRE_MODULE();
        plugin.emplace();
        ASSERT_TRUE(plugin->created());
    }

    // Optional because construction has to wait until SetUp has checked for the module. The
    // instance lives until the fixture is destroyed, so it outlasts the locals of a test body;
    // whatever local the plug-in still refers to must be let go before the body ends.
    std::optional<HostedPlugin> plugin;
};

// COM identity rule: whichever interface is asked, FUnknown has to come back as one and the same
// pointer, since hosts compare that pointer to tell whether two interfaces belong to one object.
// Three starting interfaces times six identifiers give 18 round trips.
TEST_F(Lifecycle, EveryInterfaceLeadsToTheSameObject)
{
    FUnknown* identity = nullptr;
    void* object = nullptr;
    ASSERT_EQ(plugin->component->queryInterface(FUnknown::iid.data(), &object), kResultOk);
    identity = static_cast<FUnknown*>(object);

    const Uid offered[] = {FUnknown::iid,         IPluginBase::iid,       IComponent::iid,
                           IAudioProcessor::iid,  IEditController::iid,   IProcessContextRequirements::iid};
    // The cast yields the address of that interface's own base part, which may differ from
    // identity. Only the pointer returned by a query for FUnknown is fit for comparison.
    for (FUnknown* from : {static_cast<FUnknown*>(plugin->component), static_cast<FUnknown*>(plugin->processor),
                           static_cast<FUnknown*>(plugin->controller)}) {
        for (const Uid& iid : offered) {
            object = nullptr;
            ASSERT_EQ(from->queryInterface(iid.data(), &object), kResultOk);
            ASSERT_NE(object, nullptr);
            auto* asked = static_cast<FUnknown*>(object);
            void* back = nullptr;
            ASSERT_EQ(asked->queryInterface(FUnknown::iid.data(), &back), kResultOk);
            EXPECT_EQ(back, identity) << "FUnknown must be the same pointer from every interface";
            // Each successful query added a reference, so both back and asked are released here.
            // Without this the instance would outlive the fixture.
            static_cast<FUnknown*>(back)->release();
            asked->release();
        }
    }
    // The pointers are adjusted: IAudioProcessor is not IComponent's address.
    EXPECT_NE(static_cast<void*>(plugin->processor), static_cast<void*>(plugin->component));
    identity->release();
}

// Covers three kinds of query: identifiers that must be refused, optional ones where either answer
// is fine if it is consistent, and null arguments.
TEST_F(Lifecycle, UnknownInterfacesAreRefusedWithNull)
{
    const Uid missing[] = {IPlugView::iid, IBStream::iid, IPluginFactory::iid, IComponentHandler::iid,
                           IHostApplication::iid, IParameterChanges::iid,
                           makeUid(0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210),
                           // IComponent's identifier in the other platform's byte order
                           makeUidInOrder(SPECTRINE_VST3_COM_COMPATIBLE == 0, 0xE831FF31, 0xF2D54301, 0x928EBBEE,
                                          0x25697802)};
    for (const Uid& iid : missing) {
        // The pointer starts as a non-null dummy, so a refusal that merely leaves it untouched
        // fails the null check below.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(plugin->component->queryInterface(iid.data(), &object), kNoInterface);
        EXPECT_EQ(object, nullptr);
    }
    // Interfaces hosts ask for that a single-object effect may or may not
    // offer: either a working pointer to the same object or a clean refusal.
    const Uid optional[] = {IEditController2::iid, IConnectionPoint::iid, IUnitInfo::iid,
                            makeUid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5),  // IMidiMapping
                            makeUid(0x309ECE78, 0xEB7D4FAE, 0x8B2225D9, 0x09FD08B6)}; // IAudioPresentationLatency
    // Holds its own reference while the optional interfaces are compared with it, and gives it
    // back after the loop.
    void* identity = nullptr;
    ASSERT_EQ(plugin->component->queryInterface(FUnknown::iid.data(), &identity), kResultOk);
    for (const Uid& iid : optional) {
        void* object = reinterpret_cast<void*>(1);
        const tresult result = plugin->component->queryInterface(iid.data(), &object);
        if (result == kResultOk) {
            ASSERT_NE(object, nullptr);
            void* back = nullptr;
            ASSERT_EQ(static_cast<FUnknown*>(object)->queryInterface(FUnknown::iid.data(), &back), kResultOk);
            EXPECT_EQ(back, identity);
            static_cast<FUnknown*>(back)->release();
            static_cast<FUnknown*>(object)->release();
        } else {
            // A refusal must be complete: the exact code kNoInterface together with a cleared
            // pointer. Another error code, or a pointer left at the dummy value, fails.
            EXPECT_EQ(result, kNoInterface);
            EXPECT_EQ(object, nullptr);
        }
    }
    static_cast<FUnknown*>(identity)->release();

    void* object = reinterpret_cast<void*>(1);
    // A missing identifier or a missing place for the result has to come back as an error code.
    // The exact code is left open.
    EXPECT_NE(plugin->component->queryInterface(nullptr, &object), kResultOk);
    EXPECT_NE(plugin->component->queryInterface(IComponent::iid.data(), nullptr), kResultOk);
}

// Follows the teardown order of a host: deactivate, terminate, look at the host objects' counts,
// then release the interfaces. The host objects are members of HostedPlugin, so they can still be
// read once the plug-in has let go.
TEST_F(Lifecycle, ReferenceCountsReturnToZero)
{
    const uint32 counted = plugin->component->addRef();
    // addRef and release report the count after their change, so a pair of them has to differ by
    // exactly one.
    EXPECT_EQ(plugin->component->release(), counted - 1);
    ASSERT_EQ(plugin->initialize(), kResultOk);
    plugin->start(2, kSample32, 256);
    EXPECT_EQ(plugin->activate(false), kResultOk);
    EXPECT_EQ(plugin->terminate(), kResultOk);
    // The plug-in gave back what it took of the host's objects.
    EXPECT_EQ(plugin->host.refCount(), 1u);
    // A count of 1 is the test's own reference. A higher one would mean that the plug-in still
    // holds the handler after terminate.
    EXPECT_EQ(plugin->handler.refCount(), 1u);
    EXPECT_EQ(plugin->releaseAll(), 0u);
}

// Fixed facts a host asks for after initialisation: one audio bus each way, no event buses, no
// latency, no tail, both sample sizes, and nothing required from the process context.
TEST_F(Lifecycle, ComponentBasics)
{
    ASSERT_EQ(plugin->initialize(), kResultOk);
    EXPECT_GT(plugin->host.refCount(), 0u);
    EXPECT_EQ(plugin->component->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(plugin->component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(plugin->component->getBusCount(kEvent, kInput), 0);
    EXPECT_EQ(plugin->component->getBusCount(kEvent, kOutput), 0);
    EXPECT_EQ(plugin->processor->getLatencySamples(), 0u);
    EXPECT_EQ(plugin->processor->getTailSamples(), kNoTail);
    EXPECT_EQ(plugin->processor->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(plugin->processor->canProcessSampleSize(kSample64), kResultTrue);
    // The value 2 is neither of the two defined sample sizes, so it must be answered with a plain
    // no.
    EXPECT_EQ(plugin->processor->canProcessSampleSize(2), kResultFalse);

    void* object = nullptr;
    ASSERT_EQ(plugin->component->queryInterface(IProcessContextRequirements::iid.data(), &object), kResultOk);
    EXPECT_EQ(static_cast<IProcessContextRequirements*>(object)->getProcessContextRequirements(), 0u);
    static_cast<FUnknown*>(object)->release();

    for (BusDirection direction : {kInput, kOutput}) {
        BusInfo bus;
        // Filled with a pattern instead of zeros, so a field the plug-in forgets to write shows up
        // as a wrong value and does not pass as a plausible 0.
        std::memset(&bus, 0x55, sizeof bus);
        ASSERT_EQ(plugin->component->getBusInfo(kAudio, direction, 0, bus), kResultOk);
        EXPECT_EQ(bus.mediaType, kAudio);
        EXPECT_EQ(bus.direction, direction);
        EXPECT_EQ(bus.busType, kMain);
        EXPECT_NE(bus.flags & BusInfo::kDefaultActive, 0u);
        // No arrangement has been requested yet, so either of the two supported channel counts is
        // accepted as the starting one.
        EXPECT_TRUE(bus.channelCount == 1 || bus.channelCount == 2);
        EXPECT_FALSE(toAscii(bus.name, 128).empty());
        // With a single audio bus, index 0 is the sole valid one. The checks probe one step to
        // either side, 1 and -1, and index 0 of the event type, which has no bus at all.
        EXPECT_EQ(plugin->component->getBusInfo(kAudio, direction, 1, bus), kInvalidArgument);
        EXPECT_EQ(plugin->component->getBusInfo(kAudio, direction, -1, bus), kInvalidArgument);
        EXPECT_EQ(plugin->component->getBusInfo(kEvent, direction, 0, bus), kInvalidArgument);
        EXPECT_EQ(plugin->component->activateBus(kAudio, direction, 0, 1), kResultOk);
        EXPECT_NE(plugin->component->activateBus(kAudio, direction, 1, 1), kResultOk);
    }
}

// Input and output have to match and be mono or stereo. After each request, accepted or refused,
// the buses are read back to see that they still describe a usable pair.
TEST_F(Lifecycle, MonoAndStereoArrangementsAreAcceptedOthersRefused)
{
    ASSERT_EQ(plugin->initialize(), kResultOk);
    struct Case {
        SpeakerArrangement in, out;
        tresult expected;
    };
    const SpeakerArrangement surround = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs | kSpeakerRs;
    // The last case is a single left speaker: one channel, yet not the mono arrangement. It shows
    // that the choice goes by the speaker set and not by the number of channels.
    const Case cases[] = {
        {SpeakerArr::kMono, SpeakerArr::kMono, kResultTrue},
        {SpeakerArr::kStereo, SpeakerArr::kStereo, kResultTrue},
        {SpeakerArr::kMono, SpeakerArr::kStereo, kResultFalse},
        {SpeakerArr::kStereo, SpeakerArr::kMono, kResultFalse},
        {surround, surround, kResultFalse},
        {SpeakerArr::kEmpty, SpeakerArr::kEmpty, kResultFalse},
        {kSpeakerL, kSpeakerL, kResultFalse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << "->" << c.out);
        EXPECT_EQ(plugin->arrange(c.in, c.out), c.expected);
        SpeakerArrangement in = 0, out = 0;
        ASSERT_EQ(plugin->processor->getBusArrangement(kInput, 0, in), kResultOk);
        ASSERT_EQ(plugin->processor->getBusArrangement(kOutput, 0, out), kResultOk);
        // An accepted request must be taken over exactly. After a refused one the plug-in may keep
        // the former arrangement or pick another, as long as the general checks below hold.
        if (c.expected == kResultTrue) {
            EXPECT_EQ(in, c.in);
            EXPECT_EQ(out, c.out);
        }
        // Whatever was asked, the buses always show a configuration we run.
        EXPECT_EQ(in, out);
        EXPECT_TRUE(in == SpeakerArr::kMono || in == SpeakerArr::kStereo);
        BusInfo bus{};
        ASSERT_EQ(plugin->component->getBusInfo(kAudio, kInput, 0, bus), kResultOk);
        // The bus information has to follow the arrangement at once, because hosts may take the
        // channel count from either place.
        EXPECT_EQ(bus.channelCount, in == SpeakerArr::kMono ? 1 : 2);
    }
    SpeakerArrangement one = SpeakerArr::kStereo;
    // The count says 2 while one element lies behind the pointer, so the request has to be refused
    // by its counts before the arrays are read.
    EXPECT_EQ(plugin->processor->setBusArrangements(&one, 2, &one, 1), kResultFalse);
    EXPECT_EQ(plugin->processor->setBusArrangements(&one, 0, &one, 0), kResultFalse);
    EXPECT_NE(plugin->processor->setBusArrangements(nullptr, 1, nullptr, 1), kResultTrue);
    SpeakerArrangement arrangement = 0;
    EXPECT_EQ(plugin->processor->getBusArrangement(kInput, 1, arrangement), kInvalidArgument);
    // Direction 2 is neither input nor output and must be refused like a bus index out of range.
    EXPECT_EQ(plugin->processor->getBusArrangement(2, 0, arrangement), kInvalidArgument);
}

// Pass-through in every configuration, over awkward block lengths.
struct PassCase {
    int channels;
    bool doubles;
};

// Runs the same body for each combination of channel count and sample type. The instance is
// created by Lifecycle and started inside run, because the set-up depends on the sample type.
class PassThrough : public Lifecycle, public ::testing::WithParamInterface<PassCase> {
protected:
    template <class Sample>
    void run()
    {
        const int channels = GetParam().channels;
        constexpr int32 maxBlock = 512;
        // The set-up fixes the largest block at 512 frames. The lengths below reach that limit but
        // stay within it, as a host has to.
        plugin->start(channels, AudioBlock<Sample>::kSampleSize, maxBlock);
        // Counted up with each block, so successive blocks get different seeds and output left
        // over from an earlier block is less likely to pass as correct.
        uint32_t seed = 7;
        // Runs from a single frame over odd lengths to the full 512, then drops to 1 and 0 and
        // goes on with 333, so an empty block in mid-stream must not upset the next one. Even
        // lengths run as real-time and odd ones as prefetch: 64 is real-time, 17 prefetch.
        for (int frames : {1, 2, 3, 17, 64, 255, 511, 512, 1, 0, 333}) {
            SCOPED_TRACE(frames);
            AudioBlock<Sample> block(channels, frames, seed++);
            // Hosts switch between real-time and prefetch without a new set-up.
            block.data.processMode = frames % 2 == 0 ? kRealtime : kPrefetch;
            ASSERT_EQ(plugin->processor->process(block.data), kResultOk);
            EXPECT_TRUE(block.passedThrough());
        }
        // In place: the host hands the same buffers as input and output.
        AudioBlock<Sample> inPlace(channels, 100, 99);
        inPlace.makeInPlace();
        ASSERT_EQ(plugin->processor->process(inPlace.data), kResultOk);
        EXPECT_TRUE(inPlace.inPlaceKeptInput());
    }
};

TEST_P(PassThrough, OutputEqualsInputBitForBit)
{
    if (GetParam().doubles)
        run<double>();
    else
        run<float>();
}

INSTANTIATE_TEST_SUITE_P(AllConfigurations, PassThrough,
                         ::testing::Values(PassCase{1, false}, PassCase{1, true}, PassCase{2, false},
                                           PassCase{2, true}),
                         [](const auto& info) {
                             // Builds the readable part of the test name, which googletest
                             // requires to be unique and made of letters and digits: {1, true}
                             // becomes Mono64, {2, false} becomes Stereo32.
                             return std::string(info.param.channels == 1 ? "Mono" : "Stereo") +
                                    (info.param.doubles ? "64" : "32");
                         });

// A later set-up replaces an earlier one, and an instance can be deactivated, rearranged and
// activated again with another sample size and channel count.
TEST_F(Lifecycle, SetupTwiceAndReactivationKeepWorking)
{
    ASSERT_EQ(plugin->initialize(), kResultOk);
    ASSERT_EQ(plugin->arrange(SpeakerArr::kStereo, SpeakerArr::kStereo), kResultTrue);
    EXPECT_EQ(plugin->setup(kSample64, 128, 44100.0), kResultOk);
    EXPECT_EQ(plugin->setup(kSample32, 256, 96000.0, kOffline), kResultOk);
    ASSERT_EQ(plugin->activate(true), kResultOk);
    // Set-up belongs to the inactive state.
    EXPECT_NE(plugin->setup(kSample32, 1024), kResultOk);
    {
        // At 256 frames this block fits the second set-up but exceeds the 128 of the first, so it
        // also shows that the second one took effect and that the refused call for 1024 did no
        // harm.
        AudioBlock<float> block(2, 256, 3);
        ASSERT_EQ(plugin->processor->process(block.data), kResultOk);
        EXPECT_TRUE(block.passedThrough());
    }
    // Arrangement and set-up are changed while inactive, so deactivation has to come first.
    ASSERT_EQ(plugin->activate(false), kResultOk);
    ASSERT_EQ(plugin->arrange(SpeakerArr::kMono, SpeakerArr::kMono), kResultTrue);
    EXPECT_EQ(plugin->setup(kSample64, 64), kResultOk);
    ASSERT_EQ(plugin->activate(true), kResultOk);
    AudioBlock<double> block(1, 64, 4);
    ASSERT_EQ(plugin->processor->process(block.data), kResultOk);
    EXPECT_TRUE(block.passedThrough());
}

// An instance initialised with the test's host application and component
// handler, where the parameter and state tests start.
class Initialised : public Lifecycle {
protected:
    void SetUp() override
    {
        Lifecycle::SetUp();
        // A skip or fatal failure in the base set-up returns from that function alone. Without
        // this check the code would go on here and use an empty plugin.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(plugin->initialize(), kResultOk);
    }
};

class Parameters : public Initialised {
protected:
    // Gives the display text of a value. A refusal becomes a marker that no expected number can
    // equal, so it shows up readably in the failure message.
    std::string text(ParamID id, ParamValue normalized)
    {
        String128 string{};
        if (plugin->controller->getParamStringByValue(id, normalized, string) != kResultOk)
            return "(refused)";
        return toAscii(string, 128);
    }
};

// The first four parameters have ids equal to their indexes. The bypass parameter comes last, at
// index 4, and its id is looked up, not assumed.
TEST_F(Parameters, InfoOfEachParameter)
{
    EXPECT_EQ(plugin->controller->getParameterCount(), 5); // four and the host's bypass
    struct Expected {
        const char* title;
        const char* units;
        int32 stepCount;
        double defaultNormalized;
    };
    // Defaults: (default - min) / (max - min), exact in binary for these.
    const Expected expected[] = {
        {"Tuning", "Hz", 0, (440.0 - 415.0) / 50.0},
        {"Channel", "", 1, 0.0},
        {"MagMin", "dB", 0, 70.0 / 140.0},
        {"MagMax", "dB", 0, 130.0 / 160.0},
    };
    // The defaults pin down the ranges too. MagMin runs from -120 over a span of 140, so its
    // default of -50 gives 70 / 140 = 0.5; MagMax spans 160 from -120, so 10 gives 130 / 160 =
    // 0.8125.
    for (int32 index = 0; index < 4; ++index) {
        SCOPED_TRACE(expected[index].title);
        ParameterInfo info;
        std::memset(&info, 0x55, sizeof info);
        ASSERT_EQ(plugin->controller->getParameterInfo(index, info), kResultOk);
        EXPECT_EQ(info.id, static_cast<ParamID>(index));
        EXPECT_EQ(toAscii(info.title, 128), expected[index].title);
        EXPECT_EQ(toAscii(info.units, 128), expected[index].units);
        EXPECT_EQ(info.stepCount, expected[index].stepCount);
        EXPECT_EQ(info.defaultNormalizedValue, expected[index].defaultNormalized);
        EXPECT_EQ(info.unitId, kRootUnitId);
        EXPECT_NE(info.flags & ParameterInfo::kCanAutomate, 0);
        EXPECT_EQ(info.flags & ParameterInfo::kIsBypass, 0);
        // The live value is checked as well as the described default: an instance that has just
        // been initialised has to stand at its defaults.
        EXPECT_EQ(plugin->controller->getParamNormalized(info.id), expected[index].defaultNormalized);
    }
    const ParamID bypass = plugin->bypassId();
    ASSERT_NE(bypass, kNoParamId);
    ParameterInfo info{};
    ASSERT_EQ(plugin->controller->getParameterInfo(4, info), kResultOk);
    EXPECT_EQ(info.id, bypass);
    EXPECT_EQ(info.stepCount, 1);
    EXPECT_NE(info.flags & ParameterInfo::kCanAutomate, 0);
    EXPECT_EQ(plugin->controller->getParamNormalized(bypass), 0.0);

    // Five parameters make 0 to 4 the valid indexes, so the neighbours 5 and -1 are refused.
    EXPECT_EQ(plugin->controller->getParameterInfo(5, info), kInvalidArgument);
    EXPECT_EQ(plugin->controller->getParameterInfo(-1, info), kInvalidArgument);
}

// Checks the conversions in both directions, plus the text forms: two decimals for the tuning,
// whole numbers for the others, and no unit in the text.
TEST_F(Parameters, NormalisedPlainAndTextConversions)
{
    const ParamID tuning = plugin->id("Tuning"), magMin = plugin->id("MagMin"), magMax = plugin->id("MagMax"),
                  channel = plugin->id("Channel");
    IEditController* c = plugin->controller;
    // Linear maps; these points are exact in binary.
    EXPECT_EQ(c->normalizedParamToPlain(tuning, 0.5), 440.0);
    EXPECT_EQ(c->normalizedParamToPlain(tuning, 0.0), 415.0);
    EXPECT_EQ(c->normalizedParamToPlain(tuning, 1.0), 465.0);
    EXPECT_EQ(c->plainParamToNormalized(tuning, 465.0), 1.0);
    EXPECT_EQ(c->plainParamToNormalized(tuning, 500.0), 1.0) << "plain values are clamped";
    // -120 + 0.25 * 140 = -85.
    EXPECT_EQ(c->normalizedParamToPlain(magMin, 0.25), -85.0);
    EXPECT_EQ(c->plainParamToNormalized(magMax, -120.0), 0.0);
    EXPECT_EQ(c->normalizedParamToPlain(channel, 1.0), 1.0);
    EXPECT_EQ(c->normalizedParamToPlain(channel, 0.4), 0.0) << "stepped values round";

    EXPECT_EQ(text(tuning, 0.5), "440.00");
    EXPECT_EQ(text(tuning, 0.1234), "421.17"); // 415 + 6.17 = 421.17
    EXPECT_EQ(text(magMin, 0.5), "-50");
    EXPECT_EQ(text(magMax, 1.0), "40");
    EXPECT_EQ(text(channel, 0.0), "0");

    ParamValue normalized = -1.0;
    // Resets the result to -1 before each call. That lies outside the normalised range, so a
    // parser that reports success without writing a value is caught.
    auto parse = [&](ParamID id, const char* string) {
        auto utf16 = toUtf16(string);
        normalized = -1.0;
        return c->getParamValueByString(id, utf16.data(), normalized);
    };
    ASSERT_EQ(parse(tuning, "450"), kResultOk);
    // (450 - 415) / 50 in double: within a few units in the last place.
    EXPECT_NEAR(normalized, 0.7, 1e-15);
    // The text may carry the unit after the number. -120 is the lower end of the range and
    // therefore maps to exactly 0.
    ASSERT_EQ(parse(magMin, "-120 dB"), kResultOk);
    EXPECT_EQ(normalized, 0.0);
    EXPECT_NE(parse(tuning, "not a number"), kResultOk);
    EXPECT_NE(parse(tuning, ""), kResultOk);
}

TEST_F(Parameters, SetNormalisedIsClampedAndFollowsTheState)
{
    const ParamID magMin = plugin->id("MagMin");
    IEditController* c = plugin->controller;
    ASSERT_EQ(c->setParamNormalized(magMin, 0.25), kResultOk);
    EXPECT_EQ(c->getParamNormalized(magMin), 0.25);
    // The return code is ignored on purpose: the plug-in may refuse or clamp. What counts is that
    // the value read back lies within 0 to 1; a stored NaN would fail too, since both comparisons
    // are false for it.
    for (double outside : {1.5, -0.5, std::nan("")}) {
        c->setParamNormalized(magMin, outside);
        const double value = c->getParamNormalized(magMin);
        EXPECT_TRUE(value >= 0.0 && value <= 1.0) << outside << " gave " << value;
    }
    // setParamNormalized comes from the host: never echoed back to it.
    for (const std::string& call : plugin->handler.calls())
        EXPECT_EQ(call.rfind("perform", 0), std::string::npos) << call;
}

TEST_F(Parameters, UnknownParameterIdsAreRefused)
{
    IEditController* c = plugin->controller;
    for (ParamID unknown : {ParamID(4), ParamID(99), kNoParamId, ParamID(0x7FFFFFFF)}) {
        // The bypass parameter may have any id, including one of those listed here. It is a known
        // parameter and has to be left out of this check.
        if (unknown == plugin->bypassId())
            continue;
        SCOPED_TRACE(unknown);
        String128 string{};
        EXPECT_NE(c->getParamStringByValue(unknown, 0.5, string), kResultOk);
        auto utf16 = toUtf16("1");
        ParamValue normalized = 0;
        EXPECT_NE(c->getParamValueByString(unknown, utf16.data(), normalized), kResultOk);
        EXPECT_NE(c->setParamNormalized(unknown, 0.5), kResultOk);
        // These three calls return a plain number and cannot report an error, so an unknown id is
        // answered with 0.
        EXPECT_EQ(c->getParamNormalized(unknown), 0.0);
        EXPECT_EQ(c->normalizedParamToPlain(unknown, 0.5), 0.0);
        EXPECT_EQ(c->plainParamToNormalized(unknown, 0.5), 0.0);
    }
    String128 string{};
    // Id 0 is valid here, so the refusal can come only from the null string.
    EXPECT_NE(c->getParamStringByValue(0, 0.5, nullptr), kResultOk);
    ParamValue normalized = 0;
    EXPECT_NE(c->getParamValueByString(0, nullptr, normalized), kResultOk);
    (void)string;
}

class Automation : public Lifecycle {
protected:
    void SetUp() override
    {
        Lifecycle::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Leaves the instance active, so the tests can send parameter changes with audio blocks
        // straight away.
        plugin->start(2, kSample64, 256);
    }
};

// Of several points in one queue the last one counts for the whole block. The result is read
// through the controller and through the state, which both have to agree with it.
TEST_F(Automation, QueuesLastPointIsAppliedWithTheBlock)
{
    const ParamID magMin = plugin->id("MagMin"), tuning = plugin->id("Tuning");
    ParameterChanges changes;
    // The points end at 0.75, so the plain value is -120 + 0.75 * 140 = -15, the number expected
    // in the state below. Taking the first or the largest point would give another value.
    changes.add(magMin, {{0, 0.1}, {100, 0.9}, {200, 0.75}});
    changes.add(tuning, {{5, 0.7}});
    changes.add(ParamID(1234), {{0, 1.0}}); // unknown id: ignored
    ParameterChanges outputs;
    AudioBlock<double> block(2, 256, 5);
    block.data.inputParameterChanges = &changes;
    block.data.outputParameterChanges = &outputs;
    ASSERT_EQ(plugin->processor->process(block.data), kResultOk);
    EXPECT_TRUE(block.passedThrough());
    EXPECT_EQ(plugin->controller->getParamNormalized(magMin), 0.75);
    EXPECT_NEAR(plugin->controller->getParamNormalized(tuning), 0.7, 1e-15); // two linear maps, a few ulp
    const DecodedState state = decodeState(plugin->state());
    EXPECT_EQ(state.values[2], -15.0);
    EXPECT_NEAR(state.values[0], 450.0, 1e-12);

    // A block of 0 frames still carries parameter changes.
    ParameterChanges flush;
    flush.add(magMin, {{0, 0.5}});
    // No buses, no buffers and no frames: hosts send such a call to deliver parameter changes when
    // there is no audio to process. It must succeed and still apply the queue.
    ProcessData empty{};
    empty.symbolicSampleSize = kSample64;
    empty.inputParameterChanges = &flush;
    ASSERT_EQ(plugin->processor->process(empty), kResultOk);
    EXPECT_EQ(plugin->controller->getParamNormalized(magMin), 0.5);
}

// Output equals input with bypass on and off alike, so the audio alone cannot show that the switch
// was taken over. The controller's value and the bypass word of the state do.
TEST_F(Automation, BypassCopiesInputToOutput)
{
    const ParamID bypass = plugin->bypassId();
    ASSERT_NE(bypass, kNoParamId);
    ParameterChanges on;
    on.add(bypass, {{0, 1.0}});
    AudioBlock<float> block(2, 200, 8);
    block.data.inputParameterChanges = &on;
    ASSERT_EQ(plugin->processor->process(block.data), kResultOk);
    EXPECT_TRUE(block.passedThrough());
    EXPECT_EQ(plugin->controller->getParamNormalized(bypass), 1.0);
    EXPECT_EQ(decodeState(plugin->state()).bypass, 1);

    ParameterChanges off;
    off.add(bypass, {{0, 0.0}});
    AudioBlock<float> after(2, 200, 9);
    after.data.inputParameterChanges = &off;
    ASSERT_EQ(plugin->processor->process(after.data), kResultOk);
    EXPECT_TRUE(after.passedThrough());
    EXPECT_EQ(decodeState(plugin->state()).bypass, 0);
}

class State : public Initialised {};

// Four doubles of 8 bytes and one 4-byte word make 36. The doubles are plain values, not
// normalised ones, in the order of the parameter indexes: Tuning, Channel, MagMin, MagMax.
TEST_F(State, DefaultStateIsThirtySixBytes)
{
    const auto bytes = plugin->state();
    ASSERT_EQ(bytes.size(), 36u);
    const DecodedState state = decodeState(bytes);
    EXPECT_EQ(state.values[0], 440.0);
    EXPECT_EQ(state.values[1], 0.0);
    EXPECT_EQ(state.values[2], -50.0);
    EXPECT_EQ(state.values[3], 10.0);
    EXPECT_EQ(state.bypass, 0);
}

TEST_F(State, RoundTripThroughAnotherInstance)
{
    // Each value differs from its default and lies within its range, so a field that is dropped on
    // loading shows, and clamping cannot alter the bytes that are compared.
    const auto saved = encodeState({451.25, 1.0, -15.0, 20.0}, 1);
    ASSERT_EQ(plugin->loadState(saved), kResultOk);
    EXPECT_EQ(plugin->state(), saved);

    HostedPlugin other;
    ASSERT_TRUE(other.created());
    ASSERT_EQ(other.initialize(), kResultOk);
    ASSERT_EQ(other.loadState(plugin->state()), kResultOk);
    EXPECT_EQ(other.state(), saved);

    // The controller side follows the processor's state (single object: the
    // host also passes it to setComponentState).
    MemoryStream stream(saved);
    EXPECT_EQ(other.controller->setComponentState(&stream), kResultOk);
    // -15 lies 105 above the minimum of -120 in a span of 140, which gives 0.75.
    EXPECT_EQ(other.controller->getParamNormalized(other.id("MagMin")), 105.0 / 140.0);
    EXPECT_EQ(other.controller->getParamNormalized(other.id("Channel")), 1.0);
    EXPECT_EQ(other.controller->getParamNormalized(other.bypassId()), 1.0);
}

TEST_F(State, OutOfRangeValuesAreClampedAndSteppedOnesRounded)
{
    const double nan = std::nan("");
    // One fault per field: 1000 is cut to the upper limit 465, 0.6 rounds to 1, -500 is raised to
    // -120, and NaN becomes plain 0, which is neither the minimum nor the default of that
    // parameter. Loading still succeeds. For the bypass word 7 it matters only that 0 or 1 is
    // saved.
    ASSERT_EQ(plugin->loadState(encodeState({1000.0, 0.6, -500.0, nan}, 7)), kResultOk);
    const DecodedState state = decodeState(plugin->state());
    EXPECT_EQ(state.values[0], 465.0);
    EXPECT_EQ(state.values[1], 1.0);
    EXPECT_EQ(state.values[2], -120.0);
    EXPECT_EQ(state.values[3], 0.0) << "not-a-number counts as 0";
    EXPECT_TRUE(state.bypass == 0 || state.bypass == 1);
}

} // namespace

namespace {

using namespace TestHost;

// Waits for the plug-in's idle callback (its own 20 ms timer) to report to
// the handler. Between looks the test, as the host's UI thread, keeps making
// calls (a value query), at which the plug-in hands over what it recorded.
// The bound is generous and only ends a broken run; nothing here measures
// time.
bool waitForCall(HostedPlugin& plugin, const std::string& call, std::size_t count = 1)
{
    // Up to 2000 looks with 5 ms between them, so a call that does not arrive ends the wait after
    // some ten seconds. The count covers all calls recorded since the list was last cleared, not
    // just those that arrive during the wait.
    for (int i = 0; i < 2000; ++i) {
        // The returned value is of no interest. The call itself gives the plug-in its chance to
        // deliver recorded changes on this thread; a loop that only slept would wait in vain.
        plugin.controller->getParamNormalized(0);
        const auto calls = plugin.handler.calls();
        if (static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call)) >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Both flags are expected in a single restart call. The text is compared as a whole, so a restart
// that carries just one of them would not match.
const std::string kRestartForList = "restart " + std::to_string(kParamTitlesChanged | kParamValuesChanged);

TEST_F(Lifecycle, ChannelListFollowsTheConnectedInputs)
{
    ASSERT_EQ(plugin->initialize(), kResultOk);
    // This has to be waited for before the record is cleared, or the first list's calls could
    // arrive later and spoil the exact counts below.
    ASSERT_TRUE(waitForCall(*plugin, "dirty 0")); // the first idle callback's list
    plugin->handler.clearCalls();
    // The arrangement settles the list at once, before any block.
    ASSERT_EQ(plugin->arrange(SpeakerArr::kStereo, SpeakerArr::kStereo), kResultTrue);
    // Read without waiting: the arrangement call itself runs on the UI thread, so the notices have
    // to be there when it returns.
    const auto calls = plugin->handler.calls();
    // The host re-reads titles and values before it hears the state is clean.
    EXPECT_EQ(calls, (std::vector<std::string>{kRestartForList, "dirty 0"}));
    const ParamID channel = plugin->id("Channel");
    String128 text{};
    ASSERT_EQ(plugin->controller->getParamStringByValue(channel, 1.0, text), kResultOk);
    EXPECT_EQ(toAscii(text, 128), "1");
    const auto info = plugin->info("Channel");
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->stepCount, 1); // two entries: 0 and 1

    // Blocks as arranged change nothing; activation with the same
    // arrangement neither.
    ASSERT_EQ(plugin->setup(kSample64, 128), kResultOk);
    ASSERT_EQ(plugin->activate(true), kResultOk);
    AudioBlock<double> block(2, 128, 40);
    ASSERT_EQ(plugin->processor->process(block.data), kResultOk);
    // Three periods of the plug-in's 20 ms timer, enough for an unwanted rebuild to be found. The
    // query that follows would deliver it, and the record would then grow beyond the two calls
    // from the arrangement.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    plugin->controller->getParamNormalized(0);
    EXPECT_EQ(plugin->handler.calls().size(), 2u);

    // A host that connects only one input of the two: the audio thread's
    // count rebuilds the list once more; the range stays 0 to 1.
    AudioBlock<double> mono(1, 128, 41);
    ASSERT_EQ(plugin->processor->process(mono.data), kResultOk);
    // Waits for the second entry because the one from the arrangement is still in the record.
    // Together with the two restart calls this makes the total of four checked next.
    ASSERT_TRUE(waitForCall(*plugin, "dirty 0", 2));
    EXPECT_EQ(plugin->handler.calls().size(), 4u);
    EXPECT_EQ(plugin->info("Channel")->stepCount, 1);
    String128 none{};
    ASSERT_EQ(plugin->controller->getParamStringByValue(channel, 1.0, none), kResultOk);
    EXPECT_EQ(toAscii(none, 128), "1"); // no text of its own any more: the number
}

// Every call to the component handler comes on the thread that makes the
// host's UI calls (here the test's), however the plug-in's own idle thread
// found the change. The audio thread runs apart, as in a host.
TEST_F(Lifecycle, HandlerCallsComeOnTheHostUiThread)
{
    // The thread that runs the test stands for the host's UI thread, and each recorded handler
    // call is compared with it.
    const std::thread::id ui = std::this_thread::get_id();
    plugin->start(2, kSample32, 64);
    std::thread audio([&] {
        AudioBlock<float> mono(1, 64, 52);
        AudioBlock<float> stereo(2, 64, 53);
        // Alternates one and two inputs, beginning with one, while the instance is arranged for
        // two. The pauses are longer than the plug-in's 20 ms timer period, so its idle thread has
        // time to notice a change between blocks.
        for (int i = 0; i < 8; ++i) {
            plugin->processor->process((i % 2 ? stereo : mono).data);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    });
    // Some of the rebuilds the four count changes cause may overlap; at
    // least one does reach the host.
    const bool reached = waitForCall(*plugin, "dirty 0", 2);
    // The thread is joined before the assertion is looked at. A failed ASSERT returns at once, and
    // destroying a thread that is still joinable would end the whole process.
    audio.join();
    ASSERT_TRUE(reached);
    // Whatever is still recorded is handed over at the next UI call.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    plugin->controller->getParamNormalized(0);
    const auto threads = plugin->handler.callThreads();
    const auto calls = plugin->handler.calls();
    // The two lists are read in step by index below, so they must have the same length before the
    // loop starts.
    ASSERT_EQ(threads.size(), calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(threads[i], ui) << calls[i] << " came on another thread";
    // With an empty record the loop above would pass without having checked anything.
    EXPECT_FALSE(plugin->handler.calls().empty());
}

// The plug-in holds a reference to the current handler, gives it back when another takes its
// place, and drops it when null is set. A count of 1 again means that only the test's own
// reference is left.
TEST_F(Lifecycle, HandlerIsKeptUntilReplacedOrLetGo)
{
    ASSERT_EQ(plugin->initialize(), kResultOk);
    EXPECT_GT(plugin->handler.refCount(), 1u);
    ComponentHandler other;
    ASSERT_EQ(plugin->controller->setComponentHandler(&other), kResultOk);
    EXPECT_EQ(plugin->handler.refCount(), 1u);
    EXPECT_GT(other.refCount(), 1u);
    // The second handler is a local and is gone when the test body ends, while the instance lives
    // on in the fixture. The plug-in therefore has to let go of it here.
    ASSERT_EQ(plugin->controller->setComponentHandler(nullptr), kResultOk);
    EXPECT_EQ(other.refCount(), 1u);
    ASSERT_EQ(plugin->controller->setComponentHandler(&plugin->handler), kResultOk);
}

TEST_F(Lifecycle, OnlyTheEditorViewIsOffered)
{
    ASSERT_EQ(plugin->initialize(), kResultOk);
    EXPECT_EQ(plugin->controller->createView("no such view"), nullptr);
    // An editor may or may not exist yet; if it does, it embeds into the
    // platform's window and belongs to the host alone.
    if (IPlugView* view = plugin->controller->createView(ViewType::kEditor)) {
        EXPECT_EQ(view->isPlatformTypeSupported(EditorPlatformType()), kResultTrue);
        EXPECT_NE(view->isPlatformTypeSupported("no such platform"), kResultTrue);
        ViewRect rect{};
        EXPECT_EQ(view->getSize(&rect), kResultOk);
        // The view handed out carries one reference, which belongs to the caller. A result of 0
        // shows that the plug-in kept none of its own.
        EXPECT_EQ(view->release(), 0u);
    }
}

} // namespace

namespace {

using namespace TestHost;

// The Channel value 1 stays valid while just one input is connected: restoring a state must
// neither pull it down to 0 nor disturb the blocks that follow.
TEST_F(Lifecycle, ChannelOneSurvivesARestoreWithOneInput)
{
    // Arranged for two inputs, then a block with one: the list is rebuilt
    // for one input.
    plugin->start(2, kSample32, 64);
    plugin->handler.clearCalls();
    // The two-input block comes first, so the one-input block after it is a real change of the
    // count and triggers the rebuild that is waited for.
    AudioBlock<float> stereo(2, 64, 49);
    ASSERT_EQ(plugin->processor->process(stereo.data), kResultOk);
    AudioBlock<float> mono(1, 64, 50);
    ASSERT_EQ(plugin->processor->process(mono.data), kResultOk);
    ASSERT_TRUE(waitForCall(*plugin, "dirty 0"));
    // The range is 0 to 1 whatever the input count, so 1 is kept.
    ASSERT_EQ(plugin->loadState(encodeState({440.0, 1.0, -50.0, 10.0}, 0)), kResultOk);
    // Checked in the saved state and in the controller: plain 1 in a range of 0 to 1 is also
    // normalised 1.0.
    EXPECT_EQ(decodeState(plugin->state()).values[1], 1.0);
    EXPECT_EQ(plugin->controller->getParamNormalized(plugin->id("Channel")), 1.0);
    // Processing goes on with one input while channel 1 is selected, and the audio still has to
    // come through unchanged.
    AudioBlock<float> after(1, 64, 51);
    ASSERT_EQ(plugin->processor->process(after.data), kResultOk);
    EXPECT_TRUE(after.passedThrough());
}

} // namespace
