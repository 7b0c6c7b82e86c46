// Thirty-two instances of the built module at 192 kHz in blocks of 32,
// driven from several threads at once the way a busy host drives them:
// audio threads process and now and then reset, re-arrange or fully
// re-initialise their instances; a user-interface thread edits parameters,
// saves and restores state and opens views on any instance meanwhile; every
// instance's own idle timer drains its queues whenever it fires, so drains
// land at arbitrary points of all this (and stop and start again with every
// re-initialisation). Where a private X server (Xvfb) can be started, the
// views are also opened in windows, up to two at a time, each with the
// editor thread the view runs for a host without a run loop.
//
// Checked: every block's output equals its input bit for bit, every call
// succeeds, every host object gets its references back, no thread stalls
// (a watchdog aborts with a report if one makes no progress for a long
// while: a deadlock, not a slow machine), and once all instances are gone
// the process has as many threads as before. Run under the thread
// sanitizer this is also the race test of the whole module.
//
// SPECTRINE_STRESS_SECONDS sets the running time (default 3);
// SPECTRINE_STRESS_EDITORS=0 keeps the editors closed.

#include "tests/host/HostedPlugin.h"
#include "tests/support/ThreadCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#if SPECTRINE_STRESS_VIEWS
#include "tests/view/Xvfb.h"

#include <X11/Xlib.h>
#endif

namespace {

using namespace TestHost;
using testsupport::ThreadCount;
using Clock = std::chrono::steady_clock;

constexpr int kInstances = 32;
constexpr int kAudioThreads = 4;
constexpr double kSampleRate = 192000.0;
constexpr int32 kBlock = 32;

double EnvSeconds(const char* name, double fallback)
{
    const char* text = std::getenv(name);
    if (text == nullptr)
        return fallback;
    const double value = std::atof(text);
    return value > 0.0 && value < 36000.0 ? value : fallback;
}

// Parent windows for editors, on a private X server. Without one (no Xvfb,
// or a build without X) views are only created and released.
class Windows {
public:
    Windows()
    {
#if SPECTRINE_STRESS_VIEWS
        if (const char* editors = std::getenv("SPECTRINE_STRESS_EDITORS"); editors && std::string(editors) == "0")
            return;
        viewtest::Xvfb& server = viewtest::Xvfb::Instance();
        if (server.Running())
            mDisplay = XOpenDisplay(server.DisplayName().c_str());
#endif
    }
    ~Windows()
    {
#if SPECTRINE_STRESS_VIEWS
        if (mDisplay != nullptr)
            XCloseDisplay(mDisplay);
#endif
    }
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;

    bool Available() const { return mDisplay != nullptr; }

    // User-interface thread only.
    unsigned long NewParent()
    {
#if SPECTRINE_STRESS_VIEWS
        const Window window = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 1100, 550, 0, 0, 0);
        XMapWindow(mDisplay, window);
        XSync(mDisplay, False);
        return window;
#else
        return 0;
#endif
    }
    void Destroy([[maybe_unused]] unsigned long window)
    {
#if SPECTRINE_STRESS_VIEWS
        XDestroyWindow(mDisplay, window);
        XSync(mDisplay, False);
#endif
    }

private:
#if SPECTRINE_STRESS_VIEWS
    Display* mDisplay = nullptr;
#else
    void* mDisplay = nullptr;
#endif
};

// At most this many editors are open at once: each draws at 60 frames a
// second on a thread of its own.
constexpr int kMaxOpenEditors = 2;

// One instance and the host-side lock that keeps user-interface calls out
// of its life-cycle changes, as a host serialises them. An open editor
// (view and parent window) is touched under that lock only; a host closes
// it before it terminates the instance.
struct Slot {
    std::unique_ptr<HostedPlugin> plugin;
    std::mutex lifecycle;
    int channels = 2;
    int32 sampleSize = kSample32;
    IPlugView* editor = nullptr;
    unsigned long parent = 0;
};

// What one thread has done; the watchdog reads it.
struct Progress {
    std::atomic<uint64_t> steps{0};
    std::atomic<const char*> doing{"starting"};
};

struct Totals {
    std::atomic<uint64_t> blocks{0};
    std::atomic<uint64_t> automatedBlocks{0};
    std::atomic<uint64_t> resets{0};
    std::atomic<uint64_t> reinitialisations{0};
    std::atomic<uint64_t> rearrangements{0};
    std::atomic<uint64_t> edits{0};
    std::atomic<uint64_t> stateRoundTrips{0};
    std::atomic<uint64_t> restores{0};
    std::atomic<uint64_t> views{0};
    std::atomic<uint64_t> editorsOpened{0};
    std::atomic<uint64_t> failures{0};
    std::atomic<uint64_t> longestBlockUs{0};
};

void Fail(Totals& totals, const char* what)
{
    if (totals.failures.fetch_add(1) < 20)
        std::fprintf(stderr, "stress: %s\n", what);
}

template <class Sample>
bool ProcessBlock(Slot& slot, std::mt19937& random, bool automate, Totals& totals)
{
    AudioBlock<Sample> block(slot.channels, kBlock, static_cast<uint32_t>(random()));
    ParameterChanges changes;
    if (automate) {
        std::uniform_real_distribution<double> value(0.0, 1.0);
        // The display range only: the user-interface thread checks that
        // "Tuning" and "Channel" survive its state round trips exactly.
        changes.add(static_cast<ParamID>(2 + random() % 2), {{static_cast<int32>(random() % kBlock), value(random)}});
        block.data.inputParameterChanges = &changes;
    }
    const auto start = Clock::now();
    const bool ok = slot.plugin->processor->process(block.data) == kResultOk;
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    // Reported, never judged: a loaded machine preempts any thread.
    uint64_t longest = totals.longestBlockUs.load();
    while (static_cast<uint64_t>(took) > longest && !totals.longestBlockUs.compare_exchange_weak(longest, took)) {
    }
    return ok && block.passedThrough();
}

// Deactivate, optionally change the arrangement or re-initialise, set up,
// activate again.
bool Restart(Slot& slot, bool reinitialise, bool rearrange)
{
    std::lock_guard lock(slot.lifecycle);
    HostedPlugin& p = *slot.plugin;
    bool ok = p.activate(false) == kResultOk;
    // Hosts close the editor before they terminate.
    reinitialise = reinitialise && slot.editor == nullptr;
    if (reinitialise) {
        ok = p.terminate() == kResultOk && ok;
        ok = p.initialize() == kResultOk && ok;
    }
    if (rearrange || reinitialise) {
        const SpeakerArrangement arrangement = slot.channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
        ok = p.arrange(arrangement, arrangement) == kResultTrue && ok;
    }
    ok = p.setup(slot.sampleSize, kBlock, kSampleRate) == kResultOk && ok;
    ok = p.activate(true) == kResultOk && ok;
    return ok;
}

void AudioThread(std::vector<Slot*> own, Clock::time_point deadline, uint32_t seed, Progress& progress,
                 Totals& totals)
{
    std::mt19937 random(seed);
    while (Clock::now() < deadline) {
        Slot& slot = *own[random() % own.size()];
        const unsigned r = random() % 1000;
        if (r < 985) {
            progress.doing = "process";
            const bool automate = r < 60;  // about one block in sixteen
            const bool ok = slot.sampleSize == kSample64 ? ProcessBlock<double>(slot, random, automate, totals)
                                                         : ProcessBlock<float>(slot, random, automate, totals);
            if (!ok)
                Fail(totals, "a block did not pass through unchanged");
            ++totals.blocks;
            if (automate)
                ++totals.automatedBlocks;
        } else if (r < 993) {
            progress.doing = "reset";
            if (!Restart(slot, false, false))
                Fail(totals, "reset failed");
            ++totals.resets;
        } else if (r < 996) {
            progress.doing = "re-initialise";
            if (!Restart(slot, true, false))
                Fail(totals, "re-initialisation failed");
            ++totals.reinitialisations;
        } else if (r < 999) {
            progress.doing = "re-arrange";
            slot.channels = 3 - slot.channels;
            if (!Restart(slot, false, true))
                Fail(totals, "re-arrangement failed");
            ++totals.rearrangements;
        } else {
            // A pause long enough for queues to fill and drains to happen
            // while this instance is idle.
            progress.doing = "pause";
            std::this_thread::sleep_for(std::chrono::milliseconds(1 + random() % 30));
        }
        ++progress.steps;
    }
    progress.doing = "done";
}

void CloseEditor(Slot& slot, Windows& windows, int& openEditors, Totals& totals)
{
    if (slot.editor->removed() != kResultOk)
        Fail(totals, "editor did not close");
    if (slot.editor->release() != 0)
        Fail(totals, "view kept a reference");
    windows.Destroy(slot.parent);
    slot.editor = nullptr;
    slot.parent = 0;
    --openEditors;
}

void UserInterfaceThread(std::vector<Slot>& slots, Windows& windows, Clock::time_point deadline, uint32_t seed,
                         Progress& progress, Totals& totals)
{
    std::mt19937 random(seed);
    int openEditors = 0;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    while (Clock::now() < deadline) {
        Slot& slot = slots[random() % slots.size()];
        std::unique_lock lock(slot.lifecycle, std::try_to_lock);
        if (!lock.owns_lock()) {
            std::this_thread::yield();
            continue;
        }
        HostedPlugin& p = *slot.plugin;
        const unsigned r = random() % 100;
        if (r < 50) {
            progress.doing = "edit";
            const ParamID id = r < 5 ? p.bypassId() : static_cast<ParamID>(random() % 4);
            const double value = id == p.bypassId() ? (random() % 8 == 0 ? 1.0 : 0.0) : unit(random);
            if (p.controller->setParamNormalized(id, value) != kResultOk)
                Fail(totals, "parameter edit refused");
            ++totals.edits;
        } else if (r < 75) {
            progress.doing = "state round trip";
            // Automation may move the display range meanwhile; the rest is
            // this thread's own.
            const std::vector<uint8_t> saved = p.state();
            bool ok = saved.size() == 36 && p.loadState(saved) == kResultOk;
            const std::vector<uint8_t> again = p.state();
            if (ok) {
                const DecodedState before = decodeState(saved);
                const DecodedState after = decodeState(again);
                ok = again.size() == 36 && before.values[0] == after.values[0] &&
                     before.values[1] == after.values[1] && before.bypass == after.bypass;
            }
            if (!ok)
                Fail(totals, "state did not survive a round trip");
            ++totals.stateRoundTrips;
        } else if (r < 90) {
            progress.doing = "restore";
            const double values[4] = {415.0 + 50.0 * unit(random), static_cast<double>(random() % 2),
                                      -120.0 + 140.0 * unit(random), -120.0 + 160.0 * unit(random)};
            if (p.loadState(encodeState(values, 0)) != kResultOk)
                Fail(totals, "restore refused");
            ++totals.restores;
        } else {
            progress.doing = "view";
            if (slot.editor != nullptr) {
                CloseEditor(slot, windows, openEditors, totals);
            } else if (IPlugView* view = p.controller->createView("editor")) {
                ViewRect rect{};
                view->getSize(&rect);
                if (windows.Available() && openEditors < kMaxOpenEditors) {
                    // No frame: the view runs its own editor thread, which
                    // takes the idle callback over from the instance's.
                    slot.parent = windows.NewParent();
                    if (view->attached(reinterpret_cast<void*>(slot.parent), "X11EmbedWindowID") == kResultOk) {
                        slot.editor = view;
                        ++openEditors;
                        ++totals.editorsOpened;
                    } else {
                        Fail(totals, "editor did not open");
                        windows.Destroy(slot.parent);
                        view->release();
                    }
                } else {
                    view->release();
                }
            }
            ++totals.views;
        }
        lock.unlock();
        ++progress.steps;
        // A user interface acts every few milliseconds, not continuously.
        if (random() % 4 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 2000));
    }
    progress.doing = "closing editors";
    for (Slot& slot : slots) {
        std::lock_guard lock(slot.lifecycle);
        if (slot.editor != nullptr)
            CloseEditor(slot, windows, openEditors, totals);
    }
    progress.doing = "done";
}

// Aborts the process, naming the stuck thread, when one of the counters has
// not moved for stallLimit.
class Watchdog {
public:
    Watchdog(std::vector<Progress>& progress, std::vector<std::string> names, double stallSeconds)
        : mProgress(progress), mNames(std::move(names)), mStall(std::chrono::duration<double>(stallSeconds))
    {
        mThread = std::thread([this] { Run(); });
    }
    ~Watchdog()
    {
        mStop = true;
        mThread.join();
    }
    int MaxThreads() const { return mMaxThreads.load(); }
    // Teardown makes no steps of its own: mark it so the watchdog sees it.
    void Beat() { ++mBeats; }

private:
    void Run()
    {
        std::vector<uint64_t> last(mProgress.size() + 1, 0);
        std::vector<Clock::time_point> since(mProgress.size() + 1, Clock::now());
        while (!mStop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            mMaxThreads = std::max(mMaxThreads.load(), ThreadCount());
            for (std::size_t i = 0; i <= mProgress.size(); ++i) {
                const bool finished = i < mProgress.size() && std::string(mProgress[i].doing.load()) == "done";
                const uint64_t now = i < mProgress.size() ? mProgress[i].steps.load() : mBeats.load();
                if (now != last[i] || finished) {
                    last[i] = now;
                    since[i] = Clock::now();
                } else if (Clock::now() - since[i] > mStall) {
                    const std::string who = i < mProgress.size() ? mNames[i] : "teardown";
                    const char* doing = i < mProgress.size() ? mProgress[i].doing.load() : "teardown";
                    std::fprintf(stderr, "stress: watchdog: %s made no progress for %.0f s while in '%s'\n",
                                 who.c_str(), mStall.count(), doing);
                    std::abort();
                }
            }
        }
    }

    std::vector<Progress>& mProgress;
    std::vector<std::string> mNames;
    std::chrono::duration<double> mStall;
    std::atomic<bool> mStop{false};
    std::atomic<uint64_t> mBeats{0};
    std::atomic<int> mMaxThreads{0};
    std::thread mThread;
};

TEST(Stress, ThirtyTwoInstancesAt192kHzInBlocksOf32)
{
    REQUIRE_MODULE();
    const double seconds = EnvSeconds("SPECTRINE_STRESS_SECONDS", 3.0);
    // Far beyond any honest slowness, even under the thread sanitizer on
    // two cores: only a thread that is stuck gets here.
    const double stallSeconds = EnvSeconds("SPECTRINE_STRESS_STALL_SECONDS", 120.0);
    // Runtimes that start a helper thread of their own with the first
    // thread (the thread sanitizer does) have done so after this.
    std::thread([] {}).join();
    Windows windows;
    const int threadsBefore = ThreadCount();

    std::vector<Slot> slots(kInstances);
    for (int i = 0; i < kInstances; ++i) {
        Slot& slot = slots[static_cast<std::size_t>(i)];
        slot.plugin = std::make_unique<HostedPlugin>();
        ASSERT_TRUE(slot.plugin->created());
        slot.channels = 1 + i % 2;
        slot.sampleSize = i % 4 < 2 ? kSample32 : kSample64;
        ASSERT_EQ(slot.plugin->initialize(), kResultOk);
        const SpeakerArrangement arrangement = slot.channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
        ASSERT_EQ(slot.plugin->arrange(arrangement, arrangement), kResultTrue);
        ASSERT_EQ(slot.plugin->setup(slot.sampleSize, kBlock, kSampleRate), kResultOk);
        ASSERT_EQ(slot.plugin->activate(true), kResultOk);
    }
    const int threadsRunning = ThreadCount();

    Totals totals;
    std::vector<Progress> progress(kAudioThreads + 1);
    std::vector<std::string> names;
    for (int t = 0; t < kAudioThreads; ++t)
        names.push_back("audio thread " + std::to_string(t));
    names.push_back("user-interface thread");
    const auto started = Clock::now();
    const auto deadline = started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    {
        Watchdog watchdog(progress, names, stallSeconds);
        std::vector<std::thread> threads;
        for (int t = 0; t < kAudioThreads; ++t) {
            std::vector<Slot*> own;
            for (int i = t; i < kInstances; i += kAudioThreads)
                own.push_back(&slots[static_cast<std::size_t>(i)]);
            threads.emplace_back(AudioThread, own, deadline, 1000u + static_cast<uint32_t>(t),
                                 std::ref(progress[static_cast<std::size_t>(t)]), std::ref(totals));
        }
        threads.emplace_back(UserInterfaceThread, std::ref(slots), std::ref(windows), deadline, 77u,
                             std::ref(progress[kAudioThreads]), std::ref(totals));
        for (auto& thread : threads)
            thread.join();

        // Teardown under the watchdog too: a worker that cannot be joined
        // hangs here.
        for (Slot& slot : slots) {
            HostedPlugin& p = *slot.plugin;
            EXPECT_EQ(p.activate(false), kResultOk);
            watchdog.Beat();
            EXPECT_EQ(p.terminate(), kResultOk);
            watchdog.Beat();
            EXPECT_EQ(p.releaseAll(), 0u);
            EXPECT_EQ(p.host.refCount(), 1u);
            EXPECT_EQ(p.handler.refCount(), 1u);
            watchdog.Beat();
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
        std::printf("stress: %.1f s, %d instances, %d threads before, %d running, at most %d\n", elapsed, kInstances,
                    threadsBefore, threadsRunning, watchdog.MaxThreads());
    }
    slots.clear();

    std::printf("stress: %llu blocks (%llu with automation), %llu resets, %llu re-initialisations, "
                "%llu re-arrangements, %llu edits, %llu state round trips, %llu restores, %llu view requests "
                "(%llu editors opened%s)\n",
                static_cast<unsigned long long>(totals.blocks.load()),
                static_cast<unsigned long long>(totals.automatedBlocks.load()),
                static_cast<unsigned long long>(totals.resets.load()),
                static_cast<unsigned long long>(totals.reinitialisations.load()),
                static_cast<unsigned long long>(totals.rearrangements.load()),
                static_cast<unsigned long long>(totals.edits.load()),
                static_cast<unsigned long long>(totals.stateRoundTrips.load()),
                static_cast<unsigned long long>(totals.restores.load()),
                static_cast<unsigned long long>(totals.views.load()),
                static_cast<unsigned long long>(totals.editorsOpened.load()),
                windows.Available() ? "" : ", no X server");
    std::printf("stress: longest process call %.3f ms\n", static_cast<double>(totals.longestBlockUs.load()) / 1000.0);
    EXPECT_EQ(totals.failures.load(), 0u);
    EXPECT_GT(totals.blocks.load(), 0u);
    EXPECT_GT(totals.resets.load() + totals.reinitialisations.load(), 0u);

    // Joined threads leave /proc/self/task as they finish exiting; give the
    // kernel a moment rather than reading it once.
    int threadsAfter = ThreadCount();
    for (int i = 0; i < 500 && threadsAfter != threadsBefore; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        threadsAfter = ThreadCount();
    }
    EXPECT_EQ(threadsAfter, threadsBefore);
}

} // namespace
