// Spectrine's registration with the VST 3 glue: who makes it, how the one
// class is described, and how an instance is built.

#include "platform/vst3/PluginRegistration.h"
#include "plugin/Spectrine.h"
#include "plugin/SpectrineEditor.h"

#include <climits>

namespace iplug::vst3 {

const ModuleDescription& GetModuleDescription() noexcept
{
    static constexpr ModuleDescription description{
        .vendor = "Maplewick",
        .url = "https://spectrine.example.org",
        .email = "contact@spectrine.example.org",
        .factoryFlags = 16, // every text of the class is available in UTF-16
        .classIdWords = {0xF2AEE70Du, 0x00DE4F4Eu, static_cast<uint32_t>(kSpectrineConfig.mfrID),
                         static_cast<uint32_t>(kSpectrineConfig.uniqueID)},
        .cardinality = INT32_MAX,
        .category = "Audio Module Class",
        .name = "Spectrine",
        .classFlags = 2, // simple mode supported
        .subCategories = "Fx",
        .classVendor = "",
        .version = "0.1.0",
        .sdkVersion = "VST 3.7.2",
    };
    return description;
}

std::unique_ptr<IPlugVST3> MakePluginInstance()
{
    auto plugin = std::make_unique<Spectrine>();
    InstallSpectrineEditor(*plugin);
    return plugin;
}

} // namespace iplug::vst3
