#pragma once
// The plug-in as the renderer drives it: the real processor, with the jobs
// that its worker threads would run in a host run instead one at a time, by
// hand, on the renderer's simulated clock.
//
// Everything a host does (parameters, set-up, blocks, the idle callback,
// control messages to the editor) goes through the framework's host side,
// Plugin(); this interface adds only what a host leaves to the plug-in's own
// threads. Single-threaded: every call comes from the renderer's one thread.

#include "platform/framework/IPlugBase.h"

#include <cstdint>
#include <memory>

namespace Render {

class SimulatedHost {
public:
    virtual ~SimulatedHost() = default;

    // The instance, as a host sees it. Its worker threads never start.
    virtual iplug::IPlugBase& Plugin() = 0;

    // The periodic jobs. Jobs due at the same moment run in index order.
    virtual int JobCount() const = 0;
    // Milliseconds between two runs of job, as the last set-up gave them;
    // at least 1.
    virtual int64_t JobIntervalMs(int job) const = 0;
    // Runs job once, on the calling thread.
    virtual void RunJob(int job) = 0;
    // Whether bin `bin` of octave `octave` (0 = C9..B9 at A = 440 Hz) is
    // analysed at the rate and tuning in force; a bin that is not stays
    // dark. Valid once a block (or a flush of no frames) has run after the
    // set-up.
    virtual bool NoteAnalysed(int octave, int bin) const = 0;
};

// A Spectrine instance, constructed and initialised as a host would
// (parameter values applied), with its workers disabled.
std::unique_ptr<SimulatedHost> MakeSpectrineHost();

} // namespace Render
