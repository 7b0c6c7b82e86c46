// Fonts: found among the module's "TTF" resources by upper-cased file name;
// anything missing or unreadable is reported as a failure.
#include "GraphicsTestSupport.h"

#include "platform/graphics/FontLibrary.h"
#include "resources/fonts/EmbeddedResources.h"

#include <gtest/gtest.h>

namespace {

using namespace graphics_test;

TEST(Fonts, TheModuleEmbedsTheThreeTrueTypeFaces) {
    for (const char* name : {"ARIALBD.TTF", "ARIBLK.TTF", "ROBOTO-REGULAR.TTF"}) {
        const auto bytes = Resources::FindResource(name, "TTF");
        ASSERT_GT(bytes.size(), 10000u) << name;
        // TrueType outlines start with version 1.0 (00 01 00 00).
        EXPECT_EQ(bytes[0], 0x00) << name;
        EXPECT_EQ(bytes[1], 0x01) << name;
        EXPECT_EQ(bytes[2], 0x00) << name;
        EXPECT_EQ(bytes[3], 0x00) << name;
    }
    EXPECT_EQ(Resources::All().size(), 3u);
    // Names and types match exactly; the context does the upper-casing.
    EXPECT_TRUE(Resources::FindResource("arialbd.ttf", "TTF").empty());
    EXPECT_TRUE(Resources::FindResource("ARIALBD.TTF", "PNG").empty());
    // The three are different faces.
    EXPECT_NE(Resources::FindResource("ARIBLK.TTF", "TTF").data(),
              Resources::FindResource("ROBOTO-REGULAR.TTF", "TTF").data());
}

TEST(Fonts, LoadFontLooksUpTheUpperCasedNameAmongTtfResources) {
    IGraphics g(100, 100, 60, 1.f, &Resources::ModuleResources());
    EXPECT_TRUE(g.LoadFont("Roboto-Regular", "arialbd.ttf"));
    EXPECT_TRUE(g.LoadFont("Ariblk", "AriBlk.ttf"));
    EXPECT_TRUE(g.HasFont("Roboto-Regular"));
    EXPECT_TRUE(g.HasFont("Ariblk"));
    EXPECT_FALSE(g.HasFont("Arialbd"));

    FakeResources fake;
    IGraphics h(100, 100, 60, 1.f, &fake);
    EXPECT_FALSE(h.LoadFont("X", "MixedCase-Font.ttf"));
    EXPECT_EQ(fake.asked, std::vector<std::string>{"MIXEDCASE-FONT.TTF/TTF"});
}

TEST(Fonts, MissingOrUnreadableFontsFail) {
    FakeResources fake;
    const auto real = Resources::FindResource("ROBOTO-REGULAR.TTF", "TTF");
    fake.files["GOOD.TTF/TTF"] = std::vector<std::uint8_t>(real.begin(), real.end());
    fake.files["JUNK.TTF/TTF"] = std::vector<std::uint8_t>(4096, 0x5a);
    fake.files["CUT.TTF/TTF"] = std::vector<std::uint8_t>(real.begin(), real.begin() + 64);
    IGraphics g(100, 100, 60, 1.f, &fake);

    EXPECT_FALSE(g.LoadFont("A", "nosuch.ttf"));
    EXPECT_FALSE(g.LoadFont("A", "junk.ttf"));
    EXPECT_FALSE(g.LoadFont("A", "cut.ttf"));
    EXPECT_FALSE(g.LoadFont("", "good.ttf"));
    EXPECT_FALSE(g.LoadFont("A", ""));
    EXPECT_FALSE(g.HasFont("A"));
    EXPECT_TRUE(g.LoadFont("A", "good.ttf"));
    // A failed reload keeps the font already there.
    EXPECT_FALSE(g.LoadFont("A", "junk.ttf"));
    EXPECT_TRUE(g.HasFont("A"));

    IGraphics noResources(100, 100, 60, 1.f, nullptr);
    EXPECT_FALSE(noResources.LoadFont("A", "arialbd.ttf"));
}

// Reopening an editor loads its fonts again; the faces must be shared, or
// Cairo's font cache would keep a copy of every font per opening.
TEST(Fonts, SameBytesShareOneFaceAcrossContexts) {
    const auto bytes = Resources::FindResource("ARIALBD.TTF", "TTF");
    FontLibrary first, second;
    ASSERT_TRUE(first.Load("a", bytes));
    ASSERT_TRUE(second.Load("b", bytes));
    ASSERT_TRUE(second.Load("c", Resources::FindResource("ARIBLK.TTF", "TTF")));
    EXPECT_EQ(first.Find("a")->Face(), second.Find("b")->Face());
    EXPECT_NE(second.Find("b")->Face(), second.Find("c")->Face());
}

} // namespace
