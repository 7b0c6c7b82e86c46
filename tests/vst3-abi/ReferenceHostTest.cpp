// A second, independent test host: drives the built module through the
// reference interface headers instead of our declarations, so that any slot,
// layout or identifier our declarations got wrong on both sides of the
// plug-in/host boundary shows up at run time.
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// A null first identifier matches nothing; the second must point to 16 readable bytes.
bool sameId(const TUID a, const TUID b)
{
    return a != nullptr && std::memcmp(a, b, sizeof(TUID)) == 0;
}

// On success the caller owns the reference that queryInterface added and has to release it; a
// refused interface gives null.
template <class Interface>
Interface* query(FUnknown* object, const TUID iid)
{
    void* result = nullptr;
    return object->queryInterface(iid, &result) == kResultOk ? static_cast<Interface*>(result) : nullptr;
}

// Stops at the terminating zero or at the capacity, so a field filled to its last unit is still
// read within bounds. Each unit is cut down to a char, which is enough for the ASCII texts
// expected here.
std::string ascii(const char16* text, std::size_t capacity)
{
    std::string result;
    for (std::size_t i = 0; i < capacity && text[i] != 0; ++i)
        result += static_cast<char>(text[i]);
    return result;
}

// Lives on the test's stack, so release only counts and never deletes. The count starts at 1 for
// the test itself, which lets the test see at the end whether the component kept a reference.
class Host final : public IHostApplication {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        *obj = nullptr;
        if (!sameId(iid, FUnknown_iid) && !sameId(iid, IHostApplication_iid))
            return kNoInterface;
        *obj = this;
        // The pointer handed out carries a reference, which the receiver gives back through
        // release.
        addRef();
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override { return --refs; }
    tresult PLUGIN_API getName(String128 name) override
    {
        const char text[] = "reference host";
        // sizeof counts the terminating zero, so 15 units are written for the 14 letters and the
        // name ends properly.
        for (std::size_t i = 0; i < sizeof text; ++i)
            name[i] = static_cast<char16>(text[i]);
        return kResultOk;
    }
    tresult PLUGIN_API createInstance(TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    std::atomic<uint32> refs{1};
};

// A memory stream for saving and loading state. Writes append to the end and leave position alone,
// while reads start at position and advance it, so what was just written can be read from the
// beginning without a seek.
class Stream final : public IBStream {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        *obj = nullptr;
        if (!sameId(iid, FUnknown_iid) && !sameId(iid, IBStream_iid))
            return kNoInterface;
        *obj = this;
        addRef();
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override { return --refs; }
    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // A read past the end is shortened, not refused: with 36 bytes held and position at 30, a
        // request for 10 copies 6 and reports 6. At the end it copies 0 and still returns
        // kResultOk.
        const auto count = std::min<std::size_t>(static_cast<std::size_t>(numBytes), bytes.size() - position);
        std::memcpy(buffer, bytes.data() + position, count);
        position += count;
        if (numBytesRead)
            *numBytesRead = static_cast<int32>(count);
        return kResultOk;
    }
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        const auto* from = static_cast<const unsigned char*>(buffer);
        bytes.insert(bytes.end(), from, from + numBytes);
        if (numBytesWritten)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    // A component that needs to seek while saving or loading is told that it cannot.
    tresult PLUGIN_API seek(int64, int32, int64*) override { return kNotImplemented; }
    tresult PLUGIN_API tell(int64* pos) override
    {
        *pos = static_cast<int64>(position);
        return kResultOk;
    }
    std::vector<unsigned char> bytes;
    std::size_t position = 0;
    std::atomic<uint32> refs{1};
};

// One parameter's changes for one block: a single point at sample 0. It belongs to the test's
// stack, so the reference calls return a constant and count nothing.
class Queue final : public IParamValueQueue {
public:
    Queue(ParamID id, ParamValue value) : id(id), value(value) {}
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return 1; }
    tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, ParamValue& point) override
    {
        if (index != 0)
            return kInvalidArgument;
        sampleOffset = 0;
        point = value;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint(int32, ParamValue, int32&) override { return kResultFalse; }
    ParamID id;
    ParamValue value;
};

// Presents exactly one queue to the processor. It holds the queue by reference, so the queue must
// outlive it.
class Changes final : public IParameterChanges {
public:
    explicit Changes(Queue& queue) : queue(queue) {}
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    int32 PLUGIN_API getParameterCount() override { return 1; }
    IParamValueQueue* PLUGIN_API getParameterData(int32 index) override { return index == 0 ? &queue : nullptr; }
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID&, int32&) override { return nullptr; }
    Queue& queue;
};

// Runs one stereo block of noise through the processor and demands output equal to the input,
// sample for sample and without tolerance. The frame count seeds the noise, so a failure repeats
// with the same data.
template <class Sample>
bool processPassesThrough(IAudioProcessor* processor, int32 sampleSize, int frames, IParameterChanges* changes)
{
    std::mt19937 random(static_cast<unsigned>(frames));
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<std::vector<Sample>> in(2, std::vector<Sample>(static_cast<std::size_t>(frames)));
    // The output starts at 7, outside the noise range of -1 to 1, so a processor that writes
    // nothing cannot pass.
    std::vector<std::vector<Sample>> out(2, std::vector<Sample>(static_cast<std::size_t>(frames), Sample(7)));
    for (auto& channel : in)
        for (auto& sample : channel)
            sample = static_cast<Sample>(noise(random));
    Sample* inPointers[2] = {in[0].data(), in[1].data()};
    Sample* outPointers[2] = {out[0].data(), out[1].data()};
    AudioBusBuffers inBus{}, outBus{};
    inBus.numChannels = outBus.numChannels = 2;
    // The two pointer fields share storage in a union, so only the one that fits the sample type
    // is set. It must agree with sampleSize, which the caller passes separately.
    if constexpr (sizeof(Sample) == 8) {
        inBus.channelBuffers64 = inPointers;
        outBus.channelBuffers64 = outPointers;
    } else {
        inBus.channelBuffers32 = inPointers;
        outBus.channelBuffers32 = outPointers;
    }
    // Zeroed first, so that the optional parts not set below, such as events and process context,
    // reach the processor as null.
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = sampleSize;
    data.numSamples = frames;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    // May be null, which means that no parameter changes in this block.
    data.inputParameterChanges = changes;
    return processor->process(data) == kResultOk && in == out;
}

// Loads the built module anew for each test and takes its factory, in the order a host follows:
// load, ModuleEntry, then GetPluginFactory.
class ReferenceHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves every function at load time, so a missing symbol fails here and not in
        // the middle of a test. RTLD_LOCAL keeps the module's symbols from serving libraries
        // loaded later.
        handle = dlopen(SPECTRINE_VST3_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(handle, "ModuleEntry"));
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry(handle));
        auto getFactory = reinterpret_cast<IPluginFactory* (PLUGIN_API*)()>(dlsym(handle, "GetPluginFactory"));
        ASSERT_NE(getFactory, nullptr);
        factory = getFactory();
        ASSERT_NE(factory, nullptr);
    }
    // Also runs when an assertion in SetUp has failed, hence the null checks. The order matters:
    // the factory's code lives in the module, so it is released before ModuleExit, and dlclose
    // comes last.
    void TearDown() override
    {
        if (factory)
            factory->release();
        if (handle) {
            if (auto exit = reinterpret_cast<bool (*)()>(dlsym(handle, "ModuleExit")))
                exit();
            dlclose(handle);
        }
    }

    void* handle = nullptr;
    IPluginFactory* factory = nullptr;
};

// Reads the same class through the narrow and the wide structures, so an error in the layout of
// either one shows as a wrong text or identifier.
TEST_F(ReferenceHost, ClassInformation)
{
    auto* factory3 = query<IPluginFactory3>(factory, IPluginFactory3_iid);
    ASSERT_NE(factory3, nullptr);
    PFactoryInfo info{};
    ASSERT_EQ(factory3->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Maplewick");
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
    ASSERT_EQ(factory3->countClasses(), 1);

    const TUID expected = INLINE_UID(0xF2AEE70D, 0x00DE4F4E, 0x4D70776B, 0x5370636E);
    PClassInfo2 info2{};
    ASSERT_EQ(factory3->getClassInfo2(0, &info2), kResultOk);
    EXPECT_TRUE(sameId(info2.cid, expected));
    EXPECT_STREQ(info2.category, kVstAudioEffectClass);
    EXPECT_STREQ(info2.name, "Spectrine");
    EXPECT_STREQ(info2.subCategories, "Fx");
    EXPECT_STREQ(info2.version, "0.1.0");
    EXPECT_STREQ(info2.sdkVersion, kVstVersionString);
    EXPECT_EQ(info2.cardinality, PClassInfo::kManyInstances);
    EXPECT_EQ(info2.classFlags, static_cast<uint32>(kSimpleModeSupported));

    PClassInfoW infoW{};
    ASSERT_EQ(factory3->getClassInfoUnicode(0, &infoW), kResultOk);
    EXPECT_TRUE(sameId(infoW.cid, expected));
    EXPECT_EQ(ascii(infoW.name, PClassInfo::kNameSize), "Spectrine");
    EXPECT_EQ(ascii(infoW.sdkVersion, PClassInfo2::kVersionSize), "VST 3.7.2");
    // Gives back the reference from the query; the fixture's own is released in TearDown.
    factory3->release();
}

// Takes one component through its whole life: create, initialize, arrange buses, set up, activate,
// process, save and reload, then shut down in reverse.
TEST_F(ReferenceHost, LifeCycle)
{
    const TUID cid = INLINE_UID(0xF2AEE70D, 0x00DE4F4E, 0x4D70776B, 0x5370636E);
    void* object = nullptr;
    ASSERT_EQ(factory->createInstance(cid, IComponent_iid, &object), kResultOk);
    auto* component = static_cast<IComponent*>(object);
    // The component, processor and controller pointers each hold one reference to the same
    // component, which is why three releases at the end bring the count to 0.
    auto* processor = query<IAudioProcessor>(component, IAudioProcessor_iid);
    auto* controller = query<IEditController>(component, IEditController_iid);
    ASSERT_NE(processor, nullptr);
    ASSERT_NE(controller, nullptr);

    Host host;
    ASSERT_EQ(component->initialize(&host), kResultOk);
    EXPECT_EQ(component->getBusCount(kAudio, kInput), 1);
    BusInfo bus{};
    ASSERT_EQ(component->getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
    EXPECT_EQ(bus.direction, kOutput);
    EXPECT_EQ(bus.busType, kMain);

    SpeakerArrangement stereo = SpeakerArr::kStereo, mono = SpeakerArr::kMono;
    // A mono input with a stereo output is refused; the stereo pair asked for next must still be
    // accepted.
    EXPECT_EQ(processor->setBusArrangements(&mono, 1, &stereo, 1), kResultFalse);
    ASSERT_EQ(processor->setBusArrangements(&stereo, 1, &stereo, 1), kResultTrue);
    EXPECT_EQ(processor->canProcessSampleSize(kSample64), kResultTrue);

    EXPECT_EQ(controller->getParameterCount(), 5);
    bool bypassFound = false;
    // Stands for "not found" until the loop meets the title, so a missing parameter fails the
    // assertion below the loop.
    ParamID magMin = kNoParamId;
    for (int32 i = 0; i < controller->getParameterCount(); ++i) {
        ParameterInfo parameter{};
        ASSERT_EQ(controller->getParameterInfo(i, parameter), kResultOk);
        bypassFound = bypassFound || (parameter.flags & ParameterInfo::kIsBypass) != 0;
        if (ascii(parameter.title, 128) == "MagMin")
            magMin = parameter.id;
    }
    EXPECT_TRUE(bypassFound);
    ASSERT_NE(magMin, kNoParamId);
    // This and the -85.0 checked in the saved state both lie on the line -120 + 140 * x: 0.5 gives
    // -50 and 0.25 gives -85.
    EXPECT_EQ(controller->normalizedParamToPlain(magMin, 0.5), -50.0);

    ProcessSetup setup{kRealtime, kSample64, 512, 44100.0};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(true), kResultOk);
    ASSERT_EQ(processor->setProcessing(true), kResultOk);
    // The change travels with the audio: process receives it, the controller must then report
    // 0.25, and the saved state must hold the matching plain value.
    Queue queue(magMin, 0.25);
    Changes changes(queue);
    EXPECT_TRUE(processPassesThrough<double>(processor, kSample64, 512, &changes));
    EXPECT_TRUE(processPassesThrough<float>(processor, kSample32, 129, nullptr));
    EXPECT_EQ(controller->getParamNormalized(magMin), 0.25);

    Stream saved;
    ASSERT_EQ(component->getState(&saved), kResultOk);
    ASSERT_EQ(saved.bytes.size(), 36u);
    double floor = 0;
    // Copied out with memcpy because the bytes carry no promise of alignment for a double. The
    // value is read in this machine's byte order.
    std::memcpy(&floor, saved.bytes.data() + 16, 8);
    EXPECT_EQ(floor, -85.0);
    // Works on the same stream without rewinding, since saving left the read position at 0.
    ASSERT_EQ(component->setState(&saved), kResultOk);

    processor->setProcessing(false);
    EXPECT_EQ(component->setActive(false), kResultOk);
    EXPECT_EQ(component->terminate(), kResultOk);
    // Back at the test's own single reference: after terminate the component must hold neither the
    // host nor the stream, both of which vanish with this function.
    EXPECT_EQ(host.refs.load(), 1u);
    EXPECT_EQ(saved.refs.load(), 1u);
    controller->release();
    processor->release();
    EXPECT_EQ(component->release(), 0u);
}

} // namespace
