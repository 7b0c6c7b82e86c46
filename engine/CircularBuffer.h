#pragma once
// A power-of-two ring of samples, written at the newest end and read counting
// back from the newest sample.
//
// Threads: one writer (the audio thread, inside the input stage) and any
// number of readers (octave workers) at the same time, without a lock.
// Every slot is a relaxed atomic, so a reader that falls a whole block behind
// gets a mixture of older and newer samples rather than undefined behaviour;
// writeIndex is published with release after the samples of a write() are
// stored, and read with acquire, so a reader never sees a position ahead of
// its samples. resize() is set-up only and must not overlap either side.

#include <atomic>
#include <cstdint>
#include <memory>

namespace Cqt {

class CircularBuffer {
public:
    // Starts as a one-slot ring so that every operation is defined before
    // the owner sizes it.
    CircularBuffer() { resize(1); }
    CircularBuffer(const CircularBuffer&) = delete;
    CircularBuffer& operator=(const CircularBuffer&) = delete;

    // Set-up only. capacity becomes the smallest power of two not below
    // request (request >= 1; 0 is treated as 1). Existing slots keep their
    // samples, new slots are 0, and writing restarts so that the next sample
    // lands in slot 1.
    void resize(uint64_t request);

    // Audio thread, never blocks or allocates. Appends count samples, oldest
    // first; count <= 0 appends nothing.
    void write(const double* samples, int32_t count) noexcept;

    // Any thread, never blocks or allocates. Copies count consecutive samples,
    // the first being `back` positions before the newest (back = 0 names the
    // newest). The caller keeps back < capacity; positions wrap in any case,
    // so no slot outside the ring is ever touched.
    void read(double* destination, int32_t back, int32_t count) const noexcept;

    uint64_t capacity() const noexcept { return slotCount; }
    uint64_t mask() const noexcept { return slotCount - 1; }
    uint64_t writeIndex() const noexcept { return newest.load(std::memory_order_acquire); }

private:
    std::unique_ptr<std::atomic<double>[]> slots;
    uint64_t slotCount = 0;
    std::atomic<uint64_t> newest{0};
};

} // namespace Cqt
