#include "platform/framework/HostCallQueue.h"

#include "platform/framework/IHostCallbacks.h"

namespace iplug {

HostCallQueue::HostCallQueue(int nParams)
    : mUiThread(std::this_thread::get_id())
    , mEdits(static_cast<size_t>(nParams))
    , mEditsToSend(static_cast<size_t>(nParams))
{
}

void HostCallQueue::ParameterDetailsChanged()
{
    if (!HasHost())
        return;
    mPending.fetch_or(kPendingDetails, std::memory_order_release);
    DeliverIfAllowed();
}

void HostCallQueue::SetDirty(bool dirty)
{
    if (!HasHost())
        return;
    // The flag and its value change together: the last value set wins.
    uint32_t bits = mPending.load(std::memory_order_relaxed);
    uint32_t next = 0;
    do {
        next = (bits | kPendingDirty) & ~uint32_t(kPendingDirtyValue);
        if (dirty)
            next |= kPendingDirtyValue;
    } while (!mPending.compare_exchange_weak(bits, next, std::memory_order_release, std::memory_order_relaxed));
    DeliverIfAllowed();
}

void HostCallQueue::Edit(int paramIdx, EditStep step, double normalizedValue)
{
    if (!HasHost())
        return;
    {
        std::lock_guard lock(mEditMutex);
        PendingEdit& edit = mEdits[static_cast<size_t>(paramIdx)];
        switch (step) {
        case EditStep::Begin:
            edit.begun = true;
            edit.openInEditor = true;
            break;
        case EditStep::Perform:
            edit.hasValue = true;
            edit.value = normalizedValue;
            break;
        case EditStep::End:
            edit.ended = true;
            edit.openInEditor = false;
            break;
        }
    }
    mPending.fetch_or(kPendingEdits, std::memory_order_release);
    DeliverIfAllowed();
}

void HostCallQueue::Deliver() noexcept
{
    if (mPending.load(std::memory_order_relaxed) == 0 || !IsUiThread())
        return;
    // acquire: pairs with the release below, so one delivery's writes to the
    // send list are seen by the next.
    if (mDelivering.exchange(true, std::memory_order_acquire))
        return;
    IHostCallbacks* host = mHost.load(std::memory_order_acquire);
    // acquire: pairs with the recorders' release.
    const uint32_t taken = mPending.exchange(0, std::memory_order_acquire);
    if (host != nullptr && (taken & kPendingEdits) != 0) {
        {
            // What the host is to hear: recorded gestures of a parameter
            // become one, opened where the host has none open and closed
            // once the editor has closed it too.
            std::lock_guard lock(mEditMutex);
            for (size_t i = 0; i < mEdits.size(); ++i) {
                PendingEdit& edit = mEdits[i];
                PendingEdit& send = mEditsToSend[i];
                send = PendingEdit{};
                send.begun = edit.begun && !edit.openAtHost;
                if (send.begun)
                    edit.openAtHost = true;
                send.hasValue = edit.hasValue;
                send.value = edit.value;
                send.ended = edit.ended && edit.openAtHost && !edit.openInEditor;
                if (send.ended)
                    edit.openAtHost = false;
                edit.begun = edit.ended = edit.hasValue = false;
            }
        }
        // Outside the lock: the host may answer with calls of its own.
        for (size_t i = 0; i < mEditsToSend.size(); ++i) {
            const PendingEdit& send = mEditsToSend[i];
            const int idx = static_cast<int>(i);
            if (send.begun)
                host->BeginEdit(idx);
            if (send.hasValue)
                host->PerformEdit(idx, send.value);
            if (send.ended)
                host->EndEdit(idx);
        }
    }
    if (host != nullptr && (taken & kPendingDetails) != 0)
        host->ParameterDetailsChanged();
    if (host != nullptr && (taken & kPendingDirty) != 0)
        host->SetDirty((taken & kPendingDirtyValue) != 0);
    mDelivering.store(false, std::memory_order_release);
}

void HostCallQueue::Release() noexcept
{
    // The outermost held call makes what was recorded inside it.
    if (mHeld.fetch_sub(1, std::memory_order_relaxed) == 1)
        Deliver();
}

void HostCallQueue::RequestIdle() noexcept
{
    if (IHostCallbacks* host = mHost.load(std::memory_order_acquire))
        host->RequestIdle();
}

} // namespace iplug
