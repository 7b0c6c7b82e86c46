// The view's size rules and its answers before any window exists: these
// need no X server.
#include "platform/vst3/abi/IPlugViewContentScaleSupport.h"
#include "tests/view/ViewHost.h"

#include <gtest/gtest.h>

namespace {

using namespace viewtest;

// The editor name and a null name both yield a view, an unknown name none. All the answers below
// must be available before a window is attached.
TEST(EditorView, OfferedAsTheEditorForX11Only)
{
    Instance instance;
    EXPECT_EQ(instance.controller->createView("no such view"), nullptr);
    for (FIDString name : {static_cast<FIDString>(ViewType::kEditor), static_cast<FIDString>(nullptr)}) {
        IPlugView* view = instance.controller->createView(name);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
        EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
        EXPECT_EQ(view->isPlatformTypeSupported(nullptr), kResultFalse);
        EXPECT_EQ(view->canResize(), kResultTrue);
        void* scale = nullptr;
        EXPECT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid.data(), &scale), kResultOk);
        // The query handed out a reference of its own. Without this release the count at the end
        // of the loop would be 1, not 0.
        static_cast<FUnknown*>(scale)->release();
        EXPECT_EQ(view->removed(), kResultFalse); // never attached
        EXPECT_EQ(view->release(), 0u);
    }
}

TEST(EditorView, SizeKeepsTheShapeWithinItsLimits)
{
    Instance instance;
    IPlugView* view = instance.CreateView();
    ASSERT_NE(view, nullptr);
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.left, 0);
    EXPECT_EQ(size.top, 0);
    EXPECT_EQ(size.getWidth(), 1100);
    EXPECT_EQ(size.getHeight(), 550);
    EXPECT_EQ(view->getSize(nullptr), kInvalidArgument);

    struct Case {
        ViewRect asked;
        ViewRect kept;
    };
    // The width is twice the height in each kept size and stays between 550 and 2200. In the
    // fourth case the width moved by 550 from 1100 and the height not at all, so the width leads
    // and the height becomes 1650 / 2 = 825. In the fifth the height leads and the width becomes
    // 700 * 2 = 1400.
    const Case cases[] = {
        {{0, 0, 1100, 550}, {0, 0, 1100, 550}},
        {{0, 0, 3000, 1500}, {0, 0, 2200, 1100}},    // too large
        {{0, 0, 100, 50}, {0, 0, 550, 275}},         // too small
        {{0, 0, 1650, 550}, {0, 0, 1650, 825}},      // the width changed most
        {{0, 0, 1100, 700}, {0, 0, 1400, 700}},      // the height changed most
        {{10, 20, 1110, 570}, {10, 20, 1110, 570}},  // the origin stays
        {{0, 0, -5, -5}, {0, 0, 550, 275}},          // nonsense
    };
    for (const Case& c : cases) {
        // The check rewrites the rectangle in place, so it gets a copy and the asked size stays
        // available for the failure message.
        ViewRect rect = c.asked;
        EXPECT_EQ(view->checkSizeConstraint(&rect), kResultTrue);
        EXPECT_EQ(rect.left, c.kept.left);
        EXPECT_EQ(rect.top, c.kept.top);
        EXPECT_EQ(rect.right, c.kept.right) << c.asked.right << " x " << c.asked.bottom;
        EXPECT_EQ(rect.bottom, c.kept.bottom) << c.asked.right << " x " << c.asked.bottom;
    }
    EXPECT_EQ(view->checkSizeConstraint(nullptr), kInvalidArgument);

    // onSize: the largest picture of the shape that fits, uniformly.
    ViewRect wide{0, 0, 2000, 550};
    // Here the smaller side decides: a height of 550 allows a width of 550 * 2 = 1100, and the
    // other 900 stay unused.
    EXPECT_EQ(view->onSize(&wide), kResultOk);
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 1100);
    ViewRect empty{0, 0, 0, 10};
    // A rectangle without width is refused even though its height is positive.
    EXPECT_EQ(view->onSize(&empty), kInvalidArgument);
    EXPECT_EQ(view->onSize(nullptr), kInvalidArgument);
    ViewRect big{0, 0, 2200, 1100};
    EXPECT_EQ(view->onSize(&big), kResultOk);
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 2200);
    EXPECT_EQ(size.getHeight(), 1100);
    EXPECT_EQ(view->release(), 0u);
}

} // namespace
