#pragma once
// Reads typed values off the front of a fuzzer's input. Past the end every
// read yields 0, so any input, however short, is a complete program; the
// fuzzer learns which bytes steer what.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, std::size_t size) : mData(data), mSize(size) {}

    bool empty() const noexcept { return mPos >= mSize; }
    std::size_t remaining() const noexcept { return mSize - mPos; }

    uint8_t u8() noexcept { return mPos < mSize ? mData[mPos++] : 0; }
    uint16_t u16() noexcept { return static_cast<uint16_t>(u8() | (u8() << 8)); }
    uint32_t u32() noexcept { return static_cast<uint32_t>(u16()) | (static_cast<uint32_t>(u16()) << 16); }
    uint64_t u64() noexcept { return static_cast<uint64_t>(u32()) | (static_cast<uint64_t>(u32()) << 32); }
    bool flag() noexcept { return (u8() & 1) != 0; }

    // 0 .. bound inclusive.
    uint32_t upTo(uint32_t bound) noexcept
    {
        return bound == std::numeric_limits<uint32_t>::max() ? u32() : u32() % (bound + 1);
    }

    // Any double: one byte picks either a value hosts and files get wrong
    // (NaN, infinities, extremes, denormals, -0) or the raw bits of the next
    // eight bytes.
    double anyDouble() noexcept
    {
        constexpr double specials[] = {
            0.0, -0.0, 1.0, -1.0, 0.5, 2.0, 1e-300, -1e-300,
            std::numeric_limits<double>::quiet_NaN(),
            -std::numeric_limits<double>::quiet_NaN(),
            std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity(),
            std::numeric_limits<double>::max(),
            std::numeric_limits<double>::lowest(),
            std::numeric_limits<double>::denorm_min(),
            std::numeric_limits<double>::min(),
            440.0, 415.0, 465.0, -120.0, 40.0, 8.0, 9.0, 1e9,
        };
        constexpr std::size_t n = sizeof specials / sizeof specials[0];
        const uint8_t pick = u8();
        if (pick < 2 * n)
            return specials[pick % n];
        return std::bit_cast<double>(u64());
    }

    // Up to count raw bytes (fewer at the end of the input).
    std::vector<uint8_t> bytes(std::size_t count)
    {
        const std::size_t n = std::min(count, remaining());
        std::vector<uint8_t> out(mData + mPos, mData + mPos + n);
        mPos += n;
        return out;
    }

    // Everything not read yet.
    std::vector<uint8_t> rest() { return bytes(remaining()); }

private:
    const uint8_t* mData;
    std::size_t mSize;
    std::size_t mPos = 0;
};

} // namespace fuzz
