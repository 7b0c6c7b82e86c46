/*
 * Stands in for the host on the other side of the plug-in's interfaces. A test fills Changes and
 * hangs it on the process data, and the plug-in reads each Queue back by index; MemoryStream
 * carries state between a save and a restore, with one position shared by reading and writing, so
 * a test rewinds it in between. Handler differs from the rest: it keeps a real reference count and
 * records what the plug-in reports.
 */
#pragma once
// Minimal host-side objects for driving a plug-in instance in-process:
// parameter queues with fixed storage (nothing allocates while a block is
// processed), a memory stream and a component handler that counts calls.
// Reference counts are not tracked: the test owns these objects.

#include "platform/vst3/abi/IBStream.h"
#include "platform/vst3/abi/IComponentHandler.h"
#include "platform/vst3/abi/IComponentHandler2.h"
#include "platform/vst3/abi/IParamValueQueue.h"
#include "platform/vst3/abi/IParameterChanges.h"

#include <array>
#include <atomic>
#include <cstring>
#include <vector>

namespace fakehost {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Base for objects that live on the stack or as members. Each query is refused and the count is a
// constant 1, so release never destroys anything.
template <typename Interface>
struct Unowned : Interface {
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// The changes of one parameter within a block, read-only for the plug-in: addPoint refuses.
struct Queue : Unowned<IParamValueQueue> {
    ParamID id = 0;
    int32 count = 0;
    std::array<ParamValue, 4> values{};

    ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return count; }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, ParamValue& value) override
    {
        if (index < 0 || index >= count)
            return kInvalidArgument;
        // The index doubles as the sample offset: point 0 falls on sample 0, point 1 on sample 1.
        offset = index;
        value = values[static_cast<size_t>(index)];
        return kResultOk;
    }
    tresult PLUGIN_API addPoint(int32, ParamValue, int32&) override { return kResultFalse; }
};

struct Changes : Unowned<IParameterChanges> {
    // Room for eight parameters per block. Add relies on the test to stay within that between two
    // calls of Clear.
    std::array<Queue, 8> queues;
    int32 count = 0;

    // Resetting the count is enough, as Add overwrites the id, count and values of the slot it
    // takes.
    void Clear() { count = 0; }
    void Add(ParamID id, ParamValue last)
    {
        Queue& q = queues[static_cast<size_t>(count++)];
        q.id = id;
        // Two points, so a reader has to take the last one: Add(3, 0.25) yields 0.0 and then 0.25.
        // The two trailing zeros lie beyond the count and are never handed out.
        q.count = 2;
        q.values = {0.0, last, 0.0, 0.0};
    }

    int32 PLUGIN_API getParameterCount() override { return count; }
    IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        // Slots past the count may still hold an earlier block's queue, so they are answered with
        // null.
        return index >= 0 && index < count ? &queues[static_cast<size_t>(index)] : nullptr;
    }
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID&, int32&) override { return nullptr; }
};

struct MemoryStream : Unowned<IBStream> {
    std::vector<char> bytes;
    size_t pos = 0;

    tresult PLUGIN_API read(void* buffer, int32 n, int32* got) override
    {
        // Takes what is left at most: with 10 bytes stored and the position at 8, a request for 4
        // copies 2. A negative request copies none. The result is kResultOk even then, so only the
        // count in got shows a short read.
        const size_t take = std::min(bytes.size() - pos, static_cast<size_t>(std::max(0, n)));
        std::memcpy(buffer, bytes.data() + pos, take);
        pos += take;
        if (got)
            *got = static_cast<int32>(take);
        return kResultOk;
    }
    tresult PLUGIN_API write(void* buffer, int32 n, int32* put) override
    {
        const char* b = static_cast<const char*>(buffer);
        bytes.insert(bytes.begin() + static_cast<long>(pos), b, b + n);
        pos += static_cast<size_t>(n);
        if (put)
            *put = n;
        return kResultOk;
    }
    tresult PLUGIN_API seek(int64 p, int32, int64* result) override
    {
        pos = static_cast<size_t>(p);
        if (result)
            *result = p;
        return kResultOk;
    }
    tresult PLUGIN_API tell(int64* p) override
    {
        *p = static_cast<int64>(pos);
        return kResultOk;
    }
};

// Answers IComponentHandler2 too, as most hosts do.
struct Handler : IComponentHandler, IComponentHandler2 {
    // Atomic because the plug-in's idle thread may report here while the test thread polls the
    // values.
    std::atomic<int> restarts{0};
    std::atomic<int> lastRestartFlags{0};
    std::atomic<int> setDirtyFalse{0};
    std::atomic<int> refs{1};

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        // Both bases are interfaces with their own table, so each cast must select the matching
        // one. A plain FUnknown query goes to IComponentHandler below, which keeps the object's
        // identity pointer the same.
        if (IComponentHandler2::iid.matches(iid)) {
            *obj = static_cast<IComponentHandler2*>(this);
            ++refs;
            return kResultOk;
        }
        if (IComponentHandler::iid.matches(iid) || FUnknown::iid.matches(iid)) {
            *obj = static_cast<IComponentHandler*>(this);
            ++refs;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return static_cast<uint32>(++refs); }
    // Nothing is deleted at zero, since the test owns the object. The count starts at 1 for the
    // test itself, so a return to 1 shows that the plug-in has let go of its references.
    uint32 PLUGIN_API release() override { return static_cast<uint32>(--refs); }
    tresult PLUGIN_API beginEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(ParamID, ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        // Stored before the counter rises, so a thread that sees the new count also sees flags at
        // least as recent.
        lastRestartFlags = flags;
        ++restarts;
        return kResultOk;
    }
    tresult PLUGIN_API setDirty(TBool state) override
    {
        // Only calls that clear the dirty state are counted.
        if (!state)
            ++setDirtyFalse;
        return kResultOk;
    }
    tresult PLUGIN_API requestOpenEditor(FIDString) override { return kResultFalse; }
    tresult PLUGIN_API startGroupEdit() override { return kResultOk; }
    tresult PLUGIN_API finishGroupEdit() override { return kResultOk; }
};

} // namespace fakehost
