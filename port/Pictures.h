// Pictures are bitmaps and icons are icons of the resource module's resource section, found by
// their Mac IDs; they draw into the current port's device context.
#pragma once
#include "port/MacTypes.h"
#include <windows.h>

typedef HBITMAP PicHandle;

PicHandle GetPicture(int16_t pictureId);  // a copy of its own for the caller to kill; null when there is none
// The resource module's picture loaded once and kept for the process, for drawing only: never
// killed, drawn into or selected into a DC; null when there is none.
PicHandle GetSharedPicture(int16_t pictureId);
// Raises 'asrt' when more pictures are killed than were loaded.
void KillPicture(PicHandle picture);
// {0, 0, height, width}; -50 for a null picture; else the platform's last error.
OSErr GetPictureFrame(PicHandle picture, Rect* frame);
// Scales the whole picture to the destination rectangle of the current port.
void DrawPicture(PicHandle picture, const Rect* destination);
int32_t LivePictureCount();

// The shared picture of an ID, for a drawing block.
class XPicture {
public:
    explicit XPicture(int16_t pictureId);
    XPicture(const XPicture&) = delete;
    XPicture& operator=(const XPicture&) = delete;
    PicHandle Get() const { return mPicture; }

private:
    PicHandle mPicture;
};

// Icon alignments of the Toolbox: 0 none, 1 vertical centre, 2 top, 3 bottom, 4 horizontal
// centre, 5 absolute centre, ... 12 right ... 15 bottom right.
OSErr GetIconSuite(HICON* icon, int16_t resourceId, uint32_t selector);
OSErr DisposeIconSuite(HICON icon, Boolean disposeData = false);
// The system icon size at the origin; answers true.
Boolean GetIconBounds(HICON icon, Rect* bounds);
// The icon's top-left corner for a rectangle and an alignment, at the system icon size.
POINT AlignedIconCorner(const Rect* rect, int16_t alignment);
void PlotIconSuite(const Rect* rect, int16_t alignment, int16_t transform, HICON icon);
// The area the icon covers when plotted with the same rectangle and alignment.
OSErr IconSuiteToRgn(HRGN region, const Rect* rect, int16_t alignment, HICON icon);
Boolean PtInIconSuite(Point point, const Rect* rect, int16_t alignment, HICON icon);
// The system's shared icon, kept per resource module and ID; falls back to the "kXXXIcon" group
// that stands for any missing icon.
HICON GetCIcon(int16_t iconId);
void PlotCIcon(const Rect* rect, HICON icon);
void DisposeCIcon(HICON icon);  // leaves the icons GetCIcon answers
OSErr PlotIconID(const Rect* rect, int16_t alignment, int16_t transform, int16_t iconId);
