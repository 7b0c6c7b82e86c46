/*
 * Gives a fuzz target a live plug-in object and a stream to feed it, without a host process.
 * Instance asks the factory for a component, then queries that component for its processor and
 * controller, and keeps all three references until they are released together. StateStream serves
 * bytes from a vector through one position that reads advance and seeks move. An optional list of
 * chunk lengths scripts how each read falls short, fails or misreports its count.
 */
#pragma once
// In-process host pieces for the fuzz targets: an instance made by the
// module's own factory (the same code the bundle carries, instrumented for
// the fuzzer), and a state stream whose reads can misbehave the way a
// careless host's do.

#include "platform/vst3/PluginFactory.h"
#include "platform/vst3/PluginRegistration.h"
#include "platform/vst3/abi/Vst3.h"
#include "tests/host/HostObjects.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace fuzz {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Owns one reference per non-null pointer, which is why copying is deleted: a copy would release
// the same references again.
struct Instance {
    // A failure leaves the pointers not yet obtained at null instead of throwing, so callers must
    // check created() before using them.
    Instance()
    {
        const auto& d = iplug::vst3::GetModuleDescription();
        const Uid cid = makeUid(d.classIdWords[0], d.classIdWords[1], d.classIdWords[2], d.classIdWords[3]);
        void* obj = nullptr;
        if (iplug::vst3::PluginFactory::Instance().createInstance(cid.data(), IComponent::iid.data(), &obj) !=
                kResultOk ||
            obj == nullptr)
            return;
        // The cast is valid because IComponent was the interface asked for. The pointer is stored
        // before obj is reused for the next two queries.
        component = static_cast<IComponent*>(obj);
        if (component->queryInterface(IAudioProcessor::iid.data(), &obj) == kResultOk)
            processor = static_cast<IAudioProcessor*>(obj);
        if (component->queryInterface(IEditController::iid.data(), &obj) == kResultOk)
            controller = static_cast<IEditController*>(obj);
    }
    // Runs after an explicit releaseAll too, so releaseInstance is then handed these members a
    // second time.
    ~Instance() { releaseAll(); }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // An object that lacks any one of the three interfaces counts as not created; the destructor
    // still gives back what was obtained.
    bool created() const noexcept { return component && processor && controller; }

    // The count the last release reported: 0 once the instance is gone.
    uint32 releaseAll() { return TestHost::releaseInstance(component, processor, controller); }

    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
};

// A memory stream. In hostile mode each read hands out at most the next
// chunk length from `chunks` (cycling), and a chunk of 0 reports failure;
// a chunk of 255 claims more bytes than were asked for.
class StateStream final : public IBStream {
public:
    // Without chunks each read returns as much as is asked for and left.
    explicit StateStream(std::vector<uint8_t> bytes, std::vector<uint8_t> chunks = {})
        : mData(std::move(bytes)), mChunks(std::move(chunks))
    {
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        *obj = nullptr;
        if (iid != nullptr && (FUnknown::iid.matches(iid) || IBStream::iid.matches(iid))) {
            *obj = static_cast<IBStream*>(this);
            addRef();
            return kResultOk;
        }
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++mRefs; }
    // Never deletes, so the stream can live on the stack. Balanced callers bring refs() back to
    // its initial 1.
    uint32 PLUGIN_API release() override { return --mRefs; }

    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        if (numBytesRead != nullptr)
            *numBytesRead = 0;
        if (buffer == nullptr || numBytes < 0)
            return kInvalidArgument;
        // The position never passes the end, since seek refuses it and copy moves by at most n, so
        // the unsigned subtraction cannot wrap. At the end n is 0 and a plain read still succeeds.
        int32 n = std::min<int32>(numBytes, static_cast<int32>(mData.size() - mPos));
        if (!mChunks.empty()) {
            // The list advances on failed reads as well. With chunks {3, 0}, reads of 8 bytes give
            // 3 bytes, then a failure without moving, then 3 again.
            const uint8_t chunk = mChunks[mRead++ % mChunks.size()];
            if (chunk == 0)
                return kResultFalse;
            // Tested before the length limit below, so 255 is a marker and chunk lengths run from
            // 1 to 254.
            if (chunk == 255) {
                // Claims a whole request while copying what there is.
                copy(buffer, n);
                // With 8 bytes asked for and 5 left, 5 are copied and 9 are reported, so a caller
                // that trusts the count would run past its buffer.
                if (numBytesRead != nullptr)
                    *numBytesRead = numBytes + 1;
                return kResultOk;
            }
            n = std::min<int32>(n, chunk);
        }
        copy(buffer, n);
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        return kResultOk;
    }
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (buffer == nullptr || numBytes < 0)
            return kInvalidArgument;
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        // Bytes are appended at the end whatever the position is, and the position stays where it
        // was.
        if (numBytes > 0)
            mData.insert(mData.end(), bytes, bytes + numBytes);
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override
    {
        // An unknown mode falls into the end case here, and the check below refuses it before the
        // position changes.
        int64 base = mode == IBStream::kIBSeekSet ? 0 : mode == IBStream::kIBSeekCur ? static_cast<int64>(mPos)
                                                                 : static_cast<int64>(mData.size());
        const int64 target = base + pos;
        // The end itself is a valid target: with 36 bytes, -4 from the end gives 32 and 0 gives
        // 36. A refused seek leaves the position and the result untouched.
        if (mode < IBStream::kIBSeekSet || mode > IBStream::kIBSeekEnd || target < 0 || target > static_cast<int64>(mData.size()))
            return kInvalidArgument;
        mPos = static_cast<std::size_t>(target);
        if (result != nullptr)
            *result = target;
        return kResultOk;
    }
    tresult PLUGIN_API tell(int64* pos) override
    {
        if (pos == nullptr)
            return kInvalidArgument;
        *pos = static_cast<int64>(mPos);
        return kResultOk;
    }

    const std::vector<uint8_t>& bytes() const noexcept { return mData; }
    uint32 refs() const noexcept { return mRefs; }

private:
    // Expects n already limited to the bytes left. An empty copy skips memcpy, as an empty vector
    // may have a null data pointer.
    void copy(void* buffer, int32 n)
    {
        if (n > 0)
            std::memcpy(buffer, mData.data() + mPos, static_cast<std::size_t>(n));
        mPos += static_cast<std::size_t>(std::max<int32>(n, 0));
    }

    std::vector<uint8_t> mData;
    std::vector<uint8_t> mChunks;
    std::size_t mPos = 0;
    // Counts reads in scripted mode; its remainder by the list's length picks the next chunk.
    std::size_t mRead = 0;
    uint32 mRefs = 1;
};

} // namespace fuzz
