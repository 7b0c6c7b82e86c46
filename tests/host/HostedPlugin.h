#pragma once
// One plug-in instance driven the way a host drives it: created through the
// module's factory, its three interfaces queried, and on destruction
// terminated (if still initialised) and released. Host objects live here so
// that their reference counts can be checked after the plug-in let go.

#include "tests/host/AudioBlock.h"
#include "tests/host/HostObjects.h"
#include "tests/host/Module.h"

#include <optional>
#include <string>
#include <vector>

namespace TestHost {

class HostedPlugin {
public:
    HostedPlugin();
    ~HostedPlugin();
    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;

    bool created() const noexcept { return component && processor && controller; }

    tresult initialize();
    tresult terminate();
    tresult arrange(SpeakerArrangement in, SpeakerArrangement out);
    tresult setup(int32 sampleSize, int32 maxBlock, double sampleRate = 48000.0, int32 mode = kRealtime);
    tresult activate(bool active);
    // initialize, arrangement for channels, set-up, activate.
    void start(int channels, int32 sampleSize, int32 maxBlock);

    std::optional<ParameterInfo> info(const std::string& title);
    ParamID id(const std::string& title);
    ParamID bypassId();

    std::vector<uint8_t> state();
    tresult loadState(const std::vector<uint8_t>& bytes);

    // Releases the three interfaces; returns the count the last release
    // reported (0 when the instance is gone).
    uint32 releaseAll();

    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    HostApplication host;
    ComponentHandler handler;
    bool initialised = false;
};

// The four values and the bypass word of a 36-byte state.
struct DecodedState {
    double values[4];
    int32_t bypass;
};
DecodedState decodeState(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> encodeState(const double (&values)[4], int32_t bypass);

} // namespace TestHost
