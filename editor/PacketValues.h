#pragma once
// Reads the values of a MeterPacket out of the raw bytes of a control
// message. The bytes come from the framework with no alignment promise, so
// they are copied with memcpy and never reached through a cast pointer.
// A message shorter than a whole packet of the expected kind (or with no
// bytes at all) yields N zeros, which every display treats as silence.

#include "protocol/MeterPacket.h"

#include <array>
#include <cstddef>
#include <cstring>

template <int N>
std::array<double, N> ReadPacketValues(int dataSize, const void* pData) noexcept
{
    std::array<double, N> values{};
    if (pData == nullptr || dataSize < 0 || static_cast<std::size_t>(dataSize) < sizeof(MeterPacket<N>))
        return values;
    const auto* bytes = static_cast<const unsigned char*>(pData);
    std::memcpy(values.data(), bytes + offsetof(MeterPacket<N>, values), sizeof(double) * N);
    return values;
}
