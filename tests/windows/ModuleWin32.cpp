// The test host's module on Windows, loaded the way a Windows VST 3 host
// loads it: LoadLibraryW on the bundle's DLL, InitDll, GetPluginFactory;
// ExitDll and FreeLibrary when the test program ends.
#include "tests/host/Module.h"
#include "platform/win32/Win32.h"

#include <cstring>

#ifndef SPECTRINE_VST3_MODULE_PATH
#error "SPECTRINE_VST3_MODULE_PATH must name the bundle's DLL"
#endif

namespace TestHost {

namespace {

// Converts UTF-8 in two passes: the first call only measures, the second fills. The length is
// passed explicitly, so n excludes a terminator and wstring supplies its own. Empty or
// unconvertible text gives an empty string.
std::wstring Widen(const std::string& text)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), n);
    return wide;
}

} // namespace

Module& Module::instance()
{
    static Module module;
    return module;
}

// Every failure leaves loadError set and handle and getFactory null; only the success branch
// returns before the cleanup at the end.
Module::Module() : modulePath(SPECTRINE_VST3_MODULE_PATH)
{
    HMODULE library = LoadLibraryW(Widen(modulePath).c_str());
    if (library == nullptr) {
        loadError = "LoadLibraryW failed, error " + std::to_string(GetLastError());
        return;
    }
    // Must be set before the lookups below, because symbol() returns null while handle is null.
    handle = library;
    using EntryFunction = bool (*)();
    auto entry = reinterpret_cast<EntryFunction>(symbol("InitDll"));
    getFactory = reinterpret_cast<GetFactoryFunction>(symbol("GetPluginFactory"));
    if (entry == nullptr || getFactory == nullptr) {
        loadError = "InitDll or GetPluginFactory missing";
    } else if (!entry()) {
        loadError = "InitDll returned false";
    } else {
        return;
    }
    // ExitDll is not called here, since InitDll was missing, never reached or returned false.
    FreeLibrary(library);
    handle = nullptr;
    getFactory = nullptr;
}

Steinberg::IPluginFactory* Module::factory() const
{
    // Asks the DLL on each call; the caller releases the pointer it gets.
    return getFactory ? getFactory() : nullptr;
}

void* Module::symbol(const char* name) const
{
    return handle ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name)) : nullptr;
}

void Module::unload()
{
    // Makes a second call, or one after a failed load, do nothing.
    if (handle == nullptr)
        return;
    using ExitFunction = bool (*)();
    if (auto exit = reinterpret_cast<ExitFunction>(symbol("ExitDll")))
        exit();
    // ExitDll has to run first, while its code is still mapped. Both pointers are then cleared
    // because they refer to the unloaded image.
    FreeLibrary(static_cast<HMODULE>(handle));
    handle = nullptr;
    getFactory = nullptr;
}

// The names in the loaded image's export directory.
std::vector<std::string> Module::exportedSymbols() const
{
    std::vector<std::string> names;
    if (handle == nullptr)
        return names;
    // A module handle is the address where the image is mapped, so the header's relative addresses
    // can be added to it directly.
    const auto* base = static_cast<const unsigned char*>(handle);
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, base, sizeof dos);
    IMAGE_NT_HEADERS64 nt;
    std::memcpy(&nt, base + dos.e_lfanew, sizeof nt);
    const IMAGE_DATA_DIRECTORY& directory = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (directory.VirtualAddress == 0)
        return names;
    IMAGE_EXPORT_DIRECTORY exports;
    std::memcpy(&exports, base + directory.VirtualAddress, sizeof exports);
    // AddressOfNames leads to an array of 32-bit relative addresses, one per name: entry 2 lies 8
    // bytes in. Exports that have only an ordinal are not listed.
    for (DWORD i = 0; i < exports.NumberOfNames; ++i) {
        DWORD nameAt = 0;
        std::memcpy(&nameAt, base + exports.AddressOfNames + i * sizeof(DWORD), sizeof nameAt);
        names.emplace_back(reinterpret_cast<const char*>(base + nameAt));
    }
    return names;
}

Steinberg::FIDString EditorPlatformType()
{
    return Steinberg::kPlatformTypeHWND;
}

} // namespace TestHost
