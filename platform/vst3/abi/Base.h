#pragma once
// Our own declarations of the VST 3 binary interface: basic types, result
// codes, identifier layout, calling convention and struct packing. Every other
// header in this folder builds on this one, so the per-platform choices live
// here and nowhere else.
//
// Interfaces are classes of pure virtual functions without data members and
// without a virtual destructor (a destructor would shift every slot). Only the
// slot positions reach the binary interface; the names are ours.

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Platform switches

// Windows hosts expect COM-compatible identifiers and HRESULT result codes.
// Predefining the switch is for the layout check only, which compiles the
// Windows form on Linux.
#if !defined(SPECTRINE_VST3_COM_COMPATIBLE)
#if defined(_WIN32)
#define SPECTRINE_VST3_COM_COMPATIBLE 1
#else
#define SPECTRINE_VST3_COM_COMPATIBLE 0
#endif
#endif

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
// The struct offsets asserted beside each struct hold for every 64-bit target.
#define SPECTRINE_VST3_64BIT 1
#else
#define SPECTRINE_VST3_64BIT 0
#endif

// Calling convention of every interface method and of GetPluginFactory. Only
// 32-bit Windows has more than one convention; elsewhere this is the default.
#if defined(_WIN32)
#define PLUGIN_API __stdcall
#else
#define PLUGIN_API
#endif

// ---------------------------------------------------------------------------
// Struct packing. Structs of the component, processor, controller, unit,
// event, parameter-change, message and content-scale groups are declared
// between SPECTRINE_VST3_PACKED_BEGIN and SPECTRINE_VST3_PACKED_END; factory
// structs and ViewRect use natural alignment everywhere. Hosts were compiled
// with these rules, so a different packing would shift fields on 32-bit
// Windows and 32-bit macOS. Linux gets no pragma at all.

#if defined(_MSC_VER)
#define SPECTRINE_VST3_PRAGMA(text) __pragma(text)
#else
#define SPECTRINE_VST3_PRAGMA(text) _Pragma(#text)
#endif

#if defined(_WIN32) && defined(_WIN64)
#define SPECTRINE_VST3_PACKED_BEGIN SPECTRINE_VST3_PRAGMA(pack(push, 16))
#define SPECTRINE_VST3_PACKED_END SPECTRINE_VST3_PRAGMA(pack(pop))
#elif defined(_WIN32)
#define SPECTRINE_VST3_PACKED_BEGIN SPECTRINE_VST3_PRAGMA(pack(push, 8))
#define SPECTRINE_VST3_PACKED_END SPECTRINE_VST3_PRAGMA(pack(pop))
#elif defined(__APPLE__) && SPECTRINE_VST3_64BIT
#define SPECTRINE_VST3_PACKED_BEGIN SPECTRINE_VST3_PRAGMA(pack(push, 16))
#define SPECTRINE_VST3_PACKED_END SPECTRINE_VST3_PRAGMA(pack(pop))
#elif defined(__APPLE__)
#define SPECTRINE_VST3_PACKED_BEGIN SPECTRINE_VST3_PRAGMA(pack(push, 1))
#define SPECTRINE_VST3_PACKED_END SPECTRINE_VST3_PRAGMA(pack(pop))
#else
#define SPECTRINE_VST3_PACKED_BEGIN
#define SPECTRINE_VST3_PACKED_END
#endif

namespace Steinberg {

// ---------------------------------------------------------------------------
// Basic types

using int8 = char;
using uint8 = unsigned char;
using uchar = unsigned char;
using int16 = short;
using uint16 = unsigned short;
#if defined(_WIN32) && !defined(__GNUC__)
// Same four bytes; MSVC-style compilers spell them long.
using int32 = long;
using uint32 = unsigned long;
#else
using int32 = int;
using uint32 = unsigned int;
#endif
using int64 = long long;
using uint64 = unsigned long long;
using TSize = int64;
using tresult = int32;
using TBool = uint8;

using char8 = char;
#if defined(_WIN32)
using char16 = wchar_t;
#else
using char16 = char16_t;
#endif
using TChar = char16;
using tchar = char16;
using String128 = TChar[128];
using FIDString = const char8*;
using CString = const tchar*;
using UCoord = int32;

using TUID = int8[16];

static_assert(sizeof(int32) == 4 && sizeof(uint32) == 4);
static_assert(sizeof(int64) == 8 && sizeof(char16) == 2);
static_assert(sizeof(String128) == 256);

// ---------------------------------------------------------------------------
// Result codes. Compare with == kResultOk; the Windows error values are
// negative, the others small positive numbers.

#if SPECTRINE_VST3_COM_COMPATIBLE
inline constexpr tresult kNoInterface = static_cast<tresult>(0x80004002u);
inline constexpr tresult kResultOk = 0x00000000;
inline constexpr tresult kResultTrue = kResultOk;
inline constexpr tresult kResultFalse = 0x00000001;
inline constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057u);
inline constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001u);
inline constexpr tresult kInternalError = static_cast<tresult>(0x80004005u);
inline constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFFu);
inline constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000Eu);
#else
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = kResultOk;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;
#endif

// ---------------------------------------------------------------------------
// Identifiers. An interface or class identifier is given as four 32-bit words.
// Hosts compare the 16 bytes raw, so the byte order must be the platform's:
// COM GUID order on Windows (first word and both halves of the second word
// little-endian), the words big-endian elsewhere. The last two words are
// big-endian on both.

struct Uid {
    int8 bytes[16];

    constexpr const int8* data() const noexcept { return bytes; }

    // True when raw (16 bytes, may be null) holds this identifier.
    constexpr bool matches(const int8* raw) const noexcept
    {
        if (raw == nullptr)
            return false;
        for (int i = 0; i < 16; ++i)
            if (raw[i] != bytes[i])
                return false;
        return true;
    }

    // Writes the 16 bytes to out (16 bytes).
    constexpr void copyTo(int8* out) const noexcept
    {
        for (int i = 0; i < 16; ++i)
            out[i] = bytes[i];
    }

    constexpr bool operator==(const Uid&) const = default;
};

namespace Detail {
constexpr int8 byteOf(uint32 word, int shift) noexcept
{
    return static_cast<int8>(static_cast<uint8>((word >> shift) & 0xFFu));
}
} // namespace Detail

// Both layouts, so that either can be checked on any platform.
constexpr Uid makeUidInOrder(bool comOrder, uint32 l1, uint32 l2, uint32 l3, uint32 l4) noexcept
{
    using Detail::byteOf;
    if (comOrder)
        return Uid{{byteOf(l1, 0), byteOf(l1, 8), byteOf(l1, 16), byteOf(l1, 24),
                    byteOf(l2, 16), byteOf(l2, 24), byteOf(l2, 0), byteOf(l2, 8),
                    byteOf(l3, 24), byteOf(l3, 16), byteOf(l3, 8), byteOf(l3, 0),
                    byteOf(l4, 24), byteOf(l4, 16), byteOf(l4, 8), byteOf(l4, 0)}};
    return Uid{{byteOf(l1, 24), byteOf(l1, 16), byteOf(l1, 8), byteOf(l1, 0),
                byteOf(l2, 24), byteOf(l2, 16), byteOf(l2, 8), byteOf(l2, 0),
                byteOf(l3, 24), byteOf(l3, 16), byteOf(l3, 8), byteOf(l3, 0),
                byteOf(l4, 24), byteOf(l4, 16), byteOf(l4, 8), byteOf(l4, 0)}};
}

// The identifier in this platform's byte order.
constexpr Uid makeUid(uint32 l1, uint32 l2, uint32 l3, uint32 l4) noexcept
{
    return makeUidInOrder(SPECTRINE_VST3_COM_COMPATIBLE != 0, l1, l2, l3, l4);
}

static_assert(sizeof(Uid) == sizeof(TUID));

} // namespace Steinberg
