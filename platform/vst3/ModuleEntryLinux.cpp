// The module's entry and exit functions on Linux: ModuleEntry receives the
// host's dlopen handle. InitDll and ExitDll are answered too, for hosts that
// call the Windows names.

#include "platform/vst3/Export.h"
#include "platform/vst3/ModuleHandle.h"

SPECTRINE_EXPORT bool ModuleEntry(void* sharedLibraryHandle)
{
    return iplug::vst3::EnterModule(sharedLibraryHandle);
}

SPECTRINE_EXPORT bool ModuleExit()
{
    return iplug::vst3::LeaveModule();
}

SPECTRINE_EXPORT bool InitDll()
{
    return iplug::vst3::EnterModule(nullptr);
}

SPECTRINE_EXPORT bool ExitDll()
{
    return iplug::vst3::LeaveModule();
}
