/*
 * Adapts the real plug-in to the renderer's interface by forwarding each call to one owned
 * instance, whose jobs run on the caller's thread.
 */
#include "tools/render/SimulatedHost.h"

#include "plugin/Spectrine.h"

namespace Render {

namespace {

class SpectrineHost final : public SimulatedHost {
public:
    SpectrineHost()
    {
        // Comes first, before any host call reaches the plug-in, so that jobs run only through
        // RunJob.
        mPlugin.SetWorkersEnabled(false);
        // What a host's set-up does right after creating the instance.
        mPlugin.OnParamReset();
    }

    iplug::IPlugBase& Plugin() override { return mPlugin; }
    int JobCount() const override { return Spectrine::kWorkerCount; }
    int64_t JobIntervalMs(int job) const override { return mPlugin.WorkerInterval(job); }
    void RunJob(int job) override { mPlugin.RunWorkerJob(job); }
    bool NoteAnalysed(int octave, int bin) const override { return mPlugin.AnalysesNote(octave, bin); }

private:
    Spectrine mPlugin;
};

} // namespace

std::unique_ptr<SimulatedHost> MakeSpectrineHost()
{
    return std::make_unique<SpectrineHost>();
}

} // namespace Render
