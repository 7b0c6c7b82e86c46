#pragma once
// What every COM-facing object repeats: its reference count and its table of
// the interfaces it answers in queryInterface.

#include "platform/vst3/abi/Base.h"

#include <atomic>
#include <initializer_list>

namespace iplug::vst3 {

// An atomic reference count (hosts addRef and release from several threads).
class RefCount {
public:
    explicit RefCount(Steinberg::uint32 initial) noexcept : mCount(initial) {}

    // Both return the new count.
    Steinberg::uint32 AddRef() noexcept { return mCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    // The caller destroys the object when this returns 0. acq_rel: the thread
    // that drops the last reference sees every write made through the
    // others before it destroys the object.
    Steinberg::uint32 Release() noexcept { return mCount.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    // For an object that outlives its references: an extra release stays at 0.
    Steinberg::uint32 ReleaseNotBelowZero() noexcept
    {
        Steinberg::uint32 count = mCount.load(std::memory_order_relaxed);
        while (count > 0 && !mCount.compare_exchange_weak(count, count - 1, std::memory_order_relaxed)) {
        }
        return count > 0 ? count - 1 : 0;
    }

private:
    std::atomic<Steinberg::uint32> mCount;
};

// One row of an interface table: the pointer handed out (the object cast to
// the interface) for each of the identifiers listed.
struct InterfaceEntry {
    void* pointer;
    std::initializer_list<Steinberg::Uid> iids;
};

// queryInterface's whole answer: null arguments are kInvalidArgument, an
// identifier in no row is kNoInterface with *obj null; otherwise *obj is the
// row's pointer, the object is addRef'd (through addRef) and kResultOk.
template <typename Object>
Steinberg::tresult QueryInterface(Object& object, const Steinberg::TUID iid, void** obj,
                                  std::initializer_list<InterfaceEntry> table)
{
    if (obj == nullptr)
        return Steinberg::kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr)
        return Steinberg::kInvalidArgument;
    for (const InterfaceEntry& entry : table) {
        for (const Steinberg::Uid& id : entry.iids) {
            if (id.matches(iid)) {
                *obj = entry.pointer;
                object.addRef();
                return Steinberg::kResultOk;
            }
        }
    }
    return Steinberg::kNoInterface;
}

} // namespace iplug::vst3
