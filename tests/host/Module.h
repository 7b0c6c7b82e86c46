#pragma once
// Loads the built bundle's shared object the way a Linux VST 3 host does:
// dlopen, ModuleEntry with the handle, GetPluginFactory; ModuleExit and
// dlclose when the test program ends.

#include "platform/vst3/abi/Vst3.h"

#include <string>
#include <vector>

namespace TestHost {

class Module {
public:
    // Loaded once per test program, on first use.
    static Module& instance();

    bool loaded() const noexcept { return handle != nullptr; }
    const std::string& path() const noexcept { return modulePath; }
    const std::string& error() const noexcept { return loadError; }
    void* nativeHandle() const noexcept { return handle; }

    // A new factory reference (the caller releases it), or null.
    Steinberg::IPluginFactory* factory() const;
    void* symbol(const char* name) const;

    // Names of the symbols the shared object defines and exports, read from
    // its dynamic symbol table.
    std::vector<std::string> exportedSymbols() const;

    // Called by the test environment at the end.
    void unload();

private:
    Module();

    std::string modulePath;
    std::string loadError;
    void* handle = nullptr;
    using GetFactoryFunction = Steinberg::IPluginFactory*(PLUGIN_API*)();
    GetFactoryFunction getFactory = nullptr;
};

// The platform type of the window an editor view embeds into here
// (attached()'s FIDString).
Steinberg::FIDString EditorPlatformType();

// The class identifier the module registers, in this platform's order.
inline constexpr Steinberg::Uid kSpectrineClassId = Steinberg::makeUid(0xF2AEE70D, 0x00DE4F4E, 0x4D70776B, 0x5370636E);

} // namespace TestHost

// The build always defines the module: one that does not load is a failure.
#define REQUIRE_MODULE()                                                                         \
    do {                                                                                         \
        if (!::TestHost::Module::instance().loaded())                                            \
            FAIL() << "module does not load: " << ::TestHost::Module::instance().error();         \
    } while (false)
