#pragma once
// The engine's multi-rate front end: turns the analysed channel, block by
// block as the host delivers it, into nine octave histories. Raw samples are
// gathered into blocks of G (gatherLength in OctaveLayout.h): the host's
// maximum block size L, rounded down to a multiple of m = 2^initialStageCount
// (or m itself when L < m), because the initial stages take their input in
// pairs and a block that did not halve evenly would leave a sample over at
// some stage. G = L whenever m divides L. Each gathered block passes the
// initial half-band stages down to the base rate (octave 0) and then the
// 8-stage cascade, stage s taking octave s to octave s + 1. A call gathers
// every whole block pending (at most two when count <= L), so no raw sample
// is ever dropped and the blocks keep arrival order.
// Cascade stages run on whole blocks while the block length keeps halving
// evenly; below the first odd length the remaining stages run sample by
// sample, so a deep octave receives the floor or the ceiling of its average
// count per block depending on the pairing state above it.
//
// Delay: samples wait in the input ring until a whole block of G has gathered,
// so up to G - 1 raw samples may be pending; the filters add their own small
// group delay per stage.
//
// Threads: initialise() is set-up only and never overlaps process(); process()
// runs on the audio thread and never allocates, locks or waits. The octave
// rings are read at the same time by the octave workers (see CircularBuffer.h).

#include "engine/CircularBuffer.h"
#include "engine/Constants.h"
#include "engine/HalfBandDecimator.h"

#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

namespace Cqt {

class InputStage {
public:
    // Set-up. The empty state: rings sized for 128 samples, no block length,
    // so process() appends nothing until the first initialise().
    InputStage();
    InputStage(const InputStage&) = delete;
    InputStage& operator=(const InputStage&) = delete;

    // Set-up. Lays the stage out for a host sample rate and maximum block
    // size L and sizes every octave ring for `octaveRingRequest` samples
    // (the engine passes L + 512). L is clamped to 0 .. maximumBlockLength
    // and the request to 1 .. maximumBlockLength + 512, so no set-up can ask
    // for unbounded memory; L = 0 (or less) leaves the stage quiet. Samples
    // already in the rings and the cascade's filter memories are kept; every
    // ring restarts writing at slot 1, and the initial stages start afresh.
    void initialise(double sampleRate, int32_t L, int32_t octaveRingRequest);

    // Audio thread, never blocks or allocates. Appends one block of the
    // analysed channel and decimates every whole block of G now pending.
    // count should not exceed L; a longer block is taken in pieces of L, so
    // it is decimated just as if the caller had split it.
    void process(const double* samples, int32_t count) noexcept;

    double transitionWidth = Cqt::transitionWidth;
    int32_t initialStageCount = 0;
    // L: the host's maximum block size, the longest call taken in one piece.
    int32_t blockLength = 0;
    // G: raw samples gathered before one pass through the stages.
    int32_t gatherLength = 0;
    // Samples per pass that reach the base rate: G / 2^initialStageCount.
    int32_t baseBlockLength = 0;
    // Initial stages, first to last; created afresh by every initialise().
    std::vector<std::unique_ptr<HalfBandDecimator>> initialDecimators;
    HalfBandDecimator cascade[cascadeLength];
    // Ring o holds octave o; the octave units keep references, so they never move.
    CircularBuffer octaveBuffers[octaveCount];
    // True rate of ring 0, and how many octaves the notes move down the
    // rings (see OctaveLayout.h).
    double baseRate = 44100.0;
    int32_t octaveShift = 0;
    int32_t blockStageCount = 0;
    int32_t perSampleCount = 0;
    int32_t perSampleStageCount = 0;
    // For each sample of the last gathered block's per-sample pass, bit l
    // tells whether per-sample stage l produced an output (only the low
    // perSampleStageCount bits used).
    std::vector<std::bitset<cascadeLength>> producedFlags;
    CircularBuffer inputBuffer;
    // One gathered block, G samples.
    std::vector<double> blockScratch;
    // Raw samples in inputBuffer not yet gathered into a block; below G.
    uint64_t pendingCount = 0;

private:
    void processPiece(const double* samples, int32_t count) noexcept;
    // The per-sample pass's work space, perSampleCount long: the values a
    // per-sample stage produced and the sample each descends from, in two
    // sets used in turn from stage to stage.
    std::vector<double> runValues[2];
    std::vector<int32_t> runOrigins[2];
    void decimateGatheredBlock() noexcept;
};

} // namespace Cqt
