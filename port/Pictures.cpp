#include "port/Pictures.h"
#include "port/LException.h"
#include "port/MemoryHandles.h"
#include "port/XGrafPort.h"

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

void DrawPicture(PicHandle picture, const Rect* destination)
{
    Rect source = {0, 0, 0, 0};
    GetPictureFrame(picture, &source);
    XGrafPort* target = nullptr;
    GetPort(&target);
    if (target == nullptr || picture == nullptr)
        return;
    XGrafPort temporary;
    temporary.OpenOffscreenDC(picture);
    StretchBlt(target->GetDC(), destination->left, destination->top, destination->right - destination->left,
               destination->bottom - destination->top, temporary.GetDC(), source.left, source.top,
               source.right - source.left, source.bottom - source.top, SRCCOPY);
    temporary.CloseOffscreenDC();
}

XPicture::XPicture(int16_t pictureId) : mPicture(GetPicture(pictureId)) {}

XPicture::~XPicture()
{
    if (mPicture != nullptr) {
        try {
            KillPicture(mPicture);
        } catch (const LException&) {
        }
    }
}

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

HICON GetCIcon(int16_t iconId)
{
    HICON icon = LoadIconA(GetResourceModule(), MAKEINTRESOURCEA(uint16_t(iconId)));
    if (icon == nullptr)
        icon = LoadIconA(GetResourceModule(), "kXXXIcon");
    return icon;
}

void PlotCIcon(const Rect* rect, HICON icon)
{
    DrawIcon(CurrentPortDC(), rect->left, rect->top, icon);
}

void DisposeCIcon(HICON icon)
{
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
