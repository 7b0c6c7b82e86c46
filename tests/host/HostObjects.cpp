/*
 * Gives the plug-in working host objects whose effects a test can inspect afterwards. Streams keep
 * their bytes in a vector with one position shared by reading and writing, so a test rewinds or
 * seeks between the two. Parameter changes hold one queue per id, each a list of points in the
 * order they were added. The component handler acts on nothing it is told: its callbacks turn the
 * call into a line of text and pass it to record, which logs it with the calling thread under a
 * mutex.
 */
#include "tests/host/HostObjects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace TestHost {

// A read past the end is not an error: it returns kResultOk with a smaller count. With 36 bytes,
// position 30 and a request for 10, it copies 6 and moves to 36; the next read gives 0.
tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytesRead)
        *numBytesRead = 0;
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return kInvalidArgument;
    // The position may lie beyond the data after a seek or a shrink; the difference is then
    // negative and is clamped to 0.
    const int64 available = std::max<int64>(0, static_cast<int64>(data.size()) - position);
    const int32 count = static_cast<int32>(std::min<int64>(numBytes, available));
    if (count > 0)
        std::memcpy(buffer, data.data() + position, static_cast<std::size_t>(count));
    position += count;
    if (numBytesRead)
        *numBytesRead = count;
    return kResultOk;
}

// Overwrites in place and grows the data only when the write ends beyond it.
tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytesWritten)
        *numBytesWritten = 0;
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return kInvalidArgument;
    const auto end = static_cast<std::size_t>(position) + static_cast<std::size_t>(numBytes);
    // resize fills a gap with zeros: with 10 bytes and position 20, writing 4 makes 24 bytes, of
    // which 10 to 19 are zero.
    if (end > data.size())
        data.resize(end);
    if (numBytes > 0)
        std::memcpy(data.data() + position, buffer, static_cast<std::size_t>(numBytes));
    position += numBytes;
    if (numBytesWritten)
        *numBytesWritten = numBytes;
    return kResultOk;
}

// Positions beyond the end are allowed and do not grow the data; a later write does. A negative
// target or unknown mode leaves the position as it was. From the end of 36 bytes, an offset of -4
// lands on 32.
tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
    int64 target = 0;
    switch (mode) {
    case kIBSeekSet: target = pos; break;
    case kIBSeekCur: target = position + pos; break;
    case kIBSeekEnd: target = static_cast<int64>(data.size()) + pos; break;
    default: return kInvalidArgument;
    }
    if (target < 0)
        return kInvalidArgument;
    position = target;
    if (result)
        *result = position;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = position;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::getStreamSize(int64& size)
{
    size = static_cast<int64>(data.size());
    return kResultOk;
}

// Growing appends zeros and shrinking drops the tail. The position is not moved, even if it now
// lies past the end.
tresult PLUGIN_API MemoryStream::setStreamSize(int64 size)
{
    if (size < 0)
        return kInvalidArgument;
    data.resize(static_cast<std::size_t>(size));
    return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (index < 0 || index >= getPointCount())
        return kInvalidArgument;
    sampleOffset = points[static_cast<std::size_t>(index)].offset;
    value = points[static_cast<std::size_t>(index)].value;
    return kResultOk;
}

// Points are appended as they come, neither sorted by offset nor merged when offsets repeat, so
// the caller decides the order. index receives the new point's place.
tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    points.push_back({sampleOffset, value});
    index = getPointCount() - 1;
    return kResultOk;
}

// The pointer is lent without an added reference and stays valid until clear() or the destruction
// of this object.
IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
    if (index < 0 || index >= getParameterCount())
        return nullptr;
    return &queues[static_cast<std::size_t>(index)];
}

// An id that already has a queue gets that queue back, so repeated calls never make a second one
// for the same parameter.
IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
    for (std::size_t i = 0; i < queues.size(); ++i) {
        if (queues[i].getParameterId() == id) {
            index = static_cast<int32>(i);
            return &queues[i];
        }
    }
    queues.emplace_back(id);
    index = getParameterCount() - 1;
    return &queues.back();
}

void ParameterChanges::add(ParamID id, std::initializer_list<ParamValueQueue::Point> points)
{
    // Receives the queue's index and then each point's index; neither is used.
    int32 index = 0;
    IParamValueQueue* queue = addParameterData(id, index);
    for (const auto& point : points)
        queue->addPoint(point.offset, point.value, index);
}

ParamValueQueue* ParameterChanges::find(ParamID id)
{
    for (auto& queue : queues)
        if (queue.getParameterId() == id)
            return &queue;
    return nullptr;
}

tresult PLUGIN_API HostApplication::getName(String128 name)
{
    // The text from toUtf16 already ends in a zero, so the copy also terminates name.
    const auto text = toUtf16("Spectrine test host");
    std::copy(text.begin(), text.end(), name);
    return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance(TUID, TUID, void** obj)
{
    // Clearing the output keeps the caller from using a stale pointer after the refusal.
    if (obj)
        *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API ComponentHandler::beginEdit(ParamID id)
{
    record("begin " + std::to_string(id));
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(ParamID id, ParamValue valueNormalized)
{
    char text[64];
    // 17 significant digits let a double be recovered exactly from the text: 0.5 prints as 0.5,
    // but 0.1 as 0.10000000000000001. The longest line, about 43 characters, fits the buffer.
    std::snprintf(text, sizeof text, "perform %u %.17g", static_cast<unsigned>(id), valueNormalized);
    record(text);
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(ParamID id)
{
    record("end " + std::to_string(id));
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags)
{
    record("restart " + std::to_string(flags));
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::setDirty(TBool state)
{
    record("dirty " + std::to_string(state ? 1 : 0));
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::requestOpenEditor(FIDString name)
{
    // A std::string must not be built from a null pointer, hence the substitute text.
    record(std::string("open ") + (name ? name : "(null)"));
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::startGroupEdit()
{
    record("group start");
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::finishGroupEdit()
{
    record("group finish");
    return kResultOk;
}

// Returns a copy, so the caller can walk it while other threads go on recording. A call recorded
// between calls() and callThreads() appears only in the second list.
std::vector<std::string> ComponentHandler::calls() const
{
    std::lock_guard lock(mutex);
    return log;
}

std::vector<std::thread::id> ComponentHandler::callThreads() const
{
    std::lock_guard lock(mutex);
    return threads;
}

void ComponentHandler::clearCalls()
{
    std::lock_guard lock(mutex);
    log.clear();
    threads.clear();
}

// Both lists grow under one lock, which keeps entry i of each about the same call.
void ComponentHandler::record(std::string call)
{
    std::lock_guard lock(mutex);
    log.push_back(std::move(call));
    threads.push_back(std::this_thread::get_id());
}

// Stops at the first zero or at capacity, so an unterminated array is not overrun. Each unit
// outside ASCII becomes one question mark.
std::string toAscii(const char16* text, std::size_t capacity)
{
    std::string result;
    for (std::size_t i = 0; i < capacity && text[i] != 0; ++i)
        result += text[i] < 128 ? static_cast<char>(text[i]) : '?';
    return result;
}

// Widens byte by byte without decoding, so it suits ASCII only. The terminating zero counts in the
// vector's size.
std::vector<char16> toUtf16(const std::string& text)
{
    std::vector<char16> result(text.begin(), text.end());
    result.push_back(0);
    return result;
}

} // namespace TestHost
