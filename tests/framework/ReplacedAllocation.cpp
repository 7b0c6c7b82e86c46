// The global allocation functions of every binary that links the counters,
// on both platforms: each allocation counts against the counting thread.
#include "tests/framework/CountedAllocation.h"

#include <cstdlib>
#include <new>

// The sanitizers bring their own allocation functions.
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)

using testing_rt::FreeAligned;

namespace {

// Serves the four unaligned forms of new. The count is taken before malloc is tried, so a request
// that fails is noted as well.
void* Allocate(std::size_t size)
{
    testing_rt::NoteAllocation();
    // malloc(0) may return null, which would read here as out of memory. Asking for 1 byte instead
    // gives an empty request a real pointer.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Blocks made here must go back through FreeAligned, not std::free, so the delete overloads with
// an alignment are their counterparts.
void* AllocateAligned(std::size_t size, std::align_val_t align)
{
    testing_rt::NoteAllocation();
    if (void* p = testing_rt::AlignedBlock(size, static_cast<std::size_t>(align)))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The function is noexcept, so a bad_alloc that left it would end the program; it is turned
    // into the null result that nothrow callers test for.
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    try {
        return AllocateAligned(size, align);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    try {
        return AllocateAligned(size, align);
    } catch (...) {
        return nullptr;
    }
}
// Pairs with the malloc in Allocate. The sized forms below drop the size, since free needs only
// the pointer.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The compiler picks the align_val_t forms for over-aligned types, the same ones whose new went
// through AllocateAligned.
void operator delete(void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }
// Reached when a constructor throws after a nothrow aligned new: the language then calls the
// delete with matching placement arguments.
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(p); }

#endif
