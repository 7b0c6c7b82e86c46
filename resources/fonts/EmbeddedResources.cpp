/*
 * Searches the generated table by name and type, directly or through one provider object that
 * forwards to the same search.
 */
#include "resources/fonts/EmbeddedResources.h"

namespace Resources {
namespace {

class ModuleProvider final : public iplug::igraphics::IResourceProvider {
public:
    std::span<const std::uint8_t> FindResource(std::string_view name, std::string_view type) const override {
        // Qualified, because the bare name would find this member and recurse without end.
        return Resources::FindResource(name, type);
    }
};

} // namespace

std::span<const EmbeddedResource> All() noexcept { return detail::GeneratedTable(); }

std::span<const std::uint8_t> FindResource(std::string_view name, std::string_view type) noexcept {
    // Linear scan: if two entries share name and type, the earlier one wins.
    for (const EmbeddedResource& r : All())
        if (r.name == name && r.type == type) return r.bytes;
    return {};
}

const iplug::igraphics::IResourceProvider& ModuleResources() noexcept {
    // Static, so the returned reference outlives the call.
    static const ModuleProvider provider;
    return provider;
}

} // namespace Resources
