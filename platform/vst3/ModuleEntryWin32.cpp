// The module's entry and exit functions on Windows. InitDll is given
// nothing, so the module finds its own handle from an address inside it
// (without taking a reference: the host's LoadLibrary holds the module).

#include "platform/vst3/Export.h"
#include "platform/vst3/ModuleHandle.h"
#include "platform/win32/Win32.h"

SPECTRINE_EXPORT bool InitDll()
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&InitDll), &module))
        return false;
    return iplug::vst3::EnterModule(module);
}

SPECTRINE_EXPORT bool ExitDll()
{
    return iplug::vst3::LeaveModule();
}
