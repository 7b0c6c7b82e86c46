// JUCE's VST 3 scanner on the built bundle: what a host's plug-in list shows.
#include "tests/juce-host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(Scan, DescribesTheOnePlugin)
{
    juce::String error;
    const auto found = JuceHost::Scan(error);
    ASSERT_EQ(found.size(), 1u) << error;
    const juce::PluginDescription& d = found.front();

    std::printf("description: name \"%s\", descriptive name \"%s\", manufacturer \"%s\", version \"%s\", "
                "category \"%s\", format \"%s\", instrument %s, uid 0x%08x (deprecated 0x%08x), "
                "identifier \"%s\", ins %d, outs %d, shared container %s, file \"%s\"\n",
                d.name.toRawUTF8(), d.descriptiveName.toRawUTF8(), d.manufacturerName.toRawUTF8(),
                d.version.toRawUTF8(), d.category.toRawUTF8(), d.pluginFormatName.toRawUTF8(),
                d.isInstrument ? "yes" : "no", static_cast<unsigned>(d.uniqueId),
                static_cast<unsigned>(d.deprecatedUid), d.createIdentifierString().toRawUTF8(),
                d.numInputChannels, d.numOutputChannels, d.hasSharedContainer ? "yes" : "no",
                d.fileOrIdentifier.toRawUTF8());

    EXPECT_EQ(d.pluginFormatName, "VST3");
    EXPECT_EQ(d.name, "Spectrine");
    EXPECT_EQ(d.manufacturerName, "Maplewick");
    EXPECT_EQ(d.version, "0.1.0");
    EXPECT_EQ(d.category, "Fx");
    EXPECT_FALSE(d.isInstrument);
    // The widest configuration: stereo in, stereo out.
    EXPECT_EQ(d.numInputChannels, 2);
    EXPECT_EQ(d.numOutputChannels, 2);
    EXPECT_NE(d.uniqueId, 0);

    // A second scan names the same plug-in: hosts match saved sessions by it.
    const auto again = JuceHost::Scan(error);
    ASSERT_EQ(again.size(), 1u) << error;
    EXPECT_EQ(again.front().createIdentifierString(), d.createIdentifierString());
    EXPECT_EQ(again.front().uniqueId, d.uniqueId);
}

} // namespace
