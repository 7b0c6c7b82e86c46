/*
 * Presents one IPlugBase to the host as component, audio processor and edit controller at once, so
 * all three work on the same parameters. A host sets the arrangement and processing set-up while
 * inactive, then activates and processes; terminate stops the idle callback before the host's
 * objects are let go. mSetupMutex puts the set-up calls in order, mHostMutex guards the host's
 * context and handlers, and the bus arrangements are atomics. The audio path takes neither mutex.
 * Edits travel the other way, through a handler referenced for the length of each call.
 */
#include "platform/vst3/PluginInstance.h"

#include "platform/vst3/Strings.h"
#include "platform/vst3/ViewFactory.h"
#include "platform/vst3/abi/IParamValueQueue.h"
#include "platform/vst3/abi/IParameterChanges.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace iplug::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// A host may pass null where the interface says reference. Reading the
// address through a volatile keeps the compiler from assuming it is not null.
template <typename T>
T* AddressOf(T& ref) noexcept
{
    // The pointer itself is volatile, not what it points to, so the compiler has to load it again
    // and the callers' null checks survive optimisation.
    T* volatile address = &ref;
    return address;
}

// Only mono and stereo are known here. Any other arrangement gives -1, which setBusArrangements
// turns into a refusal.
int ChannelsOf(SpeakerArrangement arrangement) noexcept
{
    if (arrangement == SpeakerArr::kMono)
        return 1;
    if (arrangement == SpeakerArr::kStereo)
        return 2;
    return -1;
}

// Every count other than 1 maps to stereo, including the 0 that InitialArrangement ends with when
// no configuration qualifies.
SpeakerArrangement ArrangementFor(int channels) noexcept
{
    return channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
}

bool IsDirection(BusDirection dir) noexcept { return dir == kInput || dir == kOutput; }

// The widest legal configuration is the initial arrangement.
SpeakerArrangement InitialArrangement(const IPlugBase& plugin, bool input) noexcept
{
    // Only configurations with one or two channels on both sides count. With 1-1 and 1-2 declared,
    // the input maximum is 1 and the output maximum 2, so the instance starts with a mono input
    // and a stereo output.
    int channels = 0;
    for (const IPlugBase::IOConfig& io : plugin.IOConfigs())
        if ((io.nIn == 1 || io.nIn == 2) && (io.nOut == 1 || io.nOut == 2))
            channels = std::max(channels, input ? io.nIn : io.nOut);
    return ArrangementFor(channels);
}


} // namespace

// Both arrangements are computed from *mPlugin. Members are initialised in the order of their
// declaration, so mPlugin has to stay declared before them.
PluginInstance::PluginInstance(std::unique_ptr<IPlugBase> plugin)
    : mPlugin(std::move(plugin))
    , mInputArrangement(InitialArrangement(*mPlugin, true))
    , mOutputArrangement(InitialArrangement(*mPlugin, false))
{
    // The callbacks are set before the parameters are reset, so the plug-in already has its way to
    // the host when OnParamReset runs.
    mPlugin->SetHostCallbacks(this);
    mPlugin->OnParamReset();
}

PluginInstance::~PluginInstance()
{
    // Covers a host that releases the instance without terminate. The idle callback uses mPlugin,
    // so it stops first; the plug-in goes last, while this object, which it holds as its
    // callbacks, is still whole.
    mIdle.Stop();
    ReleaseHostObjects();
    mPlugin.reset();
}

// ---------------------------------------------------------------------------
// FUnknown

tresult PLUGIN_API PluginInstance::queryInterface(const TUID iid, void** obj)
{
    // Each interface base has its own address inside the object, hence one cast per row. FUnknown
    // is answered through IComponent alone, so a host comparing FUnknown pointers sees one
    // identity.
    return QueryInterface(*this, iid, obj,
                          {{static_cast<IComponent*>(this), {FUnknown::iid, IPluginBase::iid, IComponent::iid}},
                           {static_cast<IAudioProcessor*>(this), {IAudioProcessor::iid}},
                           {static_cast<IEditController*>(this), {IEditController::iid}},
                           {static_cast<IProcessContextRequirements*>(this), {IProcessContextRequirements::iid}}});
}

uint32 PLUGIN_API PluginInstance::addRef()
{
    return mRefCount.AddRef();
}

uint32 PLUGIN_API PluginInstance::release()
{
    // The count is kept in a local because no member may be read after the delete.
    const uint32 count = mRefCount.Release();
    if (count == 0)
        delete this;
    return count;
}

// ---------------------------------------------------------------------------
// IPluginBase

tresult PLUGIN_API PluginInstance::initialize(FUnknown* context)
{
    // Declared before the lock, so it is destroyed after it: host calls that wait for the end of
    // this call leave once mSetupMutex is free again. The other set-up calls keep the same order.
    IPlugBase::HostUiCall call = UiCall(true);
    std::lock_guard setup(mSetupMutex);
    // A second initialize without a terminate between changes nothing, so the context is not
    // referenced twice.
    if (mInitialised)
        return kResultFalse;
    try {
        // No clock: the thread rests until asked (the editors tick it while
        // they hold it; a new component handler asks for one run).
        mIdle.Start(std::chrono::milliseconds::zero(), [this] {
            // An exception that escaped from a thread's function would end the whole host process,
            // so nothing may leave this callback.
            try {
                mPlugin->OnIdle();
            } catch (...) {
                // An idle callback that failed is tried again at the next tick.
            }
        });
    } catch (...) {
        return kInternalError;
    }
    // Reached only once the idle driver has started: a failed start returns earlier, with no
    // reference taken on the context. Lock order is mSetupMutex first, then mHostMutex, as in
    // terminate.
    if (context != nullptr) {
        context->addRef();
        std::lock_guard host(mHostMutex);
        mHostContext = context;
    }
    mInitialised = true;
    return kResultOk;
}

tresult PLUGIN_API PluginInstance::terminate()
{
    std::lock_guard setup(mSetupMutex);
    // The idle callback may be calling the host: stop it (wherever it runs)
    // before letting go of the host's objects.
    mIdle.Stop();
    // A plug-in that throws while being deactivated only changes the result. The host's objects
    // are still released and the instance can be initialised again. Calling terminate twice does
    // no harm, since the second call finds the pointers already null.
    tresult result = kResultOk;
    try {
        mPlugin->SetActive(false);
    } catch (...) {
        result = kInternalError;
    }
    ReleaseHostObjects();
    mInitialised = false;
    return result;
}

// Moves the pointers out under the lock and releases them after it, because release runs host
// code, which may call back into this object and need mHostMutex. The members are null from the
// swap on, so an edit arriving now finds no handler instead of a dying one.
void PluginInstance::ReleaseHostObjects()
{
    FUnknown* context = nullptr;
    IComponentHandler* handler = nullptr;
    IComponentHandler2* handler2 = nullptr;
    {
        std::lock_guard host(mHostMutex);
        std::swap(context, mHostContext);
        std::swap(handler, mHandler);
        std::swap(handler2, mHandler2);
    }
    // The two handler pointers were referenced separately, by addRef and by queryInterface, so
    // each needs its own release even when both belong to one host object.
    if (handler2 != nullptr)
        handler2->release();
    if (handler != nullptr)
        handler->release();
    if (context != nullptr)
        context->release();
}

// ---------------------------------------------------------------------------
// IComponent

tresult PLUGIN_API PluginInstance::getControllerClassId(TUID)
{
    // Component and controller are this one object.
    return kNotImplemented;
}

tresult PLUGIN_API PluginInstance::setIoMode(IoMode)
{
    return kNotImplemented;
}

// One audio bus in each direction. Event buses and unknown directions count as 0, and getBusInfo,
// activateBus and getBusArrangement accept index 0 only.
int32 PLUGIN_API PluginInstance::getBusCount(MediaType type, BusDirection dir)
{
    return type == kAudio && IsDirection(dir) ? 1 : 0;
}

tresult PLUGIN_API PluginInstance::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus)
{
    BusInfo* info = AddressOf(bus);
    if (info == nullptr || type != kAudio || !IsDirection(dir) || index != 0)
        return kInvalidArgument;
    std::memset(info, 0, sizeof(BusInfo));
    info->mediaType = kAudio;
    info->direction = dir;
    // Reports the arrangement in force now, so a host that reads the bus again after
    // setBusArrangements sees the new count. The load can be relaxed because the value stands
    // alone: no other data is published through it.
    info->channelCount = ChannelsOf(dir == kInput ? mInputArrangement.load(std::memory_order_relaxed)
                                                  : mOutputArrangement.load(std::memory_order_relaxed));
    CopyToField(info->name, 128, dir == kInput ? "Input" : "Output");
    info->busType = kMain;
    info->flags = BusInfo::kDefaultActive;
    return kResultOk;
}

tresult PLUGIN_API PluginInstance::getRoutingInfo(RoutingInfo&, RoutingInfo&)
{
    return kNotImplemented;
}

tresult PLUGIN_API PluginInstance::activateBus(MediaType type, BusDirection dir, int32 index, TBool)
{
    IPlugBase::HostUiCall call = UiCall(true);
    // The only buses are always in use.
    if (type != kAudio || !IsDirection(dir) || index != 0)
        return kInvalidArgument;
    return kResultOk;
}

tresult PLUGIN_API PluginInstance::setActive(TBool state)
{
    // Taking mSetupMutex here means that setBusArrangements and setupProcessing, which test
    // IsActive under the same lock, cannot have the plug-in activated between their test and their
    // change.
    IPlugBase::HostUiCall call = UiCall(true);
    std::lock_guard setup(mSetupMutex);
    try {
        // The arrangement is final now; the plug-in may settle what depends
        // on it before the first block.
        if (state != 0 && !mPlugin->IsActive())
            mPlugin->OnInputChannelsArranged(ChannelsOf(mInputArrangement.load(std::memory_order_relaxed)));
        mPlugin->SetActive(state != 0);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (...) {
        return kInternalError;
    }
    return kResultOk;
}

tresult PLUGIN_API PluginInstance::setState(IBStream* state)
{
    IPlugBase::HostUiCall call = UiCall(true);
    return ReadState(state);
}

tresult PLUGIN_API PluginInstance::getState(IBStream* state)
{
    IPlugBase::HostUiCall call = UiCall(true);
    return WriteState(state);
}

tresult PluginInstance::ReadState(IBStream* stream)
{
    if (stream == nullptr)
        return kInvalidArgument;
    try {
        // Never more than the state's own size: what follows is not ours.
        const int size = mPlugin->StateSize();
        std::string bytes(static_cast<size_t>(size), '\0');
        // A stream may deliver less than asked for, so the loop goes on from where the last read
        // ended: with a state of 100 bytes, a read of 60 is followed by a request for 40. An
        // error, a read of nothing or a count beyond the request ends the loop.
        int filled = 0;
        while (filled < size) {
            int32 got = 0;
            if (stream->read(bytes.data() + filled, size - filled, &got) != kResultOk || got <= 0 ||
                got > size - filled)
                break;
            filled += got;
        }
        // Passes on only the bytes that arrived, so after a short stream the plug-in sees the
        // shorter length and not the zeros that fill the rest of the buffer.
        mPlugin->UnserializeParams(IByteChunk(bytes.data(), filled), 0);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (...) {
        return kInternalError;
    }
    return kResultOk;
}

tresult PluginInstance::WriteState(IBStream* stream)
{
    if (stream == nullptr)
        return kInvalidArgument;
    try {
        IByteChunk chunk;
        mPlugin->SerializeParams(chunk);
        // The state is complete in memory before the first write, so an exception while
        // serialising leaves the stream untouched.
        std::string bytes(reinterpret_cast<const char*>(chunk.GetData()), static_cast<size_t>(chunk.Size()));
        int written = 0;
        // Partial writes are continued as in ReadState, but here a stream that stops accepting
        // bytes is a failure, because the state saved would be cut short.
        while (written < chunk.Size()) {
            int32 put = 0;
            if (stream->write(bytes.data() + written, chunk.Size() - written, &put) != kResultOk || put <= 0 ||
                put > chunk.Size() - written)
                return kResultFalse;
            written += put;
        }
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (...) {
        return kInternalError;
    }
    return kResultOk;
}

// ---------------------------------------------------------------------------
// IAudioProcessor

tresult PLUGIN_API PluginInstance::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                      SpeakerArrangement* outputs, int32 numOuts)
{
    // Malformed arguments are kInvalidArgument; a well-formed arrangement the plug-in does not
    // support is kResultFalse, and the current one then stays. The arrays are read only after both
    // counts are known to be 1.
    if (numIns < 0 || numOuts < 0 || (numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr))
        return kInvalidArgument;
    if (numIns != 1 || numOuts != 1)
        return kResultFalse;
    const int nIn = ChannelsOf(inputs[0]);
    const int nOut = ChannelsOf(outputs[0]);
    // Input and output are judged as a pair: mono in with stereo out passes only if LegalIO(1, 2)
    // does.
    if (nIn < 0 || nOut < 0 || !mPlugin->LegalIO(nIn, nOut))
        return kResultFalse;
    IPlugBase::HostUiCall call = UiCall(true);
    std::lock_guard setup(mSetupMutex);
    // Tested under the lock and before the stores, so the channel counts cannot change beneath a
    // plug-in that is processing.
    if (mPlugin->IsActive())
        return kResultFalse;
    mInputArrangement.store(inputs[0], std::memory_order_relaxed);
    mOutputArrangement.store(outputs[0], std::memory_order_relaxed);
    try {
        mPlugin->OnInputChannelsArranged(nIn);
    } catch (...) {
        // The arrangement holds; the first blocks settle what depends on it.
    }
    return kResultTrue;
}

tresult PLUGIN_API PluginInstance::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
    SpeakerArrangement* out = AddressOf(arr);
    if (out == nullptr || !IsDirection(dir) || index != 0)
        return kInvalidArgument;
    *out = (dir == kInput ? mInputArrangement : mOutputArrangement).load(std::memory_order_relaxed);
    return kResultOk;
}

tresult PLUGIN_API PluginInstance::canProcessSampleSize(int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API PluginInstance::getLatencySamples()
{
    // The clamp comes before the conversion, since a negative latency would turn into a huge
    // unsigned one: -1 would become 4294967295 samples.
    return static_cast<uint32>(std::max(0, mPlugin->GetConfig().latency));
}

uint32 PLUGIN_API PluginInstance::getTailSamples()
{
    return kNoTail;
}

tresult PLUGIN_API PluginInstance::setupProcessing(ProcessSetup& setup)
{
    const ProcessSetup* s = AddressOf(setup);
    // The finite test is needed beside the comparison: a NaN rate is not <= 0 and would pass it,
    // and so would infinity.
    if (s == nullptr || s->processMode < kRealtime || s->processMode > kOffline ||
        (s->symbolicSampleSize != kSample32 && s->symbolicSampleSize != kSample64) || s->maxSamplesPerBlock < 1 ||
        !std::isfinite(s->sampleRate) || s->sampleRate <= 0.0)
        return kInvalidArgument;
    IPlugBase::HostUiCall call = UiCall(true);
    std::lock_guard lock(mSetupMutex);
    if (mPlugin->IsActive())
        return kResultFalse; // set-up belongs to the inactive state
    try {
        return mPlugin->SetupProcessing(s->sampleRate, s->maxSamplesPerBlock) ? kResultOk : kResultFalse;
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (...) {
        return kInternalError;
    }
}

tresult PLUGIN_API PluginInstance::setProcessing(TBool)
{
    // May come on the audio thread; nothing to start or stop here.
    return kResultOk;
}

// Turns a host's parameter id into an index, -1 for an unknown id. Ids below NParams are the index
// itself; the comparison is unsigned, so a large id cannot pass as a negative index. The bypass id
// is looked up separately.
int PluginInstance::ParamIndex(ParamID id) const noexcept
{
    if (id < static_cast<ParamID>(mPlugin->NParams()))
        return static_cast<int>(id);
    return id == kBypassParamId ? mPlugin->BypassParamIdx() : -1;
}

// The reverse of ParamIndex, used when parameters are listed. The bypass parameter is published
// under its fixed id and not under its index; ParamIndex leads both back to the same parameter.
ParamID PluginInstance::ParamIdOf(int paramIdx) const noexcept
{
    return paramIdx == mPlugin->BypassParamIdx() ? kBypassParamId : static_cast<ParamID>(paramIdx);
}

// Takes one value per parameter and block, the last point in its queue, and drops its sample
// offset, so the value holds for the whole block. With 3 points, point 2 is read and points 0 and
// 1 are passed over. Empty queues, failed reads, non-finite values and unknown ids are skipped
// without affecting the other queues.
void PluginInstance::ApplyParameterChanges(ProcessData& data) noexcept
{
    IParameterChanges* changes = data.inputParameterChanges;
    if (changes == nullptr)
        return;
    const int32 count = changes->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        IParamValueQueue* queue = changes->getParameterData(i);
        if (queue == nullptr)
            continue;
        const int32 points = queue->getPointCount();
        int32 offset = 0;
        ParamValue value = 0.0;
        if (points <= 0 || queue->getPoint(points - 1, offset, value) != kResultOk || !std::isfinite(value))
            continue;
        const int index = ParamIndex(queue->getParameterId());
        if (index >= 0)
            mPlugin->SetParameterFromHost(index, value);
    }
}

tresult PLUGIN_API PluginInstance::process(ProcessData& data)
{
    // audio thread, never blocks
    ProcessData* d = AddressOf(data);
    if (d == nullptr || d->numSamples < 0 ||
        (d->symbolicSampleSize != kSample32 && d->symbolicSampleSize != kSample64))
        return kInvalidArgument;
    // Comes before the buffers are looked at, so changes also arrive with a call that carries no
    // samples or no buses, which hosts use to flush parameters.
    ApplyParameterChanges(*d);

    // Only the first bus of each direction is used. A missing bus becomes a null buffer list with
    // 0 channels, and a negative channel count is raised to 0.
    const AudioBusBuffers* in = d->numInputs > 0 ? d->inputs : nullptr;
    const AudioBusBuffers* out = d->numOutputs > 0 ? d->outputs : nullptr;
    const int nIn = in != nullptr ? std::max(0, static_cast<int>(in->numChannels)) : 0;
    const int nOut = out != nullptr ? std::max(0, static_cast<int>(out->numChannels)) : 0;
    // The 32-bit and 64-bit channel lists share storage in AudioBusBuffers, so the sample size
    // decides which one may be read. The check at the top has ruled out any third value.
    if (d->symbolicSampleSize == kSample32)
        mPlugin->ProcessBuffers(in ? in->channelBuffers32 : nullptr, nIn, out ? out->channelBuffers32 : nullptr,
                                nOut, d->numSamples);
    else
        mPlugin->ProcessBuffers(in ? in->channelBuffers64 : nullptr, nIn, out ? out->channelBuffers64 : nullptr,
                                nOut, d->numSamples);
    return kResultOk;
}

uint32 PLUGIN_API PluginInstance::getProcessContextRequirements()
{
    // No flag is set: processing uses neither tempo, transport nor any other part of the process
    // context.
    return 0;
}

// ---------------------------------------------------------------------------
// IEditController

tresult PLUGIN_API PluginInstance::setComponentState(IBStream* state)
{
    // The controller shares the processor's parameters; reading the state
    // again keeps both sides the same even when a host only calls this.
    IPlugBase::HostUiCall call = UiCall(true);
    return ReadState(state);
}

tresult PLUGIN_API PluginInstance::setControllerState(IBStream* state)
{
    // The controller keeps no state of its own.
    return state == nullptr ? kInvalidArgument : kResultOk;
}

tresult PLUGIN_API PluginInstance::getControllerState(IBStream* state)
{
    // Succeeds without writing anything, in step with setControllerState, which reads nothing.
    return state == nullptr ? kInvalidArgument : kResultOk;
}

int32 PLUGIN_API PluginInstance::getParameterCount()
{
    return mPlugin->NHostParams();
}

tresult PLUGIN_API PluginInstance::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
    ParameterInfo* out = AddressOf(info);
    if (out == nullptr || paramIndex < 0 || paramIndex >= mPlugin->NHostParams())
        return kInvalidArgument;
    try {
        // Zeroed first, so that fields not set below never show the host leftover memory.
        std::memset(out, 0, sizeof(ParameterInfo));
        out->unitId = 0; // the root unit
        const IParam& param = *mPlugin->GetParam(paramIndex);
        out->id = ParamIdOf(paramIndex);
        const std::string name = param.GetName();
        CopyToField(out->title, 128, name.c_str());
        CopyToField(out->shortTitle, 128, name.c_str());
        CopyToField(out->units, 128, param.GetLabel().c_str());
        // In VST 3 this counts steps, not values: 0 means continuous, and a list of four entries
        // has 3.
        out->stepCount = param.GetNSteps();
        out->defaultNormalizedValue = param.GetDefaultNormalized();
        int32 flags = param.GetCanAutomate() ? ParameterInfo::kCanAutomate : 0;
        if (param.Type() == IParam::kTypeEnum)
            flags |= ParameterInfo::kIsList;
        if (param.IsBypass())
            flags |= ParameterInfo::kIsBypass;
        out->flags = flags;
    } catch (...) {
        return kInternalError;
    }
    return kResultOk;
}

tresult PLUGIN_API PluginInstance::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string)
{
    if (string == nullptr)
        return kInvalidArgument;
    try {
        // Formats the value the host passes in, not the parameter's current one, so a host can
        // label any point of an automation curve without moving the parameter.
        const IParam* param = mPlugin->GetParam(ParamIndex(id));
        if (param == nullptr)
            return kInvalidArgument;
        CopyToField(string, 128, param->GetDisplay(param->FromNormalized(valueNormalized)).c_str());
    } catch (...) {
        return kInternalError;
    }
    return kResultOk;
}

tresult PLUGIN_API PluginInstance::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
{
    ParamValue* out = AddressOf(valueNormalized);
    if (string == nullptr || out == nullptr)
        return kInvalidArgument;
    try {
        // At most 128 characters are read, the size of a String128.
        const std::string text = ToUtf8(string, 128);
        const IParam* param = mPlugin->GetParam(ParamIndex(id));
        if (param == nullptr)
            return kInvalidArgument;
        // Text that cannot be parsed gives kResultFalse and leaves the host's output value as it
        // was.
        double value = 0.0;
        if (!param->StringToValue(text.c_str(), value))
            return kResultFalse;
        *out = param->ToNormalized(value);
    } catch (...) {
        return kInternalError;
    }
    return kResultOk;
}

ParamValue PLUGIN_API PluginInstance::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
    const IParam* param = mPlugin->GetParam(ParamIndex(id));
    return param != nullptr ? param->FromNormalized(valueNormalized) : 0.0;
}

ParamValue PLUGIN_API PluginInstance::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
    const IParam* param = mPlugin->GetParam(ParamIndex(id));
    return param != nullptr ? param->ToNormalized(plainValue) : 0.0;
}

ParamValue PLUGIN_API PluginInstance::getParamNormalized(ParamID id)
{
    // Passes false, so the thread of this call is not recorded as the host's user-interface
    // thread; setParamNormalized does the same.
    IPlugBase::HostUiCall call = UiCall(false);
    const IParam* param = mPlugin->GetParam(ParamIndex(id));
    return param != nullptr ? param->GetNormalized() : 0.0;
}

tresult PLUGIN_API PluginInstance::setParamNormalized(ParamID id, ParamValue value)
{
    IPlugBase::HostUiCall call = UiCall(false);
    // Rejected before the lookup, so a NaN or an infinity never reaches the parameter, as in
    // ApplyParameterChanges.
    if (!std::isfinite(value))
        return kInvalidArgument;
    const int index = ParamIndex(id);
    if (index < 0)
        return kInvalidArgument;
    try {
        // Not echoed to the host: it told us.
        mPlugin->SetParameterFromHost(index, value);
    } catch (...) {
        return kInternalError;
    }
    return kResultOk;
}

tresult PLUGIN_API PluginInstance::setComponentHandler(IComponentHandler* handler)
{
    // The new handler is referenced and asked for its second interface before any lock is taken,
    // since both run host code. A found IComponentHandler2 already carries the reference
    // queryInterface added; without one the pointer stays null and SetDirty does nothing.
    IComponentHandler2* handler2 = nullptr;
    if (handler != nullptr) {
        handler->addRef();
        void* found = nullptr;
        if (handler->queryInterface(IComponentHandler2::iid.data(), &found) == kResultOk && found != nullptr)
            handler2 = static_cast<IComponentHandler2*>(found);
    }
    IComponentHandler* oldHandler = nullptr;
    IComponentHandler2* oldHandler2 = nullptr;
    {
        // Both pointers change under one lock, so they always belong to the same handler. The old
        // ones are released after it, and since the new reference was taken first, setting the
        // same handler again cannot drop its count to zero on the way.
        std::lock_guard host(mHostMutex);
        oldHandler = mHandler;
        oldHandler2 = mHandler2;
        mHandler = handler;
        mHandler2 = handler2;
    }
    if (oldHandler2 != nullptr)
        oldHandler2->release();
    if (oldHandler != nullptr)
        oldHandler->release();
    // What was recorded before goes to the new handler.
    mPlugin->MarkHostUiThread();
    // Must follow the exchange and run without mHostMutex: delivery goes through AcquireHandler,
    // which takes that lock and returns whatever handler is set by then.
    mPlugin->DeliverPendingHostCalls();
    // The idle callback has no clock while no editor is open: one run now
    // tells the new handler what the plug-in settled for the host (the
    // "Channel" list of its construction), at the next call here.
    if (handler != nullptr)
        mIdle.Wake();
    return kResultOk;
}

IPlugView* PLUGIN_API PluginInstance::createView(FIDString name)
{
    IPlugBase::HostUiCall call = UiCall(true);
    // Some hosts ask without a name and mean the editor.
    if (name != nullptr && std::strcmp(name, ViewType::kEditor) != 0)
        return nullptr;
    // A null view tells the host that there is no editor. The same answer covers a failed creation
    // below, since no exception may cross into the host.
    if (!mPlugin->GetConfig().plugHasUI || !mPlugin->mMakeGraphicsFunc)
        return nullptr;
    try {
        return CreatePlugView(*this);
    } catch (...) {
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Calls to the host

IPlugBase::HostUiCall PluginInstance::UiCall(bool marks) noexcept
{
    // The thread is marked before the call object exists, so that the object already counts as
    // being on the host's user-interface thread.
    if (marks)
        mPlugin->MarkHostUiThread();
    // Built directly in the caller's variable. The caller must keep it in a named local for the
    // whole call; a discarded result would end at once.
    return IPlugBase::HostUiCall(*mPlugin);
}

IComponentHandler* PluginInstance::AcquireHandler()
{
    // The extra reference is taken while the lock still protects the pointer. Afterwards
    // setComponentHandler or terminate may drop the member's own reference in the middle of a
    // call, and the handler lives on until the caller releases it. Null means that there is
    // nothing to call or release.
    std::lock_guard host(mHostMutex);
    if (mHandler != nullptr)
        mHandler->addRef();
    return mHandler;
}

IComponentHandler2* PluginInstance::AcquireHandler2()
{
    std::lock_guard host(mHostMutex);
    if (mHandler2 != nullptr)
        mHandler2->addRef();
    return mHandler2;
}

void PluginInstance::BeginEdit(int paramIdx)
{
    // The handler is called with no lock held, so a host may answer from inside it with another
    // call to this object. Without a handler the edit goes nowhere. PerformEdit and EndEdit work
    // the same way.
    if (IComponentHandler* handler = AcquireHandler()) {
        handler->beginEdit(static_cast<ParamID>(paramIdx));
        handler->release();
    }
}

void PluginInstance::PerformEdit(int paramIdx, double normalizedValue)
{
    if (IComponentHandler* handler = AcquireHandler()) {
        handler->performEdit(static_cast<ParamID>(paramIdx), normalizedValue);
        handler->release();
    }
}

void PluginInstance::EndEdit(int paramIdx)
{
    if (IComponentHandler* handler = AcquireHandler()) {
        handler->endEdit(static_cast<ParamID>(paramIdx));
        handler->release();
    }
}

void PluginInstance::ParameterDetailsChanged()
{
    // Titles and flags (step counts) and value texts: hosts re-read both.
    if (IComponentHandler* handler = AcquireHandler()) {
        handler->restartComponent(kParamTitlesChanged | kParamValuesChanged);
        handler->release();
    }
}

void PluginInstance::SetDirty(bool dirty)
{
    // Only IComponentHandler2 has setDirty, so a host without that interface is simply not told.
    if (IComponentHandler2* handler2 = AcquireHandler2()) {
        handler2->setDirty(dirty ? 1 : 0);
        handler2->release();
    }
}

} // namespace iplug::vst3
