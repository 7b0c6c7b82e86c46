#include "platform/graphics/XlibPresenter.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

// X11 last: its macros (None, Bool, Status) would clash with the layer's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace iplug::igraphics {
namespace {

constexpr int kNativeByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

// Whether pixels of this visual are Cairo's ARGB32 words as they stand:
// true colour, 8 bits each of red, green and blue at the same places, 32
// bits per pixel.
bool SameAsArgb32(Display* display, const Visual* visual, int depth) {
    if (visual->c_class != TrueColor || visual->red_mask != 0xff0000ul || visual->green_mask != 0xff00ul ||
        visual->blue_mask != 0xfful || (depth != 24 && depth != 32))
        return false;
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool found = false;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == depth) found = formats[i].bits_per_pixel == 32;
    if (formats) XFree(formats);
    return found;
}

// One 8-bit channel into the bits of mask, scaled to their count.
unsigned long Channel(unsigned value, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const unsigned long scaled = bits >= 8 ? (unsigned long)value << (bits - 8) : value >> (8 - bits);
    return (scaled << shift) & mask;
}

// An XImage header over memory that is not Xlib's to free.
void DestroyHeader(XImage* image) {
    if (!image) return;
    image->data = nullptr;
    XDestroyImage(image);
}

// The thread sanitizer does not follow shmat: the pages of a new segment keep
// the history of whatever was mapped at that address before (an old segment,
// a dead thread's stack), and the first fill looks like a race with a thread
// long gone. Under that sanitizer the address range is first taken with
// mmap, which it does follow and after which it counts the range as new, and
// the segment then replaces that mapping in place.
#if defined(__SANITIZE_THREAD__)
#define SPECTRINE_SHM_FRESH_RANGE 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SPECTRINE_SHM_FRESH_RANGE 1
#endif
#endif

void* AttachSegment(int id, [[maybe_unused]] std::size_t bytes) {
#if defined(SPECTRINE_SHM_FRESH_RANGE)
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0) {
        const std::size_t length = (bytes + std::size_t(page) - 1) / std::size_t(page) * std::size_t(page);
        void* range = mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (range != MAP_FAILED) {
            void* address = shmat(id, range, SHM_REMAP);
            if (address == reinterpret_cast<void*>(-1)) munmap(range, length);
            return address;
        }
    }
#endif
    return shmat(id, nullptr, 0);
}

} // namespace

struct XlibPresenter::Impl {
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    std::function<int()> errorCount;
    std::function<bool()> usable;
    bool allowSharedMemory = true;
    bool compatible = false;
    bool sharedMemoryRefused = false;
    GC gc = nullptr;

    Path path = Path::Converted;
    XImage* image = nullptr;               // over the pixels handed out
    XShmSegmentInfo segment{};
    bool attached = false;
    std::unique_ptr<unsigned char[]> ownPixels; // the pixels handed out on the plain path
    bool pending = false;                  // a shared-memory put the server may not have read yet

    bool Usable() const { return !usable || usable(); }
    unsigned char* AllocateShared(int width, int height, int& stride);
    void PutConverted(const FrameImage& frame, const PixelRect& r);
};

unsigned char* XlibPresenter::Impl::AllocateShared(int width, int height, int& stride) {
    XImage* shared = XShmCreateImage(display, visual, unsigned(depth), ZPixmap, nullptr, &segment, unsigned(width),
                                     unsigned(height));
    if (!shared) return nullptr;
    if (shared->bits_per_pixel != 32 || shared->byte_order != kNativeByteOrder || shared->bytes_per_line % 4 != 0) {
        XDestroyImage(shared);
        return nullptr;
    }
    const std::size_t bytes = std::size_t(shared->bytes_per_line) * std::size_t(height);
    segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment.shmid < 0) {
        XDestroyImage(shared);
        return nullptr;
    }
    void* address = AttachSegment(segment.shmid, bytes);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(segment.shmid, IPC_RMID, nullptr);
        XDestroyImage(shared);
        return nullptr;
    }
    segment.shmaddr = shared->data = static_cast<char*>(address);
    segment.readOnly = False;
    // A server on another machine (or one that may not attach our memory)
    // answers with an error: that is learnt here, once.
    const int before = errorCount ? errorCount() : 0;
    const bool sent = XShmAttach(display, &segment) != 0;
    XSync(display, False);
    // Marked for removal now: the segment goes when the last user detaches,
    // even if the process ends without doing so.
    shmctl(segment.shmid, IPC_RMID, nullptr);
    if (!sent || (errorCount && errorCount() != before) || !Usable()) {
        sharedMemoryRefused = true;
        shmdt(address);
        DestroyHeader(shared);
        segment = {};
        return nullptr;
    }
    attached = true;
    image = shared;
    stride = shared->bytes_per_line;
    path = Path::SharedMemory;
    return reinterpret_cast<unsigned char*>(address);
}

void XlibPresenter::Impl::PutConverted(const FrameImage& frame, const PixelRect& r) {
    XImage* part = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(r.w), unsigned(r.h),
                                32, 0);
    if (!part) return;
    std::unique_ptr<char[]> data(new (std::nothrow) char[std::size_t(part->bytes_per_line) * std::size_t(r.h)]);
    if (!data) {
        XDestroyImage(part);
        return;
    }
    part->data = data.get();
    const bool trueColour = visual->c_class == TrueColor || visual->c_class == DirectColor;
    const unsigned long black = BlackPixel(display, DefaultScreen(display));
    const unsigned long white = WhitePixel(display, DefaultScreen(display));
    for (int y = 0; y < r.h; ++y) {
        for (int x = 0; x < r.w; ++x) {
            const unsigned p = frame.PixelAt(r.x + x, r.y + y);
            const unsigned red = (p >> 16) & 0xffu, green = (p >> 8) & 0xffu, blue = p & 0xffu;
            unsigned long pixel = 0;
            if (trueColour)
                pixel = Channel(red, visual->red_mask) | Channel(green, visual->green_mask) |
                        Channel(blue, visual->blue_mask);
            else
                pixel = (red * 3 + green * 6 + blue) >= 1280 ? white : black; // a palette: light or dark
            XPutPixel(part, x, y, pixel);
        }
    }
    XPutImage(display, window, gc, part, 0, 0, r.x, r.y, unsigned(r.w), unsigned(r.h));
    DestroyHeader(part);
}

XlibPresenter::XlibPresenter(void* display, unsigned long window, void* visual, int depth,
                             std::function<int()> errorCount, std::function<bool()> usable, bool allowSharedMemory)
    : mImpl(std::make_unique<Impl>()) {
    Impl& p = *mImpl;
    p.display = static_cast<Display*>(display);
    p.window = Window(window);
    p.visual = static_cast<Visual*>(visual);
    p.depth = depth;
    p.errorCount = std::move(errorCount);
    p.usable = std::move(usable);
    p.allowSharedMemory = allowSharedMemory;
    if (!p.Usable()) return;
    p.compatible = SameAsArgb32(p.display, p.visual, p.depth);
    XGCValues values{};
    values.graphics_exposures = False;
    p.gc = XCreateGC(p.display, p.window, GCGraphicsExposures, &values);
}

XlibPresenter::~XlibPresenter() {
    ReleasePixels();
    // Also on a lost connection: Xlib then only frees its record (a request
    // to a connection that has failed is dropped).
    if (mImpl->gc) XFreeGC(mImpl->display, mImpl->gc);
}

unsigned char* XlibPresenter::AllocatePixels(int width, int height, int& stride) {
    ReleasePixels();
    Impl& p = *mImpl;
    p.path = Path::Converted;
    if (!p.compatible || !p.Usable() || width <= 0 || height <= 0) return nullptr;
    if (p.allowSharedMemory && !p.sharedMemoryRefused && XShmQueryExtension(p.display)) {
        if (unsigned char* shared = p.AllocateShared(width, height, stride)) return shared;
    }
    // The plain path: an image of our own that XPutImage sends.
    stride = 4 * width;
    p.ownPixels.reset(new (std::nothrow) unsigned char[std::size_t(stride) * std::size_t(height)]);
    if (!p.ownPixels) return nullptr;
    p.image = XCreateImage(p.display, p.visual, unsigned(p.depth), ZPixmap, 0,
                           reinterpret_cast<char*>(p.ownPixels.get()), unsigned(width), unsigned(height), 32, stride);
    if (!p.image) {
        p.ownPixels.reset();
        return nullptr;
    }
    // Our words as they lie in memory; Xlib reorders them for a server of
    // the other byte order.
    p.image->byte_order = kNativeByteOrder;
    p.path = Path::PutImage;
    return p.ownPixels.get();
}

void XlibPresenter::ReleasePixels() {
    Impl& p = *mImpl;
    if (p.attached) {
        if (p.Usable()) {
            XShmDetach(p.display, &p.segment);
            XSync(p.display, False);
        }
        shmdt(p.segment.shmaddr);
        p.attached = false;
        p.segment = {};
    }
    p.pending = false;
    DestroyHeader(p.image);
    p.image = nullptr;
    p.ownPixels.reset();
    p.path = Path::Converted;
}

void XlibPresenter::Put(const FrameImage& frame, std::span<const PixelRect> rects) {
    Impl& p = *mImpl;
    if (!p.Usable() || !p.gc || !frame.Data()) return;
    const PixelRect all{0, 0, frame.Width(), frame.Height()};
    // Our image only while the frame draws into the pixels we handed out.
    const bool ours = p.image && frame.UsesStorage() && p.image->width == frame.Width() &&
                      p.image->height == frame.Height();
    for (const PixelRect& rect : rects) {
        const PixelRect r = rect.Intersect(all);
        if (r.Empty()) continue;
        if (ours && p.path == Path::SharedMemory) {
            XShmPutImage(p.display, p.window, p.gc, p.image, r.x, r.y, r.x, r.y, unsigned(r.w), unsigned(r.h), False);
            p.pending = true;
        } else if (ours && p.path == Path::PutImage) {
            XPutImage(p.display, p.window, p.gc, p.image, r.x, r.y, r.x, r.y, unsigned(r.w), unsigned(r.h));
        } else {
            p.PutConverted(frame, r);
        }
    }
}

void XlibPresenter::WaitForPuts() {
    Impl& p = *mImpl;
    if (!p.pending) return;
    p.pending = false;
    if (p.Usable()) XSync(p.display, False);
}

XlibPresenter::Path XlibPresenter::GetPath() const { return mImpl->path; }

} // namespace iplug::igraphics
