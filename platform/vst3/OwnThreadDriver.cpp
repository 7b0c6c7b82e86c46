/*
 * Runs the editor on a thread of its own, woken by the window's descriptor, by an eventfd or by
 * the next idle or frame deadline. Host calls never touch the client: they leave a request under
 * the mutex and write to the eventfd, and the loop takes the whole box at its next turn. Back the
 * other way goes one atomic flag, whether an edit is open, which lets PassKey answer the host
 * without waiting for the thread.
 */
#include "platform/vst3/OwnThreadDriver.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace iplug::vst3 {

OwnThreadDriver::~OwnThreadDriver()
{
    Stop();
    if (mWakeFd >= 0)
        close(mWakeFd);
}

bool OwnThreadDriver::Start(int fd, int idleIntervalMs, int frameIntervalMs)
{
    // A thread that was started must be joined by Stop before another Start; assigning over a
    // joinable std::thread would terminate the process.
    if (mThread.joinable())
        return false;
    if (mWakeFd < 0)
        mWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (mWakeFd < 0)
        return false;
    // An earlier Stop leaves the flag true, and the new loop would end at once.
    mStop.store(false, std::memory_order_relaxed);
    try {
        // The window passes to the thread; the thread start orders the
        // caller's writes to it before the thread's first use.
        mThread = std::thread([this, fd, idleIntervalMs, frameIntervalMs] { Run(fd, idleIntervalMs, frameIntervalMs); });
    } catch (...) {
        return false;
    }
    return true;
}

void OwnThreadDriver::Stop() noexcept
{
    if (mThread.joinable()) {
        // release: the thread sees the request once it reads the flag.
        mStop.store(true, std::memory_order_release);
        // After the flag, so that the woken loop finds it set. Without the wake-up, join could
        // wait out the rest of a poll.
        Wake();
        mThread.join();
    }
    // Only after the join, or the thread could set the flag again. Clearing the box keeps a later
    // Start from replaying old keys.
    mEditOpen.store(false, std::memory_order_release);
    std::lock_guard lock(mRequestMutex);
    mRequests = Requests{};
}

void OwnThreadDriver::Wake() noexcept
{
    if (mWakeFd < 0)
        return;
    const uint64_t one = 1;
    // The result can be ignored: the write would block only with the counter near its maximum, and
    // then the descriptor is readable already.
    [[maybe_unused]] const ssize_t written = write(mWakeFd, &one, sizeof one);
}

void OwnThreadDriver::SizeChanged()
{
    {
        std::lock_guard lock(mRequestMutex);
        mRequests.sizeChanged = true;
    }
    Wake();
}

bool OwnThreadDriver::PassKey(igraphics::EEditKey key, char ch)
{
    // The flag is as of the thread's last note, so true means queued, not handled; the edit may
    // close before the key arrives.
    if (!mEditOpen.load(std::memory_order_acquire))
        return false;
    {
        std::lock_guard lock(mRequestMutex);
        mRequests.keys.emplace_back(key, ch);
    }
    Wake();
    return true;
}

bool OwnThreadDriver::EditOpen() const
{
    return mEditOpen.load(std::memory_order_acquire);
}

bool OwnThreadDriver::PassWheel(float distance)
{
    {
        std::lock_guard lock(mRequestMutex);
        mRequests.wheel.emplace_back(distance, false);
    }
    Wake();
    return true;
}

// ---------------------------------------------------------------------------
// The editor's thread

void OwnThreadDriver::Run(int fd, int idleIntervalMs, int frameIntervalMs)
{
    using Clock = std::chrono::steady_clock;
    const auto idleInterval = std::chrono::milliseconds(idleIntervalMs);
    const auto frameInterval = std::chrono::milliseconds(frameIntervalMs);
    auto nextIdle = Clock::now() + idleInterval;
    auto nextFrame = Clock::now() + frameInterval;
    while (!mStop.load(std::memory_order_acquire)) {
        const auto now = Clock::now();
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(nextIdle, nextFrame) - now);
        pollfd fds[2] = {{mWakeFd, POLLIN, 0}, {fd, POLLIN, 0}};
        // A deadline already past gives a negative wait, which poll would take as no timeout at
        // all, hence the lower bound of 0.
        poll(fds, fd >= 0 ? 2 : 1, static_cast<int>(std::clamp<long long>(wait.count(), 0, 1000)));
        if (fds[0].revents & POLLIN) {
            uint64_t count = 0;
            // One read resets the counter, so several wake-ups cost a single turn; left unread, it
            // would make every poll return at once.
            [[maybe_unused]] const ssize_t got = read(mWakeFd, &count, sizeof count);
        }
        if (mStop.load(std::memory_order_acquire))
            break;
        ApplyRequests();
        mClient.OnEvents();
        NoteEditState();
        const auto after = Clock::now();
        if (after >= nextIdle) {
            mClient.OnIdleTick();
            // Stepping from the deadline keeps the pace steady, while a long delay drops the
            // missed ticks. With a 20 ms interval due at 100, finishing at 105 gives 120, but
            // finishing at 150 gives 170.
            nextIdle += idleInterval;
            if (nextIdle < after)
                nextIdle = after + idleInterval;
        }
        if (after >= nextFrame) {
            mClient.OnFrameTick();
            NoteEditState();
            nextFrame += frameInterval;
            if (nextFrame < after)
                nextFrame = after + frameInterval;
        }
    }
}

void OwnThreadDriver::ApplyRequests()
{
    Requests requests;
    {
        std::lock_guard lock(mRequestMutex);
        // Swapped out so that the client runs without the lock and the host can queue meanwhile.
        // Keys go before wheel steps, whatever order they came in.
        std::swap(requests, mRequests);
    }
    if (requests.sizeChanged)
        mClient.ApplySize();
    for (const auto& [key, ch] : requests.keys)
        mClient.OnHostKey(key, ch);
    for (const auto& [distance, fine] : requests.wheel)
        mClient.OnHostWheel(distance, fine);
    NoteEditState();
}

void OwnThreadDriver::NoteEditState()
{
    // release: a host thread that reads it sees the window as we left it.
    mEditOpen.store(mClient.IsEditOpen(), std::memory_order_release);
}

} // namespace iplug::vst3
