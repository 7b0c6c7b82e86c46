#pragma once
// A growable run of bytes for saved state. Numbers are stored little-endian
// whatever the machine's order, so a state moves between platforms unchanged.

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace iplug {

class IByteChunk {
public:
    IByteChunk() = default;
    IByteChunk(const void* data, int size) { PutBytes(data, size); }

    int Size() const noexcept { return static_cast<int>(mBytes.size()); }
    const uint8_t* GetData() const noexcept { return mBytes.data(); }
    void Clear() noexcept { mBytes.clear(); }

    // Appends size bytes; returns the new size.
    int PutBytes(const void* data, int size)
    {
        if (size > 0 && data != nullptr) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            mBytes.insert(mBytes.end(), bytes, bytes + size);
        }
        return Size();
    }

    int PutDouble(double value) { return PutLittleEndian(std::bit_cast<uint64_t>(value), 8); }
    int PutInt32(int32_t value) { return PutLittleEndian(static_cast<uint32_t>(value), 4); }

    // Read at pos; return the position after the value, or -1 (value untouched)
    // when fewer bytes than the value needs remain or pos is out of range.
    int GetDouble(double& value, int pos) const noexcept
    {
        uint64_t bits = 0;
        if (!GetLittleEndian(bits, 8, pos))
            return -1;
        value = std::bit_cast<double>(bits);
        return pos + 8;
    }

    int GetInt32(int32_t& value, int pos) const noexcept
    {
        uint64_t bits = 0;
        if (!GetLittleEndian(bits, 4, pos))
            return -1;
        value = static_cast<int32_t>(static_cast<uint32_t>(bits));
        return pos + 4;
    }

private:
    int PutLittleEndian(uint64_t bits, int count)
    {
        for (int i = 0; i < count; ++i)
            mBytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
        return Size();
    }

    bool GetLittleEndian(uint64_t& bits, int count, int pos) const noexcept
    {
        if (pos < 0 || pos > Size() - count)
            return false;
        bits = 0;
        for (int i = 0; i < count; ++i)
            bits |= static_cast<uint64_t>(mBytes[static_cast<size_t>(pos + i)]) << (8 * i);
        return true;
    }

    std::vector<uint8_t> mBytes;
};

} // namespace iplug
