#pragma once
// The editor view of the platform the module is built for: an X11 child
// window on Linux (PlugView), a child of the host's HWND on Windows.

#include "platform/vst3/abi/IPlugView.h"

namespace iplug::vst3 {

class PluginInstance;

// A new view with one reference, or null where the platform has none yet.
// May throw (allocation); createView turns that into null.
Steinberg::IPlugView* CreatePlugView(PluginInstance& instance);

} // namespace iplug::vst3
