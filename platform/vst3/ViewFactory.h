#pragma once
// The editor view of the platform the module is built for: PlugView (X11)
// on Linux, Win32PlugView (HWND) on Windows. Each defines this in its own
// file, and the build takes the one of its platform.

#include "platform/vst3/abi/IPlugView.h"

namespace iplug::vst3 {

class PluginInstance;

// A new view with one reference, holding a reference to the instance.
Steinberg::IPlugView* MakeEditorView(PluginInstance& instance);

} // namespace iplug::vst3
