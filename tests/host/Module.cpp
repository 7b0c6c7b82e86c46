/*
 * Loads a plug-in's shared object with dlopen, runs its entry function and gives tests its factory
 * and symbols. The constructor does the loading, once, when instance() is first called; if a step
 * fails, the handle is null and the error text says which. unload() goes backwards: the exit
 * function, then dlclose. Apart from the loaded image, exportedSymbols() parses the object's file
 * on disk as 64-bit ELF to list the names it exports.
 */
#include "tests/host/Module.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

#ifndef SPECTRINE_VST3_MODULE_PATH
#error "SPECTRINE_VST3_MODULE_PATH must name the bundle's shared object"
#endif

namespace TestHost {

Module& Module::instance()
{
    static Module module;
    return module;
}

Module::Module() : modulePath(SPECTRINE_VST3_MODULE_PATH)
{
    // RTLD_NOW resolves function references here, so a missing one fails the load with a dlerror
    // text and not in a later call. RTLD_LOCAL keeps the module's symbols out of the lookup of
    // libraries loaded afterwards.
    handle = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        loadError = why ? why : "dlopen failed";
        return;
    }
    using EntryFunction = bool (*)(void*);
    auto entry = reinterpret_cast<EntryFunction>(dlsym(handle, "ModuleEntry"));
    getFactory = reinterpret_cast<GetFactoryFunction>(dlsym(handle, "GetPluginFactory"));
    if (entry == nullptr || getFactory == nullptr) {
        loadError = "ModuleEntry or GetPluginFactory missing";
        dlclose(handle);
        handle = nullptr;
        return;
    }
    if (!entry(handle)) {
        loadError = "ModuleEntry returned false";
        dlclose(handle);
        handle = nullptr;
    }
}

Steinberg::IPluginFactory* Module::factory() const
{
    return getFactory ? getFactory() : nullptr;
}

void* Module::symbol(const char* name) const
{
    return handle ? dlsym(handle, name) : nullptr;
}

void Module::unload()
{
    // A null handle means the load failed or unload() already ran, so a second call does nothing.
    if (handle == nullptr)
        return;
    using ExitFunction = bool (*)();
    if (auto exit = reinterpret_cast<ExitFunction>(dlsym(handle, "ModuleExit")))
        exit();
    dlclose(handle);
    handle = nullptr;
    getFactory = nullptr;
}

std::vector<std::string> Module::exportedSymbols() const
{
    std::ifstream file(modulePath, std::ios::binary);
    const std::vector<char> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    if (image.size() < sizeof(Elf64_Ehdr))
        return names;
    Elf64_Ehdr header;
    std::memcpy(&header, image.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return names;
    // A header that would reach past the end of the file comes back zeroed; its type is then
    // SHT_NULL, which the loop below skips.
    auto sectionAt = [&](std::size_t index) {
        Elf64_Shdr section{};
        const std::size_t at = header.e_shoff + index * header.e_shentsize;
        if (at + sizeof section <= image.size())
            std::memcpy(&section, image.data() + at, sizeof section);
        return section;
    };
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr symbols = sectionAt(i);
        if (symbols.sh_type != SHT_DYNSYM || symbols.sh_entsize == 0)
            continue;
        // For a dynamic symbol table, sh_link is the index of the string table that holds its
        // names.
        const Elf64_Shdr strings = sectionAt(symbols.sh_link);
        for (std::size_t s = 0; s < symbols.sh_size / symbols.sh_entsize; ++s) {
            Elf64_Sym symbol;
            const std::size_t at = symbols.sh_offset + s * symbols.sh_entsize;
            if (at + sizeof symbol > image.size())
                break;
            std::memcpy(&symbol, image.data() + at, sizeof symbol);
            const int binding = ELF64_ST_BIND(symbol.st_info);
            const int visibility = ELF64_ST_VISIBILITY(symbol.st_other);
            // Undefined symbols are imports; local, hidden and nameless ones cannot be looked up
            // from outside.
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK) ||
                visibility != STV_DEFAULT || symbol.st_name == 0)
                continue;
            const std::size_t nameAt = strings.sh_offset + symbol.st_name;
            if (nameAt < image.size())
                names.emplace_back(image.data() + nameAt);
        }
    }
    return names;
}

Steinberg::FIDString EditorPlatformType()
{
    return Steinberg::kPlatformTypeX11EmbedWindowID;
}

} // namespace TestHost
