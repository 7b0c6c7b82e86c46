// Windows: WaitOnAddress and WakeByAddress*, which take no user-space lock
// (MinGW's libstdc++ has no futex path, so std::atomic's notify would lock a
// mutex from its pool).
#include "platform/framework/AddressWake.h"
#include "platform/win32/Win32.h"

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "the word is waited on in place");
static_assert(std::atomic<uint32_t>::is_always_lock_free);

namespace iplug {
namespace {

volatile void* Address(const std::atomic<uint32_t>& word) noexcept
{
    return const_cast<std::atomic<uint32_t>*>(&word);
}

} // namespace

void WaitWhileEqual(const std::atomic<uint32_t>& word, uint32_t value) noexcept
{
    // WaitOnAddress may return spuriously (and returns at once when the word
    // already differs): check again.
    while (word.load(std::memory_order_acquire) == value)
        WaitOnAddress(Address(word), &value, sizeof value, INFINITE);
}

void WakeOne(std::atomic<uint32_t>& word) noexcept
{
    WakeByAddressSingle(const_cast<void*>(Address(word)));
}

void WakeAll(std::atomic<uint32_t>& word) noexcept
{
    WakeByAddressAll(const_cast<void*>(Address(word)));
}

} // namespace iplug
