#pragma once
// What the editor-window tests of every platform do to an editor embedded in
// a host's window, in words that name no window system. Each platform's
// fixture implements it with its own system's input: the X11 tests send X
// events to the view's window, the Win32 tests post window messages to it.
// The steps the platforms share (tests/view/EditorWindowSteps.h) are written
// against it once.

#include "platform/graphics/IEditOverlayControl.h"
#include "platform/graphics/IGraphics.h"
#include "platform/vst3/abi/IPlugView.h"
#include "tests/support/Picture.h"

#include <functional>
#include <string>

namespace testsupport {

class EditorWindowDriver {
public:
    // The keys that end an entry.
    enum class Key { Return, Escape };
    // What a wheel notch carries beside its direction: no key, Shift or
    // Control (both ask for a fine step).
    enum class Modifier { Plain, Shift, Control };

    virtual ~EditorWindowDriver() = default;

    // The view attached to the host's parent window; a fatal failure where
    // it is not.
    virtual void Attach() = 0;
    virtual Steinberg::IPlugView& View() = 0;
    virtual iplug::igraphics::IGraphics& Graphics() = 0;
    virtual iplug::igraphics::IEditOverlayControl& Overlay() = 0;

    // The pointer at window pixels, as the window system delivers it to the
    // view's window: the left button down and up, and a move with the button
    // held or not.
    virtual void PressButton(int x, int y) = 0;
    virtual void ReleaseButton(int x, int y) = 0;
    virtual void Move(int x, int y, bool buttonHeld) = 0;
    // One wheel notch over a place in base coordinates, with the turns that
    // let the view handle it.
    virtual void Wheel(float baseX, float baseY, bool up, Modifier modifier) = 0;
    // A character key, and a key that ends an entry, as they reach the
    // window that has the keyboard.
    virtual void Type(char character) = 0;
    virtual void PressKey(Key key) = 0;

    // The host's user-interface loop: turns of it, turns until done() holds
    // (at least `turns`, bounded), and turns until the view has drawn frames.
    virtual void Turns(int n) = 0;
    virtual bool PumpUntil(const std::function<bool()>& done, int turns = 1) = 0;
    virtual void Frames() = 0;

    // The host's parent window resized (the view is told apart, by onSize).
    virtual void ResizeHost(int width, int height) = 0;
    // The view's window: its size, and its pixels as shown once the view has
    // drawn what is dirty.
    virtual void WindowSize(int& width, int& height) = 0;
    virtual Picture Capture() = 0;
    // The window shows the raster picture of the same state, pixel for
    // pixel; where it does not, the pictures are kept under `name`.
    virtual void ExpectShowsRaster(const std::string& name) = 0;

    // The raster back end's picture of the view's context as it is now.
    Picture Raster() { return RasterPicture(Graphics()); }
    // A click at a place in base coordinates (the window's pixels at scale
    // 1), with the turns that let the view handle it.
    void Click(float baseX, float baseY)
    {
        const float s = Graphics().GetDrawScale();
        PressButton(int(baseX * s), int(baseY * s));
        ReleaseButton(int(baseX * s), int(baseY * s));
        Turns(3);
    }
};

} // namespace testsupport
