// The module as a host first meets it: exports, factory, class information
// in all three versions, instance creation.
#include "tests/host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

using namespace TestHost;

std::string field(const char* text, std::size_t capacity)
{
    return std::string(text, strnlen(text, capacity));
}

// Zero-filled after the text (fixed-width fields are compared raw by some
// hosts and written to files by others).
bool zeroFilled(const char* text, std::size_t capacity)
{
    // A length equal to the capacity means there is no terminator, which counts as a failure. "Fx"
    // in a field of 8 needs bytes 2 to 7 to be zero.
    const std::size_t length = strnlen(text, capacity);
    return length < capacity && std::all_of(text + length, text + capacity, [](char c) { return c == 0; });
}

// Looks the entry points up through the dynamic loader, then checks the complete export list read
// from the file, where an unwanted extra name would show.
TEST(Module, ExportsTheEntryPointsAndNothingOfItsOwnElse)
{
    REQUIRE_MODULE();
    const Module& module = Module::instance();
    EXPECT_NE(module.symbol("GetPluginFactory"), nullptr);
    EXPECT_NE(module.symbol("ModuleEntry"), nullptr);
    EXPECT_NE(module.symbol("ModuleExit"), nullptr);

    // InitDll and ExitDll may be exported but are not required; the lookups above insist on the
    // other three.
    const std::vector<std::string> allowed = {"GetPluginFactory", "ModuleEntry", "ModuleExit", "InitDll",
                                              "ExitDll"};
    const auto exported = module.exportedSymbols();
    // An unreadable or unparsable file gives an empty list, with which the loop below would pass
    // without checking a name.
    ASSERT_FALSE(exported.empty());
    for (const std::string& name : exported) {
        // The standard library's own template instances keep default
        // visibility wherever they are instantiated; everything else must be
        // an entry point.
        const bool standardLibrary = name.rfind("_ZNSt", 0) == 0 || name.rfind("_ZNKSt", 0) == 0 ||
                                     name.rfind("_ZSt", 0) == 0 || name.rfind("_ZTISt", 0) == 0 ||
                                     name.rfind("_ZTSSt", 0) == 0 || name.rfind("_ZTVSt", 0) == 0 ||
                                     name.rfind("_ZGVZNSt", 0) == 0;
        EXPECT_TRUE(standardLibrary || std::find(allowed.begin(), allowed.end(), name) != allowed.end())
            << "exported: " << name;
    }
}

TEST(Module, SitsInTheLinuxBundleLayout)
{
    REQUIRE_MODULE();
    // Hosts derive the binary's path from the bundle: NAME.vst3/Contents/
    // <machine>-linux/NAME.so.
    utsname machine{};
    // The folder name depends on the machine the test runs on: where uname reports x86_64, the
    // path must end in Spectrine.vst3/Contents/x86_64-linux/Spectrine.so.
    ASSERT_EQ(uname(&machine), 0);
    const std::string expected =
        std::string("Spectrine.vst3/Contents/") + machine.machine + "-linux/Spectrine.so";
    const std::string& path = Module::instance().path();
    // Without this check a shorter path would make the subtraction below wrap around, and substr()
    // would throw.
    ASSERT_GE(path.size(), expected.size());
    EXPECT_EQ(path.substr(path.size() - expected.size()), expected) << path;
}

TEST(Module, FactoryIsSharedAndCountsItsReferences)
{
    REQUIRE_MODULE();
    IPluginFactory* first = Module::instance().factory();
    IPluginFactory* second = Module::instance().factory();
    ASSERT_NE(first, nullptr);
    // Both calls must give the same object, each with a reference of its own, hence the two
    // releases further down.
    EXPECT_EQ(first, second);
    // The count is compared with what addRef() returned and not with a fixed number, so references
    // held elsewhere do not matter.
    const uint32 afterAdd = first->addRef();
    EXPECT_EQ(first->release(), afterAdd - 1);
    second->release();
    first->release();

    // A host may release every reference and ask again before unloading.
    IPluginFactory* again = Module::instance().factory();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->countClasses(), 1);
    again->release();
}

TEST(Module, FactoryAnswersAllThreeVersions)
{
    REQUIRE_MODULE();
    IPluginFactory* factory = Module::instance().factory();
    ASSERT_NE(factory, nullptr);
    void* object = nullptr;
    for (const Uid& iid : {FUnknown::iid, IPluginFactory::iid, IPluginFactory2::iid, IPluginFactory3::iid}) {
        // Each successful query adds a reference, which is released in the same round; the test's
        // own reference keeps the factory usable throughout.
        ASSERT_EQ(factory->queryInterface(iid.data(), &object), kResultOk);
        ASSERT_NE(object, nullptr);
        static_cast<FUnknown*>(object)->release();
    }
    // A non-null start value shows that the factory itself clears the pointer when it refuses an
    // interface.
    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->queryInterface(Vst::IComponent::iid.data(), &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
    factory->release();
}

// Holds the factory through its version 3 interface, from which the tests also call the version 1
// and 2 methods. SetUp() swaps the base reference for the queried one, and TearDown() releases
// that if SetUp() got so far.
class FactoryInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_MODULE();
        IPluginFactory* base = Module::instance().factory();
        ASSERT_NE(base, nullptr);
        void* object = nullptr;
        ASSERT_EQ(base->queryInterface(IPluginFactory3::iid.data(), &object), kResultOk);
        factory = static_cast<IPluginFactory3*>(object);
        base->release();
    }
    void TearDown() override
    {
        if (factory)
            factory->release();
    }

    static void expectClassId(const TUID cid)
    {
        // F2AEE70D 00DE4F4E 'Mpwk' 'Spcn' in this platform's order: on Linux
        // the words big-endian, so the letters read in order at the end.
        const unsigned char expected[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                            'M',  'p',  'w',  'k',  'S',  'p',  'c',  'n'};
        // Compares the raw bytes with a table written out by hand, so that a mistake in makeUid(),
        // which builds kSpectrineClassId, cannot hide itself by appearing on both sides.
        EXPECT_EQ(std::memcmp(cid, expected, 16), 0);
        EXPECT_TRUE(kSpectrineClassId.matches(cid));
    }
    // What every version of the class info says alike.
    template <class Info>
    static void expectClassHead(const Info& info)
    {
        // A template because the three class info structures are separate types that share these
        // field names; the category is a char array in each, even in the UTF-16 version.
        expectClassId(info.cid);
        EXPECT_EQ(info.cardinality, INT32_MAX);
        EXPECT_EQ(field(info.category, sizeof info.category), "Audio Module Class");
    }

    IPluginFactory3* factory = nullptr;
};

TEST_F(FactoryInfo, VendorAndFlags)
{
    PFactoryInfo info;
    // The pattern stands for a host's uninitialised memory: a byte the factory leaves unwritten
    // stays 0x55, and zeroFilled() finds it behind the text.
    std::memset(&info, 0x55, sizeof info);
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_EQ(field(info.vendor, sizeof info.vendor), "Maplewick");
    EXPECT_TRUE(zeroFilled(info.vendor, sizeof info.vendor));
    EXPECT_TRUE(zeroFilled(info.url, sizeof info.url));
    EXPECT_TRUE(zeroFilled(info.email, sizeof info.email));
    // Compares the whole word, so a further flag set beside kUnicode fails too.
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
    EXPECT_NE(factory->getFactoryInfo(nullptr), kResultOk);
}

TEST_F(FactoryInfo, ClassInfoVersionOne)
{
    ASSERT_EQ(factory->countClasses(), 1);
    PClassInfo info;
    // Filled with 0x55 for the same reason as in VendorAndFlags: the factory must write the
    // padding as well as the text.
    std::memset(&info, 0x55, sizeof info);
    ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
    expectClassHead(info);
    EXPECT_EQ(field(info.name, sizeof info.name), "Spectrine");
    EXPECT_TRUE(zeroFilled(info.category, sizeof info.category));
    EXPECT_TRUE(zeroFilled(info.name, sizeof info.name));
}

TEST_F(FactoryInfo, ClassInfoVersionTwo)
{
    PClassInfo2 info;
    std::memset(&info, 0x55, sizeof info);
    ASSERT_EQ(factory->getClassInfo2(0, &info), kResultOk);
    expectClassHead(info);
    EXPECT_EQ(field(info.name, sizeof info.name), "Spectrine");
    EXPECT_EQ(info.classFlags, static_cast<uint32>(Vst::kSimpleModeSupported));
    EXPECT_EQ(field(info.subCategories, sizeof info.subCategories), "Fx");
    // The class leaves its own vendor empty, although the factory info names one.
    EXPECT_EQ(field(info.vendor, sizeof info.vendor), "");
    EXPECT_EQ(field(info.version, sizeof info.version), "0.1.0");
    EXPECT_EQ(field(info.sdkVersion, sizeof info.sdkVersion), "VST 3.7.2");
    // Pairs each array with its size before the array decays to a pointer, since sizeof on the
    // pointer would give the pointer's size. The first pair is spelled out so that the list's
    // element type can be deduced.
    for (const auto& [text, size] : {std::pair{info.subCategories, sizeof info.subCategories},
                                     {info.vendor, sizeof info.vendor},
                                     {info.version, sizeof info.version},
                                     {info.sdkVersion, sizeof info.sdkVersion}})
        EXPECT_TRUE(zeroFilled(text, size));
}

TEST_F(FactoryInfo, ClassInfoVersionThreeInUtf16)
{
    PClassInfoW info;
    std::memset(&info, 0x55, sizeof info);
    ASSERT_EQ(factory->getClassInfoUnicode(0, &info), kResultOk);
    expectClassHead(info);
    // The 64 counts UTF-16 units, not bytes; sizeof would give twice as many.
    EXPECT_EQ(toAscii(info.name, 64), "Spectrine");
    EXPECT_EQ(info.classFlags, static_cast<uint32>(Vst::kSimpleModeSupported));
    EXPECT_EQ(field(info.subCategories, sizeof info.subCategories), "Fx");
    EXPECT_EQ(toAscii(info.vendor, 64), "");
    EXPECT_EQ(toAscii(info.version, 64), "0.1.0");
    EXPECT_EQ(toAscii(info.sdkVersion, 64), "VST 3.7.2");
    // Both answers are accepted, as a factory may have no use for a host context; other results
    // fail and are printed.
    const tresult context = factory->setHostContext(nullptr);
    EXPECT_TRUE(context == kResultOk || context == kNotImplemented) << context;
}

TEST_F(FactoryInfo, ClassIndexOutOfRangeOrNullInfoIsRefused)
{
    PClassInfo info{};
    PClassInfo2 info2{};
    PClassInfoW infoW{};
    // With one class, 0 is the sole valid index: -1 and 1 lie just outside on either side, and
    // INT32_MAX is the far end of the range.
    for (int32 index : {-1, 1, INT32_MAX}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(factory->getClassInfo(index, &info), kInvalidArgument);
        EXPECT_EQ(factory->getClassInfo2(index, &info2), kInvalidArgument);
        EXPECT_EQ(factory->getClassInfoUnicode(index, &infoW), kInvalidArgument);
    }
    // The index is valid here, so the null pointer is the one reason left to refuse.
    EXPECT_EQ(factory->getClassInfo(0, nullptr), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfo2(0, nullptr), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfoUnicode(0, nullptr), kInvalidArgument);
}

TEST_F(FactoryInfo, CreateInstanceChecksItsArguments)
{
    // Starts non-null, so that the null found after the refusal must have been written by
    // createInstance().
    void* object = reinterpret_cast<void*>(1);
    const Uid unknown = makeUid(0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321);
    EXPECT_EQ(factory->createInstance(unknown.data(), Vst::IComponent::iid.data(), &object), kNoInterface);
    EXPECT_EQ(object, nullptr);

    // Known class, interface it does not have: no instance leaks out.
    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->createInstance(kSpectrineClassId.data(), IPlugView::iid.data(), &object), kNoInterface);
    EXPECT_EQ(object, nullptr);

    // One argument is null at a time while the others stay valid, so each of the three checks is
    // tested by itself.
    EXPECT_EQ(factory->createInstance(nullptr, Vst::IComponent::iid.data(), &object), kInvalidArgument);
    EXPECT_EQ(factory->createInstance(kSpectrineClassId.data(), nullptr, &object), kInvalidArgument);
    EXPECT_EQ(factory->createInstance(kSpectrineClassId.data(), Vst::IComponent::iid.data(), nullptr),
              kInvalidArgument);
}

TEST_F(FactoryInfo, CreateInstanceHandsOutAnyOfTheInstanceInterfaces)
{
    // The host may ask for any of these interfaces first, so each round creates a fresh instance
    // directly through another one. A release that returns 0 shows that creation left no extra
    // reference behind.
    for (const Uid& iid : {FUnknown::iid, IPluginBase::iid, Vst::IComponent::iid, Vst::IAudioProcessor::iid,
                           Vst::IEditController::iid}) {
        void* object = nullptr;
        ASSERT_EQ(factory->createInstance(kSpectrineClassId.data(), iid.data(), &object), kResultOk);
        ASSERT_NE(object, nullptr);
        // The caller owns exactly one reference.
        EXPECT_EQ(static_cast<FUnknown*>(object)->release(), 0u);
    }
}

} // namespace

namespace {

using namespace TestHost;

// Follows the module's entry count, which stands at 1 from the load: entry 2, exit 1, the optional
// InitDll and ExitDll pair 2 and 1, exit 0, a refused exit, and entry back to 1. The last entry
// matters beyond this test, since the module is shared by the whole program and unload() calls
// ModuleExit once more at the end.
TEST(Module, EntryAndExitCallsArePaired)
{
    REQUIRE_MODULE();
    const Module& module = Module::instance();
    using Entry = bool (*)(void*);
    using Exit = bool (*)();
    auto entry = reinterpret_cast<Entry>(module.symbol("ModuleEntry"));
    auto exit = reinterpret_cast<Exit>(module.symbol("ModuleExit"));
    // These two may be null, as the module need not export them; their calls are skipped unless
    // both are found.
    auto initDll = reinterpret_cast<Exit>(module.symbol("InitDll"));
    auto exitDll = reinterpret_cast<Exit>(module.symbol("ExitDll"));
    ASSERT_TRUE(entry && exit);

    // Hosts may enter more than once; the module counts.
    EXPECT_TRUE(entry(module.nativeHandle()));
    EXPECT_TRUE(exit());
    if (initDll && exitDll) {
        EXPECT_TRUE(initDll());
        EXPECT_TRUE(exitDll());
    }
    // Down to zero and one exit too many, then back to the host's one entry.
    EXPECT_TRUE(exit());
    EXPECT_FALSE(exit());
    EXPECT_TRUE(entry(module.nativeHandle()));

    // After the count went to zero and back, the factory must still be available and list its
    // class.
    IPluginFactory* factory = module.factory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->countClasses(), 1);
    factory->release();
}

} // namespace
