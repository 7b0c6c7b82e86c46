#pragma once
// Host-side objects of the test host: what a VST 3 host hands to a plug-in.
// Each keeps a reference count but is owned by the test (never deleted
// through release), so a test can check that the plug-in gave back every
// reference it took: refCount() returns to 1 after the plug-in let go.

#include "platform/vst3/abi/Vst3.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <type_traits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TestHost {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Counts references without owning: tests keep these objects on the stack.
class RefCount {
public:
    uint32 add() noexcept { return ++count; }
    uint32 drop() noexcept { return --count; }
    uint32 value() const noexcept { return count.load(); }

private:
    std::atomic<uint32> count{1};
};

// Answers queryInterface for FUnknown and the interfaces listed, adjusting
// the pointer to each.
template <class Self, class First, class... Rest>
tresult answerQuery(Self* self, const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr)
        return kInvalidArgument;
    if (FUnknown::iid.matches(iid)) {
        *obj = static_cast<FUnknown*>(static_cast<First*>(self));
    } else {
        bool found = false;
        auto tryOne = [&](auto* asInterface) {
            using I = std::remove_pointer_t<decltype(asInterface)>;
            if (!found && I::iid.matches(iid)) {
                *obj = asInterface;
                found = true;
            }
        };
        tryOne(static_cast<First*>(self));
        (tryOne(static_cast<Rest*>(self)), ...);
        if (!found)
            return kNoInterface;
    }
    self->addRef();
    return kResultOk;
}

// A growable memory stream, as hosts pass for state. ISizeableStream too.
class MemoryStream final : public IBStream, public ISizeableStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        return answerQuery<MemoryStream, IBStream, ISizeableStream>(this, iid, obj);
    }
    uint32 PLUGIN_API addRef() override { return refs.add(); }
    uint32 PLUGIN_API release() override { return refs.drop(); }

    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override;
    tresult PLUGIN_API tell(int64* pos) override;
    tresult PLUGIN_API getStreamSize(int64& size) override;
    tresult PLUGIN_API setStreamSize(int64 size) override;

    const std::vector<uint8_t>& bytes() const noexcept { return data; }
    void rewind() noexcept { position = 0; }
    uint32 refCount() const noexcept { return refs.value(); }

private:
    std::vector<uint8_t> data;
    int64 position = 0;
    RefCount refs;
};

// The points of one parameter within a block.
class ParamValueQueue final : public IParamValueQueue {
public:
    explicit ParamValueQueue(ParamID id) : id(id) {}

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        return answerQuery<ParamValueQueue, IParamValueQueue>(this, iid, obj);
    }
    uint32 PLUGIN_API addRef() override { return refs.add(); }
    uint32 PLUGIN_API release() override { return refs.drop(); }

    ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32>(points.size()); }
    tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, ParamValue& value) override;
    tresult PLUGIN_API addPoint(int32 sampleOffset, ParamValue value, int32& index) override;

    struct Point {
        int32 offset;
        ParamValue value;
    };
    const std::vector<Point>& allPoints() const noexcept { return points; }

private:
    ParamID id;
    std::vector<Point> points;
    RefCount refs;
};

// The parameter queues of one block. Queues keep their addresses while the
// list grows, as the plug-in may hold them.
class ParameterChanges final : public IParameterChanges {
public:

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        return answerQuery<ParameterChanges, IParameterChanges>(this, iid, obj);
    }
    uint32 PLUGIN_API addRef() override { return refs.add(); }
    uint32 PLUGIN_API release() override { return refs.drop(); }

    int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(queues.size()); }
    IParamValueQueue* PLUGIN_API getParameterData(int32 index) override;
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) override;

    // Test side: a queue for id with the given points.
    void add(ParamID id, std::initializer_list<ParamValueQueue::Point> points);
    void clear() { queues.clear(); }
    ParamValueQueue* find(ParamID id);

private:
    std::deque<ParamValueQueue> queues;
    RefCount refs;
};

// The host application object handed to initialize.
class HostApplication final : public IHostApplication {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        return answerQuery<HostApplication, IHostApplication>(this, iid, obj);
    }
    uint32 PLUGIN_API addRef() override { return refs.add(); }
    uint32 PLUGIN_API release() override { return refs.drop(); }

    tresult PLUGIN_API getName(String128 name) override;
    // This host makes no objects for the plug-in.
    tresult PLUGIN_API createInstance(TUID cid, TUID iid, void** obj) override;

    uint32 refCount() const noexcept { return refs.value(); }

private:
    RefCount refs;
};

// Records what the controller tells the host, in order, and on which thread.
class ComponentHandler final : public IComponentHandler, public IComponentHandler2 {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        return answerQuery<ComponentHandler, IComponentHandler, IComponentHandler2>(this, iid, obj);
    }
    uint32 PLUGIN_API addRef() override { return refs.add(); }
    uint32 PLUGIN_API release() override { return refs.drop(); }

    tresult PLUGIN_API beginEdit(ParamID id) override;
    tresult PLUGIN_API performEdit(ParamID id, ParamValue valueNormalized) override;
    tresult PLUGIN_API endEdit(ParamID id) override;
    tresult PLUGIN_API restartComponent(int32 flags) override;
    tresult PLUGIN_API setDirty(TBool state) override;
    tresult PLUGIN_API requestOpenEditor(FIDString name) override;
    tresult PLUGIN_API startGroupEdit() override;
    tresult PLUGIN_API finishGroupEdit() override;

    // "begin 2", "perform 2 0.5", "end 2", "restart 4", "dirty 0", ...
    std::vector<std::string> calls() const;
    // The thread of each call, in the same order.
    std::vector<std::thread::id> callThreads() const;
    void clearCalls();
    uint32 refCount() const noexcept { return refs.value(); }

private:
    void record(std::string call);

    mutable std::mutex mutex;
    std::vector<std::string> log;
    std::vector<std::thread::id> threads;
    RefCount refs;
};

// ASCII <-> UTF-16 for the tests' texts.
std::string toAscii(const char16* text, std::size_t capacity);
std::vector<char16> toUtf16(const std::string& text);

// Gives back a host's three references to one instance, the controller's
// and the processor's first, the component's last, and forgets them.
// Returns the count the last release reported (0 once the instance is gone).
inline uint32 releaseInstance(IComponent*& component, IAudioProcessor*& processor, IEditController*& controller)
{
    uint32 last = 0;
    for (FUnknown* object : {static_cast<FUnknown*>(controller), static_cast<FUnknown*>(processor),
                             static_cast<FUnknown*>(component)})
        if (object)
            last = object->release();
    controller = nullptr;
    processor = nullptr;
    component = nullptr;
    return last;
}

} // namespace TestHost
