// Spectrine's registration with the VST 3 glue: who makes it, how the one
// class is described, and how an instance is built.

#include "identity/SpectrineIdentity.h"
#include "platform/vst3/PluginRegistration.h"
#include "plugin/Spectrine.h"
#include "plugin/SpectrineEditor.h"

namespace iplug::vst3 {

const ModuleDescription& GetModuleDescription() noexcept
{
    using namespace SpectrineIdentity;
    static constexpr ModuleDescription description{
        .vendor = kVendor,
        .url = kUrl,
        .email = kEmail,
        .factoryFlags = kFactoryFlags,
        .classIdWords = {kClassIdWords[0], kClassIdWords[1], kClassIdWords[2], kClassIdWords[3]},
        .cardinality = kCardinality,
        .category = kCategory,
        .name = kName,
        .classFlags = kClassFlags,
        .subCategories = kSubCategories,
        .classVendor = kClassVendor,
        .version = kVersion,
        .sdkVersion = kSdkVersion,
    };
    return description;
}

std::unique_ptr<IPlugBase> MakePluginInstance()
{
    auto plugin = std::make_unique<Spectrine>();
    InstallSpectrineEditor(*plugin);
    return plugin;
}

} // namespace iplug::vst3
