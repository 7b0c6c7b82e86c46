// The module's exported entry points. Hosts call the entry function right
// after loading (possibly more than once) and the exit function before
// unloading; the load count pairs them.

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

bool Enter(void* handle)
{
    std::lock_guard lock(gModuleMutex);
    if (gLoadCount++ == 0)
        gModuleHandle = handle;
    return true;
}

// False for an exit without a matching entry.
bool Leave()
{
    std::lock_guard lock(gModuleMutex);
    if (gLoadCount == 0)
        return false;
    if (--gLoadCount == 0)
        gModuleHandle = nullptr;
    return true;
}

} // namespace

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

SPECTRINE_EXPORT bool InitDll()
{
    return iplug::vst3::Enter(nullptr);
}

SPECTRINE_EXPORT bool ExitDll()
{
    return iplug::vst3::Leave();
}

#if defined(__linux__)
SPECTRINE_EXPORT bool ModuleEntry(void* sharedLibraryHandle)
{
    return iplug::vst3::Enter(sharedLibraryHandle);
}

SPECTRINE_EXPORT bool ModuleExit()
{
    return iplug::vst3::Leave();
}
#endif
