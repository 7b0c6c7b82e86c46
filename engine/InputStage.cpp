#include "engine/InputStage.h"

#include "engine/OctaveLayout.h"

#include <algorithm>

namespace Cqt {

InputStage::InputStage() {
    inputBuffer.resize(initialBufferRequest);
    for (CircularBuffer& ring : octaveBuffers) ring.resize(initialBufferRequest);
}

void InputStage::initialise(double sampleRate, int32_t L, int32_t octaveRingRequest) {
    const int32_t length = clampBlockLength(L);
    const DecimationLayout layout = computeDecimationLayout(sampleRate, length);
    baseRate = layout.baseRate;
    octaveShift = layout.octaveShift;
    initialStageCount = layout.initialStageCount;
    // A multiple of 2^initialStageCount, so every initial stage sees an even
    // block and none has a sample left over (L itself when it divides).
    const int32_t gathered = Cqt::gatherLength(length, initialStageCount);

    inputBuffer.resize(inputBufferRequest(length, initialStageCount));
    blockScratch.assign(static_cast<std::size_t>(gathered), 0.0);
    pendingCount = 0;
    blockLength = length;
    gatherLength = gathered;

    initialDecimators.clear();
    for (int32_t i = 0; i < initialStageCount; ++i) {
        auto stage = std::make_unique<HalfBandDecimator>();
        stage->configure(stageBlockLength(gathered, i), false, transitionWidth);
        initialDecimators.push_back(std::move(stage));
    }
    baseBlockLength = initialDecimators.empty() ? gathered : initialDecimators.back()->outputLength();

    blockStageCount = layout.blockStageCount;
    perSampleCount = layout.perSampleCount;
    perSampleStageCount = layout.perSampleStageCount;

    for (int32_t s = 0; s < cascadeLength; ++s) {
        cascade[s].configure(stageBlockLength(baseBlockLength, s), s >= blockStageCount, transitionWidth);
    }

    producedFlags.clear();
    for (int i = 0; i < 2; ++i) {
        runValues[i].clear();
        runOrigins[i].clear();
    }
    if (blockStageCount < cascadeLength) {
        producedFlags.assign(static_cast<std::size_t>(perSampleCount), {});
        for (int i = 0; i < 2; ++i) {
            runValues[i].assign(static_cast<std::size_t>(perSampleCount), 0.0);
            runOrigins[i].assign(static_cast<std::size_t>(perSampleCount), 0);
        }
    }

    const uint64_t request = static_cast<uint64_t>(
        std::clamp(octaveRingRequest, int32_t{1}, maximumBlockLength + frameLength));
    for (CircularBuffer& ring : octaveBuffers) ring.resize(request);
}

void InputStage::process(const double* samples, int32_t count) noexcept {
    if (blockLength <= 0 || gatherLength <= 0) return;
    // Pieces of at most L keep fewer than G + L samples pending, so every
    // gather reads inside the input ring's L + max(L, G) slots.
    while (count > 0) {
        const int32_t piece = std::min(count, blockLength);
        processPiece(samples, piece);
        samples += piece;
        count -= piece;
    }
}

void InputStage::processPiece(const double* samples, int32_t count) noexcept {
    inputBuffer.write(samples, count);
    uint64_t pending = pendingCount + static_cast<uint64_t>(count);
    const uint64_t length = static_cast<uint64_t>(gatherLength);
    // Every whole block now pending, oldest first. Fewer than G were pending
    // and at most L arrived, so this runs at most twice (G <= L < G + m when
    // L >= m, and G = m > L otherwise), and fewer than G stay pending.
    while (pending >= length) {
        // The G oldest samples not yet gathered, oldest first.
        inputBuffer.read(blockScratch.data(), static_cast<int32_t>(pending - 1), gatherLength);
        pending -= length;
        decimateGatheredBlock();
    }
    pendingCount = pending;
}

namespace {

// Samples a block-mode stage has just delivered. Equal to outputLength for
// every stage configured with buffers; the bound only matters if a failed
// set-up left a coefficients-only stage where a block stage should be.
int32_t delivered(const HalfBandDecimator& stage) noexcept {
    return std::min(stage.outputLength(), stage.outputCapacity());
}

} // namespace

void InputStage::decimateGatheredBlock() noexcept {
    const double* x = blockScratch.data();
    int32_t n = gatherLength;
    for (const auto& stage : initialDecimators) {
        x = stage->processBlock(x, n);
        n = delivered(*stage);
    }
    octaveBuffers[0].write(x, n);

    for (int32_t s = 0; s < blockStageCount; ++s) {
        x = cascade[s].processBlock(x, n);
        n = delivered(cascade[s]);
        octaveBuffers[s + 1].write(x, n);
    }

    // The per-sample stages. A stage passes a sample on only when it
    // completes a pair, so sample j descends as deep as the pairing allows.
    // Each stage's results depend only on the samples it receives, in order,
    // so the stages run one after another over the whole pass (each as one
    // pipelined run) rather than sample by sample: every stage and every
    // ring gets the same samples in the same order, and the flags come out
    // the same. `origin` remembers which sample j each value descends from.
    const int32_t perSample = std::min({perSampleCount, n, static_cast<int32_t>(producedFlags.size()),
                                        static_cast<int32_t>(runOrigins[0].size())});
    if (perSample <= 0) return;
    for (int32_t j = 0; j < perSample; ++j) {
        producedFlags[static_cast<std::size_t>(j)].reset();
        runOrigins[0][static_cast<std::size_t>(j)] = j;
    }
    const double* values = x;
    int32_t count = perSample;
    int current = 0;
    for (int32_t l = 0; l < perSampleStageCount && count > 0; ++l) {
        const int32_t s = blockStageCount + l;
        // The samples that complete a pair: every second one, from the first
        // if the stage is waiting for a pair's second sample.
        const int32_t first = cascade[s].midPair() ? 0 : 1;
        double* produced = runValues[current].data();
        const int32_t made = cascade[s].processRun(values, count, produced);
        const int32_t* from = runOrigins[current].data();
        int32_t* to = runOrigins[1 - current].data();
        for (int32_t i = 0; i < made; ++i) {
            const int32_t j = from[first + 2 * i];
            producedFlags[static_cast<std::size_t>(j)][static_cast<std::size_t>(l)] = true;
            to[i] = j;
        }
        octaveBuffers[s + 1].write(produced, made);
        values = produced;
        count = made;
        current = 1 - current;
    }
}

} // namespace Cqt
