#pragma once
// Resting on a 32-bit word with no clock, and waking who rests there, with
// no lock on the waking side: the audio thread wakes the idle thread this
// way. std::atomic's wait and notify are not enough on every platform (where
// the standard library has no futex they go through a pool of mutexes), so
// each platform implements these with its own kernel primitive, in a file
// built only for it: a futex on Linux, WaitOnAddress on Windows.

#include <atomic>
#include <cstdint>

namespace iplug {

// Any thread but the audio thread: blocks while word holds value, with no
// time-out; returns once it reads another value (acquire, so what the waker
// wrote before changing it is seen). May return spuriously only after
// reading another value, never while word still holds value.
void WaitWhileEqual(const std::atomic<uint32_t>& word, uint32_t value) noexcept;

// Any thread, also the audio thread: lock-free, never blocks, never
// allocates. Wakes one or every thread resting in WaitWhileEqual on word.
// Change word (release) before calling it.
void WakeOne(std::atomic<uint32_t>& word) noexcept;
void WakeAll(std::atomic<uint32_t>& word) noexcept;

} // namespace iplug
