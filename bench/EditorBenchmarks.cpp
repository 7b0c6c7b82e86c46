// editor_frame/scale_N_full: one full drawing of the editor (panel,
// captions, the 108 bars, both charts, footer) by the Cairo raster back end,
// at scale 1 (1100 x 550 pixels) and 2 (2200 x 1100), after the displays have
// settled on a chord, so every bar and sector has something to draw;
// editor_frame/scale_N: the same frame as the editor draws it, over its
// static layer (only the moving parts drawn, over the layer's pixels);
// editor_frame/scale_2_dirty: the dirty-only frame a live window draws
// after one round of packets; editor_frame/scale_2_window_image: the full
// frame drawn into a window's client-side image (FrameImage), as the window
// draws it.
// editor_window/scale_2_*: that full frame put to an X window as well, up to
// the server having taken the pixels (one round trip): through MIT-SHM, and
// with XPutImage over the connection. Only where $DISPLAY names a server
// (e.g. under xvfb-run); skipped otherwise.

#include "bench/Registry.h"
#include "platform/graphics/FrameImage.h"
#include "platform/graphics/RasterBackend.h"
#if SPECTRINE_BENCH_WINDOW
#include "platform/graphics/XlibPresenter.h"
#endif
#include "tests/support/DisplayPackets.h"
#include "tests/support/EditorUnderTest.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#if SPECTRINE_BENCH_WINDOW
// X11 last: its macros (None, Bool, Status) would clash with other names.
#include <X11/Xlib.h>
#endif

namespace Bench {

namespace {

using namespace iplug::igraphics;

// The editor at its caption defaults after what the processor would send
// for a C major chord in octaves 3 and 4, thirty rounds, so the displays'
// smoothing has settled.
struct SettledEditor : testsupport::EditorUnderTest {
    SettledEditor() { testsupport::FeedChord(*g, {0, 4, 7}, -50, 10, 440, 30); }
};

void editorFrame(benchmark::State& state, float scale, bool staticLayer) {
    SettledEditor editor;
    auto& g = editor.g;
    g->SetStaticLayerEnabled(staticLayer);
    RasterBackend raster;
    g->SetBackend(&raster);
    g->SetScale(scale);
    g->Draw();  // the image is created at the first frame of a size
    for (auto _ : state) {
        g->Draw(false);
        benchmark::ClobberMemory();
    }
    g->SetBackend(nullptr);
}

// What a live window draws after one idle callback's packets: only the
// dirty displays' region (the three displays here), packets included.
void editorDirtyFrame(benchmark::State& state, float scale) {
    SettledEditor editor;
    auto& g = editor.g;
    RasterBackend raster;
    g->SetBackend(&raster);
    g->SetScale(scale);
    g->Draw();
    for (auto _ : state) {
        testsupport::FeedChord(*g, {0, 4, 7}, -50, 10, 440);
        g->Draw(true);
        benchmark::ClobberMemory();
    }
    g->SetBackend(nullptr);
}

void editorWindowImageFrame(benchmark::State& state, float scale) {
    SettledEditor editor;
    auto& g = editor.g;
    g->SetScale(scale);
    FrameImage image;
    image.Resize(g->WindowWidth(), g->WindowHeight());
    g->SetBackend(&image.Backend());
    for (auto _ : state) {
        g->Draw(false);
        benchmark::DoNotOptimize(image.TakeChanges());
    }
    g->SetBackend(nullptr);
}

#if SPECTRINE_BENCH_WINDOW
void editorWindowFrame(benchmark::State& state, float scale, bool sharedMemory) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        state.SkipWithError("no X server ($DISPLAY)");
        return;
    }
    SettledEditor editor;
    auto& g = editor.g;
    g->SetScale(scale);
    const int w = g->WindowWidth(), h = g->WindowHeight();
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, unsigned(w), unsigned(h), 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    {
        XlibPresenter presenter(display, window, attributes.visual, attributes.depth, nullptr, nullptr, sharedMemory);
        FrameImage image(&presenter);
        image.Resize(w, h);
        const bool shared = presenter.GetPath() == XlibPresenter::Path::SharedMemory;
        if (shared != sharedMemory) {
            state.SkipWithError("the server offers no MIT-SHM");
        } else {
            g->SetBackend(&image.Backend());
            for (auto _ : state) {
                presenter.WaitForPuts();
                g->Draw(false);
                const auto changes = image.TakeChanges();
                presenter.Put(image, changes);
                // Until the server has the pixels: the whole cost of a frame.
                XSync(display, False);
            }
            g->SetBackend(nullptr);
        }
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
}
#endif

} // namespace

void registerEditorBenchmarks() {
    benchmark::RegisterBenchmark("editor_frame/scale_1_full", editorFrame, 1.0f, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("editor_frame/scale_1", editorFrame, 1.0f, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("editor_frame/scale_2_full", editorFrame, 2.0f, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("editor_frame/scale_2", editorFrame, 2.0f, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("editor_frame/scale_2_dirty", editorDirtyFrame, 2.0f)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("editor_frame/scale_2_window_image", editorWindowImageFrame, 2.0f)
        ->Unit(benchmark::kMillisecond);
#if SPECTRINE_BENCH_WINDOW
    benchmark::RegisterBenchmark("editor_window/scale_2_shm", editorWindowFrame, 2.0f, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("editor_window/scale_2_putimage", editorWindowFrame, 2.0f, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
#endif
}

} // namespace Bench
