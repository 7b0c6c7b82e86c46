// Fuzz target: a saved state of any bytes and any length, restored through
// the framework (UnserializeParams at any start position) and through
// IComponent::setState from a stream that may hand out its bytes in odd
// pieces, fail, or overstate what it read.
//
// After every restore: each parameter is finite and inside its range, the
// stepped "Channel" is whole, the saved state is exactly 36 bytes that
// decode to those values, and restoring that saved state changes nothing.
// With a well-behaved stream both paths end in the same state.

#include "platform/framework/IByteChunk.h"
#include "plugin/Spectrine.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzHost.h"
#include "tests/fuzz/FuzzInput.h"

#include <cmath>
#include <cstring>

namespace {

using namespace fuzz;

void CheckParams(const iplug::IPlugBase& plugin)
{
    for (int i = 0; i < plugin.NParams(); ++i) {
        const iplug::IParam* param = plugin.GetParam(i);
        const double v = param->Value();
        FUZZ_CHECK(std::isfinite(v));
        FUZZ_CHECK(v >= param->GetMin() && v <= param->GetMax());
        if (param->GetStepped() || i == kChannel)
            FUZZ_CHECK(v == std::round(v));
    }
}

std::vector<uint8_t> Saved(const iplug::IPlugBase& plugin)
{
    iplug::IByteChunk chunk;
    plugin.SerializeParams(chunk);
    return {chunk.GetData(), chunk.GetData() + chunk.Size()};
}

std::vector<uint8_t> Saved(Instance& instance)
{
    StateStream stream({});
    FUZZ_CHECK(instance.component->getState(&stream) == kResultOk);
    FUZZ_CHECK(stream.refs() == 1);
    return stream.bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    const uint8_t mode = input.u8();
    // Start position for the framework path: -4 .. 60, around the state's size.
    const int start = static_cast<int>(input.u8() % 65) - 4;
    std::vector<uint8_t> chunks;
    if ((mode & 1) != 0)
        chunks = input.bytes(1 + input.u8() % 8);
    const std::vector<uint8_t> state = input.rest();

    // Built once: an instance costs milliseconds, a restore microseconds.
    // Each input starts from the defaults again, so what a restore keeps of
    // the earlier settings never depends on the inputs before it.
    static Spectrine plugin;
    static Spectrine again;
    static Instance instance;
    static const std::vector<uint8_t> defaults = Saved(plugin);
    FUZZ_CHECK(instance.created());
    plugin.UnserializeParams(iplug::IByteChunk(defaults.data(), static_cast<int>(defaults.size())), 0);
    {
        StateStream reset(defaults);
        FUZZ_CHECK(instance.component->setState(&reset) == kResultOk);
    }

    // The framework alone.
    const iplug::IByteChunk chunk(state.data(), static_cast<int>(state.size()));
    const int end = plugin.UnserializeParams(chunk, start);
    FUZZ_CHECK(end >= 0 && end <= std::max<int>(start, 0) + plugin.StateSize());
    FUZZ_CHECK(end <= std::max<int>(static_cast<int>(state.size()), std::max(start, 0)));
    CheckParams(plugin);
    const std::vector<uint8_t> frameworkSaved = Saved(plugin);
    FUZZ_CHECK(frameworkSaved.size() == static_cast<std::size_t>(plugin.StateSize()));
    {
        again.UnserializeParams(iplug::IByteChunk(frameworkSaved.data(), static_cast<int>(frameworkSaved.size())), 0);
        FUZZ_CHECK(Saved(again) == frameworkSaved);
    }

    // The component, as a host restores a project.
    StateStream stream(state, chunks);
    FUZZ_CHECK(instance.component->setState(&stream) == kResultOk);
    FUZZ_CHECK(stream.refs() == 1);
    const std::vector<uint8_t> componentSaved = Saved(instance);
    FUZZ_CHECK(componentSaved.size() == 36);
    StateStream back(componentSaved);
    FUZZ_CHECK(instance.component->setState(&back) == kResultOk);
    FUZZ_CHECK(Saved(instance) == componentSaved);
    // The controller sees the same values (normalised, within 0..1).
    for (ParamID id = 0; id < 4; ++id) {
        const double normalised = instance.controller->getParamNormalized(id);
        FUZZ_CHECK(normalised >= 0.0 && normalised <= 1.0);
    }

    if (chunks.empty() && start == 0)
        FUZZ_CHECK(componentSaved == frameworkSaved);
    return 0;
}
