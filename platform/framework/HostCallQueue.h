#pragma once
// The host calls a plug-in makes (edits, details changed, dirty), made on the
// host's UI thread only: VST 3 hosts assert or crash otherwise. That thread is
// the one last marked (MarkUiThread; the constructing thread until then). A
// call recorded on any other thread, or while the host's own call is held
// open, is made at the next Deliver on the UI thread. Several recorded
// gestures of one parameter reach the host as one, with the last value.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace iplug {

class IHostCallbacks;

class HostCallQueue {
public:
    enum class EditStep { Begin, Perform, End };

    // Set-up thread: one edit record per parameter.
    explicit HostCallQueue(int nParams);
    HostCallQueue(const HostCallQueue&) = delete;
    HostCallQueue& operator=(const HostCallQueue&) = delete;

    // Set-up thread, before any call can be recorded.
    void SetHost(IHostCallbacks* host) noexcept { mHost.store(host, std::memory_order_release); }
    bool HasHost() const noexcept { return mHost.load(std::memory_order_acquire) != nullptr; }
    // Any thread, also the audio thread: passed straight on, never recorded
    // (the host side's request is lock-free and never waits).
    void RequestIdle() noexcept;

    void MarkUiThread() noexcept { mUiThread.store(std::this_thread::get_id(), std::memory_order_relaxed); }
    bool IsUiThread() const noexcept { return mUiThread.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

    // Any thread but the audio thread. Each records a call and makes every
    // recorded one at once where that is allowed (on the UI thread, outside
    // a held host call). Nothing is recorded without a host.
    void ParameterDetailsChanged();
    void SetDirty(bool dirty);
    // paramIdx must be a parameter's index.
    void Edit(int paramIdx, EditStep step, double normalizedValue);

    // Host's UI thread (does nothing elsewhere): makes the recorded calls.
    // Cheap when nothing is recorded; a call made from inside one (a host
    // answering re-entrantly) leaves the rest to the next.
    void Deliver() noexcept;
    bool HasPending() const noexcept { return mPending.load(std::memory_order_relaxed) != 0; }

    // Host's UI thread: while a host call is held open, calls are recorded
    // only; the outermost Release makes them.
    void Hold() noexcept { mHeld.fetch_add(1, std::memory_order_relaxed); }
    void Release() noexcept;

private:
    enum PendingBits : uint32_t {
        kPendingDetails = 1u << 0,
        kPendingDirty = 1u << 1,
        kPendingDirtyValue = 1u << 2,
        kPendingEdits = 1u << 3,
    };
    // Whether a host call made now on this thread may go straight out.
    bool MayCallNow() const noexcept
    {
        return IsUiThread() && mHeld.load(std::memory_order_relaxed) == 0 &&
               !mDelivering.load(std::memory_order_relaxed);
    }
    void DeliverIfAllowed() noexcept
    {
        if (MayCallNow())
            Deliver();
    }

    std::atomic<IHostCallbacks*> mHost{nullptr};
    // The bits are raised with release and taken with acquire, so the
    // deliverer sees what the recorder wrote before (the edit records
    // themselves are under their mutex).
    std::atomic<std::thread::id> mUiThread;
    static_assert(std::atomic<std::thread::id>::is_always_lock_free);
    std::atomic<uint32_t> mPending{0};
    std::atomic<int> mHeld{0};            // open held host calls on the UI thread
    std::atomic<bool> mDelivering{false}; // one delivery at a time, never nested
    // One record per parameter: what the editor did since the last delivery,
    // and whether the host has seen a gesture open.
    struct PendingEdit {
        bool begun = false;
        bool ended = false;
        bool hasValue = false;
        double value = 0.0;
        bool openInEditor = false;
        bool openAtHost = false;
    };
    std::mutex mEditMutex; // guards mEdits
    std::vector<PendingEdit> mEdits;
    std::vector<PendingEdit> mEditsToSend; // the deliverer's copy, sized once
};

} // namespace iplug
