#pragma once
// Names one octave computation: which octave, and where its frame ends.

#include <cstdint>

namespace Cqt {

struct ScheduleElement {
    // Position within an audio block at which the computation fell due;
    // informational only, the octave unit does not read it.
    int32_t sampleIndex = 0;
    // Octave to analyse: 0 (highest) to 8 (lowest).
    int32_t octave = 0;
    // Octave-rate samples between the newest sample of the octave buffer and
    // the last sample of the frame; 0 analyses the newest 512 samples.
    int32_t delay = 0;
};

} // namespace Cqt
