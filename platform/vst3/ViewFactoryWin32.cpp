// The editor view on Windows. Until the HWND view exists the module offers
// none: createView answers null, which hosts take as a plug-in without an
// editor window.

#include "platform/vst3/ViewFactory.h"

namespace iplug::vst3 {

Steinberg::IPlugView* CreatePlugView(PluginInstance&)
{
    return nullptr;
}

} // namespace iplug::vst3
