#pragma once
// The plug-in: identity and configuration record, the four host parameters
// and their copies, the audio path that feeds the constant-Q engine, the
// eleven periodic workers that analyse and derive the features, and the
// lock-free hand-off of every result to the editor.
//
// Threads:
// - set-up (host): constructor, OnReset (under resetLock), destructor; may
//   block on the reset lock and on joining workers.
// - audio: ProcessBlock and host automation (OnParamChange); never locks,
//   never allocates, never waits for a worker.
// - user interface / idle: OnIdle (queue draining, "Channel" list), edits
//   and state restores (OnParamChange).
// - octave worker o: ProcessOctave({0, o, 0}) every hop period; pitch-class
//   worker: its profile, then the musical estimates, every 20 ms;
//   octave-mean worker: its means every 20 ms. A worker holds only
//   its own mutex; lock order is resetLock, then one worker mutex.
//
// The workers have threads from a reset until a deactivation (or the
// destructor), but run only while an editor is open: with none open they
// rest with no timed wake-up at all and no packet is made, while the audio
// thread keeps the octave histories current, so an editor that opens shows
// the current sound one hop period later. The idle callback then rests too;
// the audio thread asks for it only when the "Channel" list must follow
// the connected inputs.
//
// Shared data, each with a single writer: octave buffer o (audio thread ->
// worker o, inside the engine), the kernels (audio thread -> workers, swapped
// in by the engine without waiting), binMagnitudes row o (worker o -> the
// feature workers), packet o and queue o (worker o -> idle thread through the
// ring), the parameter copies (OnParamChange -> audio thread and workers).
// Everything read without a lock is an atomic; single values that stand
// alone use relaxed ordering.

#include "analysis/BinFrequency.h"
#include "analysis/MusicalEstimator.h"
#include "analysis/OffsetBins.h"
#include "engine/ConstantQTransform.h"
#include "engine/ScheduleElement.h"
#include "platform/framework/Config.h"
#include "platform/framework/IPlugBase.h"
#include "protocol/MeterPacket.h"
#include "plugin/CachePrefetch.h"
#include "plugin/PacketQueue.h"
#include "plugin/PeriodicWorker.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

enum EParams : int { kTuning = 0, kChannel, kMagMin, kMagMax, kNumParams };

inline constexpr iplug::Config kSpectrineConfig{
    .nParams = kNumParams,
    .channelIOStr = "1-1 2-2",
    .latency = 0,
    .plugHasUI = true,
    .plugWidth = 1100,
    .plugHeight = 550,
    .plugMinWidth = 550,
    .plugMaxWidth = 2200,
    .plugMinHeight = 275,
    .plugMaxHeight = 1100,
};

class Spectrine : public iplug::IPlugBase {
public:
    static constexpr int kOctaves = Cqt::octaveCount;
    static constexpr int kBins = Cqt::binsPerOctave;
    // Interval of the two feature workers.
    static constexpr int64_t kFeatureIntervalMs = 20;
    // Bounds of every worker interval, whatever rate the host set up.
    static constexpr int64_t kMinIntervalMs = 1;
    static constexpr int64_t kMaxIntervalMs = 1000;

    // Set-up thread. Builds the workers; none runs until the first reset.
    Spectrine();
    // Set-up thread. Stops and joins every worker before anything they use
    // goes away.
    ~Spectrine() override;

    // Audio thread (automation, before the block; never blocks) or user
    // interface thread (edits, restores).
    void OnParamChange(int paramIdx) override;
    // Idle thread, every 20 ms while an editor is open, otherwise when
    // asked: sends every queued packet to the editor control of its tag (the
    // framework drops them with no editor open), then rebuilds the
    // "Channel" list if the inputs changed.
    void OnIdle() override;
    // Host's UI thread, while inactive: rebuilds the "Channel" list for the
    // arranged inputs unless it already matches, so the host has the right
    // list before the first block. The audio thread's count still follows
    // what blocks connect.
    void OnInputChannelsArranged(int nChans) override;
    // Audio thread, never blocks. 64-bit and 32-bit host blocks; either is
    // passed through as the host's own bytes, and only the analysed channel
    // is read as doubles.
    void ProcessBlock(double** inputs, double** outputs, int nFrames) override;
    void ProcessFloatBlock(float** inputs, float** outputs, int nFrames) override;
    // Set-up thread, never while a block is processed; blocks while running
    // jobs finish. Starts the worker threads, except at a deactivation.
    // Throws std::system_error when a worker thread cannot be started (the
    // workers started before it keep running).
    void OnReset() override;
    // Set-up thread. Activation starts the worker threads a deactivation
    // stopped (the reset of that deactivation prepared everything else);
    // deactivation stops them. Throws as OnReset.
    void OnActivate(bool active) override;
    // User-interface thread: the workers run while an editor is open and
    // rest otherwise; each waits for a running job of its own to finish.
    void OnUIOpen() override;
    void OnUIClose() override;

    // The workers' jobs. Octave worker e.octave only (or a test with that
    // worker stopped); never block.
    void ProcessOctave(Cqt::ScheduleElement element) noexcept;
    // Pitch-class worker only; never blocks.
    void ComputePitchClasses() noexcept;
    // Pitch-class worker only, after its profile; never blocks or
    // allocates. Tuning, chord and key from binMagnitudes and binCents, and
    // the estimate packet.
    void ComputeEstimates() noexcept;
    // Octave-mean worker only; never blocks.
    void ComputeOctaveMeans() noexcept;

    // Any thread: the copies the analysis works from.
    int SelectedChannel() const noexcept { return selectedChannel.load(std::memory_order_relaxed); }
    double MagnitudeFloor() const noexcept { return magnitudeFloor.load(std::memory_order_relaxed); }
    double MagnitudeCeiling() const noexcept { return magnitudeCeiling.load(std::memory_order_relaxed); }
    double Tuning() const noexcept { return tuning.load(std::memory_order_relaxed); }
    int ConnectedInputCount() const noexcept { return connectedInputCount.load(std::memory_order_relaxed); }

    // Worker interval for a hop period: truncated to whole milliseconds and
    // kept within kMinIntervalMs .. kMaxIntervalMs (not-a-number gives the
    // minimum), so no set-up can make a worker spin or sleep for ages.
    static int64_t IntervalFor(double hopPeriodMs) noexcept;

    // Running the jobs without threads, for offline rendering on a simulated
    // clock. Worker index: 0 to 8 the octave workers, then the pitch-class
    // worker, then the octave-mean worker.
    static constexpr int kWorkerCount = kOctaves + 2;
    // Set-up thread. While disabled, a reset does everything but start the
    // worker threads; disabling also stops the threads that run now.
    // Enabled from construction.
    void SetWorkersEnabled(bool enabled);
    // Set-up thread, or any thread while no reset runs: the worker's
    // interval in ms as the last reset set it (0 before the first); 0 for an
    // index out of range.
    int64_t WorkerInterval(int index) const noexcept;
    // Runs the worker's job once on the calling thread, exactly as its thread
    // would; ignores an index out of range. Only while workers are disabled,
    // from one thread at a time.
    void RunWorkerJob(int index) noexcept;

    // Audio thread, or any thread while no block runs: whether bin `bin` of
    // octave `octave` is analysed with the kernels built last (false for
    // notes the rate cannot carry: their magnitude stays 0).
    bool AnalysesNote(int octave, int bin) const noexcept { return engine.analyses(octave, bin); }

private:
    // Tests and benchmarks reach the members through this type
    // (tests/support/SpectrineTestAccess.h); nothing that ships uses it.
    friend struct SpectrineTestAccess;

    // ---------------------------------------------------------------------
    // Members, in construction order.

    // The analysed channel of one block; one maximum block long after a
    // reset. Audio thread; sized by the reset. While empty (before the first
    // reset, or after a reset that failed before the engine was laid out)
    // blocks are only passed through.
    std::vector<double> inputCopy;
    Cqt::ConstantQTransform engine;

    // Queue o carries the packets of octave worker o to the idle thread;
    // packet o is that worker's working record (its header is stamped by the
    // reset while the worker is stopped).
    PacketQueue<OctavePacket> octaveQueues[kOctaves];
    // Packet o on lines of its own: worker o writes it at every run.
    struct alignas(cacheLineBytes) OctavePacketRecord {
        OctavePacket packet;
    };
    OctavePacketRecord octavePackets[kOctaves];
    PacketQueue<PitchClassPacket> pitchClassQueue;
    PitchClassPacket pitchClassPacket;
    PacketQueue<OctaveMeanPacket> octaveMeanQueue;
    OctaveMeanPacket octaveMeanPacket;
    // The pitch-class worker's second packet.
    PacketQueue<EstimatePacket> estimateQueue;
    EstimatePacket estimatePacket;

    // Serialises resets; nothing else takes it.
    std::mutex resetLock;

    // Octave 0 (highest) first. Replaced only on the set-up thread.
    std::array<std::unique_ptr<PeriodicWorker>, kOctaves> octaveWorkers;
    std::unique_ptr<PeriodicWorker> pitchClassWorker;
    std::unique_ptr<PeriodicWorker> octaveMeanWorker;

    // One octave's twelve values, on cache lines of its own: row o has one
    // writer, octave worker o, and a row that shared a line with the next
    // would take that line from the other octave's worker at every store.
    struct alignas(cacheLineBytes) OctaveRow {
        std::atomic<double> values[kBins] = {};
        std::atomic<double>& operator[](int k) noexcept { return values[k]; }
        const std::atomic<double>& operator[](int k) const noexcept { return values[k]; }
        std::atomic<double>* begin() noexcept { return values; }
        std::atomic<double>* end() noexcept { return values + kBins; }
        const std::atomic<double>* begin() const noexcept { return values; }
        const std::atomic<double>* end() const noexcept { return values + kBins; }
    };
    // Linear magnitudes, row = octave, column = bin. Row o is written by
    // octave worker o, all rows are read by the feature workers; relaxed:
    // each element is one whole value, and no order between elements is
    // promised (a profile may mix rows of different runs).
    OctaveRow binMagnitudes[kOctaves];
    // The deviation in cents of each note of the note levels from the
    // equal-tempered note of the same number at the tuning in force,
    // measured from the phase advance between two frames (NaN where not
    // trusted; beyond +-50 where the input lies a quarter tone off), and
    // the magnitude of the bin that measured it (0 where none did); row o
    // written by octave worker o every kPhasePairRuns-th run, read by the
    // pitch-class worker; relaxed, as binMagnitudes. Side by side, so a
    // row is three whole lines.
    struct alignas(cacheLineBytes) CentsRow {
        std::atomic<double> cents[kBins];
        std::atomic<double> levels[kBins] = {};
    };
    CentsRow binCents[kOctaves];
    // Octave worker o's own: its octave's rate, its count of runs towards
    // the next phase pair, the frame pair being measured, the bins centred
    // on the notes at the input's estimated tuning and those a quarter tone
    // above them, and the rate, tuning in force and offset they were
    // designed for (redesigned on the worker when one changes).
    struct alignas(cacheLineBytes) OctaveCents {
        // The octave's rate, copied at each reset (workers stopped): the
        // engine's copy lies on a line no other part of a run reads, one
        // more cache miss on every run of a worker that wakes cold.
        double rate = 0.0;
        int phasePairCountdown = 0;
        double inputBinsDesign[3] = {};
        Analysis::OctavePair pair = {};
        Analysis::OffsetBins inputBins;
        Analysis::OffsetBins quarterToneBins;
        // Whether noteLevels row o is in use (the input's bins are not the
        // analyser's own), as last stored to levelsApart.
        bool levelsApartShown = false;
    };
    OctaveCents octaveCents[kOctaves];
    // Each note's level at the input's estimated tuning (the magnitude of
    // inputBins), row o written by octave worker o every run while
    // levelsApart[o] is raised, read by the pitch-class worker; relaxed, as
    // binMagnitudes. While the input's bins are the analyser's own (an
    // input within a cent of the tuning in force), the levels are the
    // magnitudes of binMagnitudes, and the pitch-class worker reads them
    // there: it has just read that table for its profile.
    OctaveRow noteLevels[kOctaves];
    // Read by the workers at every run, written seldom: on a line that no
    // frequent store shares.
    // levelsApart[o]: octave worker o's levels are in noteLevels row o, not
    // in binMagnitudes; stored by that worker when it changes, after the
    // row (release), loaded by the pitch-class worker before the row
    // (acquire), so a row read after a raised flag is no older than the run
    // that raised it.
    alignas(cacheLineBytes) std::atomic<bool> levelsApart[kOctaves] = {};
    // The input's offset in cents from the tuning in force (-50..50) that
    // the octave workers centre inputBins on: written by the pitch-class
    // worker from a confident tuning estimate, read by the octave workers;
    // relaxed, one whole value.
    std::atomic<double> inputOffsetCents{0.0};
    // One octave job in this many also analyses the frame phaseLag samples
    // back, for the cents; the estimates need them far less often than the
    // bars need magnitudes: every 80 ms or so gives the tuning estimate
    // (5 s time constant) a dozen measurements a second, and a pair costs
    // a second transform and three sets of the input's bins.
    static constexpr int kPhasePairRuns = 8;
    // Whether the octave jobs measure cents and the pitch-class job makes
    // estimates; any thread may switch it, the jobs read it at their start
    // (relaxed: a job or two on either side of a switch is no harm). On from
    // construction; the benchmark compares the two.
    std::atomic<bool> estimatesEnabled{true};
    // The pitch-class worker's estimators (set up here, reset by OnReset).
    alignas(cacheLineBytes) Analysis::MusicalEstimator estimator;
    Analysis::NoteFrame noteFrame;
    // The rate and tuning noteFrame.nominalCycles were computed for (36
    // powers each time): the pitch-class worker's own.
    double noteFrameDesign[2] = {};
    // Working storage of the pitch-class and octave-mean workers.
    double pitchClassValues[kBins] = {};
    // The octave-mean worker's, apart from the pitch-class worker's lines.
    alignas(cacheLineBytes) double octaveMeans[kOctaves] = {};

    // Written by the audio thread (and by the UI thread while inactive, under
    // channelListLock), read by the rebuild after it took the stale flag
    // (release on raising, acquire on taking: the count read is at least as
    // new as the change that raised the flag). Apart from the copies below,
    // which the workers read at every run.
    alignas(cacheLineBytes) std::atomic<int32_t> connectedInputCount{1};
    std::atomic<bool> channelListStale{true};
    // Copies of "Channel", "MagMin", "MagMax", "Tuning"; written by
    // OnParamChange, read by the audio thread (channel) and the octave
    // workers (the other three).
    alignas(cacheLineBytes) std::atomic<int32_t> selectedChannel{0};
    std::atomic<double> magnitudeFloor{-120.0};
    std::atomic<double> magnitudeCeiling{0.0};
    std::atomic<double> tuning{440.0};

    // Set-up thread, under resetLock; on a line of their own (the copies
    // above are read at every run).
    alignas(cacheLineBytes) bool workersEnabled = true;
    // The last reset laid out the engine and the arrays: workers may start.
    bool workersPrepared = false;
    // Serialises rebuilds of the "Channel" list (idle thread and the host's
    // UI thread); never held while the host is told.
    std::mutex channelListLock;

    // The worker of an index as WorkerInterval counts them; nullptr out of
    // range.
    PeriodicWorker* Worker(int index) const noexcept;
    void DefineParameters();
    void BuildWorkers();
    // Rebuilds under channelListLock (with the count given, or else the
    // count last seen), then tells the host.
    void RebuildChannelList(int arrangedCount = -1);
    // Octave worker o: the input's bins for the rate, tuning in force and
    // input offset; after the run's own frame (element, whose input bins
    // the pair's newer values hold), the cents of row o from it and the
    // frame phaseLag samples before it. position: the unit's source
    // position before the run's frame.
    void DesignInputBins(int o) noexcept;
    void MeasureCents(int o, Cqt::ScheduleElement element, uint64_t position) noexcept;
    // Set-up thread, workers stopped: every cent NaN, pairs due at once,
    // levels 0, the input's bins on the tuning in force, the octaves' rates
    // copied for their workers.
    void ClearCents() noexcept;
    void StopWorkers();
    // Under resetLock. On failure the audio path passes through only.
    void StartWorkers();
    void SetWorkersResting(bool resting);
    template <typename Sample>
    void ProcessSamples(Sample** inputs, Sample** outputs, int nFrames) noexcept;
};
