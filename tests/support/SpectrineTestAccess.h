#pragma once
// The way tests and benchmarks reach into a Spectrine instance: the members
// they set up, look at or drive by hand, each under its own name. Only test
// and benchmark targets see this folder; what ships uses Spectrine's public
// functions alone.
//
// Every member keeps the thread rules written at its declaration in
// plugin/Spectrine.h: this type hands out references, it adds no
// synchronisation. In short, the workers and packets belong to the set-up
// thread while the workers are stopped (or to the job's own thread), the
// queues' consumer side to one thread at a time, and the atomics to anyone.

#include "plugin/Spectrine.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>

struct SpectrineTestAccess {
    static constexpr int kOctaves = Spectrine::kOctaves;
    static constexpr int kBins = Spectrine::kBins;
    using BinValues = Spectrine::OctaveRow[kOctaves];

    // Every worker, in the order of Spectrine::RunWorkerJob's index: the
    // octave workers 0 to 8, the pitch-class worker, the octave-mean worker.
    static std::array<PeriodicWorker*, Spectrine::kWorkerCount> Workers(const Spectrine& s) noexcept
    {
        std::array<PeriodicWorker*, Spectrine::kWorkerCount> all{};
        for (int i = 0; i < Spectrine::kWorkerCount; ++i)
            all[static_cast<size_t>(i)] = s.Worker(i);
        return all;
    }
    // Set-up thread: puts `worker` in the place of worker `index` (as
    // Workers counts them); the old one is stopped and destroyed.
    static void ReplaceWorker(Spectrine& s, int index, std::unique_ptr<PeriodicWorker> worker)
    {
        if (index < kOctaves)
            s.octaveWorkers[static_cast<size_t>(index)] = std::move(worker);
        else if (index == kOctaves)
            s.pitchClassWorker = std::move(worker);
        else
            s.octaveMeanWorker = std::move(worker);
    }

    static Cqt::ConstantQTransform& Engine(Spectrine& s) noexcept { return s.engine; }
    static const Cqt::ConstantQTransform& Engine(const Spectrine& s) noexcept { return s.engine; }
    // Samples of the analysed channel the audio path holds per block.
    static size_t InputCopySize(const Spectrine& s) noexcept { return s.inputCopy.size(); }

    // The jobs' results and working records.
    static BinValues& BinMagnitudes(Spectrine& s) noexcept { return s.binMagnitudes; }
    static const BinValues& BinMagnitudes(const Spectrine& s) noexcept { return s.binMagnitudes; }
    static double (&PitchClassValues(Spectrine& s) noexcept)[kBins] { return s.pitchClassValues; }
    static double (&OctaveMeans(Spectrine& s) noexcept)[kOctaves] { return s.octaveMeans; }
    static OctavePacket& OctavePacketOf(Spectrine& s, int octave) noexcept { return s.octavePackets[octave].packet; }
    static PitchClassPacket& PitchClassPacketOf(Spectrine& s) noexcept { return s.pitchClassPacket; }
    static OctaveMeanPacket& OctaveMeanPacketOf(Spectrine& s) noexcept { return s.octaveMeanPacket; }

    // The queues to the idle thread; a test that pops them stands in for it.
    static PacketQueue<OctavePacket>& OctaveQueue(Spectrine& s, int octave) noexcept { return s.octaveQueues[octave]; }
    static PacketQueue<PitchClassPacket>& PitchClassQueue(Spectrine& s) noexcept { return s.pitchClassQueue; }
    static PacketQueue<OctaveMeanPacket>& OctaveMeanQueue(Spectrine& s) noexcept { return s.octaveMeanQueue; }
    static PacketQueue<EstimatePacket>& EstimateQueue(Spectrine& s) noexcept { return s.estimateQueue; }

    // Any thread: whether the octave jobs measure cents and the pitch-class
    // job makes estimates (the benchmark compares the two).
    static void SetEstimatesEnabled(Spectrine& s, bool enabled) noexcept
    {
        s.estimatesEnabled.store(enabled, std::memory_order_relaxed);
    }
};
