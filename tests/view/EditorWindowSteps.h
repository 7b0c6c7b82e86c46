#pragma once
// The steps the editor-window tests of both platforms take, written once
// against the platform's EditorWindowDriver (tests/support): in the X11
// tests they travel as X events, in the Win32 tests as window messages. A
// step's ASSERT ends the step only: a test that cannot go on after a failed
// step calls it inside ASSERT_NO_FATAL_FAILURE.

#include "platform/framework/IPlugBase.h"
#include "tests/support/EditorWindowDriver.h"
#include "tests/view/HostedInstance.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace viewtest {

using testsupport::EditorWindowDriver;
using testsupport::Picture;

// A host's first steps with an editor: the instance made, its view asked
// for and given the host's frame.
void OpenAView(std::unique_ptr<Instance>& instance, IPlugView*& view, HostFrame& frame);
// And its last, where the test left a view: removed() where it is attached,
// the frame let go, the view released to nothing and the frame's references
// back to the host's own.
void CloseTheView(IPlugView* view, bool attached, const HostFrame& frame);

// The component handler saw one edit of the parameter and nothing else:
// begin, perform, end.
void ExpectOneEdit(const Instance& instance, int param);

// The 440 Hz sine's bar lit near its foot (about -48 dB), the G# beside it
// dark, in a window at scale 1.
void ExpectTheSineBarLit(const Picture& window);

// Attached again after removed(): a new context, its displays from zero,
// unlike `before` (the fed editor's picture).
void ExpectReopenedFromZero(EditorWindowDriver& window, const Picture& before);

// The host resizes its window to twice the editor's first size, to half of
// it and back, and each time then tells the view (as hosts do: the window
// first): after `turns` turns the view's window has the host's size, and
// then check(width, height) runs.
void ExpectFollowsTheHost(EditorWindowDriver& window, int turns, const std::function<void(int, int)>& check);

// After a drag of the corner resizer: the host was asked for the size the
// drag ended at and the view's window has it.
void ExpectResizeAsked(EditorWindowDriver& window, const HostFrame& frame, int width, int height);

// A host closes the view (removed, frame let go, released) and asks the
// instance for its next one, which gets the frame and reports `width`:
// the size the user gave the last one. Returns the new view.
IPlugView* ExpectNextViewAtWidth(IPlugView* view, Instance& instance, HostFrame& frame, int width);

// A click on a caption opens the overlay in `mode`.
void OpenCaption(EditorWindowDriver& window, float x, float y, iplug::igraphics::IEditOverlayControl::EMode mode);
// A click on the "Tuning" caption opens its entry with the value in it.
void OpenTheTuningEntry(EditorWindowDriver& window);

// With the "Tuning" entry open: the digits typed and Return close it with
// one edit to `value`, made on this (the host's user-interface) thread.
void TypeTheTuning(EditorWindowDriver& window, Instance& instance, const std::string& digits, double value);

// Escape cancels a typed tuning: nothing reaches the host and `kept` stays.
// Then, opened again, the host's own onKeyDown enters a clamped value.
void EscapeCancelsAndHostKeysClamp(EditorWindowDriver& window, Instance& instance, double kept);

// Stereo input: the "Channel" list is rebuilt with two inputs by the idle
// callback, which runs on the host's loop while the editor is open.
void FeedUntilTwoInputs(EditorWindowDriver& window, Instance& instance, iplug::IPlugBase& plugin);
// The "Channel" caption opens a menu of the two inputs.
void OpenTheChannelMenu(EditorWindowDriver& window);
// With the menu open: a click on the second input chooses it.
void ChooseTheSecondInput(EditorWindowDriver& window, Instance& instance);

// A host size of another shape than 2:1 and the picture that fits it at the
// largest scale.
struct OtherShape {
    int width, height;
    int pictureWidth, pictureHeight;
};
// The host gives its window and then the view the shape: the window, as
// shown() reads it after only that, holds the raster picture centred and the
// panel's colour everywhere else; and the mouse finds the controls where the
// picture shows them: a click on the "Tuning" caption's middle, moved by the
// margin, opens its entry.
void ExpectCentredAndFound(EditorWindowDriver& window, const OtherShape& shape,
                           const std::function<Picture()>& shown);

// One wheel notch over a caption and the value it leaves.
struct WheelStep {
    const char* name;
    float x, y; // the caption's middle, base coordinates
    int param;
    bool up;
    EditorWindowDriver::Modifier modifier;
    double expected;
};
// Each notch is one edit of its parameter to the value expected.
void ExpectWheelSteps(EditorWindowDriver& window, Instance& instance, const std::vector<WheelStep>& steps);

} // namespace viewtest
