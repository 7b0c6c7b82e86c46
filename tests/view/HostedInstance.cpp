/*
 * Drives a plug-in instance in-process as a host would and records what it sends back. An Instance
 * brings its component, controller and processor up in its constructor and takes them down in its
 * destructor; in between, tests feed it audio or save its state. Edits made through the controller
 * arrive at the Handler, which logs them under a mutex for tests to read as copies. HostFrame
 * answers a view's resize requests, and the last function checks typed keys end to end.
 */
#include "tests/view/HostedInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace viewtest {

tresult PLUGIN_API Handler::queryInterface(const TUID iid, void** obj)
{
    return Answer<Handler, IComponentHandler>(this, iid, obj);
}

// Calls, values and threads grow together under one lock, so the same index in each describes the
// same edit. Begin and end store 0.0 to keep that alignment: a begin, perform, end gesture gives
// the values 0.0, v, 0.0.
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

// Each getter locks separately, so an edit landing between Calls() and Values() can leave the two
// copies with different lengths.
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

// Restart threads survive this; only the edit log is emptied.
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
    EXPECT_EQ(component->initialize(nullptr), kResultOk);
    EXPECT_EQ(controller->setComponentHandler(&handler), kResultOk);
    // 64-bit samples and blocks of 512 must agree with what Feed later passes to process.
    ProcessSetup setup{kRealtime, kSample64, 512, 44100.0};
    EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
    EXPECT_EQ(component->setActive(1), kResultOk);
    EXPECT_EQ(processor->setProcessing(1), kResultOk);
}

// Undoes the constructor's steps in reverse. The handler is a member and so is destroyed before
// the base class, which is why the references are released here and not left to the base
// destructor.
Instance::~Instance()
{
    processor->setProcessing(0);
    component->setActive(0);
    component->terminate();
    // Before the handler it was given goes.
    Release();
}

tresult Instance::SaveState(std::vector<char>& bytes)
{
    // Lives on the stack, so the reference counts are fixed and nothing deletes it. It only
    // appends: reads and seeks are refused, and the position is the number of bytes written.
    struct Stream : IBStream {
        std::vector<char>& bytes;
        explicit Stream(std::vector<char>& b) : bytes(b) {}
        tresult PLUGIN_API queryInterface(const TUID, void** o) override { *o = nullptr; return kNoInterface; }
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }
        tresult PLUGIN_API read(void*, int32, int32*) override { return kResultFalse; }
        tresult PLUGIN_API write(void* b, int32 n, int32* put) override
        {
            bytes.insert(bytes.end(), static_cast<char*>(b), static_cast<char*>(b) + n);
            if (put) *put = n;
            return kResultOk;
        }
        tresult PLUGIN_API seek(int64, int32, int64*) override { return kResultFalse; }
        tresult PLUGIN_API tell(int64* p) override { *p = static_cast<int64>(bytes.size()); return kResultOk; }
    } stream(bytes);
    bytes.clear();
    return component->getState(&stream);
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
    // Rounds to whole blocks, at least one: 1.0 s is 86.13 blocks, so 86 run, and 0 s still runs
    // one.
    const int blocks = std::max(1, static_cast<int>(std::lround(seconds * 44100.0 / frames)));
    const double step = 2.0 * std::numbers::pi * 440.0 / 44100.0;
    for (int b = 0; b < blocks; ++b) {
        for (int k = 0; k < frames; ++k) {
            for (auto& ch : in)
                ch[static_cast<size_t>(k)] = 0.5 * std::sin(phase);
            // The phase is a member, so the sine carries on unbroken into the next block and the
            // next Feed call.
            phase += step;
        }
        processor->process(data);
    }
}

// ---------------------------------------------------------------------------

tresult PLUGIN_API HostFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr)
        return kInvalidArgument;
    // Logged before the callback and the view run, so a request counts even if the view then
    // refuses the size.
    requests.push_back(*newSize);
    if (onResize)
        onResize(newSize->getWidth(), newSize->getHeight());
    // The view gets a copy, leaving the caller's rectangle untouched.
    ViewRect rect = *newSize;
    return view->onSize(&rect);
}

void ExpectHostKeysEnterAClampedTuning(IPlugView& view, const Instance& instance,
                                       const iplug::igraphics::IEditOverlayControl& overlay)
{
    for (char16 c : {u'9', u'9', u'9'})
        EXPECT_EQ(view.onKeyDown(c, 0, 0), kResultTrue);
    EXPECT_EQ(view.onKeyDown(u'\r', 0, 0), kResultTrue);
    EXPECT_FALSE(overlay.IsOpen());
    // Parameter 0 is compared with a tolerance because its plain value is converted back from the
    // normalized one.
    EXPECT_NEAR(instance.PlainValue(0), 465.0, 1e-9);
    EXPECT_EQ(view.onKeyDown(u'1', 0, 0), kResultFalse);
}

} // namespace viewtest
