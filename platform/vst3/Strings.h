#pragma once
// Text conversions at the host boundary: 8-bit fields are zero-filled and cut
// to their width, UTF-16 fields are converted from UTF-8, and host UTF-16
// input is read no further than its fixed buffer.

#include "platform/vst3/abi/Base.h"

#include <string>

namespace iplug::vst3 {

// Copies text into a field of size bytes, zero-filling the rest; always
// terminated.
void CopyToField(Steinberg::char8* field, int size, const char* text) noexcept;

// Converts UTF-8 text to UTF-16 into a field of size units, zero-filling the
// rest; always terminated, never splits a surrogate pair.
void CopyToField(Steinberg::char16* field, int size, const char* text) noexcept;

// Reads at most maxUnits UTF-16 units (stopping at a terminator) as UTF-8.
// Unpaired surrogates become U+FFFD.
std::string ToUtf8(const Steinberg::char16* text, int maxUnits);

} // namespace iplug::vst3
