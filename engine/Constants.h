#pragma once
// Build-time constants of the constant-Q engine. Octave 0 is the highest
// octave (C9..B9 at A = 440 Hz); octave o is analysed at half the rate of
// octave o - 1 (see OctaveLayout.h for which rates carry which octaves).
// Bin b is the b-th semitone above the octave's C.

#include <cstdint>

namespace Cqt {

inline constexpr int32_t octaveCount = 9;
inline constexpr int32_t binsPerOctave = 12;
inline constexpr int32_t totalBins = octaveCount * binsPerOctave;
// Samples in one analysed frame; also the FFT and window length.
inline constexpr int32_t frameLength = 512;
// Number of complex values the real transform of one frame delivers.
inline constexpr int32_t spectrumLength = frameLength / 2;
// Half-band 2:1 stages between octave 0 and octave 8.
inline constexpr int32_t cascadeLength = octaveCount - 1;
// Transition band of every half-band stage, as a fraction of its input rate.
inline constexpr double transitionWidth = 0.02;
// Filter order of every half-band stage: (13 - 1) / 2 = 6 allpass coefficients.
inline constexpr uint64_t halfBandOrder = 13;
inline constexpr double defaultTuning = 440.0;
// Ring size requested before the first initialisation.
inline constexpr uint64_t initialBufferRequest = 128;

} // namespace Cqt
