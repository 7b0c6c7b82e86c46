#pragma once
// A window's picture, drawn on the client side: a Cairo image of the
// window's size into which the graphics context draws, exactly as the raster
// back end draws, and which a small per-platform presenter puts on screen
// (XlibPresenter: MIT-SHM or XPutImage; on Windows a DIB blitted to the
// window). No drawing happens on the display server, so no font or glyph
// lives there, and the window shows the raster picture to the last bit.
//
// The picture (base size x scale) keeps its shape: when the window is not
// of its size it is centred (whole-pixel offsets, so the pixels stay the
// raster back end's), and the margins around it are filled with the margin
// colour (the editor's panel colour). Every pixel of the image is defined
// from the moment it is sized: first the margin colour, then the picture.
//
// Each frame reports the window pixels it changed; the presenter takes them
// (TakeChanges) and puts only those. Expose-style repaints put any
// rectangle straight from the image.
//
// User-interface thread only (the thread that draws the window).

#include "platform/graphics/CairoBackend.h"
#include "platform/graphics/IColor.h"
#include "platform/graphics/PixelRect.h"

#include <cairo.h>

#include <memory>
#include <vector>

namespace iplug::igraphics {

class IPixelStorage;

class FrameImage {
public:
    // storage is borrowed and must outlive the image (null: own memory).
    explicit FrameImage(IPixelStorage* storage = nullptr);
    ~FrameImage();
    FrameImage(const FrameImage&) = delete;
    FrameImage& operator=(const FrameImage&) = delete;

    // The window's size in pixels. A new size gets new pixels, all of the
    // margin colour, and reports the whole image as changed. False (and an
    // empty image) when no memory could be had or the size is not positive.
    bool Resize(int width, int height);
    // Frees the pixels (and gives the storage's memory back).
    void Clear();

    // Used from the next frame on; margins of another colour are filled again.
    void SetMarginColor(const IColor& color);

    // What the graphics context draws through.
    IDrawBackend& Backend() { return mBackend; }

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int Stride() const { return mStride; }
    // ARGB32 rows, Stride() bytes apart; null before the first Resize.
    const unsigned char* Data() const { return mData; }
    // Whether the pixels are the storage's memory rather than the image's own.
    bool UsesStorage() const { return mFromStorage; }
    // The pixel as the window shows it (0xRRGGBB), 0 outside the image.
    unsigned PixelAt(int x, int y) const;

    // Where the last frame's picture lies, window pixels (empty before).
    PixelRect PictureRect() const { return mPicture; }

    // The window pixels changed since the last call, as a few rectangles
    // inside the image, in no particular order; then forgets them.
    std::vector<PixelRect> TakeChanges();
    bool HasChanges() const { return !mChanges.empty(); }

private:
    // The context's drawing, onto the image or the part of it the picture
    // covers.
    class PictureBackend final : public CairoBackend {
    public:
        explicit PictureBackend(FrameImage& image) : mImage(image) {}
        void BeginFrame(const FrameInfo& frame) override;
        void EndFrame() override;

    private:
        FrameImage& mImage;
        bool mInFrame = false;
    };

    void Place(int pictureWidth, int pictureHeight);
    void FillMargins();
    void AddChange(const PixelRect& rect);
    void DropSurfaces();

    IPixelStorage* mStorage;
    PictureBackend mBackend{*this};
    int mWidth = 0;
    int mHeight = 0;
    int mStride = 0;
    unsigned char* mData = nullptr;
    std::unique_ptr<unsigned char[]> mOwnData;
    bool mFromStorage = false;
    cairo_surface_t* mImage = nullptr;
    cairo_surface_t* mPictureSurface = nullptr; // a window-sized picture draws on mImage itself
    PixelRect mPicture;
    IColor mMarginColor{255, 0, 0, 0};
    bool mMarginsDone = false; // the margins hold mMarginColor around mPicture
    std::vector<PixelRect> mChanges;
};

} // namespace iplug::igraphics
