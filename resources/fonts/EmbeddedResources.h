#pragma once
// The resources embedded in the plug-in module, found by name and type the way
// a Windows module's resource table is. Names are stored as they are given
// (the fonts upper-cased: "ARIALBD.TTF", "ARIBLK.TTF", "ROBOTO-REGULAR.TTF",
// type "TTF") and matched exactly. The bytes are part of the module's image:
// valid for the life of the process, shared by every instance, read-only.
//
// Which free face fills each font role, and why, is written down in
// resources/fonts/CMakeLists.txt.

#include "platform/graphics/IResourceProvider.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace Resources {

struct EmbeddedResource {
    std::string_view name;
    std::string_view type;
    std::span<const std::uint8_t> bytes;
};

// Every embedded resource.
std::span<const EmbeddedResource> All() noexcept;
// The resource's bytes; empty when there is none of that name and type.
std::span<const std::uint8_t> FindResource(std::string_view name, std::string_view type) noexcept;
// The same lookup as the drawing layer asks for it.
const iplug::igraphics::IResourceProvider& ModuleResources() noexcept;

namespace detail {
std::span<const EmbeddedResource> GeneratedTable() noexcept;
}

} // namespace Resources
