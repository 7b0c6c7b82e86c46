#include "tests/view/ViewHost.h"

#include "platform/vst3/PluginFactory.h"
#include "platform/vst3/PluginRegistration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <poll.h>

namespace viewtest {

template <typename T, typename I>
static tresult Answer(T* self, const TUID iid, void** obj)
{
    if (FUnknown::iid.matches(iid) || I::iid.matches(iid)) {
        *obj = static_cast<I*>(self);
        self->addRef();
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// ---------------------------------------------------------------------------

tresult PLUGIN_API RunLoop::queryInterface(const TUID iid, void** obj)
{
    return Answer<RunLoop, Linux::IRunLoop>(this, iid, obj);
}

tresult PLUGIN_API RunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr || fd < 0)
        return kInvalidArgument;
    handler->addRef();
    mFds.push_back({handler, fd});
    return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler(Linux::IEventHandler* handler)
{
    auto it = std::find_if(mFds.begin(), mFds.end(), [&](const Fd& f) { return f.handler == handler; });
    if (it == mFds.end())
        return kInvalidArgument;
    mFds.erase(it);
    handler->release();
    return kResultOk;
}

tresult PLUGIN_API RunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms)
{
    if (handler == nullptr || ms == 0)
        return kInvalidArgument;
    handler->addRef();
    const auto interval = std::chrono::milliseconds(ms);
    mTimers.push_back({handler, interval, std::chrono::steady_clock::now() + interval});
    return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterTimer(Linux::ITimerHandler* handler)
{
    auto it = std::find_if(mTimers.begin(), mTimers.end(), [&](const Timer& t) { return t.handler == handler; });
    if (it == mTimers.end())
        return kInvalidArgument;
    mTimers.erase(it);
    handler->release();
    return kResultOk;
}

std::vector<uint64_t> RunLoop::TimerIntervals() const
{
    std::vector<uint64_t> intervals;
    for (const Timer& t : mTimers)
        intervals.push_back(static_cast<uint64_t>(t.interval.count()));
    std::sort(intervals.begin(), intervals.end());
    return intervals;
}

void RunLoop::RunOnce(std::chrono::milliseconds maxWait)
{
    using Clock = std::chrono::steady_clock;
    auto now = Clock::now();
    auto wake = now + maxWait;
    for (const Timer& t : mTimers)
        wake = std::min(wake, t.next);
    std::vector<pollfd> fds;
    for (const Fd& f : mFds)
        fds.push_back({f.fd, POLLIN, 0});
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
    poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, wait)));
    // Copies: a callback may unregister.
    const std::vector<Fd> ready = mFds;
    for (size_t i = 0; i < fds.size() && i < ready.size(); ++i)
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
            ready[i].handler->onFDIsSet(ready[i].fd);
    now = Clock::now();
    std::vector<Linux::ITimerHandler*> due;
    for (Timer& t : mTimers) {
        if (t.next <= now) {
            due.push_back(t.handler);
            t.next += t.interval;
            if (t.next < now)
                t.next = now + t.interval;
        }
    }
    for (Linux::ITimerHandler* handler : due) {
        const bool still = std::any_of(mTimers.begin(), mTimers.end(),
                                       [&](const Timer& t) { return t.handler == handler; });
        if (still) {
            ++mTimerCalls;
            handler->onTimer();
        }
    }
}

void RunLoop::PumpFor(std::chrono::milliseconds time, const std::function<void()>& between)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        RunOnce();
        if (between)
            between();
    }
}

bool RunLoop::PumpUntil(const std::function<bool()>& done, int turns)
{
    for (int i = 0; i < 2000; ++i) {
        RunOnce();
        if (i + 1 >= turns && done())
            return true;
    }
    return done();
}

// ---------------------------------------------------------------------------

tresult PLUGIN_API Frame::queryInterface(const TUID iid, void** obj)
{
    if (mRunLoop != nullptr && Linux::IRunLoop::iid.matches(iid)) {
        *obj = static_cast<Linux::IRunLoop*>(mRunLoop);
        mRunLoop->addRef();
        return kResultOk;
    }
    return Answer<Frame, IPlugFrame>(this, iid, obj);
}

tresult PLUGIN_API Frame::resizeView(IPlugView* view, ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr)
        return kInvalidArgument;
    requests.push_back(*newSize);
    if (onResize)
        onResize(newSize->getWidth(), newSize->getHeight());
    // As hosts do: the window first, then the view hears of its size.
    ViewRect rect = *newSize;
    return view->onSize(&rect);
}

// ---------------------------------------------------------------------------

tresult PLUGIN_API Handler::queryInterface(const TUID iid, void** obj)
{
    return Answer<Handler, IComponentHandler>(this, iid, obj);
}

void Handler::Record(const std::string& call, double value)
{
    std::lock_guard lock(mMutex);
    mCalls.push_back(call);
    mValues.push_back(value);
    mThreads.push_back(std::this_thread::get_id());
}

tresult PLUGIN_API Handler::beginEdit(ParamID id)
{
    Record("begin " + std::to_string(id), 0.0);
    return kResultOk;
}

tresult PLUGIN_API Handler::performEdit(ParamID id, ParamValue value)
{
    Record("perform " + std::to_string(id), value);
    return kResultOk;
}

tresult PLUGIN_API Handler::endEdit(ParamID id)
{
    Record("end " + std::to_string(id), 0.0);
    return kResultOk;
}

tresult PLUGIN_API Handler::restartComponent(int32)
{
    std::lock_guard lock(mMutex);
    mRestartThreads.push_back(std::this_thread::get_id());
    return kResultOk;
}

std::vector<std::thread::id> Handler::RestartThreads() const
{
    std::lock_guard lock(mMutex);
    return mRestartThreads;
}

std::vector<std::string> Handler::Calls() const
{
    std::lock_guard lock(mMutex);
    return mCalls;
}

std::vector<double> Handler::Values() const
{
    std::lock_guard lock(mMutex);
    return mValues;
}

std::vector<std::thread::id> Handler::EditThreads() const
{
    std::lock_guard lock(mMutex);
    return mThreads;
}

void Handler::Clear()
{
    std::lock_guard lock(mMutex);
    mCalls.clear();
    mValues.clear();
    mThreads.clear();
}

// ---------------------------------------------------------------------------

Instance::Instance()
{
    const auto& d = iplug::vst3::GetModuleDescription();
    const Uid cid = makeUid(d.classIdWords[0], d.classIdWords[1], d.classIdWords[2], d.classIdWords[3]);
    void* obj = nullptr;
    EXPECT_EQ(iplug::vst3::PluginFactory::Instance().createInstance(cid.data(), IComponent::iid.data(), &obj),
              kResultOk);
    component = static_cast<IComponent*>(obj);
    component->queryInterface(IAudioProcessor::iid.data(), &obj);
    processor = static_cast<IAudioProcessor*>(obj);
    component->queryInterface(IEditController::iid.data(), &obj);
    controller = static_cast<IEditController*>(obj);
    EXPECT_EQ(component->initialize(nullptr), kResultOk);
    EXPECT_EQ(controller->setComponentHandler(&handler), kResultOk);
    ProcessSetup setup{kRealtime, kSample64, 512, 44100.0};
    EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
    EXPECT_EQ(component->setActive(1), kResultOk);
    EXPECT_EQ(processor->setProcessing(1), kResultOk);
}

Instance::~Instance()
{
    processor->setProcessing(0);
    component->setActive(0);
    component->terminate();
    controller->release();
    processor->release();
    EXPECT_EQ(component->release(), 0u);
}

void Instance::Feed(double seconds, int channels)
{
    constexpr int frames = 512;
    std::vector<std::vector<double>> in(static_cast<size_t>(channels), std::vector<double>(frames));
    std::vector<std::vector<double>> out = in;
    std::vector<double*> inPtrs, outPtrs;
    for (int c = 0; c < channels; ++c) {
        inPtrs.push_back(in[static_cast<size_t>(c)].data());
        outPtrs.push_back(out[static_cast<size_t>(c)].data());
    }
    AudioBusBuffers inBus{}, outBus{};
    inBus.numChannels = channels;
    outBus.numChannels = channels;
    inBus.channelBuffers64 = inPtrs.data();
    outBus.channelBuffers64 = outPtrs.data();
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample64;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    const int blocks = std::max(1, static_cast<int>(std::lround(seconds * 44100.0 / frames)));
    const double step = 2.0 * std::numbers::pi * 440.0 / 44100.0;
    for (int b = 0; b < blocks; ++b) {
        for (int k = 0; k < frames; ++k) {
            for (auto& ch : in)
                ch[static_cast<size_t>(k)] = 0.5 * std::sin(phase);
            phase += step;
        }
        processor->process(data);
    }
}

} // namespace viewtest
