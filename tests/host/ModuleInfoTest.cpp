// The bundle's Contents/Resources/moduleinfo.json, the file a host reads to
// list the module's classes without loading it, says exactly what the loaded
// module's factory reports.
#include "tests/host/HostedPlugin.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace TestHost;
using nlohmann::json;

// The text ends at the first NUL or at the capacity, so a field filled to its last byte is not
// read past its end.
std::string field(const char* text, std::size_t capacity)
{
    return std::string(text, strnlen(text, capacity));
}

// The 32 hex digits of a class id: its four words in order on every platform.
std::string classIdText(const TUID cid)
{
    // Through unsigned char, because plain char may be signed: 0xF2 would widen to FFFFFFF2 and be
    // cut to FF in the three-byte buffer below.
    const auto byte = [&](int i) { return static_cast<unsigned>(static_cast<unsigned char>(cid[i])); };
#if defined(_WIN32)
    // GUID layout: the first word and the two halves of the second are little-endian.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
#else
    const int order[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
#endif
    std::string text;
    for (int i : order) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", byte(i));
        text += digits;
    }
    return text;
}

// Parses the JSON file and holds an IPluginFactory2 reference for each test, so that the two
// descriptions can be compared field by field.
class ModuleInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() skips the test body, but TearDown() still runs; that is why
        // it checks the factory for null.
        REQUIRE_MODULE();
        // NAME.vst3/Contents/<machine>-linux/NAME.so (on Windows
        // NAME.vst3\\Contents\\x86_64-win\\NAME.vst3) -> NAME.vst3/Contents/Resources/.
        const std::filesystem::path contents = std::filesystem::path(Module::instance().path()).parent_path().parent_path();
        // The two parent_path() calls above drop the binary's name and the machine folder:
        // Contents/x86_64-linux/Spectrine.so leads to Contents.
        const std::filesystem::path file = contents / "Resources" / "moduleinfo.json";
        std::ifstream in(file);
        ASSERT_TRUE(in) << "no " << file;
        // With exceptions switched off, a syntax error gives a discarded value, which the next
        // line turns into a test failure naming the file.
        info = json::parse(in, nullptr, false);
        ASSERT_FALSE(info.is_discarded()) << file << " is not JSON";

        IPluginFactory* base = Module::instance().factory();
        ASSERT_NE(base, nullptr);
        void* object = nullptr;
        ASSERT_EQ(base->queryInterface(IPluginFactory2::iid.data(), &object), kResultOk);
        factory = static_cast<IPluginFactory2*>(object);
        // The query returned a reference of its own, so the first one can go; TearDown() releases
        // the other.
        base->release();
    }
    void TearDown() override
    {
        if (factory)
            factory->release();
    }

    json info;
    IPluginFactory2* factory = nullptr;
};

TEST_F(ModuleInfo, FactoryInfoMatchesTheFactory)
{
    PFactoryInfo factoryInfo{};
    ASSERT_EQ(factory->getFactoryInfo(&factoryInfo), kResultOk);
    // at() throws on a missing key, so an entry absent from the file fails the test and is not
    // taken for an empty value.
    const json& written = info.at("Factory Info");
    EXPECT_EQ(written.at("Vendor"), field(factoryInfo.vendor, sizeof factoryInfo.vendor));
    EXPECT_EQ(written.at("URL"), field(factoryInfo.url, sizeof factoryInfo.url));
    EXPECT_EQ(written.at("E-Mail"), field(factoryInfo.email, sizeof factoryInfo.email));
    const json& flags = written.at("Flags");
    // The file spells each flag out as a boolean while the factory packs them into one word, so
    // they are compared bit by bit.
    EXPECT_EQ(flags.at("Unicode").get<bool>(), (factoryInfo.flags & PFactoryInfo::kUnicode) != 0);
    EXPECT_EQ(flags.at("Classes Discardable").get<bool>(), (factoryInfo.flags & PFactoryInfo::kClassesDiscardable) != 0);
    EXPECT_EQ(flags.at("Component Non Discardable").get<bool>(),
              (factoryInfo.flags & PFactoryInfo::kComponentNonDiscardable) != 0);
}

TEST_F(ModuleInfo, ClassesMatchTheFactory)
{
    const json& classes = info.at("Classes");
    ASSERT_TRUE(classes.is_array());
    // Fatal on purpose: the loop indexes the JSON array with the factory's class count, and both
    // lists must also be in the same order.
    ASSERT_EQ(static_cast<int>(classes.size()), factory->countClasses());
    for (int index = 0; index < factory->countClasses(); ++index) {
        PClassInfo2 reported{};
        ASSERT_EQ(factory->getClassInfo2(index, &reported), kResultOk);
        const json& written = classes.at(index);
        EXPECT_EQ(written.at("CID"), classIdText(reported.cid));
        EXPECT_EQ(written.at("Category"), field(reported.category, sizeof reported.category));
        EXPECT_EQ(written.at("Name"), field(reported.name, sizeof reported.name));
        EXPECT_EQ(written.at("Vendor"), field(reported.vendor, sizeof reported.vendor));
        EXPECT_EQ(written.at("Version"), field(reported.version, sizeof reported.version));
        EXPECT_EQ(written.at("SDKVersion"), field(reported.sdkVersion, sizeof reported.sdkVersion));
        EXPECT_EQ(written.at("Class Flags").get<uint32>(), reported.classFlags);
        EXPECT_EQ(written.at("Cardinality").get<int32>(), reported.cardinality);
        // The '|'-separated sub-categories, one string each.
        std::string subCategories;
        // Rebuilds the factory's form from the array: "Fx" and "Analyzer" would give
        // "Fx|Analyzer", with no separator in front of the first part.
        for (const json& part : written.at("Sub Categories"))
            subCategories += (subCategories.empty() ? "" : "|") + part.get<std::string>();
        EXPECT_EQ(subCategories, field(reported.subCategories, sizeof reported.subCategories));
    }
}

TEST_F(ModuleInfo, NamesTheModuleAndItsVersion)
{
    PClassInfo2 reported{};
    // The module's version in the file is held against that of class 0, the factory's first class.
    ASSERT_EQ(factory->getClassInfo2(0, &reported), kResultOk);
    EXPECT_EQ(info.at("Name"), "Spectrine");
    EXPECT_EQ(info.at("Version"), field(reported.version, sizeof reported.version));
    EXPECT_TRUE(info.at("Compatibility").is_array());
}

} // namespace
