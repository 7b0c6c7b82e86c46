#include "platform/vst3/Strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using Steinberg::char16;
using Steinberg::char8;

TEST(Vst3Strings, EightBitFieldsAreCutAndZeroFilled)
{
    char8 field[8];
    std::memset(field, 0x55, sizeof field);
    iplug::vst3::CopyToField(field, 8, "Spectrine");
    EXPECT_EQ(std::string(field), "Spectri");
    iplug::vst3::CopyToField(field, 8, "Fx");
    EXPECT_EQ(std::string(field), "Fx");
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(field[i], 0) << i;
    iplug::vst3::CopyToField(field, 8, nullptr);
    EXPECT_EQ(field[0], 0);
}

TEST(Vst3Strings, Utf16FieldsNeverSplitASurrogatePair)
{
    char16 field[4];
    // "a", U+00E9, then U+1D11E (a surrogate pair): the pair does not fit
    // into the last free unit and is left out whole.
    iplug::vst3::CopyToField(field, 4, "a\xC3\xA9\xF0\x9D\x84\x9E");
    EXPECT_EQ(field[0], u'a');
    EXPECT_EQ(field[1], u'\u00E9');
    EXPECT_EQ(field[2], 0);
    char16 wide[6];
    iplug::vst3::CopyToField(wide, 6, "a\xC3\xA9\xF0\x9D\x84\x9E");
    EXPECT_EQ(wide[2], 0xD834);
    EXPECT_EQ(wide[3], 0xDD1E);
    EXPECT_EQ(wide[4], 0);
    // Malformed UTF-8 becomes the replacement character.
    iplug::vst3::CopyToField(wide, 6, "\xFF" "b");
    EXPECT_EQ(wide[0], 0xFFFD);
    EXPECT_EQ(wide[1], u'b');
}

TEST(Vst3Strings, HostTextIsReadNoFurtherThanItsBuffer)
{
    // No terminator within the buffer: reading stops at its end.
    const char16 unterminated[3] = {u'4', u'4', u'0'};
    EXPECT_EQ(iplug::vst3::ToUtf8(unterminated, 3), "440");
    const char16 withPair[] = {u'x', 0xD834, 0xDD1E, 0xDC00, 0};
    EXPECT_EQ(iplug::vst3::ToUtf8(withPair, 128), "x\xF0\x9D\x84\x9E\xEF\xBF\xBD");
    // A high surrogate in the last unit has no partner to read.
    const char16 cut[] = {0xD834, u'z'};
    EXPECT_EQ(iplug::vst3::ToUtf8(cut, 1), "\xEF\xBF\xBD");
    EXPECT_EQ(iplug::vst3::ToUtf8(nullptr, 128), "");
}

} // namespace
