#pragma once
// The driver for a Linux host that offers no run loop: an editor thread of
// the view's own owns the X connection, waits on its descriptor and on a
// wake-up descriptor, and runs the window's events, the idle callback every
// idle interval and a frame every frame interval. The host's calls that
// reach the window wait in a small request box for the thread's next turn.

#include "platform/vst3/ViewDriver.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace iplug::vst3 {

class OwnThreadDriver final : public ViewDriver {
public:
    explicit OwnThreadDriver(Client& client) noexcept : mClient(client) {}
    OwnThreadDriver(const OwnThreadDriver&) = delete;
    OwnThreadDriver& operator=(const OwnThreadDriver&) = delete;
    ~OwnThreadDriver();

    // Host's user-interface thread. Starts the editor's thread, which from
    // then on is the only one to call the client; fd is the descriptor to
    // wait on for the window's events (-1: none). False, with no thread,
    // when the thread or its wake-up descriptor cannot be made.
    bool Start(int fd, int idleIntervalMs, int frameIntervalMs);
    // Joins the thread; the requests it had not taken are dropped.
    void Stop() noexcept override;

    bool OnHostThread() const noexcept override { return false; }
    void SizeChanged() override;
    // Taken while an edit is open (the thread hands it every key we
    // decode), at the thread's next turn.
    bool PassKey(igraphics::EEditKey key, char ch) override;
    bool EditOpen() const override;
    bool PassWheel(float distance) override;

private:
    // Host calls for the editor's thread, taken at its next turn.
    struct Requests {
        bool sizeChanged = false;
        std::vector<std::pair<igraphics::EEditKey, char>> keys;
        std::vector<std::pair<float, bool>> wheel; // distance, fine
    };

    void Run(int fd, int idleIntervalMs, int frameIntervalMs);
    void Wake() noexcept;
    // Editor's thread.
    void ApplyRequests();
    void NoteEditState();

    Client& mClient;
    std::thread mThread;
    std::atomic<bool> mStop{false};
    int mWakeFd = -1; // made at the first Start, kept until destruction
    std::mutex mRequestMutex; // guards mRequests
    Requests mRequests;
    // A menu or text entry is open (written by the editor's thread).
    std::atomic<bool> mEditOpen{false};
};

} // namespace iplug::vst3
