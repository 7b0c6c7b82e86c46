#pragma once
// The editor view of the platform the module is built for: an X11 child
// window on Linux (PlugView), a child of the host's HWND on Windows
// (Win32PlugView). Each defines CreatePlugView in its own file, and the
// build takes the one of its platform.

#include "platform/vst3/abi/IPlugView.h"

namespace iplug::vst3 {

class PluginInstance;

// A new view with one reference, holding a reference to the instance.
// May throw (allocation); createView turns that into null.
Steinberg::IPlugView* CreatePlugView(PluginInstance& instance);

} // namespace iplug::vst3
