/*
 * Drives one plug-in instance through its life as a host would, using three interface pointers to
 * the same object. The constructor obtains them, initialize connects the host objects, start makes
 * the instance ready to process, and terminate and releaseAll undo it. Apart from releaseAll and
 * the destructor's clean-up, the methods use the pointers with few or no null checks, so a test
 * confirms creation first and makes no calls after releaseAll. Two free functions convert between
 * saved state bytes and plain values.
 */
#include "tests/host/HostedPlugin.h"

#include <cstring>

namespace TestHost {

HostedPlugin::HostedPlugin()
{
    IPluginFactory* factory = Module::instance().factory();
    if (factory == nullptr)
        return;
    void* object = nullptr;
    if (factory->createInstance(kSpectrineClassId.data(), IComponent::iid.data(), &object) == kResultOk)
        component = static_cast<IComponent*>(object);
    // The factory reference is needed only for this one creation and is given back whether or not
    // it worked.
    factory->release();
    if (component == nullptr)
        return;
    if (component->queryInterface(IAudioProcessor::iid.data(), &object) == kResultOk)
        processor = static_cast<IAudioProcessor*>(object);
    if (component->queryInterface(IEditController::iid.data(), &object) == kResultOk)
        controller = static_cast<IEditController*>(object);
}

// Terminates only if a test has not already done so, then releases; pointers already given back
// are null and skipped.
HostedPlugin::~HostedPlugin()
{
    if (initialised)
        terminate();
    releaseAll();
}

tresult HostedPlugin::initialize()
{
    const tresult result = component->initialize(&host);
    initialised = result == kResultOk;
    // The handler is set only after a successful initialize; terminate takes it away again before
    // ending the component, so the plug-in can drop its reference.
    if (initialised)
        controller->setComponentHandler(&handler);
    return result;
}

tresult HostedPlugin::terminate()
{
    if (controller)
        controller->setComponentHandler(nullptr);
    initialised = false;
    return component->terminate();
}

tresult HostedPlugin::arrange(SpeakerArrangement in, SpeakerArrangement out)
{
    return processor->setBusArrangements(&in, 1, &out, 1);
}

tresult HostedPlugin::setup(int32 sampleSize, int32 maxBlock, double sampleRate, int32 mode)
{
    ProcessSetup setup{mode, sampleSize, maxBlock, sampleRate};
    return processor->setupProcessing(setup);
}

// The result is that of setActive alone; setProcessing is called only if that succeeded, and its
// own result is not reported.
tresult HostedPlugin::activate(bool active)
{
    const tresult result = component->setActive(active ? 1 : 0);
    if (result == kResultOk)
        processor->setProcessing(active ? 1 : 0);
    return result;
}

// The order matters: VST 3 expects bus arrangements and processing setup while the component is
// inactive, so activation comes last. Step results are dropped, and a test that needs them calls
// the steps itself. Any channel count other than 1 means stereo.
void HostedPlugin::start(int channels, int32 sampleSize, int32 maxBlock)
{
    if (!initialised)
        initialize();
    const SpeakerArrangement arrangement = channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
    arrange(arrangement, arrangement);
    setup(sampleSize, maxBlock);
    activate(true);
}

std::optional<ParameterInfo> HostedPlugin::info(const std::string& title)
{
    for (int32 i = 0; i < controller->getParameterCount(); ++i) {
        ParameterInfo parameter{};
        if (controller->getParameterInfo(i, parameter) == kResultOk &&
            toAscii(parameter.title, 128) == title)
            return parameter;
    }
    return std::nullopt;
}

// An unknown title gives kNoParamId rather than a failure.
ParamID HostedPlugin::id(const std::string& title)
{
    const auto parameter = info(title);
    return parameter ? parameter->id : kNoParamId;
}

// Goes by the bypass flag, so it does not depend on the parameter's title.
ParamID HostedPlugin::bypassId()
{
    for (int32 i = 0; i < controller->getParameterCount(); ++i) {
        ParameterInfo parameter{};
        if (controller->getParameterInfo(i, parameter) == kResultOk &&
            (parameter.flags & ParameterInfo::kIsBypass) != 0)
            return parameter.id;
    }
    return kNoParamId;
}

// An empty vector stands for a failed getState.
std::vector<uint8_t> HostedPlugin::state()
{
    MemoryStream stream;
    if (component->getState(&stream) != kResultOk)
        return {};
    return stream.bytes();
}

tresult HostedPlugin::loadState(const std::vector<uint8_t>& bytes)
{
    MemoryStream stream(bytes);
    return component->setState(&stream);
}

uint32 HostedPlugin::releaseAll()
{
    return releaseInstance(component, processor, controller);
}

// The layout is four doubles at bytes 0, 8, 16 and 24, then the bypass integer at 32. Input
// shorter than 36 bytes gives all zeros; bytes beyond 36 are ignored.
DecodedState decodeState(const std::vector<uint8_t>& bytes)
{
    DecodedState state{};
    if (bytes.size() < 36)
        return state;
    // Little-endian on the wire and on this machine.
    std::memcpy(state.values, bytes.data(), 32);
    std::memcpy(&state.bypass, bytes.data() + 32, 4);
    return state;
}

// Fields are copied one by one because a struct of the same members would usually be padded to 40
// bytes. decodeState reads the same offsets, so change both together.
std::vector<uint8_t> encodeState(const double (&values)[4], int32_t bypass)
{
    std::vector<uint8_t> bytes(36);
    std::memcpy(bytes.data(), values, 32);
    std::memcpy(bytes.data() + 32, &bypass, 4);
    return bytes;
}

} // namespace TestHost
