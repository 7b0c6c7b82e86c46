#pragma once
// One run of spectrine-render: the input through the processor on a
// simulated clock, the editor's displays fed by the idle callback, and the
// picture, table and frames written.
//
// The clock. A host delivers a block when its last sample has arrived, so
// block k (frames kN .. kN + N - 1 at rate r) is processed at time
// (k + 1) N / r. The plug-in's periodic jobs start with the set-up at time 0
// and run every interval after it (octave workers: their hop period in whole
// milliseconds; the two feature jobs: 20 ms), taking no time; the idle
// callback runs every 20 ms. At each whole millisecond t, every block that
// has ended by t is processed first, then the jobs due at t in worker order,
// then the idle callback if due. Nothing depends on the machine's clock, so
// the same input and options always give the same bytes.

#include "tools/render/RenderOptions.h"

namespace Render {

// Throws RenderError for anything wrong with the input, the options or the
// outputs; nothing is left on disk then.
void RunRender(const RenderOptions& options);

} // namespace Render
