/*
 * Converts text between the plug-in's UTF-8 strings and the host's fixed-size fields. The UTF-16
 * CopyToField decodes one code point at a time through DecodeUtf8 and writes one or two units;
 * ToUtf8 goes the other way, joining surrogate pairs and encoding through AppendUtf8. Input that
 * cannot be decoded becomes U+FFFD and conversion goes on.
 */
#include "platform/vst3/Strings.h"

#include <algorithm>
#include <cstring>

namespace iplug::vst3 {

void CopyToField(Steinberg::char8* field, int size, const char* text) noexcept
{
    if (field == nullptr || size <= 0)
        return;
    std::memset(field, 0, static_cast<size_t>(size));
    if (text == nullptr)
        return;
    // At most size - 1 bytes are copied, so the last zero from the memset stays as terminator: a
    // field of 4 takes "abc" from "abcdef".
    const size_t length = std::min(std::strlen(text), static_cast<size_t>(size - 1));
    std::memcpy(field, text, length);
}

namespace {

// Decodes one code point at text[i], advancing i; malformed input gives
// U+FFFD and skips one byte.
char32_t DecodeUtf8(const unsigned char* text, size_t& i) noexcept
{
    const unsigned char lead = text[i];
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        // The terminating zero also fails this test, so a sequence cut short by the end of the
        // text is never read past it.
        if ((text[i + static_cast<size_t>(k)] & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (text[i + static_cast<size_t>(k)] & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    // The bytes had a valid shape but the value is no code point, so the whole sequence is
    // consumed for a single U+FFFD.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0xFFFD;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // The lead byte carries the top bits and each following byte six more: U+00E9 gives C3 A9.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

void CopyToField(Steinberg::char16* field, int size, const char* text) noexcept
{
    if (field == nullptr || size <= 0)
        return;
    std::memset(field, 0, sizeof(Steinberg::char16) * static_cast<size_t>(size));
    if (text == nullptr)
        return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    int written = 0;
    while (bytes[i] != 0) {
        const char32_t cp = DecodeUtf8(bytes, i);
        const int units = cp >= 0x10000 ? 2 : 1;
        // Stops before a character that would not fit whole. With size 4 and two units written, a
        // pair would need four of the three usable units, so the rest stays zero.
        if (written + units > size - 1)
            break;
        if (units == 2) {
            // The 20 bits left after the subtraction are split ten and ten: U+1F600 leaves F600,
            // giving D83D and DE00.
            const char32_t v = cp - 0x10000;
            field[written++] = static_cast<Steinberg::char16>(0xD800 + (v >> 10));
            field[written++] = static_cast<Steinberg::char16>(0xDC00 + (v & 0x3FF));
        } else {
            field[written++] = static_cast<Steinberg::char16>(cp);
        }
    }
}

std::string ToUtf8(const Steinberg::char16* text, int maxUnits)
{
    std::string out;
    if (text == nullptr)
        return out;
    for (int i = 0; i < maxUnits && text[i] != 0; ++i) {
        const char32_t unit = static_cast<char32_t>(text[i]) & 0xFFFF;
        // The bound on i + 1 keeps the look-ahead inside maxUnits; a high surrogate in the last
        // unit counts as unpaired.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < maxUnits) {
            const char32_t low = static_cast<char32_t>(text[i + 1]) & 0xFFFF;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // Only the unpaired unit is replaced; the one after it is examined afresh on the next
        // turn.
        AppendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
    }
    return out;
}

} // namespace iplug::vst3
