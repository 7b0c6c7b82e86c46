#pragma once
// The hook through which a plug-in registers itself with the VST 3 glue: its
// factory and class description and the construction of one instance. The
// plug-in defines both functions once per module; the glue knows no plug-in.

#include "platform/framework/IPlugBase.h"

#include <cstdint>
#include <memory>

namespace iplug::vst3 {

struct ModuleDescription {
    // Factory information.
    const char* vendor;
    const char* url;
    const char* email;
    int32_t factoryFlags;
    // The one class: identifier as four words (laid out per platform).
    uint32_t classIdWords[4];
    int32_t cardinality;
    const char* category;
    const char* name;
    uint32_t classFlags;
    const char* subCategories;
    const char* classVendor;
    const char* version;
    const char* sdkVersion;
};

// Any thread.
const ModuleDescription& GetModuleDescription() noexcept;

// Set-up thread, called under the process-wide instance lock. May throw; the
// host then gets an error and no instance.
std::unique_ptr<IPlugBase> MakePluginInstance();

} // namespace iplug::vst3
