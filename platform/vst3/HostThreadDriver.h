#pragma once
// The part every driver whose callbacks come on the host's user-interface
// thread shares: the host's calls are made on that thread too, so they go
// to the window at once. What schedules the callbacks (a run loop, window
// timers) is the subclass's.

#include "platform/vst3/ViewDriver.h"

namespace iplug::vst3 {

class HostThreadDriver : public ViewDriver {
public:
    explicit HostThreadDriver(Client& client) noexcept : mClient(client) {}
    HostThreadDriver(const HostThreadDriver&) = delete;
    HostThreadDriver& operator=(const HostThreadDriver&) = delete;

    bool OnHostThread() const noexcept final { return true; }
    void SizeChanged() final { mClient.ApplySize(); }
    bool PassKey(igraphics::EEditKey key, char ch) final { return mClient.OnHostKey(key, ch); }
    bool EditOpen() const final { return mClient.IsEditOpen(); }
    bool PassWheel(float distance) final { return mClient.OnHostWheel(distance, false); }

protected:
    ~HostThreadDriver() = default;
    Client& mClient;
};

} // namespace iplug::vst3
