// The routing of the pointer and keys that every platform's editor window
// shares (WindowInput): platform-neutral, so tested here without a window.
#include "platform/graphics/FrameImage.h"
#include "platform/graphics/ICaptionControl.h"
#include "platform/graphics/ICornerResizerControl.h"
#include "platform/graphics/IPanelControl.h"
#include "platform/graphics/WindowInput.h"
#include "tests/graphics/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace graphics_test;

IMouseMod Left() {
    IMouseMod mod;
    mod.L = true;
    return mod;
}

class WindowInputRouting : public testing::Test {
protected:
    WindowInputRouting() : g(1100, 550, 60, 1.f, nullptr, &delegate) {
        delegate.params = {{"440.00", "Hz", {}}, {"0", "", {"0", "1"}}};
        g.AttachPanelBackground(IColor(255, 0, 0, 0));
        tuning = g.AttachControl(std::make_unique<ICaptionControl>(IRECT(780, 0, 860, 22), 0));
        channel = g.AttachControl(std::make_unique<ICaptionControl>(IRECT(150, 0, 230, 22), 1));
        resizer = g.AttachCornerResizer();
        input.Attach(g);
        input.SetSizeRequest([this](int w, int h) { requests.emplace_back(w, h); });
    }
    ~WindowInputRouting() override { input.Detach(); }

    FakeDelegate delegate;
    IGraphics g;
    WindowInput input;
    ICaptionControl* tuning = nullptr;
    ICaptionControl* channel = nullptr;
    ICornerResizerControl* resizer = nullptr;
    std::vector<std::pair<int, int>> requests;
};

TEST_F(WindowInputRouting, CaptionsOpenATextEntryOrAMenuAndKeysReachTheOpenEdit) {
    EXPECT_FALSE(input.Key(EEditKey::Character, '4')) << "a key with nothing open";
    EXPECT_TRUE(input.ButtonDown(800, 10, Left()));
    input.ButtonUp(800, 10, Left());
    ASSERT_TRUE(input.Overlay()->IsOpen());
    EXPECT_EQ(input.Overlay()->Mode(), IEditOverlayControl::EMode::TextEntry);
    EXPECT_EQ(input.Overlay()->GetEntryText(), "440.00");
    EXPECT_TRUE(input.Key(EEditKey::Character, '4'));
    EXPECT_EQ(input.Overlay()->GetEntryText(), "4");
    // A click beside the open edit only closes it.
    EXPECT_FALSE(input.ButtonDown(500, 300, Left()));
    EXPECT_FALSE(input.Overlay()->IsOpen());

    // At scale 2 window pixels are twice the base coordinates.
    g.SetScale(2.f);
    EXPECT_TRUE(input.ButtonDown(2 * 190, 2 * 10, Left()));
    input.ButtonUp(2 * 190, 2 * 10, Left());
    ASSERT_TRUE(input.Overlay()->IsOpen());
    EXPECT_EQ(input.Overlay()->Mode(), IEditOverlayControl::EMode::Menu);
    EXPECT_EQ(input.Overlay()->GetMenuItems(), (std::vector<std::string>{"0", "1"}));
    EXPECT_TRUE(input.Key(EEditKey::Escape));
    EXPECT_FALSE(input.Overlay()->IsOpen());
}

TEST_F(WindowInputRouting, TheCornerResizerAsksForSizesOfOurShapeWithinTheLimits) {
    EXPECT_TRUE(input.ButtonDown(1090, 540, Left()));
    EXPECT_TRUE(input.Holding());
    EXPECT_TRUE(resizer->IsDragging());
    for (const auto& [x, y] : {std::pair{1650, 700}, std::pair{5000, 5000}, std::pair{10, 10}, std::pair{1100, 550}})
        input.Move(x, y, Left());
    // The larger proportion wins; the limits are 0.5 and 2; the size
    // the window has already is not asked for.
    EXPECT_EQ(requests, (std::vector<std::pair<int, int>>{{1650, 825}, {2200, 1100}, {550, 275}}));
    input.ButtonUp(1100, 550, Left());
    EXPECT_FALSE(input.Holding());
    EXPECT_FALSE(resizer->IsDragging());

    // A window that loses the pointer mid-drag ends the drag.
    input.ButtonDown(1090, 540, Left());
    input.CaptureLost();
    EXPECT_FALSE(input.Holding());
    EXPECT_FALSE(resizer->IsDragging());
    input.Move(1650, 825, IMouseMod{});
    EXPECT_EQ(requests.size(), 3u);

    // Hovering, and leaving the window, reach the control under the pointer.
    input.Move(1090, 540, IMouseMod{});
    EXPECT_TRUE(resizer->IsMouseOver());
    input.Leave();
    EXPECT_FALSE(resizer->IsMouseOver());
}

TEST_F(WindowInputRouting, AWindowLargerThanThePictureCountsFromThePicturesCorner) {
    // A 1300 x 650 window around the 1100 x 550 picture: 100 pixels of
    // margin on each side.
    input.Detach();
    FrameImage image;
    ASSERT_TRUE(image.Resize(1300, 650));
    g.SetBackend(&image.Backend());
    g.Draw(false);
    ASSERT_EQ(image.PictureRect(), (PixelRect{100, 50, 1100, 550}));
    input.Attach(g, &image);
    EXPECT_TRUE(input.ButtonDown(100 + 800, 50 + 10, Left()));
    input.ButtonUp(100 + 800, 50 + 10, Left());
    ASSERT_TRUE(input.Overlay()->IsOpen());
    EXPECT_EQ(input.Overlay()->GetEntryText(), "440.00");
    input.Key(EEditKey::Escape);
    // The margin holds nothing.
    EXPECT_FALSE(input.ButtonDown(50, 10, Left()));
    // The resizer asks for the picture's corner under the pointer; the
    // picture's own size differs from the window's, so it is asked for.
    EXPECT_TRUE(input.ButtonDown(100 + 1090, 50 + 540, Left()));
    input.Move(100 + 1100, 50 + 550, Left());
    EXPECT_EQ(requests, (std::vector<std::pair<int, int>>{{1100, 550}}));
    input.ButtonUp(100 + 1100, 50 + 550, Left());
    input.Detach();
    g.SetBackend(nullptr);
}

TEST_F(WindowInputRouting, DetachedItIgnoresEverything) {
    input.Detach();
    EXPECT_FALSE(input.ButtonDown(800, 10, Left()));
    input.Move(1090, 540, Left());
    EXPECT_FALSE(input.Key(EEditKey::Enter));
    EXPECT_EQ(input.Overlay(), nullptr);
    EXPECT_TRUE(requests.empty());
}

} // namespace
