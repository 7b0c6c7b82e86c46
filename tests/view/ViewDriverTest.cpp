// The Linux view's two drivers, the host's run loop and the editor's own
// thread, driven through the one interface the view calls: the host's calls
// and the ticks reach the view's side on the driver's thread, an edit takes
// keys only while it is open, and stopping gives the host back everything
// the driver took. No window: a pipe stands in for the X connection.

#include "platform/graphics/IEditOverlayControl.h"
#include "platform/vst3/OwnThreadDriver.h"
#include "platform/vst3/RunLoopDriver.h"
#include "tests/view/ViewHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

using iplug::igraphics::EEditKey;
using iplug::vst3::OwnThreadDriver;
using iplug::vst3::RunLoopDriver;
using iplug::vst3::ViewDriver;
using namespace Steinberg;

constexpr int kIdleMs = 20;
constexpr int kFrameMs = 17;

// The view's side: counts what reaches it and notes the thread of its
// first call and whether any other came on another.
class Client final : public ViewDriver::Client {
public:
    explicit Client(int eventFd) : mEventFd(eventFd) {}

    void OnEvents() override
    {
        Note();
        char drain[64];
        while (read(mEventFd, drain, sizeof drain) > 0) {
        }
        ++events;
    }
    void OnIdleTick() override { Note(), ++idle; }
    void OnFrameTick() override { Note(), ++frames; }
    void ApplySize() override { Note(), ++sizes; }
    bool OnHostKey(EEditKey key, char ch) override
    {
        Note();
        if (!editOpen || key != EEditKey::Character || ch != 'x')
            return false;
        ++keys;
        return true;
    }
    bool OnHostWheel(float distance, bool) override
    {
        Note();
        if (distance == 1.f)
            ++wheels;
        return true;
    }
    bool IsEditOpen() const override { return editOpen; }

    std::atomic<int> events{0}, idle{0}, frames{0}, sizes{0}, keys{0}, wheels{0};
    std::atomic<bool> editOpen{false};
    std::atomic<std::thread::id> thread{};
    std::atomic<bool> manyThreads{false};

private:
    void Note()
    {
        std::thread::id none{};
        if (!thread.compare_exchange_strong(none, std::this_thread::get_id()) && none != std::this_thread::get_id())
            manyThreads = true;
    }
    int mEventFd;
};

// The view's references, which the run loop's handlers hand out.
class Owner final : public FUnknown {
public:
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override { return --refs; }
    int refs = 1;
};

// One driver, its host and a way to let it turn until something holds.
struct Rig {
    virtual ~Rig() = default;
    virtual bool Start(int eventFd) = 0;
    virtual ViewDriver& Driver() = 0;
    // Lets the driver run until done() holds, giving up after 5 s.
    virtual bool TurnUntil(const std::function<bool()>& done) = 0;
    // After Stop: the host has everything back.
    virtual void ExpectAllGivenBack() const = 0;
};

struct RunLoopRig final : Rig {
    explicit RunLoopRig(Client& client) : driver(client, owner) {}
    bool Start(int eventFd) override { return driver.Start(&frame, eventFd, kIdleMs, kFrameMs); }
    ViewDriver& Driver() override { return driver; }
    bool TurnUntil(const std::function<bool()>& done) override
    {
        // A deadline, not a count of turns: a turn returns at once while a
        // timer is due within the millisecond.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < end)
            loop.RunOnce();
        return done();
    }
    void ExpectAllGivenBack() const override
    {
        EXPECT_EQ(loop.EventHandlers(), 0u);
        EXPECT_EQ(loop.Timers(), 0u);
        EXPECT_EQ(loop.Refs(), 1);
        EXPECT_EQ(owner.refs, 1);
    }

    viewtest::RunLoop loop;
    viewtest::Frame frame{&loop};
    Owner owner;
    RunLoopDriver driver;
};

struct OwnThreadRig final : Rig {
    explicit OwnThreadRig(Client& client) : driver(client) {}
    bool Start(int eventFd) override { return driver.Start(eventFd, kIdleMs, kFrameMs); }
    ViewDriver& Driver() override { return driver; }
    bool TurnUntil(const std::function<bool()>& done) override
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    }
    void ExpectAllGivenBack() const override {}

    OwnThreadDriver driver;
};

struct DriverCase {
    const char* name;
    bool onHostThread;
    std::function<std::unique_ptr<Rig>(Client&)> make;
};

void PrintTo(const DriverCase& driverCase, std::ostream* os)
{
    *os << driverCase.name;
}

class Drivers : public ::testing::TestWithParam<DriverCase> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(pipe2(mPipe, O_NONBLOCK | O_CLOEXEC), 0);
        client = std::make_unique<Client>(mPipe[0]);
        rig = GetParam().make(*client);
    }
    void TearDown() override
    {
        rig.reset(); // stops the driver first
        close(mPipe[0]);
        close(mPipe[1]);
    }
    void SignalEvent() { ASSERT_EQ(write(mPipe[1], "e", 1), 1); }
    int EventFd() const { return mPipe[0]; }

    std::unique_ptr<Client> client;
    std::unique_ptr<Rig> rig;

private:
    int mPipe[2] = {-1, -1};
};

TEST_P(Drivers, HandTheHostsCallsAndTheTicksToTheViewOnTheirThread)
{
    ViewDriver& driver = rig->Driver();
    ASSERT_TRUE(rig->Start(EventFd()));
    EXPECT_EQ(driver.OnHostThread(), GetParam().onHostThread);

    SignalEvent();
    ASSERT_TRUE(rig->TurnUntil([&] { return client->events >= 1 && client->idle >= 2 && client->frames >= 2; }))
        << "events " << client->events << ", idle " << client->idle << ", frames " << client->frames;

    // Keys only while an edit is open.
    EXPECT_FALSE(driver.PassKey(EEditKey::Character, 'x'));
    client->editOpen = true;
    ASSERT_TRUE(rig->TurnUntil([&] { return driver.EditOpen(); }));
    EXPECT_TRUE(driver.PassKey(EEditKey::Character, 'x'));
    EXPECT_TRUE(driver.PassWheel(1.f));
    driver.SizeChanged();
    EXPECT_TRUE(rig->TurnUntil([&] { return client->keys == 1 && client->wheels == 1 && client->sizes == 1; }))
        << "keys " << client->keys << ", wheels " << client->wheels << ", sizes " << client->sizes;

    driver.Stop();
    rig->ExpectAllGivenBack();
    EXPECT_FALSE(client->manyThreads);
    EXPECT_EQ(client->thread.load() == std::this_thread::get_id(), GetParam().onHostThread);
}

INSTANTIATE_TEST_SUITE_P(
    Linux, Drivers,
    ::testing::Values(
        DriverCase{"RunLoop", true, [](Client& c) { return std::unique_ptr<Rig>(new RunLoopRig(c)); }},
        DriverCase{"OwnThread", false, [](Client& c) { return std::unique_ptr<Rig>(new OwnThreadRig(c)); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A host whose run loop refuses one registration, the n-th (from 1), or,
// refusing none, whose frame offers no run loop at all.
class RefusingHost final : public IPlugFrame, public Linux::IRunLoop {
public:
    explicit RefusingHost(int refuse) : mRefuse(refuse) {}

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        *obj = nullptr;
        if (mRefuse > 0 && Linux::IRunLoop::iid.matches(iid)) {
            *obj = static_cast<Linux::IRunLoop*>(this);
            ++refs;
            return kResultOk;
        }
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override { return --refs; }
    tresult PLUGIN_API resizeView(IPlugView*, ViewRect*) override { return kResultFalse; }
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        return Refused() ? kResultFalse : loop.registerEventHandler(handler, fd);
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
    {
        return loop.unregisterEventHandler(handler);
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
    {
        return Refused() ? kResultFalse : loop.registerTimer(handler, ms);
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override { return loop.unregisterTimer(handler); }

    viewtest::RunLoop loop;
    int refs = 1;

private:
    bool Refused() { return ++mCalls == mRefuse; }
    int mRefuse;
    int mCalls = 0;
};

TEST(RunLoopDriver, AHostThatRefusesARegistrationGetsEverythingBack)
{
    struct Case {
        int refuse;
        const char* what;
    };
    for (const Case& c : {Case{0, "no run loop"}, Case{1, "the descriptor"}, Case{2, "the idle timer"},
                          Case{3, "the frame timer"}}) {
        SCOPED_TRACE(c.what);
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
        Client client(fds[0]);
        Owner owner;
        RefusingHost host(c.refuse);
        {
            RunLoopDriver driver(client, owner);
            EXPECT_FALSE(driver.Start(&host, fds[0], kIdleMs, kFrameMs));
            EXPECT_EQ(host.loop.EventHandlers(), 0u);
            EXPECT_EQ(host.loop.Timers(), 0u);
            EXPECT_EQ(host.refs, 1);
            EXPECT_EQ(owner.refs, 1);
            // Nothing of it runs: a host may still turn its loop.
            ASSERT_EQ(write(fds[1], "e", 1), 1);
            host.loop.RunOnce(std::chrono::milliseconds(30));
            EXPECT_EQ(client.events + client.idle + client.frames, 0);
        }
        close(fds[0]);
        close(fds[1]);
    }
}

} // namespace
