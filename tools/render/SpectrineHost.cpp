#include "tools/render/SimulatedHost.h"

#include "plugin/Spectrine.h"

namespace Render {

namespace {

class SpectrineHost final : public SimulatedHost {
public:
    SpectrineHost()
    {
        // What a host's set-up does right after creating the instance.
        mPlugin.OnParamReset();
    }

    iplug::IPlugVST3& Plugin() override { return mPlugin; }
    int JobCount() const override { return 0; }
    int64_t JobIntervalMs(int) const override { return 1; }
    void RunJob(int) override {}

private:
    Spectrine mPlugin;
};

} // namespace

std::unique_ptr<SimulatedHost> MakeSpectrineHost()
{
    return std::make_unique<SpectrineHost>();
}

} // namespace Render
