#include "platform/framework/IControlMessageReceiver.h"
#include "platform/framework/IHostCallbacks.h"
#include "platform/framework/IdleTimer.h"
#include "tests/framework/TestPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using testplugin::TestPlugin;

namespace {

struct Receiver : iplug::IControlMessageReceiver {
    void OnMessageFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data) override
    {
        tags.push_back(ctrlTag * 100 + msgTag);
        bytes.assign(static_cast<const char*>(data), static_cast<size_t>(dataSize));
    }
    std::vector<int> tags;
    std::string bytes;
};

TEST(ControlMessages, DeliveredSynchronouslyOrDropped)
{
    TestPlugin p;
    Receiver r;
    const char payload[] = "abc";
    EXPECT_FALSE(p.SendControlMsgFromDelegate(1, 2, 3, payload)); // nobody attached
    p.AttachControlMessageReceiver(&r);
    EXPECT_TRUE(p.SendControlMsgFromDelegate(1, 2, 3, payload));
    EXPECT_EQ(r.tags, std::vector<int>{102});
    EXPECT_EQ(r.bytes, "abc");
    EXPECT_FALSE(p.SendControlMsgFromDelegate(0, 0, 4, nullptr)); // unusable
    EXPECT_FALSE(p.SendControlMsgFromDelegate(0, 0, -1, payload));
    Receiver other;
    p.DetachControlMessageReceiver(&other); // not the attached one: no effect
    EXPECT_TRUE(p.SendControlMsgFromDelegate(2, 0, 0, nullptr));
    p.DetachControlMessageReceiver(&r);
    EXPECT_FALSE(p.SendControlMsgFromDelegate(1, 2, 3, payload));
    EXPECT_EQ(r.tags.size(), 2u);
}

struct Host : iplug::IHostCallbacks {
    void BeginEdit(int idx) override { calls.push_back("begin " + std::to_string(idx)); }
    void PerformEdit(int idx, double v) override
    {
        calls.push_back("perform " + std::to_string(idx) + " " + std::to_string(v));
    }
    void EndEdit(int idx) override { calls.push_back("end " + std::to_string(idx)); }
    void ParameterDetailsChanged() override { calls.push_back("details"); }
    void SetDirty(bool dirty) override { calls.push_back(dirty ? "dirty" : "clean"); }
    std::vector<std::string> calls;
};

TEST(HostCallbacks, EditsFromTheEditorReachPluginAndHost)
{
    TestPlugin p;
    p.InformHostOfParameterDetailsChange(); // no host yet: nothing happens
    Host host;
    p.SetHostCallbacks(&host);
    p.BeginInformHostOfParamChangeFromUI(2);
    p.SendParameterValueFromUI(2, 0.25);
    p.EndInformHostOfParamChangeFromUI(2);
    p.SendParameterValueFromUI(9, 0.25); // unknown: nothing
    p.InformHostOfParameterDetailsChange();
    p.SetDirty(false);
    const std::vector<std::string> expected{"begin 2", "perform 2 0.250000", "end 2", "details", "clean"};
    EXPECT_EQ(host.calls, expected);
    EXPECT_EQ(p.GetParam(2)->Value(), -85);
    EXPECT_EQ(p.paramChanges[2], 1);
}

// Off the host's UI thread (here: an editor thread of its own) host calls are
// recorded and made at the next delivery on the UI thread (the constructing
// one until the glue marks another): two gestures of a parameter become one
// with the last value, the dirty flag keeps its last value, and nothing
// reaches the host from the other thread.
TEST(HostCallbacks, CallsOffTheUiThreadWaitForItsNextDelivery)
{
    TestPlugin p;
    Host host;
    p.SetHostCallbacks(&host);
    EXPECT_TRUE(p.IsHostUiThread());
    std::thread editor([&] {
        EXPECT_FALSE(p.IsHostUiThread());
        p.BeginInformHostOfParamChangeFromUI(2);
        p.SendParameterValueFromUI(2, 0.25);
        p.EndInformHostOfParamChangeFromUI(2);
        p.BeginInformHostOfParamChangeFromUI(2);
        p.SendParameterValueFromUI(2, 0.5);
        p.EndInformHostOfParamChangeFromUI(2);
        p.InformHostOfParameterDetailsChange();
        p.SetDirty(true);
        p.SetDirty(false);
        p.BeginInformHostOfParamChangeFromUI(3); // still open when delivered
        p.DeliverPendingHostCalls();              // not the UI thread: nothing
    });
    editor.join();
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(p.HasPendingHostCalls());
    EXPECT_EQ(p.GetParam(2)->GetNormalized(), 0.5); // the plug-in has it at once
    p.DeliverPendingHostCalls();
    const std::vector<std::string> expected{"begin 2", "perform 2 0.500000", "end 2", "begin 3", "details", "clean"};
    EXPECT_EQ(host.calls, expected);
    EXPECT_FALSE(p.HasPendingHostCalls());
    // The open gesture ends at the host once the editor ends it.
    std::thread([&] { p.EndInformHostOfParamChangeFromUI(3); }).join();
    host.calls.clear();
    {
        iplug::IPlugBase::HostUiCall call(p);
        EXPECT_FALSE(host.calls.empty()); // the recorded end, at the start of the call
        p.InformHostOfParameterDetailsChange(); // held until the call ends
        EXPECT_EQ(host.calls, std::vector<std::string>{"end 3"});
    }
    EXPECT_EQ(host.calls, (std::vector<std::string>{"end 3", "details"}));
}

TEST(IdleTimer, TicksUntilStoppedAndRestarts)
{
    std::mutex m;
    std::condition_variable cv;
    int ticks = 0;
    std::thread::id tickThread;
    iplug::IdleTimer timer;
    auto waitFor = [&](int n) {
        std::unique_lock lock(m);
        // A generous bound only against a hang; no timing is asserted.
        return cv.wait_for(lock, std::chrono::seconds(20), [&] { return ticks >= n; });
    };
    timer.Start(std::chrono::milliseconds(1), [&] {
        std::lock_guard lock(m);
        ++ticks;
        tickThread = std::this_thread::get_id();
        cv.notify_all();
    });
    EXPECT_TRUE(timer.IsRunning());
    ASSERT_TRUE(waitFor(3));
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    int stoppedAt = 0;
    {
        std::lock_guard lock(m);
        stoppedAt = ticks;
        EXPECT_NE(tickThread, std::this_thread::get_id());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    {
        std::lock_guard lock(m);
        EXPECT_EQ(ticks, stoppedAt); // joined: no tick after Stop
    }
    timer.Start(std::chrono::milliseconds(1), [&] {
        std::lock_guard lock(m);
        ++ticks;
        cv.notify_all();
    });
    EXPECT_TRUE(waitFor(stoppedAt + 2));
    timer.Stop();
    timer.Stop(); // twice is harmless
}

} // namespace

namespace {

// Without a clock the thread waits with no time-out: it calls the function
// once for a batch of wakes, never on its own, and a wake that comes while
// no thread runs waits for the next start; a stop is no wake.
TEST(IdleTimer, WithoutAClockItCallsOnlyWhenWoken)
{
    std::atomic<int> calls{0};
    iplug::IdleTimer timer;
    auto settled = [&](int n) {
        // Bounded against a hang only; no timing is asserted.
        for (int i = 0; i < 4000 && calls.load() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return calls.load() == n;
    };
    timer.Start(std::chrono::milliseconds::zero(), [&] { ++calls; });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(calls.load(), 0);
    EXPECT_EQ(timer.WakeUps(), 0u);

    timer.Wake();
    EXPECT_TRUE(settled(1));
    const uint64_t wakeUps = timer.WakeUps();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(timer.WakeUps(), wakeUps);

    timer.Stop();
    timer.Start(std::chrono::milliseconds::zero(), [&] { ++calls; });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(calls.load(), 1) << "the stop was served as a wake";
    timer.Stop();
    timer.Wake(); // nobody runs: kept for the next thread
    timer.Start(std::chrono::milliseconds::zero(), [&] { ++calls; });
    EXPECT_TRUE(settled(2));
    timer.Stop();
    EXPECT_EQ(timer.Calls(), 2u);
}

// Two editors hold the callback; it goes back to the timer thread, which
// runs it once at once, only when the second lets go.
TEST(IdleDriver, SeveralEditorsHoldItUntilTheLastHandsItBack)
{
    std::atomic<int> calls{0};
    iplug::IdleDriver driver;
    driver.Start(std::chrono::milliseconds::zero(), [&] { ++calls; });
    driver.Wake();
    for (int i = 0; i < 4000 && calls.load() < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(calls.load(), 1);
    driver.HandToEditor();
    driver.HandToEditor();
    EXPECT_TRUE(driver.RunFromEditor());
    driver.HandBack();
    EXPECT_TRUE(driver.EditorHolds());
    EXPECT_FALSE(driver.TimerRunning());
    EXPECT_TRUE(driver.RunFromEditor());
    EXPECT_EQ(calls.load(), 3);
    driver.HandBack();
    EXPECT_FALSE(driver.EditorHolds());
    EXPECT_TRUE(driver.TimerRunning());
    EXPECT_FALSE(driver.RunFromEditor());
    for (int i = 0; i < 4000 && calls.load() < 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(calls.load(), 4); // the run after the last editor closed
    driver.HandBack(); // one too many: nothing changes
    EXPECT_TRUE(driver.TimerRunning());
    driver.Stop();
}

} // namespace
