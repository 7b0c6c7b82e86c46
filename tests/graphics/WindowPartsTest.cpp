// The parts every platform's editor window is made of: the client-side
// image a window puts on the screen (WindowImageBackend) and the routing of
// the pointer and keys (WindowInput). Both are platform-neutral, so they are
// tested here without a window.
#include "platform/graphics/ICaptionControl.h"
#include "platform/graphics/ICornerResizerControl.h"
#include "platform/graphics/IPanelControl.h"
#include "platform/graphics/RasterBackend.h"
#include "platform/graphics/WindowImageBackend.h"
#include "platform/graphics/WindowInput.h"
#include "tests/graphics/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

using namespace graphics_test;

IMouseMod Left() {
    IMouseMod mod;
    mod.L = true;
    return mod;
}

TEST(WindowImage, ReportsTheChangedPixelsAndHoldsWhatTheRasterBackEndDraws) {
    IGraphics g(200, 100, 60, 1.5f, nullptr);
    g.AttachPanelBackground(IColor(255, 13, 7, 63));
    auto* probe = g.AttachControl(std::make_unique<ProbeControl>(IRECT(10.2f, 20.f, 30.f, 40.6f), IColor(255, 200, 10, 10)));
    WindowImageBackend window;
    std::vector<PixelRect> changed;
    window.SetChanged([&](const PixelRect& r) { changed.push_back(r); });
    g.SetBackend(&window);

    g.Draw(false);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].x, 0);
    EXPECT_EQ(changed[0].y, 0);
    EXPECT_EQ(changed[0].width, 300);
    EXPECT_EQ(changed[0].height, 150);

    // One control dirty: its rectangle at scale 1.5, rounded out to whole pixels.
    probe->color = IColor(255, 10, 200, 10);
    probe->SetDirty();
    g.Draw(true);
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[1].x, 15);      // floor(10.2 * 1.5)
    EXPECT_EQ(changed[1].y, 30);
    EXPECT_EQ(changed[1].width, 30);  // ceil(30 * 1.5) - 15
    EXPECT_EQ(changed[1].height, 31); // ceil(40.6 * 1.5) - 30
    // Nothing dirty: no frame, nothing to put.
    g.Draw(true);
    EXPECT_EQ(changed.size(), 2u);

    // The image after a partial frame is the whole picture, to the bit.
    RasterBackend raster;
    g.SetBackend(&raster);
    g.Draw(false);
    ASSERT_EQ(window.Width(), raster.Width());
    ASSERT_EQ(window.Height(), raster.Height());
    ASSERT_NE(window.Data(), nullptr);
    EXPECT_EQ(window.Stride(), 4 * window.Width());
    long differing = 0;
    for (int y = 0; y < raster.Height(); ++y)
        for (int x = 0; x < raster.Width(); ++x)
            differing += window.GetPixel(x, y) == raster.GetPixel(x, y) ? 0 : 1;
    EXPECT_EQ(differing, 0);
    g.SetBackend(nullptr);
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

TEST_F(WindowInputRouting, DetachedItIgnoresEverything) {
    input.Detach();
    EXPECT_FALSE(input.ButtonDown(800, 10, Left()));
    input.Move(1090, 540, Left());
    EXPECT_FALSE(input.Key(EEditKey::Enter));
    EXPECT_EQ(input.Overlay(), nullptr);
    EXPECT_TRUE(requests.empty());
}

} // namespace
