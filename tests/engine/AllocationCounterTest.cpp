// Replaces the global allocation functions of the test binary with counting
// versions over malloc/free; see AllocationCounter.h.

#include "tests/engine/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Per thread, so that allocations of other threads never disturb a count.
thread_local int64_t allocations = 0;

void* allocate(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

// Over-aligned blocks come from malloc too (there is no aligned_alloc on
// every runtime): the block is over-allocated, aligned inside, and the
// pointer malloc gave is kept just before the aligned address.
void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    ++allocations;
    const std::size_t align = static_cast<std::size_t>(alignment);
    if (size > SIZE_MAX - align - sizeof(void*)) throw std::bad_alloc();
    void* raw = std::malloc(size + align + sizeof(void*));
    if (raw == nullptr) throw std::bad_alloc();
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
    void* aligned = reinterpret_cast<void*>((first + align - 1) / align * align);
    std::memcpy(static_cast<char*>(aligned) - sizeof(void*), &raw, sizeof raw);
    return aligned;
}

// Out of line: GCC would otherwise see free() paired with an inlined new
// expression and warn about a mismatch that the replacement makes correct.
[[gnu::noinline]] void release(void* p) noexcept { std::free(p); }

[[gnu::noinline]] void releaseAligned(void* p) noexcept {
    if (p == nullptr) return;
    void* raw = nullptr;
    std::memcpy(&raw, static_cast<char*>(p) - sizeof(void*), sizeof raw);
    std::free(raw);
}

} // namespace

int64_t TestSupport::allocationCount() noexcept { return allocations; }

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
// The non-throwing forms too, so that no runtime (a sanitizer, say) pairs
// its own allocation with the release below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try { return allocate(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try { return allocate(size); } catch (...) { return nullptr; }
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    try { return allocateAligned(size, a); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    try { return allocateAligned(size, a); } catch (...) { return nullptr; }
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned(p); }

namespace {

TEST(AllocationCounter, SeesEveryFormOfNew) {
    EXPECT_EQ(TestSupport::allocationsDuring([] { auto p = std::make_unique<int>(1); }), 1);
    EXPECT_EQ(TestSupport::allocationsDuring([] { std::vector<double> v(10); }), 1);
    struct alignas(64) Line { double x[8]; };
    EXPECT_EQ(TestSupport::allocationsDuring([] { auto p = std::make_unique<Line>(); }), 1);
    EXPECT_EQ(TestSupport::allocationsDuring([] { auto p = std::unique_ptr<int>(new (std::nothrow) int(2)); }), 1);
    EXPECT_EQ(TestSupport::allocationsDuring([] {}), 0);
}

} // namespace
