#include "engine/CircularBuffer.h"

#include <algorithm>
#include <cmath>

namespace Cqt {

void CircularBuffer::resize(uint64_t request) {
    if (request < 1) request = 1;
    // 2^ceil(log2(request)), done in integers so large requests stay exact.
    // Requests beyond 2^62 are no ring anyone can allocate; cap them so the
    // doubling cannot overflow (the allocation then fails cleanly).
    constexpr uint64_t largest = uint64_t{1} << 62;
    if (request > largest) request = largest;
    uint64_t newCount = 1;
    while (newCount < request) newCount <<= 1;

    if (newCount != slotCount) {
        auto fresh = std::make_unique<std::atomic<double>[]>(newCount);
        for (uint64_t i = 0; i < newCount; ++i) {
            const double kept = i < slotCount ? slots[i].load(std::memory_order_relaxed) : 0.0;
            fresh[i].store(kept, std::memory_order_relaxed);
        }
        slots = std::move(fresh);
        slotCount = newCount;
    }
    newest.store(0, std::memory_order_release);
}

void CircularBuffer::write(const double* samples, int32_t count) noexcept {
    const uint64_t m = slotCount - 1;
    const uint64_t start = newest.load(std::memory_order_relaxed);
    if (count <= 0) {
        newest.store(start, std::memory_order_release);
        return;
    }
    // In at most two contiguous runs (up to the end of the ring, then from
    // slot 0), with the slot pointer held in a register: the same stores in
    // the same order as one masked index per sample, without the per-sample
    // reload and mask. A count above the capacity wraps over itself, as before.
    std::atomic<double>* const ring = slots.get();
    uint64_t index = (start + 1) & m;
    uint64_t left = static_cast<uint64_t>(count);
    while (left > 0) {
        const uint64_t run = std::min(left, slotCount - index);
        for (uint64_t i = 0; i < run; ++i) ring[index + i].store(samples[i], std::memory_order_relaxed);
        samples += run;
        left -= run;
        index = (index + run) & m;
    }
    // Release: a reader that sees this position also sees every sample above.
    newest.store((index - 1) & m, std::memory_order_release);
}

void CircularBuffer::read(double* destination, int32_t back, int32_t count) const noexcept {
    const uint64_t m = slotCount - 1;
    const uint64_t end = newest.load(std::memory_order_acquire);
    // Same slot as the 32-bit "p = writeIndex - back, plus capacity if
    // negative" rule for every back below capacity, and always inside the ring.
    uint64_t p = (end - static_cast<uint64_t>(static_cast<int64_t>(back))) & m;
    // Contiguous runs, as in write().
    const std::atomic<double>* const ring = slots.get();
    uint64_t left = count > 0 ? static_cast<uint64_t>(count) : 0;
    while (left > 0) {
        const uint64_t run = std::min(left, slotCount - p);
        for (uint64_t i = 0; i < run; ++i) destination[i] = ring[p + i].load(std::memory_order_relaxed);
        destination += run;
        left -= run;
        p = (p + run) & m;
    }
}

} // namespace Cqt
