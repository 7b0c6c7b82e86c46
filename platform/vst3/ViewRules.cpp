#include "platform/vst3/ViewRules.h"

#include "platform/graphics/IEditOverlayControl.h"
#include "platform/graphics/IGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace iplug::vst3::ViewRules {

using namespace Steinberg;

float ClampScale(float scale)
{
    return std::clamp(scale, igraphics::kMinScale, igraphics::kMaxScale);
}

bool AcceptContentScale(float factor, float& kept)
{
    if (!std::isfinite(factor) || !(factor > 0.f))
        return false;
    kept = std::clamp(factor, 0.25f, 8.f);
    return true;
}

void SizeFor(float scale, int& width, int& height)
{
    width = static_cast<int>(std::lround(kBaseWidth * scale));
    height = static_cast<int>(std::lround(kBaseHeight * scale));
}

bool ScaleToFit(const ViewRect& rect, float& scale, int& windowWidth, int& windowHeight)
{
    const double width = double(rect.right) - double(rect.left);
    const double height = double(rect.bottom) - double(rect.top);
    if (!(width > 0.0) || !(height > 0.0))
        return false;
    // Uniform: the largest picture of our shape that fits; the window
    // takes the whole size, the panel's colour around the picture.
    scale = ClampScale(float(std::min(width / kBaseWidth, height / kBaseHeight)));
    windowWidth = static_cast<int>(std::min(width, double(kMaxWindowSide)));
    windowHeight = static_cast<int>(std::min(height, double(kMaxWindowSide)));
    return true;
}

void Constrain(ViewRect& rect, float current)
{
    const double width = std::max(0.0, double(rect.right) - double(rect.left));
    const double height = std::max(0.0, double(rect.bottom) - double(rect.top));
    // Follow the side the host changed most, so that dragging either edge works.
    const double byWidth = width / kBaseWidth, byHeight = height / kBaseHeight;
    const double scale = std::abs(byWidth - current) >= std::abs(byHeight - current) ? byWidth : byHeight;
    int w = 0, h = 0;
    SizeFor(ClampScale(std::isfinite(scale) ? float(scale) : current), w, h);
    // A rectangle at the far end of the coordinate range keeps its size and
    // moves in, so that its right and bottom edges stay representable.
    rect.left = static_cast<int32>(std::min<int64>(rect.left, int64(std::numeric_limits<int32>::max()) - w));
    rect.top = static_cast<int32>(std::min<int64>(rect.top, int64(std::numeric_limits<int32>::max()) - h));
    rect.right = rect.left + w;
    rect.bottom = rect.top + h;
}

bool EditKeyFor(char16 key, igraphics::EEditKey& edit, char& ch)
{
    using igraphics::EEditKey;
    edit = EEditKey::Character;
    ch = 0;
    if (key == u'\r' || key == u'\n')
        edit = EEditKey::Enter;
    else if (key == 0x1b)
        edit = EEditKey::Escape;
    else if (key == 0x08)
        edit = EEditKey::Backspace;
    else if (key >= 0x20 && key <= 0x7e)
        ch = static_cast<char>(key);
    else
        return false;
    return true;
}

} // namespace iplug::vst3::ViewRules
