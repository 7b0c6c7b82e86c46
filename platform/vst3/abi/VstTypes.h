#pragma once
// Types and constants shared by the audio-specific interfaces.

#include "platform/vst3/abi/Base.h"

namespace Steinberg::Vst {

using CString = const char8*; // 8-bit, unlike Steinberg::CString
using ParamID = uint32;
using ParamValue = double;
using SampleRate = double;
using Sample32 = float;
using Sample64 = double;
using TSamples = int64;
using TQuarterNotes = double;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using ProgramListID = int32;
using KnobMode = int32;
using CtrlNumber = int16;
using ColorSpec = uint32;
using SpeakerArrangement = uint64;
using Speaker = uint64;

inline constexpr ParamID kNoParamId = 0xFFFFFFFFu;

inline constexpr CString kVstVersionString = "VST 3.7.2";

// Factory class categories.
inline constexpr CString kVstAudioEffectClass = "Audio Module Class";
inline constexpr CString kVstComponentControllerClass = "Component Controller Class";

// The factory flags a VST 3 module reports: all texts of its classes are
// available in UTF-16.
inline constexpr int32 kDefaultFactoryFlags = 1 << 4;

// PClassInfo2::classFlags.
enum ComponentFlags : uint32 {
    kDistributable = 1 << 0,
    kSimpleModeSupported = 1 << 1,
};

// Sub-category texts; several are joined with '|' in one string.
namespace PlugType {
inline constexpr CString kFx = "Fx";
inline constexpr CString kFxAnalyzer = "Fx|Analyzer";
inline constexpr CString kFxTools = "Fx|Tools";
inline constexpr CString kAnalyzer = "Analyzer";
inline constexpr CString kMono = "Mono";
inline constexpr CString kStereo = "Stereo";
} // namespace PlugType

// Speakers are bits of a speaker arrangement.
inline constexpr Speaker kSpeakerL = 1ull << 0;
inline constexpr Speaker kSpeakerR = 1ull << 1;
inline constexpr Speaker kSpeakerC = 1ull << 2;
inline constexpr Speaker kSpeakerLfe = 1ull << 3;
inline constexpr Speaker kSpeakerLs = 1ull << 4;
inline constexpr Speaker kSpeakerRs = 1ull << 5;
inline constexpr Speaker kSpeakerM = 1ull << 19;

namespace SpeakerArr {
inline constexpr SpeakerArrangement kEmpty = 0;
inline constexpr SpeakerArrangement kMono = kSpeakerM;
inline constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;
} // namespace SpeakerArr

} // namespace Steinberg::Vst
