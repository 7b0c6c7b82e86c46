#pragma once
// What the plug-in may ask of its host, in the framework's terms (parameter
// indices, normalised values). The format glue implements it; the framework
// never sees a host interface.

namespace iplug {

class IHostCallbacks {
public:
    // The host's UI thread only (the framework records calls made elsewhere
    // and makes them there later). One gesture: begin, any number of
    // perform, end.
    virtual void BeginEdit(int paramIdx) = 0;
    virtual void PerformEdit(int paramIdx, double normalizedValue) = 0;
    virtual void EndEdit(int paramIdx) = 0;
    // Titles, flags, step counts, display texts or values of parameters
    // changed: the host should read them again.
    virtual void ParameterDetailsChanged() = 0;
    // Marks the host's project as changed (or not); ignored by hosts that do
    // not offer it.
    virtual void SetDirty(bool dirty) = 0;

    // Any thread, also the audio thread: lock-free, never waits. The idle
    // callback should run soon, also while it rests for want of an open
    // editor. Glue without a resting idle callback may ignore it.
    virtual void RequestIdle() noexcept {}

protected:
    ~IHostCallbacks() = default;
};

} // namespace iplug
