#pragma once
// The base class of a plug-in. The plug-in side (what a derived class uses and
// overrides) is the first section; the host side (what the format glue calls)
// follows. The framework knows nothing of any plug-in format: the glue turns
// host calls into the driver calls below and implements IHostCallbacks.
//
// Threads:
// - set-up: construction, OnParamReset, SetupProcessing, SetActive, state;
//   may block. SetupProcessing and SetActive(false) call OnReset; SetActive
//   calls OnActivate.
// - audio: ProcessBuffers and SetParameterFromHost during a block; never
//   locks, never allocates (every buffer is sized by SetupProcessing).
// - user interface / idle: the idle callback (every 20 ms while an editor is
//   open; otherwise only when asked, see RequestIdle), parameter edits,
//   control messages, editors opening and closing, host queries; may block
//   briefly.
//
// Host calls (edits, details changed, dirty) are made on the host's UI thread
// only: VST 3 hosts assert or crash otherwise. That thread is the one the glue
// last marked (MarkHostUiThread at the host's set-up, state and view calls;
// the constructing thread until then). A call the plug-in makes on any other
// thread (its idle thread, an editor thread of its own) is recorded, and the
// glue makes it at the next host call on the UI thread (HostUiCall).
//
// Blocks. 64-bit host buffers go to ProcessBlock, 32-bit ones to
// ProcessFloatBlock, both handed over directly (so inputs and outputs may be
// the same memory when the host processes in place); ProcessFloatBlock by
// default converts to 64 bits, calls ProcessBlock and converts back. There is
// one pointer per channel up to the widest channel configuration; channels
// the host did not connect point at scratch storage (inputs zeroed). A host
// block longer than the maximum block size is processed in pieces of at most
// that size. Before set-up and activation, and while the host's bypass is
// on, inputs are copied to outputs and ProcessBlock is not called.

#include "platform/framework/BlockDriver.h"
#include "platform/framework/Config.h"
#include "platform/framework/HostCallQueue.h"
#include "platform/framework/IByteChunk.h"
#include "platform/framework/IParam.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace iplug {

namespace igraphics {
class IGraphics;
}

class IControlMessageReceiver;
class IHostCallbacks;

class IPlugBase {
public:
    struct IOConfig {
        int nIn;
        int nOut;
    };

    // Largest block handed to ProcessBlock, whatever the host asks for; longer
    // host blocks are split. Bounds the scratch storage a host can make us take.
    static constexpr int kMaxBlockSize = 65536;

    // Set-up thread. Throws std::invalid_argument for a malformed channel
    // configuration text.
    explicit IPlugBase(const Config& config);
    virtual ~IPlugBase();

    IPlugBase(const IPlugBase&) = delete;
    IPlugBase& operator=(const IPlugBase&) = delete;

    // ---------------------------------------------------------------------
    // Plug-in side

    const Config& GetConfig() const noexcept { return mConfig; }
    // The plug-in's parameters, 0 to NParams() - 1.
    int NParams() const noexcept { return mNParams; }
    // Every parameter a host sees: the plug-in's, then the framework's own,
    // the host's bypass (index BypassParamIdx(), "Off" or "On"; bypassed, the
    // audio passes through). OnParamChange hears of the plug-in's only.
    int NHostParams() const noexcept { return mNParams + 1; }
    int BypassParamIdx() const noexcept { return mNParams; }
    // 0 to NHostParams() - 1; null for an index out of range.
    IParam* GetParam(int idx) noexcept;
    const IParam* GetParam(int idx) const noexcept;

    // Called after a parameter's value changed, on the thread that delivered
    // the change (audio thread for host automation, before the block; user
    // interface for edits and state restores).
    virtual void OnParamChange(int /*paramIdx*/) {}
    // Idle thread: every 20 ms while an editor of the instance is open;
    // while none is, only when RequestIdle asked for it (and once after the
    // last editor closed). Never two runs at once.
    virtual void OnIdle() {}
    // Audio thread, never blocks. nFrames is 0 to GetBlockSize().
    virtual void ProcessBlock(double** inputs, double** outputs, int nFrames);
    // Audio thread, never blocks: the same for a host's 32-bit buffers. A
    // plug-in that passes audio through overrides it to copy the host's
    // floats as they are (a round trip through doubles under the host's
    // flush-to-zero mode would lose subnormals and quieten signalling NaNs).
    virtual void ProcessFloatBlock(float** inputs, float** outputs, int nFrames);
    // Set-up thread: after SetupProcessing stored rate and block size, and when
    // processing stops. Never called while a block is processed.
    virtual void OnReset() {}
    // Set-up thread, never while a block is processed: after the instance
    // became active (before the first block reaches ProcessBlock), and after
    // every deactivation (after its reset; also when the instance was not
    // active, as at a terminate). An exception from activation leaves the
    // instance active but passing audio through.
    virtual void OnActivate(bool /*active*/) {}
    // User-interface thread: the first editor of the instance opened, the
    // last one closed (a host may open several views). Never both at once.
    virtual void OnUIOpen() {}
    virtual void OnUIClose() {}
    // Host's UI thread, while inactive: the host fixed how many input channels
    // it will connect (its bus arrangement, and again at activation). Blocks
    // may still connect fewer; NInChansConnected tells.
    virtual void OnInputChannelsArranged(int /*nChans*/) {}

    // Any thread.
    double GetSampleRate() const noexcept { return mSampleRate.load(std::memory_order_relaxed); }
    int GetBlockSize() const noexcept { return mBlockSize.load(std::memory_order_relaxed); }
    // Channels of the last block with audio that the host gave a buffer
    // (a channel without one reads zeros or writes to scratch).
    int NInChansConnected() const noexcept { return mBlocks.NInputsConnected(); }
    int NOutChansConnected() const noexcept { return mBlocks.NOutputsConnected(); }
    int MaxNChannels(bool input) const noexcept { return input ? mMaxNIn : mMaxNOut; }
    bool LegalIO(int nIn, int nOut) const noexcept;
    const std::vector<IOConfig>& IOConfigs() const noexcept { return mIOConfigs; }
    bool GetBypassed() const noexcept { return mParams[static_cast<size_t>(mNParams)].Value() >= 0.5; }
    // Any thread: whether an editor of the instance is open.
    bool IsEditorOpen() const noexcept { return mOpenEditors.load(std::memory_order_acquire) > 0; }
    // Set-up thread, inside OnReset: whether this reset is the one of a
    // deactivation (processing stops) rather than of a set-up.
    bool IsDeactivating() const noexcept { return mDeactivating; }

    // Any thread, also the audio thread: lock-free, never waits. Asks for a
    // run of the idle callback soon, also while no editor is open.
    void RequestIdle() noexcept;

    // Idle or user-interface thread. Hands the message synchronously to the
    // attached receiver; returns false (message dropped) when none is attached
    // or the arguments are unusable.
    bool SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data);

    // Any thread but the audio thread: tell the host, at once on its UI
    // thread, else at its next call there.
    void InformHostOfParameterDetailsChange();
    void SetDirty(bool dirty);
    // An edit made in the editor: begin, any number of values, end. Off the
    // host's UI thread the gesture is recorded; several recorded gestures of
    // one parameter reach the host as one, with the last value.
    void BeginInformHostOfParamChangeFromUI(int paramIdx);
    void SendParameterValueFromUI(int paramIdx, double normalizedValue);
    void EndInformHostOfParamChangeFromUI(int paramIdx);

    // State: every parameter value as a little-endian 64-bit float in index
    // order, then the bypass state as a 32-bit integer (1 bypassed, 0 not).
    void SerializeParams(IByteChunk& chunk) const;
    // Reads that layout from startPos. Stepped values are rounded, all are
    // clamped. A value that cannot be read whole becomes 0 clamped into its
    // range and ends the reading (later values keep theirs); a missing bypass
    // word means not bypassed. OnParamChange then runs for every parameter.
    // Returns the position after the last value read whole.
    int UnserializeParams(const IByteChunk& chunk, int startPos);
    int StateSize() const noexcept { return mNParams * 8 + 4; }

    // Editor hooks; the graphics types come with the drawing layer.
    std::function<igraphics::IGraphics*()> mMakeGraphicsFunc;
    std::function<void(igraphics::IGraphics*)> mLayoutFunc;

    // ---------------------------------------------------------------------
    // Host side, called by the format glue

    // Set-up thread, before any host call can reach the plug-in.
    void SetHostCallbacks(IHostCallbacks* host) noexcept { mHostCalls.SetHost(host); }

    // Host's UI thread: the calling thread is the host's UI thread from now on.
    void MarkHostUiThread() noexcept { mHostCalls.MarkUiThread(); }
    bool IsHostUiThread() const noexcept { return mHostCalls.IsUiThread(); }
    // Host's UI thread (does nothing elsewhere): makes the recorded host calls.
    // Cheap when nothing is recorded; a call made from inside one (a host
    // answering re-entrantly) leaves the rest to the next.
    void DeliverPendingHostCalls() noexcept { mHostCalls.Deliver(); }
    bool HasPendingHostCalls() const noexcept { return mHostCalls.HasPending(); }

    // The glue wraps each host call that comes on the UI thread: recorded
    // host calls are made at its start and end, and the plug-in's own host
    // calls inside it are held until its end, when the glue has let go of
    // its locks (a host may answer re-entrantly). On another thread it does
    // nothing. Never on the audio thread's process call.
    class HostUiCall {
    public:
        explicit HostUiCall(IPlugBase& plugin) noexcept;
        ~HostUiCall();
        HostUiCall(const HostUiCall&) = delete;
        HostUiCall& operator=(const HostUiCall&) = delete;

    private:
        IPlugBase& mPlugin;
        bool mOnUiThread;
    };
    // Set-up thread: OnParamChange for every parameter, in index order.
    void OnParamReset();

    // Set-up thread, only while inactive (returns false otherwise, or for a
    // rate that is not positive and finite or a block size below 1). Stores
    // the rate and the block size (at most kMaxBlockSize), sizes the scratch
    // storage, then calls OnReset. Exceptions of OnReset or of the allocation
    // propagate; the instance then stays unprepared (pass-through only).
    bool SetupProcessing(double sampleRate, int maxBlockSize);
    // Set-up thread. Activation lets blocks reach ProcessBlock once set up;
    // deactivation waits for a block in progress, then calls OnReset.
    void SetActive(bool active);
    bool IsActive() const noexcept { return mActive; }
    bool IsSetUp() const noexcept { return mSetUp; }

    // Audio thread, never blocks. Channel pointer arrays hold nInputs and
    // nOutputs entries (either may be null, so may single channels); nFrames
    // must be 0 or more. Nothing outside the given buffers is touched.
    void ProcessBuffers(float* const* inputs, int nInputs, float* const* outputs, int nOutputs,
                        int nFrames) noexcept;
    void ProcessBuffers(double* const* inputs, int nInputs, double* const* outputs, int nOutputs,
                        int nFrames) noexcept;

    // Any thread (audio thread for automation, before the block): sets the
    // parameter from a normalised value and calls OnParamChange (for the
    // plug-in's parameters). Ignores an unknown index.
    void SetParameterFromHost(int paramIdx, double normalizedValue);
    void SetBypassed(bool bypassed) noexcept { mParams[static_cast<size_t>(mNParams)].Set(bypassed ? 1.0 : 0.0); }

    // User-interface thread. The receiver stays attached until detached; Detach
    // waits for a message being delivered to it.
    void AttachControlMessageReceiver(IControlMessageReceiver* receiver);
    void DetachControlMessageReceiver(IControlMessageReceiver* receiver);

    // User-interface thread: an editor of the instance opened or closed.
    // Every opening is matched by one closing; OnUIOpen runs at the first
    // opening, OnUIClose at the last closing. Exceptions of the hooks
    // propagate; the count stays right.
    void EditorOpened();
    void EditorClosed();

private:
    template <typename Sample>
    void Process(Sample* const* inputs, int nInputs, Sample* const* outputs, int nOutputs, int nFrames) noexcept;

    const Config mConfig;
    const int mNParams;
    std::unique_ptr<IParam[]> mParams; // NHostParams() of them
    const std::vector<IOConfig> mIOConfigs;
    const int mMaxNIn;
    const int mMaxNOut;

    HostCallQueue mHostCalls;

    std::mutex mReceiverMutex; // guards mReceiver; held while a message is delivered
    IControlMessageReceiver* mReceiver = nullptr;

    // Written at set-up while no block runs, read anywhere: relaxed, each
    // value stands alone.
    std::atomic<double> mSampleRate{44100.0};
    std::atomic<int> mBlockSize{0};

    // Set-up thread only.
    bool mSetUp = false;
    bool mActive = false;
    bool mDeactivating = false;

    // Open editors: changed under mEditorMutex, which is held while the
    // hooks run, so OnUIOpen and OnUIClose follow the count in order; read
    // anywhere (acquire: a reader that sees the editor open also sees what
    // was done before it was counted).
    std::mutex mEditorMutex;
    std::atomic<int> mOpenEditors{0};
    BlockDriver mBlocks;
};

} // namespace iplug
