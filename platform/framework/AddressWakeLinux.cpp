// Linux: libstdc++'s atomic wait and notify on a 32-bit word are a futex
// wait and a futex wake, with no user-space lock.
#include "platform/framework/AddressWake.h"

namespace iplug {

void WaitWhileEqual(const std::atomic<uint32_t>& word, uint32_t value) noexcept
{
    word.wait(value, std::memory_order_acquire);
}

void WakeOne(std::atomic<uint32_t>& word) noexcept
{
    word.notify_one();
}

void WakeAll(std::atomic<uint32_t>& word) noexcept
{
    word.notify_all();
}

} // namespace iplug
