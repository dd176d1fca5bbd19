#include "port/Pictures.h"
#include "port/KeptResources.h"
#include "port/LException.h"
#include "port/MemoryHandles.h"
#include "port/XGrafPort.h"
#include <new>

static int32_t gLivePictures = 0;

static HDC CurrentPortDC()
{
    XGrafPort* port = nullptr;
    GetPort(&port);
    return port != nullptr ? port->GetDC() : nullptr;
}

PicHandle GetPicture(int16_t pictureId)
{
    HBITMAP picture = LoadBitmapA(GetResourceModule(), MAKEINTRESOURCEA(uint16_t(pictureId)));
    if (picture != nullptr)
        ++gLivePictures;
    return picture;
}

void KillPicture(PicHandle picture)
{
    if (--gLivePictures < 0)
        throw LException('asrt');
    DeleteObject(picture);
}

int32_t LivePictureCount()
{
    return gLivePictures;
}

OSErr GetPictureFrame(PicHandle picture, Rect* frame)
{
    if (picture == nullptr)
        return paramErr;
    BITMAP info;
    if (GetObjectA(picture, sizeof(info), &info) != 0)
        *frame = Rect{0, 0, int16_t(info.bmHeight), int16_t(info.bmWidth)};
    return OSErr(GetLastError());
}

namespace {

struct SharedPicture {
    HINSTANCE module;
    int16_t id;
    HBITMAP picture;   // null: the module has none
    HDC dc;            // holds the picture for good; null when it could not
    HGDIOBJ replaced;  // the DC's own bitmap
    void Release() const
    {
        if (dc != nullptr) {
            SelectObject(dc, replaced);
            DeleteDC(dc);
        }
        if (picture != nullptr)
            DeleteObject(picture);
    }
};

struct SharedIcon {
    HINSTANCE module;
    int16_t id;
    HICON icon;  // the system's shared icon, or the stand-in for a missing one; may be null
    void Release() const {}  // the system's, freed with its module
};

// What pictures are drawn from, kept for the process. Selecting a device bitmap into a DC makes
// the system look up the display's depth, which cost more than the draw: so each shared picture
// stays selected in a DC of its own, and other pictures are drawn from one kept DC that holds
// them only during their own draw (between draws they can be drawn into elsewhere or deleted).
struct PictureStore {
    HDC source = nullptr;
    KeptList<SharedPicture> pictures;
    KeptList<SharedIcon> icons;
    PictureStore() = default;
    ~PictureStore()
    {
        if (source != nullptr)
            DeleteDC(source);
    }
    PictureStore(const PictureStore&) = delete;
    PictureStore& operator=(const PictureStore&) = delete;
};

KeptResources<PictureStore> gStore;

void Stretch(HDC target, const Rect* destination, HDC source, const Rect& frame)
{
    StretchBlt(target, destination->left, destination->top, destination->right - destination->left,
               destination->bottom - destination->top, source, frame.left, frame.top, frame.right - frame.left,
               frame.bottom - frame.top, SRCCOPY);
    GdiFlush();
}

// Draws from a DC holding the picture for this draw only; false when it could not take it.
bool StretchFrom(HDC source, PicHandle picture, const Rect& frame, HDC target, const Rect* destination)
{
    HGDIOBJ previous = SelectObject(source, picture);
    if (previous == nullptr)
        return false;
    Stretch(target, destination, source, frame);
    SelectObject(source, previous);
    return true;
}

}  // namespace

PicHandle GetSharedPicture(int16_t pictureId)
{
    const HINSTANCE module = GetResourceModule();
    KeptResources<PictureStore>::Hold hold(gStore);
    PictureStore* store = hold.Get();
    if (store == nullptr)
        return nullptr;
    if (const SharedPicture* shared = store->pictures.Find(module, pictureId))
        return shared->picture;
    SharedPicture shared = {module, pictureId, LoadBitmapA(module, MAKEINTRESOURCEA(uint16_t(pictureId))), nullptr,
                            nullptr};
    if (shared.picture != nullptr && (shared.dc = CreateCompatibleDC(nullptr)) != nullptr) {
        shared.replaced = SelectObject(shared.dc, shared.picture);
        if (shared.replaced == nullptr) {
            DeleteDC(shared.dc);
            shared.dc = nullptr;
        }
    }
    return store->pictures.Keep(shared).picture;
}

void DrawPicture(PicHandle picture, const Rect* destination)
{
    Rect source = {0, 0, 0, 0};
    GetPictureFrame(picture, &source);
    XGrafPort* target = nullptr;
    GetPort(&target);
    if (target == nullptr || picture == nullptr)
        return;
    HDC targetDC = target->GetDC();
    {
        KeptResources<PictureStore>::Hold hold(gStore);
        if (PictureStore* store = hold.Get()) {
            for (const SharedPicture& shared : store->pictures) {
                if (shared.picture == picture && shared.dc != nullptr) {
                    Stretch(targetDC, destination, shared.dc, source);
                    return;
                }
            }
            if (store->source == nullptr)
                store->source = CreateCompatibleDC(nullptr);
            if (store->source != nullptr && StretchFrom(store->source, picture, source, targetDC, destination))
                return;
        }
    }
    // A picture the kept DC refused (one held by another DC, or made for another display) is drawn
    // as a fresh DC always drew it.
    HDC temporary = CreateCompatibleDC(nullptr);
    if (temporary == nullptr)
        throw LException('nilP');
    if (!StretchFrom(temporary, picture, source, targetDC, destination))
        Stretch(targetDC, destination, temporary, source);
    DeleteDC(temporary);
}

XPicture::XPicture(int16_t pictureId) : mPicture(GetSharedPicture(pictureId)) {}

OSErr GetIconSuite(HICON* icon, int16_t resourceId, uint32_t)
{
    *icon = LoadIconA(GetResourceModule(), MAKEINTRESOURCEA(uint16_t(resourceId)));
    return *icon != nullptr ? OSErr(noErr) : OSErr(GetLastError());
}

OSErr DisposeIconSuite(HICON icon, Boolean)
{
    DestroyIcon(icon);
    return noErr;
}

Boolean GetIconBounds(HICON, Rect* bounds)
{
    *bounds = Rect{0, 0, int16_t(GetSystemMetrics(SM_CYICON)), int16_t(GetSystemMetrics(SM_CXICON))};
    return true;
}

POINT AlignedIconCorner(const Rect* rect, int16_t alignment)
{
    const int h = GetSystemMetrics(SM_CYICON);
    const int w = GetSystemMetrics(SM_CXICON);
    POINT corner = {rect->left, rect->top};
    // The two halves are divided separately, each truncating.
    switch (alignment & 3) {
    case 1: corner.y = (rect->top + rect->bottom) / 2 - h / 2; break;
    case 3: corner.y = rect->bottom - h; break;
    default: break;
    }
    switch ((alignment >> 2) & 3) {
    case 1: corner.x = (rect->left + rect->right) / 2 - w / 2; break;
    case 3: corner.x = rect->right - w; break;
    default: break;
    }
    return corner;
}

void PlotIconSuite(const Rect* rect, int16_t alignment, int16_t, HICON icon)
{
    const POINT corner = AlignedIconCorner(rect, alignment);
    DrawIcon(CurrentPortDC(), corner.x, corner.y, icon);
}

// Where the icon lands, so that hit tests and outlines match what PlotIconSuite draws.
static Rect PlottedIconRect(const Rect* rect, int16_t alignment, HICON icon)
{
    Rect bounds;
    GetIconBounds(icon, &bounds);
    const POINT corner = AlignedIconCorner(rect, alignment);
    return Rect{int16_t(corner.y), int16_t(corner.x), int16_t(corner.y + bounds.bottom),
                int16_t(corner.x + bounds.right)};
}

OSErr IconSuiteToRgn(HRGN region, const Rect* rect, int16_t alignment, HICON icon)
{
    const Rect r = PlottedIconRect(rect, alignment, icon);
    HRGN temporary = CreateRectRgn(r.left, r.top, r.right, r.bottom);
    CombineRgn(region, temporary, nullptr, RGN_COPY);
    DeleteObject(temporary);
    return noErr;
}

Boolean PtInIconSuite(Point point, const Rect* rect, int16_t alignment, HICON icon)
{
    const Rect r = PlottedIconRect(rect, alignment, icon);
    return r.left <= point.h && point.h < r.right && r.top <= point.v && point.v < r.bottom;
}

// Loading an icon asks the display for its depth and size each time; the handle it answers is
// the system's shared one, so it is kept per module and ID.
HICON GetCIcon(int16_t iconId)
{
    const HINSTANCE module = GetResourceModule();
    KeptResources<PictureStore>::Hold hold(gStore);
    PictureStore* store = hold.Get();
    if (store != nullptr)
        if (const SharedIcon* shared = store->icons.Find(module, iconId))
            return shared->icon;
    HICON icon = LoadIconA(module, MAKEINTRESOURCEA(uint16_t(iconId)));
    if (icon == nullptr)
        icon = LoadIconA(module, "kXXXIcon");
    if (store != nullptr) {
        try {
            store->icons.Keep(SharedIcon{module, iconId, icon});
        } catch (const std::bad_alloc&) {
        }
    }
    return icon;
}

void PlotCIcon(const Rect* rect, HICON icon)
{
    DrawIcon(CurrentPortDC(), rect->left, rect->top, icon);
}

void DisposeCIcon(HICON icon)
{
    {
        KeptResources<PictureStore>::Hold hold(gStore);
        if (const PictureStore* store = hold.Made())
            for (const SharedIcon& shared : store->icons)
                if (shared.icon == icon)
                    return;  // shared: destroying it would do nothing but ask for the cursor
    }
    DestroyIcon(icon);
}

OSErr PlotIconID(const Rect* rect, int16_t, int16_t, int16_t iconId)
{
    if (HICON icon = GetCIcon(iconId)) {
        PlotCIcon(rect, icon);
        DisposeCIcon(icon);
    }
    return noErr;
}
