// The Windows module as a Windows host meets it: the bundle's DLL loaded
// with LoadLibraryW, its exports, the factory's class in COM byte order,
// pass-through at the common rates, fifty instances, and at the very end
// the unload (tests/host's life-cycle, bad-input, concurrency, moduleinfo
// and worker-thread suites run in this program too).
#include "tests/host/HostedPlugin.h"
#include "platform/win32/Win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace TestHost;

std::string field(const char* text, std::size_t capacity)
{
    return std::string(text, strnlen(text, capacity));
}

// F2AEE70D 00DE4F4E 'Mpwk' 'Spcn' as COM lays out a GUID: the first word
// little-endian, the next two half-words swapped, the last eight bytes in
// order.
constexpr unsigned char kComOrderClassId[16] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F,
                                                'M',  'p',  'w',  'k',  'S',  'p',  'c',  'n'};

TEST(WindowsModule, ExportsExactlyTheThreeEntryPoints)
{
    REQUIRE_MODULE();
    auto exported = Module::instance().exportedSymbols();
    std::sort(exported.begin(), exported.end());
    EXPECT_EQ(exported, (std::vector<std::string>{"ExitDll", "GetPluginFactory", "InitDll"}));
    EXPECT_EQ(Module::instance().symbol("ModuleEntry"), nullptr);
}

TEST(WindowsModule, SitsInTheWindowsBundleLayout)
{
    REQUIRE_MODULE();
    const std::string expected = "Spectrine.vst3\\Contents\\x86_64-win\\Spectrine.vst3";
    const std::string& path = Module::instance().path();
    ASSERT_GE(path.size(), expected.size());
    EXPECT_EQ(path.substr(path.size() - expected.size()), expected) << path;
}

TEST(WindowsModule, InitAndExitCallsArePaired)
{
    REQUIRE_MODULE();
    using Call = bool (*)();
    auto initDll = reinterpret_cast<Call>(Module::instance().symbol("InitDll"));
    auto exitDll = reinterpret_cast<Call>(Module::instance().symbol("ExitDll"));
    ASSERT_TRUE(initDll && exitDll);
    EXPECT_TRUE(initDll());
    EXPECT_TRUE(exitDll());
    // Down to zero and one exit too many, then back to the host's one entry.
    EXPECT_TRUE(exitDll());
    EXPECT_FALSE(exitDll());
    EXPECT_TRUE(initDll());
    IPluginFactory* factory = Module::instance().factory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->countClasses(), 1);
    factory->release();
}

TEST(WindowsModule, ClassIdInComOrderInEveryClassInfo)
{
    REQUIRE_MODULE();
    IPluginFactory* base = Module::instance().factory();
    ASSERT_NE(base, nullptr);
    void* object = nullptr;
    ASSERT_EQ(base->queryInterface(IPluginFactory3::iid.data(), &object), kResultOk);
    auto* factory = static_cast<IPluginFactory3*>(object);
    base->release();

    PFactoryInfo factoryInfo{};
    ASSERT_EQ(factory->getFactoryInfo(&factoryInfo), kResultOk);
    EXPECT_EQ(field(factoryInfo.vendor, sizeof factoryInfo.vendor), "Maplewick");
    ASSERT_EQ(factory->countClasses(), 1);

    PClassInfo info{};
    ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
    EXPECT_EQ(std::memcmp(info.cid, kComOrderClassId, 16), 0);
    EXPECT_TRUE(kSpectrineClassId.matches(info.cid));
    EXPECT_EQ(field(info.category, sizeof info.category), "Audio Module Class");
    EXPECT_EQ(field(info.name, sizeof info.name), "Spectrine");
    EXPECT_EQ(info.cardinality, INT32_MAX);

    PClassInfo2 info2{};
    ASSERT_EQ(factory->getClassInfo2(0, &info2), kResultOk);
    EXPECT_EQ(std::memcmp(info2.cid, kComOrderClassId, 16), 0);
    EXPECT_EQ(field(info2.subCategories, sizeof info2.subCategories), "Fx");

    PClassInfoW infoW{};
    ASSERT_EQ(factory->getClassInfoUnicode(0, &infoW), kResultOk);
    EXPECT_EQ(std::memcmp(infoW.cid, kComOrderClassId, 16), 0);

    // The id creates the instance; the same bytes in the other order do not.
    void* instance = nullptr;
    ASSERT_EQ(factory->createInstance(info.cid, Vst::IComponent::iid.data(), &instance), kResultOk);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(static_cast<FUnknown*>(instance)->release(), 0u);
    const unsigned char linuxOrder[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                          'M',  'p',  'w',  'k',  'S',  'p',  'c',  'n'};
    TUID other;
    std::memcpy(other, linuxOrder, 16);
    instance = reinterpret_cast<void*>(1);
    EXPECT_NE(factory->createInstance(other, Vst::IComponent::iid.data(), &instance), kResultOk);
    EXPECT_EQ(instance, nullptr);
    factory->release();
}

struct RateCase {
    double rate;
    bool doubles;
};

class WindowsPassThrough : public ::testing::TestWithParam<RateCase> {
protected:
    template <class Sample>
    void run(double rate)
    {
        for (const int channels : {1, 2}) {
            SCOPED_TRACE(channels);
            HostedPlugin plugin;
            ASSERT_TRUE(plugin.created());
            ASSERT_EQ(plugin.initialize(), kResultOk);
            const SpeakerArrangement arrangement = channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
            ASSERT_EQ(plugin.arrange(arrangement, arrangement), kResultTrue);
            ASSERT_EQ(plugin.setup(AudioBlock<Sample>::kSampleSize, 1024, rate), kResultOk);
            ASSERT_EQ(plugin.activate(true), kResultOk);
            uint32_t seed = 11;
            // About a second of audio in uneven blocks, so the analysis runs too.
            for (int done = 0, i = 0; done < int(rate); ++i) {
                const int frames = 1 + (i * 389) % 1024;
                AudioBlock<Sample> block(channels, frames, seed++);
                ASSERT_EQ(plugin.processor->process(block.data), kResultOk);
                ASSERT_TRUE(block.passedThrough()) << "block " << i;
                done += frames;
            }
            AudioBlock<Sample> inPlace(channels, 500, 99);
            inPlace.makeInPlace();
            ASSERT_EQ(plugin.processor->process(inPlace.data), kResultOk);
            EXPECT_TRUE(inPlace.inPlaceKeptInput());
            EXPECT_EQ(plugin.activate(false), kResultOk);
        }
    }
};

TEST_P(WindowsPassThrough, OutputEqualsInputBitForBit)
{
    REQUIRE_MODULE();
    if (GetParam().doubles)
        run<double>(GetParam().rate);
    else
        run<float>(GetParam().rate);
}

INSTANTIATE_TEST_SUITE_P(Rates, WindowsPassThrough,
                         ::testing::Values(RateCase{44100, false}, RateCase{44100, true}, RateCase{48000, false},
                                           RateCase{48000, true}, RateCase{96000, false}, RateCase{96000, true},
                                           RateCase{192000, false}, RateCase{192000, true}),
                         [](const auto& info) {
                             return std::to_string(int(info.param.rate)) + (info.param.doubles ? "_64" : "_32");
                         });

// Fifty at once, every one initialised with its buses arranged; every fifth
// also set up and processing (each of those runs eleven worker threads,
// which Wine's server makes slow in the hundreds).
TEST(WindowsModule, FiftyInstancesCreatedAndDestroyed)
{
    REQUIRE_MODULE();
    std::vector<std::unique_ptr<HostedPlugin>> plugins;
    for (int i = 0; i < 50; ++i) {
        auto plugin = std::make_unique<HostedPlugin>();
        ASSERT_TRUE(plugin->created()) << i;
        ASSERT_EQ(plugin->initialize(), kResultOk) << i;
        const SpeakerArrangement arrangement = i % 2 == 0 ? SpeakerArr::kMono : SpeakerArr::kStereo;
        ASSERT_EQ(plugin->arrange(arrangement, arrangement), kResultTrue) << i;
        if (i % 5 == 0)
            plugin->start(i % 2 + 1, i % 3 == 0 ? kSample64 : kSample32, 256);
        plugins.push_back(std::move(plugin));
    }
    uint32_t seed = 500;
    for (int round = 0; round < 4; ++round)
        for (std::size_t i = 0; i < plugins.size(); i += 5) {
            const int channels = int(i % 2 + 1);
            if (i % 3 == 0) {
                AudioBlock<double> block(channels, 256, seed++);
                ASSERT_EQ(plugins[i]->processor->process(block.data), kResultOk);
                ASSERT_TRUE(block.passedThrough()) << i;
            } else {
                AudioBlock<float> block(channels, 256, seed++);
                ASSERT_EQ(plugins[i]->processor->process(block.data), kResultOk);
                ASSERT_TRUE(block.passedThrough()) << i;
            }
        }
    // Torn down in an order of their own; every count back to zero.
    for (std::size_t k = 0; k < plugins.size(); ++k) {
        const std::size_t i = (k * 17) % plugins.size();
        auto& plugin = plugins[i];
        if (i % 5 == 0) {
            EXPECT_EQ(plugin->activate(false), kResultOk);
        }
        EXPECT_EQ(plugin->terminate(), kResultOk);
        EXPECT_EQ(plugin->host.refCount(), 1u);
        EXPECT_EQ(plugin->handler.refCount(), 1u);
        EXPECT_EQ(plugin->releaseAll(), 0u);
    }
}

// After the last test the host environment unloads the module (ExitDll,
// FreeLibrary); registered before it, this one is torn down after it and
// checks that the DLL really left the process.
class UnloadCheck : public ::testing::Environment {
public:
    void TearDown() override
    {
        const std::string& path = Module::instance().path();
        std::wstring wide(path.begin(), path.end());
        HMODULE still = nullptr;
        if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, wide.c_str(), &still))
            ADD_FAILURE() << "the module is still loaded after ExitDll and FreeLibrary";
        EXPECT_FALSE(Module::instance().loaded());
    }
};

const auto* const kUnloadCheck = ::testing::AddGlobalTestEnvironment(new UnloadCheck);

} // namespace

namespace {

using namespace TestHost;

// The module's editor in a window of the test's own: its child window, of
// the module's own window class, comes and goes with the view, and the
// class is gone once the last view is (so the host may unload the module).
TEST(WindowsModule, EditorsOpenInTheHostsWindowAndTakeTheirWindowClassAlong)
{
    REQUIRE_MODULE();
    const auto module = static_cast<HMODULE>(Module::instance().nativeHandle());
    const auto classRegistered = [module] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        return GetClassInfoExW(module, L"SpectrineEditorWindow", &wc) != FALSE;
    };
    WNDCLASSW parentClass{};
    parentClass.lpfnWndProc = DefWindowProcW;
    parentClass.hInstance = GetModuleHandleW(nullptr);
    parentClass.lpszClassName = L"SpectrineModuleTestHost";
    RegisterClassW(&parentClass);
    HWND parent = CreateWindowExW(0, parentClass.lpszClassName, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 1100, 550,
                                  nullptr, nullptr, parentClass.hInstance, nullptr);
    ASSERT_NE(parent, nullptr);

    HostedPlugin first, second;
    ASSERT_EQ(first.initialize(), kResultOk);
    ASSERT_EQ(second.initialize(), kResultOk);
    IPlugView* views[2] = {first.controller->createView(ViewType::kEditor),
                           second.controller->createView(ViewType::kEditor)};
    ASSERT_NE(views[0], nullptr);
    ASSERT_NE(views[1], nullptr);
    EXPECT_FALSE(classRegistered());
    for (IPlugView* view : views)
        ASSERT_EQ(view->attached(parent, kPlatformTypeHWND), kResultOk);
    EXPECT_TRUE(classRegistered());
    int children = 0;
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        EXPECT_STREQ(name, L"SpectrineEditorWindow");
        ++children;
    }
    EXPECT_EQ(children, 2);
    // The host's loop for a while: timers, frames.
    for (int i = 0; i < 20; ++i) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    EXPECT_EQ(views[0]->removed(), kResultOk);
    EXPECT_TRUE(classRegistered()) << "the other editor still needs it";
    EXPECT_EQ(views[1]->removed(), kResultOk);
    EXPECT_FALSE(classRegistered());
    EXPECT_EQ(GetWindow(parent, GW_CHILD), nullptr);
    for (IPlugView* view : views)
        EXPECT_EQ(view->release(), 0u);
    EXPECT_EQ(first.terminate(), kResultOk);
    EXPECT_EQ(second.terminate(), kResultOk);
    DestroyWindow(parent);
}

} // namespace
