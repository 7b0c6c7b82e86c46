// The window's client-side image: the picture it holds is the raster back
// end's to the last bit, wherever the picture lies in the window, and every
// other pixel is of the margin colour.
#include "GraphicsTestSupport.h"

#include "platform/graphics/FrameImage.h"
#include "platform/graphics/ICornerResizerControl.h"
#include "platform/graphics/IPixelStorage.h"
#include "platform/graphics/RasterBackend.h"
#include "resources/fonts/EmbeddedResources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace graphics_test;

class Scene : public IControl {
public:
    explicit Scene(const IRECT& r) : IControl(r) {}
    void Draw(IGraphics& g) override {
        g.FillCircle(COLOR_BLACK, 300, 100, 80);
        for (int i = 0; i < 4; ++i)
            g.FillArc(IColor(255, 130, 22 + 30 * i, 22), 300, 100, 20.f + 15.f * float(i) + level, 90.f * i,
                      90.f * i + 90.f);
        g.DrawLine(COLOR_WHITE, 300, 100, 300, 20, 3);
        for (int k = 0; k < 5; ++k) g.DrawLine(COLOR_WHITE, 40, 20 + 30.f * k, 200, 20 + 30.f * k, 1);
        g.DrawDottedLine(COLOR_WHITE, 120, 10, 120, 190, 1, 2);
        g.DrawRect(IColor(255, 22, 130, 130), IRECT(40, 150, 200, 190).GetScaledAboutCentre(0.925f), 6);
        g.DrawText(IText(12.f, COLOR_WHITE), "A4: 440 Hz", IRECT(40, 150, 200, 190));
        g.DrawText(IText(16.f, COLOR_WHITE), "-50 dB", IRECT(0, 35, 40, 65));
    }
    float level = 0.f;
};

// The same context drawn twice: by the raster back end and into a frame image.
struct Pair {
    IGraphics g{400, 240, 60, 1.f, &Resources::ModuleResources()};
    Scene* scene = nullptr;
    RasterBackend raster;

    Pair() {
        g.LoadFont("Roboto-Regular", "arialbd.ttf");
        g.AttachPanelBackground(IColor(255, 13, 7, 63));
        scene = g.AttachControl(std::make_unique<Scene>(IRECT(0, 0, 400, 240)));
        g.AttachCornerResizer();
    }
    void Draw(IDrawBackend& backend, bool onlyDirty) {
        g.SetBackend(&backend);
        g.Draw(onlyDirty);
        g.SetBackend(nullptr);
    }
};

unsigned Rgb(const IColor& c) { return unsigned(c.R) << 16 | unsigned(c.G) << 8 | unsigned(c.B); }

// Pixels of the picture that differ from the raster image, and pixels
// outside it that are not of the margin colour.
struct Check {
    long pictureOff = 0;
    long marginOff = 0;
};
Check Inspect(const FrameImage& image, const RasterBackend& raster, unsigned margin) {
    Check c;
    const PixelRect p = image.PictureRect();
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const bool inside = x >= p.x && x < p.x + p.w && y >= p.y && y < p.y + p.h;
            if (inside)
                c.pictureOff += image.PixelAt(x, y) != Rgb(raster.GetPixel(x - p.x, y - p.y));
            else
                c.marginOff += image.PixelAt(x, y) != margin;
        }
    return c;
}

TEST(FrameImage, HoldsTheRasterPictureCentredWithMarginsAround) {
    struct Case {
        int width, height;
        float scale;
        int left, top; // where the picture lands
    };
    const Case cases[] = {
        {400, 240, 1.f, 0, 0},      // the picture's own size
        {403, 251, 1.f, 1, 5},      // odd margins: whole pixels, rounded down
        {700, 240, 1.f, 150, 0},    // wider
        {390, 230, 1.f, -5, -5},    // smaller than the picture: cut evenly
        {700, 500, 1.5f, 50, 70},   // a scale that is not whole
        {300, 200, 0.5f, 50, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.scale);
        Pair pair;
        pair.g.SetScale(c.scale);
        FrameImage image;
        image.SetMarginColor(IColor(255, 13, 7, 63));
        ASSERT_TRUE(image.Resize(c.width, c.height));
        pair.Draw(pair.raster, false);
        pair.Draw(image.Backend(), false);
        EXPECT_EQ(image.PictureRect(), (PixelRect{c.left, c.top, pair.g.WindowWidth(), pair.g.WindowHeight()}));
        Check check = Inspect(image, pair.raster, 0x0d073f);
        EXPECT_EQ(check.pictureOff, 0);
        EXPECT_EQ(check.marginOff, 0);

        // A few dirty frames later the two still agree.
        for (int k = 0; k < 3; ++k) {
            pair.scene->level = 7.f * float(k + 1);
            pair.scene->SetDirty(false);
            pair.Draw(pair.raster, true);
            pair.scene->level = 7.f * float(k + 1);
            pair.scene->SetDirty(false);
            pair.Draw(image.Backend(), true);
        }
        check = Inspect(image, pair.raster, 0x0d073f);
        EXPECT_EQ(check.pictureOff, 0);
        EXPECT_EQ(check.marginOff, 0);
    }
}

TEST(FrameImage, ReportsWhatEachFrameChanged) {
    Pair pair;
    FrameImage image;
    ASSERT_TRUE(image.Resize(600, 240));
    // Fresh pixels are all new.
    EXPECT_EQ(image.TakeChanges(), (std::vector<PixelRect>{{0, 0, 600, 240}}));
    EXPECT_FALSE(image.HasChanges());
    pair.Draw(image.Backend(), false);
    // The picture and the two side margins, as the first frame filled them.
    std::vector<PixelRect> changes = image.TakeChanges();
    long area = 0;
    for (const PixelRect& r : changes) area += long(r.w) * r.h;
    EXPECT_EQ(area, 600L * 240);

    // A dirty control: only its rectangle (the resizer, inset by 1), moved
    // by the margin.
    pair.g.GetCornerResizer()->SetDirty(false);
    pair.Draw(image.Backend(), true);
    changes = image.TakeChanges();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], (PixelRect{100 + 381, 221, 18, 18}));

    // Nothing dirty: nothing drawn, nothing to put.
    pair.Draw(image.Backend(), true);
    EXPECT_FALSE(image.HasChanges());

    // A new margin colour is filled at the next frame, the picture too.
    image.SetMarginColor(IColor(255, 255, 0, 0));
    pair.scene->SetDirty(false);
    pair.Draw(image.Backend(), true);
    EXPECT_EQ(image.PixelAt(10, 10), 0xff0000u);
    EXPECT_EQ(image.PixelAt(595, 230), 0xff0000u);
    area = 0;
    for (const PixelRect& r : image.TakeChanges()) area += long(r.w) * r.h;
    EXPECT_EQ(area, 600L * 240);
}

// Storage that a presenter would share with the display, with rows longer
// than the image (as an X server may want them).
struct Storage : IPixelStorage {
    unsigned char* AllocatePixels(int width, int height, int& stride) override {
        ++allocations;
        if (refuse) return nullptr;
        stride = 4 * width + 64;
        memory.assign(std::size_t(stride) * std::size_t(height), 0xab);
        return memory.data();
    }
    void ReleasePixels() override {
        ++releases;
        memory.clear();
    }
    std::vector<unsigned char> memory;
    int allocations = 0, releases = 0;
    bool refuse = false;
};

TEST(FrameImage, DrawsIntoStorageItIsGivenAndGivesItBack) {
    Storage storage;
    {
        Pair pair;
        FrameImage image(&storage);
        ASSERT_TRUE(image.Resize(420, 250));
        EXPECT_TRUE(image.UsesStorage());
        EXPECT_EQ(image.Data(), storage.memory.data());
        EXPECT_EQ(image.Stride(), 4 * 420 + 64);
        pair.Draw(pair.raster, false);
        pair.Draw(image.Backend(), false);
        const Check check = Inspect(image, pair.raster, 0x000000);
        EXPECT_EQ(check.pictureOff, 0);
        EXPECT_EQ(check.marginOff, 0);
        // The same size again keeps the memory; another size swaps it.
        ASSERT_TRUE(image.Resize(420, 250));
        EXPECT_EQ(storage.allocations, 1);
        ASSERT_TRUE(image.Resize(500, 300));
        EXPECT_EQ(storage.allocations, 2);
        EXPECT_EQ(storage.releases, 1);
        // Storage that has nothing to give: the image's own memory.
        storage.refuse = true;
        ASSERT_TRUE(image.Resize(300, 200));
        EXPECT_FALSE(image.UsesStorage());
        EXPECT_EQ(storage.releases, 2);
        pair.Draw(image.Backend(), false);
        EXPECT_EQ(image.PixelAt(2, 2), 0x0d073fu);
        EXPECT_FALSE(image.Resize(0, 10));
        EXPECT_EQ(image.Data(), nullptr);
    }
    EXPECT_EQ(storage.allocations, storage.releases + 1); // the refused one had nothing to give back
}

} // namespace
