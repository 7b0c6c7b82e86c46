/*
 * Paints the stored colour with the default blend, so a translucent colour lets whatever lies
 * beneath show through.
 */
#include "platform/graphics/IPanelControl.h"

#include "platform/graphics/IGraphics.h"

namespace iplug::igraphics {

IPanelControl::IPanelControl(const IRECT& bounds, const IColor& color) : IControl(bounds), mColor(color) {}

void IPanelControl::Draw(IGraphics& g) { g.FillRect(mColor, mRECT); }

} // namespace iplug::igraphics
