// Presentation: back buffers in shared memory that the server reads directly, the dirty rectangles (or
// their bounding box when one request is cheaper) put with XShmPutImage and waited for, XPutImage from the
// same memory when shared memory is refused, per-row conversion for other visuals, and window shapes.
#include "X11Backend.h"

#include <X11/extensions/shape.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "Clock.h"
#include "SysUtils.h"

namespace {

int64_t MonotonicMs() { return TRealClock().NowUs() / 1000; }

// What one put request costs beside its pixels, in pixels: a box is put instead of several rectangles
// when it carries fewer pixels than the rectangles plus their extra requests.
constexpr int64_t PutOverheadPixels = 1500;

int MaskShift(unsigned long mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

int MaskBits(unsigned long mask)
{
    int n = 0;
    for (; mask; mask >>= 1)
        n += int(mask & 1);
    return n;
}

}   // namespace

TShmImage::~TShmImage()
{
    if (Owner)
        Owner->ReleaseImage(this);
    else if (Image) {
        Image->data = nullptr;
        XDestroyImage(Image);
    }
    if (Info.shmaddr && Info.shmaddr != reinterpret_cast<char*>(-1))
        shmdt(Info.shmaddr);
}

void TX11Backend::ReleaseImage(TShmImage* image)
{
    if (image->Surface)
        FImages.erase(image->Surface.get());
    if (image->Info.shmid >= 0 && image->Info.shmaddr) {
        XShmDetach(FDisplay, &image->Info);
        // The server lets go of the segment before the memory is unmapped.
        XSync(FDisplay, False);
    }
    if (image->Image) {
        image->Image->data = nullptr;
        XDestroyImage(image->Image);
        image->Image = nullptr;
    }
    image->Owner = nullptr;
}

bool TX11Backend::AttachShm(TShmImage& image, size_t bytes)
{
    image.Info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (image.Info.shmid < 0)
        return false;
    image.Info.shmaddr = static_cast<char*>(shmat(image.Info.shmid, nullptr, 0));
    if (image.Info.shmaddr == reinterpret_cast<char*>(-1)) {
        image.Info.shmaddr = nullptr;
        shmctl(image.Info.shmid, IPC_RMID, nullptr);
        return false;
    }
    image.Info.readOnly = False;
    TX11ErrorTrap trap(FDisplay);
    XShmAttach(FDisplay, &image.Info);
    const int error = trap.End();
    // Marked for removal at once: the segment goes when both sides detach, also after a crash.
    shmctl(image.Info.shmid, IPC_RMID, nullptr);
    if (error) {
        shmdt(image.Info.shmaddr);
        image.Info.shmaddr = nullptr;
        image.Info.shmid = -1;
        return false;
    }
    return true;
}

std::shared_ptr<TShmImage> TX11Backend::MakeShmImage(int width, int height, int depth, bool forSurface)
{
    auto image = std::make_shared<TShmImage>();
    image->Info.shmid = -1;
    image->Image = XShmCreateImage(FDisplay, FVisual, unsigned(depth), ZPixmap, nullptr, &image->Info,
                                   unsigned(width), unsigned(height));
    if (!image->Image)
        return nullptr;
    const size_t bytes = size_t(image->Image->bytes_per_line) * size_t(height);
    if (!AttachShm(*image, bytes)) {
        // The server cannot read this process's memory (remote, or the extension refuses): every later
        // picture goes with XPutImage from the same memory.
        X11LogLine("MIT-SHM refused: pictures are sent with XPutImage");
        FUseShm = false;
        return nullptr;
    }
    image->Image->data = image->Info.shmaddr;
    image->Owner = this;
    if (forSurface) {
        image->Surface = TSurface::Wrap(width, height, 32, true, image->Info.shmaddr, nullptr, 0);
        if (!image->Surface || size_t(image->Image->bytes_per_line) != image->Surface->Stride()) {
            image->Owner = nullptr;
            return nullptr;
        }
        FImages[image->Surface.get()] = image.get();
    }
    return image;
}

TSurfacePtr TX11Backend::AllocateBackBuffer(HWND h, int width, int height, bool zeroed)
{
    if (!FDirect || !FUseShm || !TSurface::ValidSize(width, height, 32))
        return TSurface::Create(width, height, 32, true, zeroed);
    std::shared_ptr<TShmImage> image = MakeShmImage(width, height, FDepth, true);
    if (!image)
        return TSurface::Create(width, height, 32, true, zeroed);
    (void)h;
    // The surface shares ownership of its segment: the segment goes when the last user lets go.
    return TSurfacePtr(image, image->Surface.get());
}

// Converts the rectangle of 32-bit B, G, R, A pixels into the server's pixel format.
void TX11Backend::ConvertRows(const TSurface& surface, XImage* image, const TRect& r)
{
    const unsigned long rm = image->red_mask, gm = image->green_mask, bm = image->blue_mask;
    const int rs = MaskShift(rm), gs = MaskShift(gm), bs = MaskShift(bm);
    const int rb = MaskBits(rm), gb = MaskBits(gm), bb = MaskBits(bm);
    const bool lsb = image->byte_order == LSBFirst;
    for (int y = r.Top; y < r.Bottom; ++y) {
        const uint8_t* src = surface.ScanLine(y) + size_t(r.Left) * 4;
        uint8_t* dst = reinterpret_cast<uint8_t*>(image->data) + size_t(y) * size_t(image->bytes_per_line);
        for (int x = r.Left; x < r.Right; ++x, src += 4) {
            const unsigned long v = ((unsigned long)(src[2] >> (8 - std::min(rb, 8))) << rs) |
                                    ((unsigned long)(src[1] >> (8 - std::min(gb, 8))) << gs) |
                                    ((unsigned long)(src[0] >> (8 - std::min(bb, 8))) << bs);
            switch (image->bits_per_pixel) {
            case 16: {
                uint8_t* p = dst + size_t(x) * 2;
                p[lsb ? 0 : 1] = uint8_t(v);
                p[lsb ? 1 : 0] = uint8_t(v >> 8);
                break;
            }
            case 32: {
                uint8_t* p = dst + size_t(x) * 4;
                for (int i = 0; i < 4; ++i)
                    p[lsb ? i : 3 - i] = uint8_t(v >> (8 * i));
                break;
            }
            default: XPutPixel(image, x, y, v); break;
            }
        }
    }
}

void TX11Backend::PutRects(TX11Window& w, XImage* image, const TShmImage* shm, const std::vector<TRect>& rects)
{
    for (size_t i = 0; i < rects.size(); ++i) {
        const TRect& r = rects[i];
        const bool last = i + 1 == rects.size();
        if (shm)
            XShmPutImage(FDisplay, w.Id, FGc, image, r.Left, r.Top, r.Left, r.Top, unsigned(r.Width()),
                         unsigned(r.Height()), last ? True : False);
        else
            XPutImage(FDisplay, w.Id, FGc, image, r.Left, r.Top, r.Left, r.Top, unsigned(r.Width()),
                      unsigned(r.Height()));
    }
    // The round trip: when its answer is here the server has done the puts, read the memory and sent
    // the completion (the program may draw into the memory again). A put refused on a window destroyed
    // meanwhile sends no completion, and the wait below does not hang on it.
    XSync(FDisplay, False);
    if (!shm)
        return;
    struct TWanted {
        Window Id;
        ShmSeg Seg;
        int Type;
    } wanted{w.Id, shm->Info.shmseg, FShmCompletion};
    XEvent ev;
    if (!WaitForEvent(
            [](const XEvent& e, const void* p) -> bool {
                const auto* x = static_cast<const TWanted*>(p);
                return e.type == x->Type && reinterpret_cast<const XShmCompletionEvent&>(e).drawable == x->Id &&
                       reinterpret_cast<const XShmCompletionEvent&>(e).shmseg == x->Seg;
            },
            &wanted, &ev, 0))
        X11LogLine("presentation: no completion from the server");
}

// The region's rectangles with the bands' pieces of one rectangle joined again, clipped to the surface: a
// region keeps its rectangles in bands, cutting each where another one begins or ends, and every piece
// would cost a request of its own. Fills FRects; returns the pixels they hold.
int64_t TX11Backend::Coalesce(const TRegion& region, int width, int height)
{
    int n = 0;
    const pixman_box32_t* boxes = region.Boxes(&n);
    FRects.clear();
    FOpen.clear();
    FNext.clear();
    int bandTop = INT_MIN;
    for (int i = 0; i < n; ++i) {
        const pixman_box32_t& b = boxes[i];
        if (b.y1 != bandTop) {
            // A new band: only what ended at its top may grow into it.
            FOpen.clear();
            for (size_t k : FNext)
                if (FRects[k].Bottom == b.y1)
                    FOpen.push_back(k);
            FNext.clear();
            bandTop = b.y1;
        }
        size_t j = 0;
        while (j < FOpen.size() && !(FRects[FOpen[j]].Left == b.x1 && FRects[FOpen[j]].Right == b.x2))
            ++j;
        if (j < FOpen.size()) {
            FRects[FOpen[j]].Bottom = b.y2;
            FNext.push_back(FOpen[j]);
            FOpen[j] = FOpen.back();
            FOpen.pop_back();
        } else {
            FRects.push_back(TRect{b.x1, b.y1, b.x2, b.y2});
            FNext.push_back(FRects.size() - 1);
        }
    }
    int64_t pixels = 0;
    size_t kept = 0;
    for (TRect r : FRects) {
        r.Left = std::max(r.Left, 0);
        r.Top = std::max(r.Top, 0);
        r.Right = std::min(r.Right, width);
        r.Bottom = std::min(r.Bottom, height);
        if (r.Left >= r.Right || r.Top >= r.Bottom)
            continue;
        pixels += int64_t(r.Width()) * r.Height();
        FRects[kept++] = r;
    }
    FRects.resize(kept);
    return pixels;
}

void TX11Backend::Present(HWND h, const TSurface& surface, const TRegion& dirty)
{
    TX11Window* w = Find(h);
    // An unmapped window shows nothing; its Expose brings the pixels when it is mapped. A layered window
    // with alpha shows only the image it was given.
    if (!w || !w->Id || !w->Mapped || dirty.IsEmpty() || w->Argb)
        return;
    const int64_t pixels = Coalesce(dirty, surface.Width(), surface.Height());
    std::vector<TRect>& rects = FRects;
    if (rects.empty())
        return;
    TRect box = rects[0];
    for (const TRect& r : rects) {
        box.Left = std::min(box.Left, r.Left);
        box.Top = std::min(box.Top, r.Top);
        box.Right = std::max(box.Right, r.Right);
        box.Bottom = std::max(box.Bottom, r.Bottom);
    }
    if (rects.size() > 1 &&
        int64_t(box.Width()) * box.Height() + PutOverheadPixels <= pixels + int64_t(rects.size()) * PutOverheadPixels)
        rects.assign(1, box);

    if (FDirect) {
        auto it = FImages.find(&surface);
        if (FUseShm && it != FImages.end()) {
            PutRects(*w, it->second->Image, it->second, rects);
            return;
        }
        // The same memory through the connection.
        XImage* image = XCreateImage(FDisplay, FVisual, unsigned(FDepth), ZPixmap, 0,
                                     const_cast<char*>(reinterpret_cast<const char*>(surface.Bits())),
                                     unsigned(surface.Width()), unsigned(surface.Height()), 32,
                                     int(surface.Stride()));
        if (!image)
            return;
        PutRects(*w, image, nullptr, rects);
        image->data = nullptr;
        XDestroyImage(image);
        return;
    }

    // Other visuals: the rectangles are converted into a staging image of the server's format.
    const int sw = surface.Width(), sh = surface.Height();
    XImage* staging = nullptr;
    if (FUseShm) {
        if (!w->Staging || w->Staging->Image->width != sw || w->Staging->Image->height != sh) {
            w->Staging.reset();
            w->Staging = MakeShmImage(sw, sh, FDepth, false);
        }
        if (w->Staging)
            staging = w->Staging->Image;
    }
    if (!staging) {
        if (!w->PlainStaging || w->PlainStaging->width != sw || w->PlainStaging->height != sh) {
            if (w->PlainStaging)
                XDestroyImage(w->PlainStaging);
            w->PlainStaging = XCreateImage(FDisplay, FVisual, unsigned(FDepth), ZPixmap, 0, nullptr, unsigned(sw),
                                           unsigned(sh), 32, 0);
            if (!w->PlainStaging)
                return;
            w->PlainStaging->data =
                static_cast<char*>(std::calloc(size_t(w->PlainStaging->bytes_per_line) * size_t(sh), 1));
        }
        staging = w->PlainStaging;
    }
    for (const TRect& r : rects)
        ConvertRows(surface, staging, r);
    PutRects(*w, staging, staging == w->PlainStaging ? nullptr : w->Staging.get(), rects);
}

// Waits for one event the predicate takes, leaving every other event queued in order. Requests for the
// program's selections are answered meanwhile (an owner waiting on the program would otherwise wait too).
bool TX11Backend::WaitForEvent(TEventMatch match, const void* context, XEvent* out, int timeoutMs)
{
    struct TArg {
        TEventMatch Match;
        const void* Context;
    } arg{match, context};
    auto pred = [](Display*, XEvent* e, XPointer p) -> Bool {
        auto* a = reinterpret_cast<TArg*>(p);
        if (e->type == SelectionRequest)
            return True;
        return a->Match(*e, a->Context) ? True : False;
    };
    const int64_t end = MonotonicMs() + timeoutMs;
    // What Xlib holds is looked through first; then the connection is waited for.
    bool look = XEventsQueued(FDisplay, QueuedAlready) > 0;
    if (!look)
        XFlush(FDisplay);
    for (;;) {
        XEvent e;
        if (!look) {
            pollfd p{ConnectionNumber(FDisplay), POLLIN, 0};
            const int64_t left = end - MonotonicMs();
            if (left < 0 || ::poll(&p, 1, int(std::min<int64_t>(left, INT_MAX))) == 0)
                return false;
        }
        look = false;
        while (XCheckIfEvent(FDisplay, &e, pred, reinterpret_cast<XPointer>(&arg))) {
            if (e.type == SelectionRequest && !match(e, context)) {
                AnswerSelectionRequest(e.xselectionrequest);
                continue;
            }
            if (out)
                *out = e;
            return true;
        }
    }
}

// ---- shapes ----

void TX11Backend::ApplyShape(TX11Window& w)
{
    if (!FHasShape || !w.Id)
        return;
    // A window the pointer passes through has an empty input shape.
    const bool noInput = w.Info.InputTransparent && FHasInputShape;
    if (noInput)
        XShapeCombineRectangles(FDisplay, w.Id, ShapeInput, 0, 0, nullptr, 0, ShapeSet, YXBanded);
    if (!w.Shape) {
        XShapeCombineMask(FDisplay, w.Id, ShapeBounding, 0, 0, None, ShapeSet);
        if (FHasInputShape && !noInput)
            XShapeCombineMask(FDisplay, w.Id, ShapeInput, 0, 0, None, ShapeSet);
        return;
    }
    // The region's bands as they are: pixman keeps them y-x banded.
    int n = 0;
    const pixman_box32_t* boxes = w.Shape->Boxes(&n);
    std::vector<XRectangle> rects;
    rects.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const int x = std::clamp(boxes[i].x1, -32768, 32767), y = std::clamp(boxes[i].y1, -32768, 32767);
        const int r = std::clamp(boxes[i].x2, -32768, 32767), b = std::clamp(boxes[i].y2, -32768, 32767);
        if (r > x && b > y)
            rects.push_back(XRectangle{short(x), short(y), (unsigned short)(r - x), (unsigned short)(b - y)});
    }
    XShapeCombineRectangles(FDisplay, w.Id, ShapeBounding, 0, 0, rects.data(), int(rects.size()), ShapeSet, YXBanded);
    if (FHasInputShape && !noInput)
        XShapeCombineRectangles(FDisplay, w.Id, ShapeInput, 0, 0, rects.data(), int(rects.size()), ShapeSet,
                                YXBanded);
}

void TX11Backend::SetNativeShape(HWND h, const TRegion* shape)
{
    TX11Window* w = Find(h);
    if (!w)
        return;
    if (shape)
        w->Shape = *shape;
    else
        w->Shape.reset();
    ApplyShape(*w);
}

bool TX11Backend::Flush()
{
    // Held events first (no system call); otherwise sent requests and whatever already arrived.
    return XEventsQueued(FDisplay, QueuedAlready) > 0 || XEventsQueued(FDisplay, QueuedAfterFlush) > 0;
}
