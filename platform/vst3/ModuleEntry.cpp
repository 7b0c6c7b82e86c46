// The module's load count and handle, and the factory entry point. Hosts
// call the platform's entry function right after loading (possibly more
// than once) and the exit function before unloading; the load count pairs
// them. The entry and exit functions themselves are per platform
// (ModuleEntryLinux.cpp, ModuleEntryWin32.cpp).

#include "platform/vst3/Export.h"
#include "platform/vst3/ModuleHandle.h"
#include "platform/vst3/PluginFactory.h"

#include <atomic>
#include <mutex>

namespace iplug::vst3 {

namespace {

std::mutex gModuleMutex; // guards the two values below
int gLoadCount = 0;
void* gModuleHandle = nullptr;

} // namespace

bool EnterModule(void* handle) noexcept
{
    std::lock_guard lock(gModuleMutex);
    if (gLoadCount++ == 0)
        gModuleHandle = handle;
    return true;
}

bool LeaveModule() noexcept
{
    std::lock_guard lock(gModuleMutex);
    if (gLoadCount == 0)
        return false;
    if (--gLoadCount == 0)
        gModuleHandle = nullptr;
    return true;
}

void* ModuleHandle() noexcept
{
    std::lock_guard lock(gModuleMutex);
    return gModuleHandle;
}

int ModuleLoadCount() noexcept
{
    std::lock_guard lock(gModuleMutex);
    return gLoadCount;
}

} // namespace iplug::vst3

SPECTRINE_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    auto& factory = iplug::vst3::PluginFactory::Instance();
    factory.addRef();
    return &factory;
}
