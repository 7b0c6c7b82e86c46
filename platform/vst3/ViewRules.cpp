/*
 * Turns the plug-in's configured size and limits into a Shape and answers a host's size questions
 * from it: the window for a scale, the scale for a rectangle, the nearest rectangle allowed.
 * ScaleToFit and Constrain both settle their scale through Shape::Clamp, so the limits worked out
 * by ShapeOf bind them alike. Nothing is remembered between calls; results leave through reference
 * parameters. Key decoding stands apart from the sizes and reduces a host's character and key code
 * to one edit key.
 */
#include "platform/vst3/ViewRules.h"

#include "platform/graphics/IEditOverlayControl.h"
#include "platform/graphics/IGraphics.h"
#include "platform/vst3/abi/KeyCodes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace iplug::vst3::ViewRules {

using namespace Steinberg;
using igraphics::EEditKey;

Shape ShapeOf(const Config& config)
{
    Shape shape;
    shape.minScale = igraphics::kMinScale;
    shape.maxScale = igraphics::kMaxScale;
    if (config.plugWidth > 0 && config.plugHeight > 0) {
        shape.width = float(config.plugWidth);
        shape.height = float(config.plugHeight);
    }
    // Size limits become scale limits: an editor 600 wide with plugMinWidth 900 may not go below
    // 1.5. A limit of 0 or less sets nothing, and the tighter of the two sides wins.
    if (config.plugMinWidth > 0)
        shape.minScale = std::max(shape.minScale, float(config.plugMinWidth) / shape.width);
    if (config.plugMinHeight > 0)
        shape.minScale = std::max(shape.minScale, float(config.plugMinHeight) / shape.height);
    if (config.plugMaxWidth > 0)
        shape.maxScale = std::min(shape.maxScale, float(config.plugMaxWidth) / shape.width);
    if (config.plugMaxHeight > 0)
        shape.maxScale = std::min(shape.maxScale, float(config.plugMaxHeight) / shape.height);
    // Where the limits contradict each other the minimum wins. Shape::Clamp relies on minScale <=
    // maxScale, since std::clamp is undefined otherwise.
    shape.maxScale = std::max(shape.minScale, shape.maxScale);
    return shape;
}

bool AcceptContentScale(float factor, float& kept)
{
    if (!std::isfinite(factor) || !(factor > 0.f))
        return false;
    // Extreme factors are kept at the nearest bound, so 10 becomes 8; a refused factor leaves kept
    // untouched.
    kept = std::clamp(factor, 0.25f, 8.f);
    return true;
}

void SizeFor(const Shape& shape, float scale, int& width, int& height)
{
    width = static_cast<int>(std::lround(shape.width * scale));
    height = static_cast<int>(std::lround(shape.height * scale));
}

bool ScaleToFit(const Shape& shape, const ViewRect& rect, float& scale, int& windowWidth, int& windowHeight)
{
    // Subtracted as double, because right - left can overflow int32 when the edges lie far apart.
    const double width = double(rect.right) - double(rect.left);
    const double height = double(rect.bottom) - double(rect.top);
    if (!(width > 0.0) || !(height > 0.0))
        return false;
    // Uniform: the largest picture of our shape that fits; the window
    // takes the whole size, the panel's colour around the picture.
    scale = shape.Clamp(float(std::min(width / shape.width, height / shape.height)));
    windowWidth = static_cast<int>(std::min(width, double(kMaxWindowSide)));
    windowHeight = static_cast<int>(std::min(height, double(kMaxWindowSide)));
    return true;
}

void Constrain(const Shape& shape, ViewRect& rect, float current)
{
    const double width = std::max(0.0, double(rect.right) - double(rect.left));
    const double height = std::max(0.0, double(rect.bottom) - double(rect.top));
    // Follow the side the host changed most, so that dragging either edge works.
    const double byWidth = width / shape.width, byHeight = height / shape.height;
    // With a 600 x 400 shape at scale 1, a rectangle of 900 x 400 gives 1.5 by width and 1 by
    // height; width moved further, so the result is 900 x 600 if the limits allow it. A tie
    // follows the width.
    const double scale = std::abs(byWidth - current) >= std::abs(byHeight - current) ? byWidth : byHeight;
    int w = 0, h = 0;
    SizeFor(shape, shape.Clamp(std::isfinite(scale) ? float(scale) : current), w, h);
    // A rectangle at the far end of the coordinate range keeps its size and
    // moves in, so that its right and bottom edges stay representable.
    rect.left = static_cast<int32>(std::min<int64>(rect.left, int64(std::numeric_limits<int32>::max()) - w));
    rect.top = static_cast<int32>(std::min<int64>(rect.top, int64(std::numeric_limits<int32>::max()) - h));
    rect.right = rect.left + w;
    rect.bottom = rect.top + h;
}

bool DecodeHostKey(char16 key, int16 keyCode, EEditKey& edit, char& ch)
{
    ch = 0;
    if (key >= 0x20 && key <= 0x7e) {
        edit = EEditKey::Character;
        ch = static_cast<char>(key);
        return true;
    }
    switch (keyCode) {
    case KEY_RETURN:
    case KEY_ENTER: edit = EEditKey::Enter; return true;
    case KEY_ESCAPE: edit = EEditKey::Escape; return true;
    case KEY_BACK: edit = EEditKey::Backspace; return true;
    case KEY_DELETE: edit = EEditKey::Delete; return true;
    case KEY_LEFT: edit = EEditKey::Left; return true;
    case KEY_RIGHT: edit = EEditKey::Right; return true;
    case KEY_UP: edit = EEditKey::Up; return true;
    case KEY_DOWN: edit = EEditKey::Down; return true;
    case KEY_HOME: edit = EEditKey::Home; return true;
    case KEY_END: edit = EEditKey::End; return true;
    // From here on the cases only set ch and leave the switch, to become Character edits below. A
    // key code not listed leaves ch at 0, which lets the control characters in key decide.
    case KEY_SPACE: ch = ' '; break;
    case KEY_DECIMAL: ch = '.'; break;
    case KEY_SUBTRACT: ch = '-'; break;
    case KEY_ADD: ch = '+'; break;
    case KEY_MULTIPLY: ch = '*'; break;
    case KEY_DIVIDE: ch = '/'; break;
    default:
        if (keyCode >= KEY_NUMPAD0 && keyCode <= KEY_NUMPAD9)
            ch = static_cast<char>('0' + (keyCode - KEY_NUMPAD0));
        break;
    }
    if (ch != 0) {
        edit = EEditKey::Character;
        return true;
    }
    switch (key) {
    case u'\r':
    case u'\n': edit = EEditKey::Enter; return true;
    case 0x1b: edit = EEditKey::Escape; return true;
    case 0x08: edit = EEditKey::Backspace; return true;
    case 0x7f: edit = EEditKey::Delete; return true;
    default: return false;
    }
}

} // namespace iplug::vst3::ViewRules
