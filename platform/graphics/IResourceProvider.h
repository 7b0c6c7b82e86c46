#pragma once
// Where the graphics context finds the files it is told to load (fonts): the
// plug-in module's embedded resources, looked up by name and type, in the
// manner of a Windows module's resource table. The context passes names as
// the module stores them (fonts: the file name upper-cased, type "TTF").

#include <cstdint>
#include <span>
#include <string_view>

namespace iplug::igraphics {

class IResourceProvider {
public:
    virtual ~IResourceProvider() = default;
    // The resource's bytes, or an empty span when there is none of that name
    // and type. The bytes stay valid for as long as the provider lives.
    virtual std::span<const std::uint8_t> FindResource(std::string_view name, std::string_view type) const = 0;
};

} // namespace iplug::igraphics
