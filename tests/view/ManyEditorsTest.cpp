// Several instances in one process, their editors in windows of one private
// X server and on one run loop (the host's user-interface thread), opened,
// closed and destroyed in many orders. Whatever one instance does, above all
// its teardown, must leave every other open editor's picture as it was:
// before and after, a full redraw of each survivor gives the same pixels.
#include "platform/framework/IPlugBase.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/XlibWindow.h"
#include "platform/vst3/PlugView.h"
#include "platform/vst3/PluginInstance.h"
#include "tests/support/DisplayPackets.h"
#include "tests/view/ViewHost.h"
#include "tests/view/WindowPicture.h"
#include "tests/view/XServerTest.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <X11/Xlib.h>

namespace {

using namespace viewtest;
using iplug::vst3::PluginInstance;
using iplug::vst3::PlugView;

// A chord's packets whose loudness follows `turn`, so that every display has
// something new to draw at every frame (the labels and titles included).
void SendChord(iplug::IPlugBase& plugin, int turn)
{
    const double swell = 0.5 + 0.5 * ((turn % 20) / 19.0);
    testsupport::SendChordRound(
        [&plugin](int tag, int size, const void* packet) { plugin.SendControlMsgFromDelegate(tag, 0, size, packet); },
        {0, 4, 7}, -50, 10, 440, swell);
}

// One instance and, while open, its editor in a parent window of the test's.
struct Slot {
    explicit Slot(RunLoop& loop) : frame(&loop) {}
    std::unique_ptr<Instance> instance;
    Frame frame;
    Window parent = 0;
    IPlugView* view = nullptr;

    PlugView* Plug() const { return static_cast<PlugView*>(view); }
    iplug::IPlugBase& Plugin() const { return static_cast<PluginInstance*>(instance->controller)->Plugin(); }
};

enum class Op { Create, Open, Close, Destroy, Redraw };
struct Step {
    Op op;
    int slot; // for Redraw: milliseconds
};

class ManyEditors : public XServerTest {
protected:
    // Closes and destroys whatever is left; the fixture's server stays.
    void CloseAll()
    {
        for (size_t i = 0; i < slots.size(); ++i) {
            if (slots[i] && slots[i]->view != nullptr)
                Close(static_cast<int>(i));
            if (slots[i] && slots[i]->instance)
                Destroy(static_cast<int>(i));
        }
        slots.clear();
    }

    void TearDown() override
    {
        CloseAll();
        XServerTest::TearDown();
    }

    Slot& At(int i)
    {
        if (slots.size() <= static_cast<size_t>(i))
            slots.resize(static_cast<size_t>(i) + 1);
        if (!slots[static_cast<size_t>(i)])
            slots[static_cast<size_t>(i)] = std::make_unique<Slot>(runLoop);
        return *slots[static_cast<size_t>(i)];
    }

    void Create(int i) { At(i).instance = std::make_unique<Instance>(); }

    void Open(int i)
    {
        Slot& s = At(i);
        ASSERT_TRUE(s.instance) << "editor " << i << " of no instance";
        // Side by side, none covering another: four in a row, two rows.
        const int x = (i % 4) * 1120, y = (i / 4) % 2 * 560;
        s.parent = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, 1100, 550, 0, 0, 0);
        XMapWindow(display, s.parent);
        XSync(display, False);
        s.view = s.instance->CreateView();
        ASSERT_NE(s.view, nullptr);
        ASSERT_EQ(s.view->setFrame(&s.frame), kResultOk);
        ASSERT_EQ(s.view->attached(reinterpret_cast<void*>(s.parent), kPlatformTypeX11EmbedWindowID), kResultOk);
    }

    void Close(int i)
    {
        Slot& s = At(i);
        ASSERT_NE(s.view, nullptr) << "editor " << i << " is not open";
        EXPECT_EQ(s.view->removed(), kResultOk);
        s.view->setFrame(nullptr);
        EXPECT_EQ(s.view->release(), 0u);
        s.view = nullptr;
        XDestroyWindow(display, s.parent);
        XSync(display, False);
        s.parent = 0;
    }

    // As hosts do, only once the instance's editor is closed.
    void Destroy(int i)
    {
        ASSERT_EQ(At(i).view, nullptr) << "instance " << i << " destroyed with its editor open";
        At(i).instance.reset();
    }

    // Every open editor gets packets between the run loop's turns, so all
    // of them draw at every frame.
    void Redraw(std::chrono::milliseconds time)
    {
        int turn = 0;
        runLoop.PumpFor(time, [&] {
            ++turn;
            for (auto& s : slots)
                if (s && s->view != nullptr)
                    SendChord(s->Plugin(), turn);
        });
    }

    // A full redraw of the editor, as the server then shows it. No run-loop
    // turn: no packet arrives between two of these.
    Picture FullPicture(int i)
    {
        PlugView* plug = At(i).Plug();
        plug->Graphics()->SetAllControlsDirty();
        plug->Window()->Redraw(true);
        plug->Window()->Sync();
        return ReadWindow(display, plug->WindowId());
    }

    std::vector<int> OpenEditors() const
    {
        std::vector<int> open;
        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i] && slots[i]->view != nullptr)
                open.push_back(static_cast<int>(i));
        return open;
    }

    // Runs the steps; around every close and destroy, each other open
    // editor's full picture must stay the same to the last pixel.
    void Run(const std::vector<Step>& steps, const std::string& name)
    {
        for (const Step& step : steps) {
            if (step.op == Op::Redraw) {
                Redraw(std::chrono::milliseconds(step.slot));
                continue;
            }
            if (step.op == Op::Create) {
                Create(step.slot);
                continue;
            }
            if (step.op == Op::Open) {
                Open(step.slot);
                continue;
            }
            std::vector<std::pair<int, Picture>> before;
            for (int i : OpenEditors())
                if (i != step.slot)
                    before.emplace_back(i, FullPicture(i));
            if (step.op == Op::Close)
                Close(step.slot);
            else
                Destroy(step.slot);
            for (const auto& [i, picture] : before) {
                const Picture after = FullPicture(i);
                const Difference d = Compare(picture, after);
                EXPECT_EQ(d.differing, 0) << name << ": editor " << i << " changed when "
                                          << (step.op == Op::Close ? "closing" : "destroying") << " " << step.slot;
                if (d.differing != 0)
                    WriteDifference(picture, after, name + "-" + std::to_string(i));
            }
        }
    }

    RunLoop runLoop;
    std::vector<std::unique_ptr<Slot>> slots;
};

// As a user met it in a DAW: two editors open side by side long enough for
// their fonts to be used by both many times over, then the first instance
// is removed.
TEST_F(ManyEditors, RemovingOneInstanceLeavesTheOtherEditorsTextWhole)
{
    Create(0);
    Create(1);
    Open(0);
    Open(1);
    Redraw(std::chrono::seconds(10));
    const Picture before = FullPicture(1);
    Close(0);
    Destroy(0);
    const Picture after = FullPicture(1);
    const Difference d = Compare(before, after);
    EXPECT_EQ(d.differing, 0) << d.differing << " pixels changed, largest difference " << d.largest;
    RecordProperty("pixels_changed", static_cast<int>(d.differing));
    if (d.differing != 0)
        WriteDifference(before, after, "two-editors");
}

// Other orders: eight instances, editors closed and opened again, instances
// destroyed whose editor was never opened, the newest or the oldest first.
// Around every close and destroy each other open editor is checked.
TEST_F(ManyEditors, EveryOrderOfOpeningClosingAndDestroyingLeavesTheOthersAlone)
{
    constexpr int kRedraw = 300; // ms of frames between the steps
    auto all = [](Op op, std::initializer_list<int> slots) {
        std::vector<Step> steps;
        for (int i : slots)
            steps.push_back({op, i});
        return steps;
    };
    auto join = [](std::initializer_list<std::vector<Step>> parts) {
        std::vector<Step> steps;
        for (const auto& part : parts)
            steps.insert(steps.end(), part.begin(), part.end());
        return steps;
    };
    const Step redraw{Op::Redraw, kRedraw};
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"eight-oldest-first",
         join({all(Op::Create, {0, 1, 2, 3, 4, 5, 6, 7}), all(Op::Open, {0, 1, 2, 3, 4, 5, 6, 7}), {redraw},
               {{Op::Close, 0}, {Op::Destroy, 0}, {Op::Close, 1}, {Op::Destroy, 1}, redraw, {Op::Close, 2},
                {Op::Destroy, 2}, {Op::Close, 3}, {Op::Destroy, 3}, {Op::Close, 4}, {Op::Destroy, 4}, redraw,
                {Op::Close, 5}, {Op::Destroy, 5}, {Op::Close, 6}, {Op::Destroy, 6}}})},
        {"eight-newest-first",
         join({all(Op::Create, {0, 1, 2, 3, 4, 5, 6, 7}), all(Op::Open, {0, 1, 2, 3, 4, 5, 6, 7}), {redraw},
               {{Op::Close, 7}, {Op::Destroy, 7}, {Op::Close, 6}, {Op::Destroy, 6}, {Op::Close, 5}, {Op::Destroy, 5},
                redraw, {Op::Close, 4}, {Op::Close, 3}, {Op::Destroy, 4}, {Op::Destroy, 3}, {Op::Close, 2},
                {Op::Destroy, 2}, {Op::Close, 1}, {Op::Destroy, 1}}})},
        {"closed-all-then-destroyed",
         join({all(Op::Create, {0, 1, 2, 3}), all(Op::Open, {0, 1, 2, 3}), {redraw},
               {{Op::Close, 1}, {Op::Close, 2}, redraw, {Op::Destroy, 2}, {Op::Destroy, 1}, {Op::Close, 3}, redraw,
                {Op::Destroy, 3}}})},
        {"reopened",
         join({all(Op::Create, {0, 1, 2}), all(Op::Open, {0, 1, 2}), {redraw},
               {{Op::Close, 1}, {Op::Open, 1}, redraw, {Op::Close, 0}, {Op::Open, 0}, redraw, {Op::Close, 2},
                {Op::Open, 2}, {Op::Close, 1}, redraw, {Op::Destroy, 1}, {Op::Close, 0}, {Op::Destroy, 0}}})},
        {"never-opened-editors",
         join({all(Op::Create, {0, 1, 2, 3}), {{Op::Open, 2}, redraw, {Op::Destroy, 0}, {Op::Destroy, 3},
                                                {Op::Open, 1}, redraw, {Op::Close, 1}, {Op::Destroy, 1}}})},
        {"interleaved",
         {{Op::Create, 0}, {Op::Open, 0}, redraw, {Op::Create, 1}, {Op::Open, 1}, {Op::Create, 2}, redraw,
          {Op::Close, 0}, {Op::Open, 2}, {Op::Create, 3}, {Op::Open, 3}, redraw, {Op::Destroy, 0}, {Op::Close, 1},
          {Op::Open, 1}, redraw, {Op::Close, 3}, {Op::Destroy, 3}, {Op::Close, 2}, {Op::Destroy, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run(c.steps, c.name);
        // And every editor left open shows the raster picture of its context.
        for (int i : OpenEditors()) {
            const Picture window = FullPicture(i);
            const Difference d = Compare(window, RasterPicture(*At(i).Plug()->Graphics()));
            EXPECT_EQ(d.differing, 0) << c.name << ": editor " << i;
        }
        CloseAll();
    }
}

} // namespace
