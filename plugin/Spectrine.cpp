#include "plugin/Spectrine.h"

#include "engine/DenormalFlush.h"
#include "engine/OctaveLayout.h"
#include "analysis/BinFrequency.h"
#include "plugin/CachePrefetch.h"
#include "plugin/FeatureMath.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

using iplug::IParam;

namespace {

// Hands one popped packet to the editor control of its tag (dropped by the
// framework when no editor is open).
template <typename Packet>
void Send(iplug::IPlugBase& plugin, const Packet& packet)
{
    plugin.SendControlMsgFromDelegate(packet.controlTag, 0, static_cast<int>(sizeof(Packet)), &packet);
}

template <typename Packet>
void StampHeader(Packet& packet, int32_t tag) noexcept
{
    packet.controlTag = tag;
    packet.channelCount = 1;
    packet.channelOffset = 0;
}

} // namespace

// The members up to the reset lock are built by their initialisers in
// declaration order: input copy, engine, queues and packets, reset lock; the
// copies start at -120, 0, 440 and channel 0.
Spectrine::Spectrine()
    : iplug::IPlugBase(kSpectrineConfig)
{
    ClearCents();
    DefineParameters();
    // The editor's hooks are installed here, after the parameters they show.
    BuildWorkers();
}

Spectrine::~Spectrine()
{
    // The workers read the engine, the queues and the arrays: all of them are
    // stopped and joined before any member goes.
    octaveMeanWorker.reset();
    pitchClassWorker.reset();
    for (std::unique_ptr<PeriodicWorker>& worker : octaveWorkers)
        worker.reset();
}

void Spectrine::DefineParameters()
{
    GetParam(kTuning)->InitDouble("Tuning", 440.0, 415.0, 465.0, 0.01, "Hz", IParam::kFlagsNone, "",
                                  iplug::ShapeLinear);
    // One entry, no texts: the first idle callback builds the real list.
    GetParam(kChannel)->InitEnum("Channel", 0, 1, "", IParam::kFlagsNone, "");
    GetParam(kMagMin)->InitDouble("MagMin", -50.0, -120.0, 20.0, 1.0, "dB", IParam::kFlagsNone, "",
                                  iplug::ShapeLinear);
    GetParam(kMagMax)->InitDouble("MagMax", 10.0, -120.0, 40.0, 1.0, "dB", IParam::kFlagsNone, "",
                                  iplug::ShapeLinear);
}

void Spectrine::BuildWorkers()
{
    for (int o = 0; o < kOctaves; ++o) {
        const Cqt::ScheduleElement element{0, o, 0};
        octaveWorkers[static_cast<size_t>(o)] =
            std::make_unique<PeriodicWorker>([this, element] { ProcessOctave(element); });
    }
    // The estimates ride on the pitch-class worker: they read the same table
    // at the same pace, and a twelfth thread would cost a host more wake-ups
    // than the few microseconds of work it would carry.
    pitchClassWorker = std::make_unique<PeriodicWorker>([this] {
        ComputePitchClasses();
        ComputeEstimates();
    });
    octaveMeanWorker = std::make_unique<PeriodicWorker>([this] { ComputeOctaveMeans(); });
    // No editor is open yet.
    SetWorkersResting(true);
}

// ---------------------------------------------------------------------------
// Parameters

void Spectrine::OnParamChange(int paramIdx)
{
    const IParam* param = GetParam(paramIdx);
    if (param == nullptr)
        return;
    const double value = param->Value();
    switch (paramIdx) {
    case kTuning:
        // Only the audio thread rewrites the bin frequencies and rebuilds the
        // kernels, at its next block, so a change from the user interface
        // never races a rebuild.
        engine.setTuning(value);
        tuning.store(value, std::memory_order_relaxed);
        break;
    case kChannel:
        selectedChannel.store(static_cast<int32_t>(value), std::memory_order_relaxed);
        break;
    case kMagMin:
        magnitudeFloor.store(value, std::memory_order_relaxed);
        break;
    case kMagMax:
        magnitudeCeiling.store(value, std::memory_order_relaxed);
        break;
    default:
        break;
    }
}

void Spectrine::RebuildChannelList(int arrangedCount)
{
    {
        std::lock_guard lock(channelListLock);
        if (arrangedCount >= 0)
            connectedInputCount.store(arrangedCount, std::memory_order_relaxed);
        const int n = connectedInputCount.load(std::memory_order_relaxed);
        IParam* channel = GetParam(kChannel);
        // The selection survives the rebuild, so what the host shows and the
        // channel analysed stay the same.
        channel->RedefineEnum("Channel", 0, n, "", IParam::kFlagsNone, "");
        for (int i = 0; i < n; ++i)
            channel->SetDisplayText(i, std::to_string(i).c_str());
        OnParamChange(kChannel);
    }
    // The framework makes these on the host's UI thread: now when this is
    // it, else at the host's next call there.
    InformHostOfParameterDetailsChange();
    SetDirty(false);
}

void Spectrine::OnInputChannelsArranged(int nChans)
{
    const int n = std::clamp(nChans, 0, MaxNChannels(true));
    // Inactive: no block runs, so the count has no other writer now. A
    // rebuild the idle thread is about to make reads the count stored here.
    const bool stale = channelListStale.exchange(false, std::memory_order_acquire);
    if (stale || n != connectedInputCount.load(std::memory_order_relaxed))
        RebuildChannelList(n);
}

// ---------------------------------------------------------------------------
// Idle

void Spectrine::OnIdle()
{
    for (PacketQueue<OctavePacket>& queue : octaveQueues) {
        OctavePacket packet;
        while (queue.pop(packet))
            Send(*this, packet);
    }
    PitchClassPacket pitchClasses;
    while (pitchClassQueue.pop(pitchClasses))
        Send(*this, pitchClasses);
    OctaveMeanPacket means;
    while (octaveMeanQueue.pop(means))
        Send(*this, means);
    EstimatePacket estimates;
    while (estimateQueue.pop(estimates))
        Send(*this, estimates);

    // Looked at before it is taken: an exchange at every tick would write
    // the line each time, and the audio thread stores beside it.
    if (channelListStale.load(std::memory_order_relaxed) && channelListStale.exchange(false, std::memory_order_acquire))
        RebuildChannelList();
}

// ---------------------------------------------------------------------------
// Audio

namespace {

// Anything beyond the largest 32-bit float is no audio: a finite value that
// large overflows the decimators' memories into NaN just as a NaN would.
constexpr double largestAnalysed = std::numeric_limits<float>::max();

// Audio thread. True when every sample is one the analysis takes: no NaN,
// no infinity, nothing beyond largestAnalysed. The magnitude's bits compared
// as an integer (NaN and infinity lie above every finite value); integer
// work without branches, so it runs as vector code.
bool AllAnalysable(const double* x, int n) noexcept
{
    constexpr uint64_t magnitude = 0x7fffffffffffffffull;
    constexpr uint64_t largest = std::bit_cast<uint64_t>(largestAnalysed);
    uint64_t hits = 0;
    for (int k = 0; k < n; ++k) {
        uint64_t bits;
        std::memcpy(&bits, x + k, sizeof bits);
        hits |= static_cast<uint64_t>((bits & magnitude) > largest);
    }
    return hits == 0;
}

// Audio thread. The analysed channel of a 32-bit block as doubles, NaN and
// infinities as 0 (a float is never beyond largestAnalysed).
void CopyAnalysed(const float* x, int n, double* copy) noexcept
{
    for (int k = 0; k < n; ++k) {
        uint32_t bits;
        std::memcpy(&bits, x + k, sizeof bits);
        // Integer test: NaN and infinity lie above the largest finite float.
        copy[k] = (bits & 0x7fffffffu) <= 0x7f7fffffu ? static_cast<double>(x[k]) : 0.0;
    }
}

} // namespace

void Spectrine::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
    ProcessSamples(inputs, outputs, nFrames);
}

void Spectrine::ProcessFloatBlock(float** inputs, float** outputs, int nFrames)
{
    ProcessSamples(inputs, outputs, nFrames);
}

template <typename Sample>
void Spectrine::ProcessSamples(Sample** inputs, Sample** outputs, int nFrames) noexcept
{
    // Silence after a loud tone must not cost more than signal: the
    // decimators' states decay through the subnormal range otherwise. Only
    // for this block, so the host's own mode is back when we return.
    const Cqt::ScopedDenormalFlush flush;
    nFrames = std::max(0, nFrames);
    const int nIn = NInChansConnected();
    // A block without frames (a parameter flush) says nothing about channels.
    if (nFrames > 0 && nIn != connectedInputCount.load(std::memory_order_relaxed)) {
        connectedInputCount.store(nIn, std::memory_order_relaxed);
        channelListStale.exchange(true, std::memory_order_release);
        // The idle callback may be resting (no editor open); waking it is
        // lock-free and only happens when the inputs change.
        RequestIdle();
    }

    // The framework never hands over more than the maximum block size the
    // input copy was sized for; a longer block would still be analysed in
    // pieces of that size rather than overrun it.
    const int capacity = static_cast<int>(inputCopy.size());
    if (capacity > 0) {
        const int nInPtrs = MaxNChannels(true);
        const int channel = std::clamp(SelectedChannel(), 0, std::max(0, nInPtrs - 1));
        const Sample* source = nInPtrs > 0 ? inputs[channel] : nullptr;
        int offset = 0;
        do {
            const int n = std::min(capacity, nFrames - offset);
            // A NaN, an infinity or a value beyond largestAnalysed would
            // stay in the decimators' recursive memories for good and blank
            // the analysis; it is analysed as silence (the pass-through below
            // still carries it unchanged). The usual 64-bit block has none
            // and is analysed where the host put it, so the copy is neither
            // written nor read again; 32-bit samples are converted into it.
            const double* analysed = nullptr;
            if constexpr (std::is_same_v<Sample, double>) {
                analysed = source != nullptr ? source + offset : nullptr;
                if (analysed != nullptr && !AllAnalysable(analysed, n))
                    analysed = nullptr;
                if (analysed == nullptr) {
                    for (int k = 0; k < n; ++k) {
                        const double x = source != nullptr ? source[offset + k] : 0.0;
                        // The one comparison also fails for NaN.
                        inputCopy[static_cast<size_t>(k)] = std::fabs(x) <= largestAnalysed ? x : 0.0;
                    }
                    analysed = inputCopy.data();
                }
            } else {
                if (source != nullptr)
                    CopyAnalysed(source + offset, n, inputCopy.data());
                else
                    std::fill_n(inputCopy.data(), n, 0.0);
                analysed = inputCopy.data();
            }
            // Rebuilds the kernels first when the reset or a tuning change
            // asked for it (also for a block of no frames).
            engine.processBlock(analysed, n);
            offset += n;
        } while (offset < nFrames);
    }

    // Every output pointer: a channel the host did not connect is scratch,
    // so copying it costs little and a host with a missing channel buffer
    // still gets the others. The host's own samples, whatever their width:
    // bytes, not values, so subnormals and NaN payloads pass unchanged.
    const int nInPtrs = MaxNChannels(true);
    for (int c = 0; c < MaxNChannels(false); ++c) {
        Sample* out = outputs[c];
        const Sample* in = c < nInPtrs ? inputs[c] : nullptr;
        if (in == out || out == nullptr || nFrames == 0)
            continue;
        if (in != nullptr)
            std::memmove(out, in, static_cast<size_t>(nFrames) * sizeof(Sample));
        else
            std::fill(out, out + nFrames, Sample(0));
    }
}

// ---------------------------------------------------------------------------
// Workers' jobs

void Spectrine::ProcessOctave(Cqt::ScheduleElement element) noexcept
{
    const int o = element.octave;
    if (o < 0 || o >= kOctaves)
        return;
    Cqt::OctaveTransform& unit = engine.octaves()[o];

    // Every kPhasePairRuns-th run also analyses the frame phaseLag samples
    // further back, after its own (MeasureCents).
    OctaveCents& worker = octaveCents[o];
    const bool estimates = estimatesEnabled.load(std::memory_order_relaxed);
    if (estimates)
        DesignInputBins(o);
    const bool pair = estimates && --worker.phasePairCountdown <= 0;
    uint64_t position = 0;
    if (pair) {
        worker.phasePairCountdown = kPhasePairRuns;
        position = unit.sourcePosition();
        // The pair reads both sets' kernels, untouched since the last pair.
        PrefetchBytes(&worker.inputBins, sizeof worker.inputBins);
        PrefetchBytes(&worker.quarterToneBins, sizeof worker.quarterToneBins);
    }
    unit.compute(element);

    OctavePacket& packet = octavePackets[o].packet;
    packet.values[0] = static_cast<double>(o);
    packet.values[1] = MagnitudeFloor();
    packet.values[2] = MagnitudeCeiling();
    packet.values[3] = Tuning();
    for (int k = 0; k < kBins; ++k) {
        const Cqt::Complex r = unit.results()[static_cast<size_t>(k)];
        const double m = std::sqrt(r.im * r.im + r.re * r.re);
        packet.values[4 + k] = m;
        binMagnitudes[o][k].store(m, std::memory_order_relaxed);
    }
    // A full queue drops this packet; the row above is updated regardless.
    octaveQueues[o].push(packet);

    if (!estimates)
        return;
    // Bins centred on the notes at the tuning in force are the analyser's
    // own: their levels are the magnitudes above, and the input's bins are
    // needed only for the cents of a pair. This worker's own unit and
    // spectrum: nothing else reads or writes them between its runs.
    Analysis::OctavePair& measured = worker.pair;
    const double* spectrum = &unit.lastSpectrum()[0].re;
    const bool ownBins = worker.inputBinsDesign[2] == 0.0;
    if (pair || !ownBins)
        worker.inputBins.apply(spectrum, measured.newer);
    // With the analyser's own bins the levels are binMagnitudes row o, which
    // the pitch-class worker reads anyway: no second copy of it.
    if (!ownBins)
        for (int k = 0; k < kBins; ++k)
            noteLevels[o][k].store(Analysis::magnitudeOf(measured.newer[k]), std::memory_order_relaxed);
    if (worker.levelsApartShown == ownBins) {
        worker.levelsApartShown = !ownBins;
        levelsApart[o].store(!ownBins, std::memory_order_release);
    }
    if (pair)
        MeasureCents(o, element, position);
}

void Spectrine::DesignInputBins(int o) noexcept
{
    OctaveCents& worker = octaveCents[o];
    const double rate = worker.rate;
    const double tuningHz = Tuning();
    const double estimated = inputOffsetCents.load(std::memory_order_relaxed);
    double (&design)[3] = worker.inputBinsDesign;
    // A redesign costs 1,800 complex exponentials, and the estimate moves by
    // tenths of a cent from job to job: a cent's move is what makes one.
    // Bins a cent off the estimate see its partials as well (their main
    // lobes reach 26 cents or more either way), and the cents are measured
    // against the centres the bins have.
    if (rate == design[0] && tuningHz == design[1] && std::fabs(estimated - design[2]) < 1.0)
        return;
    // Within a cent of the tuning in force the analyser's own bins serve
    // (ProcessOctave then takes their levels as they are).
    const double offset = std::fabs(estimated) < 1.0 ? 0.0 : estimated;
    design[0] = rate;
    design[1] = tuningHz;
    design[2] = offset;
    Analysis::OctavePair& measured = worker.pair;
    for (int k = 0; k < kBins; ++k) {
        const double nominal = rate > 0.0 ? Cqt::binFrequency(tuningHz, o, k) / rate : 0.0;
        measured.nominalCycles[k] = nominal * std::exp2(offset / 1200.0);
        measured.nominalCyclesUp[k] = nominal * std::exp2((offset + 50.0) / 1200.0);
    }
    worker.inputBins.design(measured.nominalCycles);
    worker.quarterToneBins.design(measured.nominalCyclesUp);
}

void Spectrine::MeasureCents(int o, Cqt::ScheduleElement element, uint64_t position) noexcept
{
    OctaveCents& worker = octaveCents[o];
    Analysis::OctavePair& measured = worker.pair;
    Cqt::OctaveTransform& unit = engine.octaves()[o];
    const double* spectrum = &unit.lastSpectrum()[0].re;
    worker.quarterToneBins.apply(spectrum, measured.newerUp);
    // The older frame counts only at the bins where the newer one holds a
    // partial's peak, a few per octave and none at all in the octaves
    // where nothing sounds: its transform is made only where some bin
    // needs it, and its bins only there. lastSpectrum() then holds it; the
    // results (the magnitudes) stay those of this run's own frame.
    double magnitude[24];
    const uint32_t measurable = Analysis::measurableBins(measured, magnitude);
    if (measurable != 0) {
        Cqt::ScheduleElement back = element;
        back.delay = element.delay + Analysis::phaseLag;
        unit.computeSpectrum(back);
        for (int g = 0; g < 24; ++g) {
            if (!(measurable >> g & 1u))
                continue;
            if (g & 1)
                worker.quarterToneBins.applyBin(g / 2, spectrum, measured.olderUp[g / 2]);
            else
                worker.inputBins.applyBin(g / 2, spectrum, measured.older[g / 2]);
        }
    }
    // A block written between the two frames would make their distance
    // unknown: then the cents of the last pair stay.
    if (unit.sourcePosition() != position)
        return;
    double cents[kBins];
    double levels[kBins];
    Analysis::octaveDeviations(measured, Analysis::phaseLag, magnitude, measurable, cents, levels);
    // Relative to the notes of the same number at the tuning in force.
    const double offset = worker.inputBinsDesign[2];
    for (int k = 0; k < kBins; ++k) {
        binCents[o].cents[k].store(cents[k] + offset, std::memory_order_relaxed);
        binCents[o].levels[k].store(levels[k], std::memory_order_relaxed);
    }
}

void Spectrine::ClearCents() noexcept
{
    for (CentsRow& row : binCents) {
        for (std::atomic<double>& c : row.cents)
            c.store(std::numeric_limits<double>::quiet_NaN(), std::memory_order_relaxed);
        for (std::atomic<double>& level : row.levels)
            level.store(0.0, std::memory_order_relaxed);
    }
    for (int o = 0; o < kOctaves; ++o) {
        octaveCents[o].phasePairCountdown = 0;
        octaveCents[o].rate = engine.octaveRates()[o];
        octaveCents[o].levelsApartShown = false;
        levelsApart[o].store(false, std::memory_order_relaxed);
    }
    for (OctaveRow& row : noteLevels)
        for (std::atomic<double>& level : row.values)
            level.store(0.0, std::memory_order_relaxed);
    inputOffsetCents.store(0.0, std::memory_order_relaxed);
}

void Spectrine::ComputeEstimates() noexcept
{
    if (!estimatesEnabled.load(std::memory_order_relaxed))
        return;
    // All of the estimators' state is read or written below, untouched
    // since the last job 20 ms ago.
    PrefetchBytes(&estimator, sizeof estimator);
    PrefetchBytes(&noteFrame, sizeof noteFrame);
    PrefetchBytes(&estimatePacket, sizeof estimatePacket);
    for (int o = 0; o < kOctaves; ++o) {
        // The analyser's own bins' levels are the magnitudes this job's
        // profile has just read.
        const OctaveRow& levels = levelsApart[o].load(std::memory_order_acquire) ? noteLevels[o] : binMagnitudes[o];
        for (int k = 0; k < kBins; ++k) {
            const int n = Analysis::noteOf(o, k);
            noteFrame.magnitudes[n] = levels[k].load(std::memory_order_relaxed);
            noteFrame.cents[n] = binCents[o].cents[k].load(std::memory_order_relaxed);
            noteFrame.centsLevels[n] = binCents[o].levels[k].load(std::memory_order_relaxed);
        }
    }
    const double rate = engine.octaveRates()[0];
    const double tuningHz = Tuning();
    if (rate != noteFrameDesign[0] || tuningHz != noteFrameDesign[1]) {
        noteFrameDesign[0] = rate;
        noteFrameDesign[1] = tuningHz;
        for (int k = 0; k < kBins; ++k)
            noteFrame.nominalCycles[k] = rate > 0.0 ? Cqt::binFrequency(tuningHz, 0, k) / rate : 0.0;
    }
    noteFrame.inputOffsetCents = inputOffsetCents.load(std::memory_order_relaxed);
    const Analysis::Estimates& e = estimator.update(noteFrame, tuningHz);
    // The octave workers centre the input's bins on a confident estimate.
    // Stored only when it moves: a store takes the cache line from the nine
    // octave workers that read it every run.
    if (estimator.inputOffsetCents() != noteFrame.inputOffsetCents)
        inputOffsetCents.store(estimator.inputOffsetCents(), std::memory_order_relaxed);
    const Analysis::NoteSpectrum& spectrum = estimator.spectrum();
    double* v = estimatePacket.values;
    v[0] = e.tuningHz;
    v[1] = e.tuningConfidence;
    v[2] = e.chord.none() ? -1.0 : static_cast<double>(e.chord.root);
    v[3] = e.chord.none() ? -1.0 : static_cast<double>(static_cast<int>(e.chord.quality));
    v[4] = e.chord.none() ? -1.0 : static_cast<double>(e.chord.bass);
    v[5] = static_cast<double>(e.keyTonic);
    v[6] = static_cast<double>(e.keyMode);
    v[7] = e.keyStrength;
    // Each deviation with the analyser bin nearest to it (one beyond its
    // octave's is left out), and only where the whole spectrum agrees that
    // the note is a partial.
    for (int i = 0; i < kOctaves * kBins; ++i)
        v[estimateCentsOffset + i] = std::numeric_limits<double>::quiet_NaN();
    for (int o = 0; o < kOctaves; ++o)
        for (int k = 0; k < kBins; ++k) {
            const int n = Analysis::noteOf(o, k);
            v[estimateLevelsOffset + o * kBins + k] = noteFrame.magnitudes[n];
            const double c = noteFrame.cents[n];
            if (!spectrum.salient[n] || std::isnan(c))
                continue;
            const int shift = static_cast<int>(std::lround(c / 100.0));
            if (k + shift >= 0 && k + shift < kBins)
                v[estimateCentsOffset + o * kBins + k + shift] = c - 100.0 * shift;
        }
    v[estimateInputOffsetIndex] = noteFrame.inputOffsetCents;
    estimateQueue.push(estimatePacket);
}

void Spectrine::ComputePitchClasses() noexcept
{
    double magnitudes[kOctaves][kBins];
    for (int o = 0; o < kOctaves; ++o)
        for (int k = 0; k < kBins; ++k)
            magnitudes[o][k] = binMagnitudes[o][k].load(std::memory_order_relaxed);
    FeatureMath::pitchClassProfile(magnitudes, pitchClassValues);
    std::copy(std::begin(pitchClassValues), std::end(pitchClassValues), pitchClassPacket.values);
    pitchClassQueue.push(pitchClassPacket);
}

void Spectrine::ComputeOctaveMeans() noexcept
{
    double magnitudes[kOctaves][kBins];
    for (int o = 0; o < kOctaves; ++o)
        for (int k = 0; k < kBins; ++k)
            magnitudes[o][k] = binMagnitudes[o][k].load(std::memory_order_relaxed);
    FeatureMath::octaveMeans(magnitudes, octaveMeans);
    std::copy(std::begin(octaveMeans), std::end(octaveMeans), octaveMeanPacket.values);
    octaveMeanQueue.push(octaveMeanPacket);
}

// ---------------------------------------------------------------------------
// Reset

int64_t Spectrine::IntervalFor(double hopPeriodMs) noexcept
{
    if (!(hopPeriodMs >= static_cast<double>(kMinIntervalMs)))
        return kMinIntervalMs;
    if (hopPeriodMs >= static_cast<double>(kMaxIntervalMs))
        return kMaxIntervalMs;
    return static_cast<int64_t>(hopPeriodMs);
}

void Spectrine::StopWorkers()
{
    for (std::unique_ptr<PeriodicWorker>& worker : octaveWorkers)
        worker->stop();
    pitchClassWorker->stop();
    octaveMeanWorker->stop();
}

void Spectrine::OnReset()
{
    std::lock_guard lock(resetLock);
    const double sampleRate = GetSampleRate();
    const int blockSize = GetBlockSize();

    // Waits for running jobs: from here until the workers start again,
    // nothing reads what the steps below rewrite.
    StopWorkers();

    // Until the engine is laid out and the copy sized, the audio path only
    // passes through: an allocation failure below leaves it that way.
    inputCopy.clear();
    workersPrepared = false;
    for (int o = 0; o < kOctaves; ++o)
        engine.setHopSize(o, Cqt::hopSize(o));
    // The tuning in force; a change still on its way is applied by the next
    // block, which rebuilds the kernels anyway.
    engine.setTuningNow(Tuning());
    engine.computeBinFrequencies();
    // Also raises kernelsDirty: the first block rebuilds for the new rate.
    engine.initialise(sampleRate, blockSize);
    inputCopy.resize(static_cast<size_t>(std::max(0, blockSize)), 0.0);

    for (OctaveRow& row : binMagnitudes)
        for (std::atomic<double>& m : row.values)
            m.store(0.0, std::memory_order_relaxed);
    std::fill(std::begin(pitchClassValues), std::end(pitchClassValues), 0.0);
    std::fill(std::begin(octaveMeans), std::end(octaveMeans), 0.0);

    for (OctavePacketRecord& record : octavePackets)
        StampHeader(record.packet, cqtDisplayTag);
    StampHeader(pitchClassPacket, noteDistributionTag);
    StampHeader(octaveMeanPacket, octaveMagnitudesTag);
    StampHeader(estimatePacket, estimatesTag);
    ClearCents();
    estimator.reset();

    // Thread creation publishes the intervals to the new threads.
    for (int o = 0; o < kOctaves; ++o)
        octaveWorkers[static_cast<size_t>(o)]->setInterval(IntervalFor(engine.hopPeriodsMs()[o]));
    pitchClassWorker->setInterval(kFeatureIntervalMs);
    octaveMeanWorker->setInterval(kFeatureIntervalMs);

    workersPrepared = true;
    // Processing stops at a deactivation: its workers stay stopped until the
    // next activation.
    if (!workersEnabled || IsDeactivating())
        return;
    StartWorkers();
}

void Spectrine::StartWorkers()
{
    // Each keeps its resting state: a reset while no editor is open starts
    // threads that make no timed wake-up.
    try {
        for (std::unique_ptr<PeriodicWorker>& worker : octaveWorkers)
            worker->start();
        pitchClassWorker->start();
        octaveMeanWorker->start();
    } catch (...) {
        // Whichever framework path started them, a failed start leaves the
        // audio path at pass-through until a reset succeeds; the workers
        // that did start keep running.
        inputCopy.clear();
        workersPrepared = false;
        throw;
    }
}

void Spectrine::OnActivate(bool active)
{
    std::lock_guard lock(resetLock);
    if (!active) {
        StopWorkers();
        return;
    }
    bool anyStopped = !pitchClassWorker->running() || !octaveMeanWorker->running();
    for (const std::unique_ptr<PeriodicWorker>& worker : octaveWorkers)
        anyStopped = anyStopped || !worker->running();
    if (workersEnabled && workersPrepared && anyStopped)
        StartWorkers();
}

// ---------------------------------------------------------------------------
// Editor open or closed

void Spectrine::SetWorkersResting(bool resting)
{
    for (std::unique_ptr<PeriodicWorker>& worker : octaveWorkers)
        worker->setResting(resting);
    pitchClassWorker->setResting(resting);
    octaveMeanWorker->setResting(resting);
}

void Spectrine::OnUIOpen()
{
    // A worker's first run follows one interval from now, on the octave
    // histories the audio thread kept filling.
    SetWorkersResting(false);
}

void Spectrine::OnUIClose()
{
    SetWorkersResting(true);
    // Once every worker rests, one idle run drops what they queued, so the
    // next editor starts from the current sound, not from this moment's.
    RequestIdle();
}

// ---------------------------------------------------------------------------
// Jobs without threads

void Spectrine::SetWorkersEnabled(bool enabled)
{
    std::lock_guard lock(resetLock);
    workersEnabled = enabled;
    if (!enabled)
        StopWorkers();
}

PeriodicWorker* Spectrine::Worker(int index) const noexcept
{
    if (index >= 0 && index < kOctaves)
        return octaveWorkers[static_cast<size_t>(index)].get();
    if (index == kOctaves)
        return pitchClassWorker.get();
    if (index == kOctaves + 1)
        return octaveMeanWorker.get();
    return nullptr;
}

int64_t Spectrine::WorkerInterval(int index) const noexcept
{
    const PeriodicWorker* w = Worker(index);
    return w != nullptr ? w->interval() : 0;
}

void Spectrine::RunWorkerJob(int index) noexcept
{
    // A worker thread flushes subnormals for its whole life; a job run by
    // hand gets the same arithmetic for its length, and the caller's mode
    // back afterwards.
    const Cqt::ScopedDenormalFlush flush;
    // The same calls as the jobs bound in BuildWorkers.
    if (index >= 0 && index < kOctaves)
        ProcessOctave(Cqt::ScheduleElement{0, index, 0});
    else if (index == kOctaves) {
        ComputePitchClasses();
        ComputeEstimates();
    }
    else if (index == kOctaves + 1)
        ComputeOctaveMeans();
}
