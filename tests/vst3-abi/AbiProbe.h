#pragma once
// Compile-time probes used by the fact collectors. Everything here has
// internal linkage on purpose: the collectors instantiate these templates for
// types that share names across translation units, and merged instances
// would hide exactly the differences the check looks for.

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

// Filled per translation unit for the interfaces and structs in the list.
template <class T>
struct TypeName {
    static constexpr const char* value = nullptr;
};

template <class T>
std::string describe()
{
    if constexpr (std::is_lvalue_reference_v<T>)
        return "R" + describe<std::remove_reference_t<T>>();
    else if constexpr (std::is_rvalue_reference_v<T>)
        return "O" + describe<std::remove_reference_t<T>>();
    else if constexpr (std::is_const_v<T>)
        return "K" + describe<std::remove_const_t<T>>();
    else if constexpr (std::is_pointer_v<T>)
        return "P" + describe<std::remove_pointer_t<T>>();
    else if constexpr (std::is_class_v<T> || std::is_union_v<T>) {
        if constexpr (TypeName<T>::value != nullptr)
            return std::string("N") + TypeName<T>::value + ";";
        else
            return "N?" + std::to_string(sizeof(T)) + ";";
    } else if constexpr (std::is_enum_v<T>)
        return "E" + std::to_string(sizeof(T));
    else if constexpr (std::is_void_v<T>)
        return "v";
    else if constexpr (std::is_same_v<T, bool>)
        return "b";
    else if constexpr (std::is_same_v<T, char16_t> || std::is_same_v<T, wchar_t>)
        return "u" + std::to_string(sizeof(T)); // UTF-16 unit
    else if constexpr (std::is_floating_point_v<T>)
        return "f" + std::to_string(sizeof(T));
    else if constexpr (std::is_same_v<T, char>)
        return "c";
    else if constexpr (std::is_integral_v<T>)
        return (std::is_signed_v<T> ? "i" : "j") + std::to_string(sizeof(T));
    else
        return "?";
}

template <class C, class R, class... A>
std::string signatureOf(R (C::*)(A...))
{
    std::string text = describe<R>() + "(";
    ((text += describe<A>() + ","), ...);
    return text + ")";
}

// Itanium member-function pointer: {1 + byte offset in the vtable, this
// adjustment} for a virtual function.
template <class M>
long slotOf(M method)
{
    struct Raw {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    };
    static_assert(sizeof(M) == sizeof(Raw));
    Raw raw;
    std::memcpy(&raw, &method, sizeof raw);
    if ((raw.pointer & 1u) == 0 || raw.adjustment != 0)
        return -1;
    return static_cast<long>((raw.pointer - 1) / sizeof(void*));
}

template <std::size_t N>
AbiCheck::Bytes16 bytesOf(const char (&id)[N])
{
    static_assert(N == 16);
    AbiCheck::Bytes16 bytes{};
    for (std::size_t i = 0; i < 16; ++i)
        bytes[i] = static_cast<unsigned char>(id[i]);
    return bytes;
}

} // namespace
