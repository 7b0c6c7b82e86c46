#pragma once
// The keys a host passes to IPlugView::onKeyDown / onKeyUp: the character
// (UTF-16, 0 for a key that has none) and a virtual key code, with the
// modifier keys held as bits. Values of the VST 3 interface; codes from 128
// on are characters, never sent as key codes.

#include "platform/vst3/abi/Base.h"

namespace Steinberg {

enum VirtualKeyCodes : int16 {
    KEY_BACK = 1,
    KEY_TAB,
    KEY_CLEAR,
    KEY_RETURN,
    KEY_PAUSE,
    KEY_ESCAPE,
    KEY_SPACE,
    KEY_NEXT,
    KEY_END,
    KEY_HOME,
    KEY_LEFT,
    KEY_UP,
    KEY_RIGHT,
    KEY_DOWN,
    KEY_PAGEUP,
    KEY_PAGEDOWN,
    KEY_SELECT,
    KEY_PRINT,
    KEY_ENTER, // the keypad's Enter
    KEY_SNAPSHOT,
    KEY_INSERT,
    KEY_DELETE,
    KEY_HELP,
    KEY_NUMPAD0,
    KEY_NUMPAD1,
    KEY_NUMPAD2,
    KEY_NUMPAD3,
    KEY_NUMPAD4,
    KEY_NUMPAD5,
    KEY_NUMPAD6,
    KEY_NUMPAD7,
    KEY_NUMPAD8,
    KEY_NUMPAD9,
    KEY_MULTIPLY,
    KEY_ADD,
    KEY_SEPARATOR,
    KEY_SUBTRACT,
    KEY_DECIMAL,
    KEY_DIVIDE,
    KEY_F1,
};

static_assert(KEY_RETURN == 4 && KEY_ESCAPE == 6 && KEY_HOME == 10 && KEY_DOWN == 14);
static_assert(KEY_ENTER == 19 && KEY_DELETE == 22 && KEY_NUMPAD0 == 24 && KEY_DIVIDE == 39 && KEY_F1 == 40);

enum KeyModifier : int16 {
    kShiftKey = 1 << 0,
    kAlternateKey = 1 << 1,
    kCommandKey = 1 << 2, // Control on Linux and Windows
    kControlKey = 1 << 3,
};

} // namespace Steinberg
