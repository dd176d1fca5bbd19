/*
 * Keeps copies of host frames at a working size, has the effect run over them and paints a 320 x
 * 240 part of one into the dialog. A frame goes from the host's image into the A and B buffers,
 * then through the effect hook; BlitPreview scales the chosen image into a display bitmap and
 * copies that to the screen. All of it shares gPreview, where a working width of 0 means there are
 * no images, so SetupPreviewResolution must succeed before FetchPreviewFrame or BlitPreview does
 * anything. The mouse tools change zoom and pan there and redraw the same way.
 */
#include "keying/shell/LivePreview.h"

#include "keying/shell/DialogShell.h"
#include "keying/shell/HostCall.h"
#include "keying/shell/KeyerEffect.h"
#include "keying/shell/PremiereLibrary.h"
#include "keying/shell/ShellEntry.h"
#include "keying/shell/ShellState.h"

#include <cstdlib>
#include <cstring>

namespace keying {

PreviewState gPreview;

namespace {

const int kHeaderBytes = 104;  // the pixels of a preview block start here
const int kShowWidth = 320;
const int kShowHeight = 240;

struct SizeStep {
    int32_t width, height;
    float step, minimum, maximum;  // zoom
};
// Indexed by sizeState, which counts from 1; entry 0 only fills the place where the search for a
// size gives up. The maximum zoom shows the whole image (720 / 320 = 2.25), the minimum is half of
// that and a step is an eighth of it, so four clicks go from one end to the other.
const SizeStep kSizes[4] = {
    {0, 0, 0, 0, 0},
    {320, 240, 0.125f, 0.5f, 1.0f},
    {640, 480, 0.25f, 1.0f, 2.0f},
    {720, 540, 0.28125f, 1.125f, 2.25f},
};

bool TwoSources()
{
    return !Effect().filterEntry;
}

// The reverse of the hooks' viewImage table: the combo entry that shows this image, or -1 when the
// dialog offers no such view or no hooks are set.
int ViewComboIndexOf(int image)
{
    if (gDialog.hooks == nullptr)
        return -1;
    for (int i = 0; i < 4; ++i)
        if (gDialog.hooks->viewImage[i] == image)
            return i;
    return -1;
}

// The pixel handle came from the host image, so it is dropped together with it and not disposed of
// on its own.
void DisposeHostImage()
{
    if (gPreview.hostImage != 0 && HostLibrary().disposeImage != nullptr)
        HostLibrary().disposeImage(gPreview.hostImage);
    gPreview.hostImage = 0;
    gPreview.hostPixels = nullptr;
}

// Keeps pan inside the image for the current zoom, and not below 0.
void LimitPan()
{
    // The span is the part of the image the preview covers: at 640 x 480 and zoom 1.5 it is 480 x
    // 360, so panX ends at 160 and panY at 120. The tests against 0 come last, so an image smaller
    // than the span is shown from its first column and row.
    const int32_t spanX = int32_t(kShowWidth * gPreview.zoom);
    const int32_t spanY = int32_t(kShowHeight * gPreview.zoom);
    if (gPreview.panX + spanX > gPreview.width)
        gPreview.panX = gPreview.width - spanX;
    if (gPreview.panY + spanY > gPreview.height)
        gPreview.panY = gPreview.height - spanY;
    if (gPreview.panX < 0)
        gPreview.panX = 0;
    if (gPreview.panY < 0)
        gPreview.panY = 0;
}

// Copies the fetched frame into a working image, row by row over what both hold.
void CopyFetched(PrFrameBufferHandle filled, PreviewDib& image)
{
    HostPixels pixels;
    if (!ReadHostPixels(filled, pixels)) {
        // An unreadable frame leaves a black image, not the pixels of the frame before.
        std::memset(image.pixels, 0, size_t(image.width) * size_t(image.height) * 4);
        return;
    }
    const int32_t rows = pixels.height < image.height ? pixels.height : image.height;
    const int32_t columns = pixels.width < image.width ? pixels.width : image.width;
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* row = image.pixels + size_t(y) * size_t(image.width) * 4;
        if (y < rows) {
            // The host's rows are stride bytes apart while the working rows are packed, so each
            // row is copied by itself. What the host frame does not cover is zeroed, to the right
            // here and in whole rows below.
            std::memcpy(row, pixels.base + y * pixels.stride, size_t(columns) * 4);
            std::memset(row + size_t(columns) * 4, 0, size_t(image.width - columns) * 4);
        } else {
            std::memset(row, 0, size_t(image.width) * 4);
        }
    }
}

bool FetchInto(const HostCall& call, int16_t source, PreviewDib& image)
{
    // Both sources are fetched through the same hostPixels, so each frame is copied out before the
    // next fetch is made. On failure the image keeps its former pixels.
    PrFrameBufferHandle filled =
        FetchHostFrame(call, gDialog.frame, source, gPreview.hostPixels, gPreview.width, gPreview.height);
    if (filled == nullptr)
        return false;
    CopyFetched(filled, image);
    UploadPreviewDib(image);
    return true;
}

int ToolCursor()
{
    switch (gDialog.tool) {
    // The same Alt test as in TrackPreviewMouse, so the cursor tells which way a click will zoom.
    case kToolZoom: return (GetKeyState(VK_MENU) & 0x8000) ? kCursorZoomOut : kCursorZoomIn;
    case kToolPan: return kCursorOpenHand;
    case kToolWipe: return kCursorWipe;
    default: return kCursorEyedropper;
    }
}

// A mouse message's point in the dialog's coordinates.
POINT DialogPointOf(const MSG& message, HWND dialog)
{
    // The words are read as signed because a captured mouse also reports points left of or above
    // the window: 0xFFF6 is -10, not 65526.
    POINT p = {short(LOWORD(message.lParam)), short(HIWORD(message.lParam))};
    if (message.hwnd != dialog)
        MapWindowPoints(message.hwnd, dialog, &p, 1);
    return p;
}

void DrawWipeLine(int y)
{
    const RECT& frame = Gui().previewFrame;
    HDC dc = Gui().dc;
    if (dc == nullptr)
        return;
    // Inverts what is on the screen, so the line shows on light and dark pictures alike; it never
    // enters the display bitmap, and a copy from there wipes it out.
    PatBlt(dc, frame.left, y, kShowWidth, 1, DSTINVERT);
}

}  // namespace

void ResetPreviewState()
{
    FreePreviewDibs();
    gPreview.sizeState = 1;
    gPreview.zoom = 1.0f;
    gPreview.panX = 0;
    gPreview.panY = 0;
    gPreview.currentView = kImageA;
    gPreview.captured = false;
    // With the counts at 0 the sample lists are empty, whatever bytes they still hold.
    gPreview.fgCount = 0;
    gPreview.bgCount = 0;
    std::memset(gPreview.fgColour, 0, sizeof gPreview.fgColour);
    std::memset(gPreview.bgColour, 0, sizeof gPreview.bgColour);
}

// Returns 0 when done and 1 on failure, with nothing left allocated then. The old contents of the
// image are released first, so an image can be created again in place.
int CreatePreviewDib(PreviewDib& image, HDC dc, int, int, int32_t width, int32_t height)
{
    FreePreviewDib(image);
    if (dc == nullptr || width <= 0 || height <= 0)
        return 1;
    BITMAPINFOHEADER header = {};
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;  // bottom-up
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    header.biSizeImage = DWORD(width) * DWORD(height) * 4;
    // Zeroed memory, so the image starts black. At 320 x 240 this is 307200 bytes of pixels and
    // 104 before them, of which the header fills the first 40; 32-bit rows need no padding.
    image.block = static_cast<uint8_t*>(std::calloc(size_t(width) * size_t(height) * 4 + kHeaderBytes, 1));
    if (image.block == nullptr)
        return 1;
    std::memcpy(image.block, &header, sizeof header);
    image.pixels = image.block + kHeaderBytes;
    image.width = width;
    image.height = height;
    image.bitmap = CreateDIBitmap(dc, &header, 0, nullptr, nullptr, DIB_RGB_COLORS);
    image.memory = image.bitmap != nullptr ? CreateCompatibleDC(dc) : nullptr;
    if (image.memory == nullptr) {
        FreePreviewDib(image);
        return 1;
    }
    image.oldBitmap = SelectObject(image.memory, image.bitmap);
    return 0;
}

void FreePreviewDib(PreviewDib& image)
{
    if (image.memory != nullptr) {
        // A bitmap can't be deleted while it is selected into a device context, so the old one
        // goes back in before the context and the bitmap are deleted.
        if (image.oldBitmap != nullptr)
            SelectObject(image.memory, image.oldBitmap);
        DeleteDC(image.memory);
    }
    if (image.bitmap != nullptr)
        DeleteObject(image.bitmap);
    std::free(image.block);
    // Clears every handle and pointer, so another call on the same image finds nothing to release.
    image = PreviewDib();
}

void FreePreviewDibs()
{
    DisposeHostImage();
    for (PreviewDib& image : gPreview.images)
        FreePreviewDib(image);
    gPreview.width = 0;
    gPreview.height = 0;
}

void UploadPreviewDib(PreviewDib& image)
{
    if (image.bitmap != nullptr && Gui().dc != nullptr)
        SetDIBits(Gui().dc, image.bitmap, 0, UINT(image.height), image.pixels,
                  reinterpret_cast<const BITMAPINFO*>(image.block), DIB_RGB_COLORS);
}

// Tries the requested size and then each smaller one until the host image and all six bitmaps can
// be had. If 720 x 540 fails and 640 x 480 works, the user is told, sizeState becomes 2 and the
// result is still 0, so callers must read sizeState again.
int SetupPreviewResolution(HWND dialog)
{
    const int requested = gPreview.sizeState;
    int s = requested;
    HDC dc = Gui().dc;
    while (s > 0) {
        FreePreviewDibs();
        const int32_t w = kSizes[s].width, h = kSizes[s].height;
        PrRect bounds = {0, 0, w, h};
        int16_t reference = 0;
        bool ok = HostLibrary().newImage != nullptr && HostLibrary().newImage(&reference, &bounds) == 0;
        if (ok) {
            // Stored before the bitmaps are made, so that if one of them fails, the
            // FreePreviewDibs of the next try or of the final failure also disposes of this host
            // image.
            gPreview.hostImage = reference;
            for (int i = kImageA; i <= kImageResult && ok; ++i)
                ok = CreatePreviewDib(gPreview.images[i], dc, 0, 0, w, h) == 0;
            for (int i = kImageDisplay; i <= kImageBackup && ok; ++i)
                ok = CreatePreviewDib(gPreview.images[i], dc, 0, 0, kShowWidth, kShowHeight) == 0;
        }
        if (ok) {
            gPreview.hostPixels = HostLibrary().imagePixels != nullptr ? HostLibrary().imagePixels(reference) : nullptr;
            // The size is set only once everything exists, because a width above 0 tells the other
            // functions that the images can be used.
            gPreview.width = w;
            gPreview.height = h;
            break;
        }
        --s;
    }
    if (s == 0) {
        FreePreviewDibs();
        ShellMessage(dialog, "Unable to allocate heap.", "FATAL", MB_ICONINFORMATION);
        return 1;
    }
    if (s != requested)
        ShellMessage(dialog, "Unable to set the resoultion per user request.", "RESOLUTION", MB_ICONINFORMATION);
    gPreview.sizeState = s;
    return 0;
}

bool FetchPreviewFrame()
{
    if (gPreview.width <= 0)
        return false;
    HostCall call;
    if (!ReadHostCall(gShell.hostRecordHandle, Effect().filterEntry, call) || !call.HasFetch())
        return false;
    bool ok = FetchInto(call, gDialog.sourceA, gPreview.images[kImageA]);
    // The fetch stands before the && so that B is fetched even when A failed.
    if (TwoSources())
        ok = FetchInto(call, gDialog.sourceB, gPreview.images[kImageB]) && ok;
    return ok;
}

void LoadPreviewFrame(HWND dialog)
{
    HostCall call;
    if (!ReadHostCall(gShell.hostRecordHandle, Effect().filterEntry, call) || !call.HasFetch()) {
        MessageBeep(MB_OK);
        return;
    }
    // A frame out of range beeps and goes to the nearest end: with 10 frames, -3 becomes 0 and 12
    // becomes 9. The edit field is rewritten below to show the number really used.
    if (gDialog.frame < 0 || gDialog.frame > gDialog.frameCount - 1) {
        MessageBeep(MB_OK);
        gDialog.frame = gDialog.frame < 0 ? 0 : gDialog.frameCount - 1;
    }
    FetchPreviewFrame();
    SetDlgItemInt(dialog, kIdFrameEdit, UINT(gDialog.frame), TRUE);
    SetShellCursor(kCursorWait);
    if (gPreview.width > 0) {
        Effect().LaunchZoneThreads();
        BlitPreview(kImageResult, true);
    }
    SetShellCursor(kCursorArrow);
}

void BlitPreview(int image, bool refresh)
{
    if (image < kImageA || image > kImageResult || gPreview.width <= 0)
        return;
    PreviewDib& source = gPreview.images[image];
    PreviewDib& display = gPreview.images[kImageDisplay];
    PreviewDib& backup = gPreview.images[kImageBackup];
    if (source.memory == nullptr || display.memory == nullptr)
        return;
    // Keeps the view list in step when the image is changed by code. CB_SETCURSEL sends no
    // selection notice, so this does not lead back into OnViewChoice.
    const int combo = ViewComboIndexOf(image);
    if (combo >= 0 && gDialog.dialog != nullptr)
        SendDlgItemMessageA(gDialog.dialog, kIdViewCombo, CB_SETCURSEL, WPARAM(combo), 0);
    UploadPreviewDib(source);
    // Saves the picture shown until now for the wipe tool to uncover. This must come before the
    // stretch overwrites the display bitmap; redraws with refresh false leave the saved picture
    // alone.
    if (refresh && backup.memory != nullptr)
        BitBlt(backup.memory, 0, 0, kShowWidth, kShowHeight, display.memory, 0, 0, SRCCOPY);
    SetStretchBltMode(display.memory, COLORONCOLOR);
    // Zoom counts source pixels per preview pixel, so 2.0 shrinks a 640 x 480 area into the
    // preview and 0.5 enlarges one of 160 x 120.
    StretchBlt(display.memory, 0, 0, kShowWidth, kShowHeight, source.memory, gPreview.panX, gPreview.panY,
               int(kShowWidth * gPreview.zoom), int(kShowHeight * gPreview.zoom), SRCCOPY);
    const RECT& frame = Gui().previewFrame;
    if (Gui().dc != nullptr)
        BitBlt(Gui().dc, frame.left, frame.top, kShowWidth, kShowHeight, display.memory, 0, 0, SRCCOPY);
    gPreview.currentView = image;
}

// Moves the wipe edge from previousY to y, both in dialog coordinates. Going down repaints from
// the top to the new edge with the current picture; going up repaints from the new edge to the
// bottom with the saved one. Either area includes the old line and so removes it.
void BlitPreviewRect(int y, int previousY)
{
    const RECT& frame = Gui().previewFrame;
    HDC dc = Gui().dc;
    if (dc == nullptr || gPreview.images[kImageDisplay].memory == nullptr)
        return;
    if (y > previousY)
        BitBlt(dc, frame.left, frame.top, kShowWidth, y - frame.top, gPreview.images[kImageDisplay].memory, 0, 0,
               SRCCOPY);
    else if (y < previousY)
        BitBlt(dc, frame.left, y, kShowWidth, frame.bottom - y, gPreview.images[kImageBackup].memory, 0,
               y - frame.top, SRCCOPY);
}

void OnViewChoice(HWND dialog)
{
    const int choice = int(SendDlgItemMessageA(dialog, kIdViewCombo, CB_GETCURSEL, 0, 0));
    if (choice >= 0 && choice < 4 && gDialog.hooks != nullptr)
        BlitPreview(gDialog.hooks->viewImage[choice], true);
}

void OnPreviewSizeChoice(HWND dialog)
{
    SetShellCursor(kCursorWait);
    const int choice = int(SendDlgItemMessageA(dialog, kIdSizeCombo, CB_GETCURSEL, 0, 0));
    // The list counts from 0 and sizeState from 1; no selection (-1) falls back to the smallest
    // size.
    gPreview.sizeState = choice >= 0 && choice < 3 ? choice + 1 : 1;
    if (SetupPreviewResolution(dialog) == 0) {
        // Set again because a smaller size than the chosen one may have been taken.
        SendDlgItemMessageA(dialog, kIdSizeCombo, CB_SETCURSEL, WPARAM(gPreview.sizeState - 1), 0);
        gPreview.panX = 0;
        gPreview.panY = 0;
        gPreview.zoom = kSizes[gPreview.sizeState].maximum;
        FetchPreviewFrame();
        Effect().LaunchZoneThreads();
        BlitPreview(kImageA, true);
    }
    SetShellCursor(kCursorArrow);
}

bool InPreview(int x, int y)
{
    const RECT& frame = Gui().previewFrame;
    // The right and bottom edges are outside: a frame from 10 to 330 holds x = 329 but not 330.
    return x >= frame.left && x < frame.right && y >= frame.top && y < frame.bottom;
}

// With zoom 2 and panX 100, a point 50 to the right of the frame's edge gives px = 200. Rows count
// from the top here, as ReadPreviewPixel expects. px and py are written even when the result is
// false.
bool PreviewPointToImage(int x, int y, int32_t& px, int32_t& py)
{
    const RECT& frame = Gui().previewFrame;
    px = int32_t(float(x - frame.left) * gPreview.zoom) + gPreview.panX;
    py = int32_t(float(y - frame.top) * gPreview.zoom) + gPreview.panY;
    return gPreview.width > 0 && px >= 0 && py >= 0 && px < gPreview.width && py < gPreview.height;
}

void ReadPreviewPixel(const uint8_t* pixels, int32_t x, int32_t y, int32_t rowBytes, int32_t height, uint8_t out[4])
{
    // Row 0 of the picture is the last in memory, so y = 0 with height 240 reads row 239. The
    // bytes lie blue, green, red there and are swapped on the way out. No range is checked;
    // PreviewPointToImage does that for a clicked point.
    const uint8_t* p = pixels + size_t(height - 1 - y) * size_t(rowBytes) + size_t(x) * 4;
    out[0] = p[2];
    out[1] = p[1];
    out[2] = p[0];
    out[3] = p[3];
}

void PickColorUnderCursor(HWND dialog, int x, int y)
{
    if (!InPreview(x, y)) {
        if (gPreview.captured) {
            ReleaseCapture();
            gPreview.captured = false;
        }
        return;
    }
    SetShellCursor(ToolCursor());
    // Capture is held while the pointer is over the preview, so that the move that leaves it still
    // arrives here and can release it.
    if (!gPreview.captured) {
        SetCapture(dialog);
        gPreview.captured = true;
    }
    if (Gui().dc != nullptr) {
        // Read from the screen, so the numbers are those of the view as shown and not of Image A.
        const COLORREF colour = GetPixel(Gui().dc, x, y);
        if (colour != CLR_INVALID) {
            SetDialogInt(dialog, kIdValueRed, GetRValue(colour));
            SetDialogInt(dialog, kIdValueGreen, GetGValue(colour));
            SetDialogInt(dialog, kIdValueBlue, GetBValue(colour));
        }
    }
}

void OnPreviewButtonDown(HWND dialog, int x, int y)
{
    if (!InPreview(x, y)) {
        SetShellCursor(kCursorArrow);
        return;
    }
    // Set first because the pan tool stays inside TrackPreviewMouse until the button is released,
    // and that call ends by showing the open hand.
    if (gDialog.tool == kToolPan)
        SetShellCursor(kCursorClosedHand);
    TrackPreviewMouse(dialog, x, y);
}

void OnPreviewButtonUp(HWND dialog, int x, int y)
{
    if (!InPreview(x, y)) {
        SetShellCursor(kCursorArrow);
        return;
    }
    if (gDialog.tool == kToolWipe)
        BlitPreview(gPreview.currentView, false);
    SetShellCursor(ToolCursor());
}

// One press of the current tool. Eyedropper and zoom act once and return; pan and wipe run their
// own message loop until the button comes up. That release is taken by the loop and never
// dispatched, so each finishes its own picture and cursor.
void TrackPreviewMouse(HWND dialog, int x, int y)
{
    if (gPreview.width <= 0 || !InPreview(x, y))
        return;
    const RECT& frame = Gui().previewFrame;
    const SizeStep& size = kSizes[gPreview.sizeState];
    switch (gDialog.tool) {
    case kToolEyedropper:
        if (gDialog.hooks != nullptr)
            gDialog.hooks->SampleAtPoint(dialog, x, y);
        break;
    case kToolZoom: {
        const float old = gPreview.zoom;
        float z = old;
        if (GetKeyState(VK_MENU) & 0x8000)
            z = z + size.step > size.maximum ? size.maximum : z + size.step;
        else
            z = z - size.step < size.minimum ? size.minimum : z - size.step;
        gPreview.zoom = z;
        // Brings the clicked image point to the preview's centre, 160 across and 120 down. Going
        // from zoom 2.0 to 1.75 at 640 x 480 with a click 200 from the left and panX 0 gives 400 -
        // 280 = 120, which LimitPan then cuts to 80.
        gPreview.panX = int32_t(old * float(x - frame.left)) + gPreview.panX - int32_t(160 * z);
        gPreview.panY = int32_t(old * float(y - frame.top)) + gPreview.panY - int32_t(120 * z);
        LimitPan();
        BlitPreview(gPreview.currentView, true);
        break;
    }
    case kToolPan: {
        int lastX = x, lastY = y;
        MSG message;
        for (;;) {
            if (!GetMessageA(&message, nullptr, 0, 0)) {
                // The quit message was taken out of the queue here, so it is posted again for the
                // outer message loop to see.
                PostQuitMessage(int(message.wParam));
                break;
            }
            // Other messages are passed on so that windows keep painting during the drag.
            if (message.message < WM_MOUSEFIRST || message.message > WM_MOUSELAST) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
                continue;
            }
            if (message.message == WM_LBUTTONUP)
                break;
            const POINT p = DialogPointOf(message, dialog);
            if (InPreview(p.x, p.y) && (p.x != lastX || p.y != lastY)) {
                // The picture follows the hand: dragging 10 to the right at zoom 2 lowers panX by
                // 20.
                gPreview.panX += int32_t(float(lastX - p.x) * gPreview.zoom);
                gPreview.panY += int32_t(gPreview.zoom * float(lastY - p.y));
                LimitPan();
                BlitPreview(gPreview.currentView, true);
                lastX = p.x;
                lastY = p.y;
            }
        }
        SetShellCursor(kCursorOpenHand);
        break;
    }
    case kToolWipe: {
        int line = y;
        DrawWipeLine(line);
        MSG message;
        for (;;) {
            if (!GetMessageA(&message, nullptr, 0, 0)) {
                PostQuitMessage(int(message.wParam));
                break;
            }
            if (message.hwnd != dialog || message.message < WM_MOUSEFIRST || message.message > WM_MOUSELAST) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
                continue;
            }
            if (message.message == WM_LBUTTONUP)
                break;
            int row = DialogPointOf(message, dialog).y;
            // Past the frame the edge stays on its first or last row, so a drag can run outside
            // the preview.
            if (row < frame.top)
                row = frame.top;
            if (row > frame.bottom - 1)
                row = frame.bottom - 1;
            if (row != line) {
                BlitPreviewRect(row, line);
                DrawWipeLine(row);
                line = row;
            }
        }
        // Paints the whole current view over the line and the uncovered part, without refresh so
        // the saved picture stays for the next wipe.
        BlitPreview(gPreview.currentView, false);
        SetShellCursor(kCursorWipe);
        break;
    }
    default:
        break;
    }
}

void AverageForegroundPixel(const uint8_t sample[3])
{
    // A full list takes no more samples: the colour becomes this one sample alone, and the list
    // and its count stay as they are.
    if (gPreview.fgCount >= kMaxSamples) {
        ShellMessage(gDialog.dialog, "gFGPixelCount > 20", "Average_FGPixel", MB_ICONINFORMATION);
        for (int c = 0; c < 3; ++c)
            gPreview.fgColour[c] = sample[c];
        return;
    }
    std::memcpy(gPreview.fgSamples[gPreview.fgCount++], sample, 3);
    for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int i = 0; i < gPreview.fgCount; ++i)
            sum += gPreview.fgSamples[i][c];
        // Whole-number mean of all samples so far, rounded down: 10 and 11 give 10.
        gPreview.fgColour[c] = int16_t(sum / gPreview.fgCount);
    }
}

void AverageBackgroundPixel(const uint8_t sample[3])
{
    if (gPreview.bgCount >= kMaxSamples) {
        ShellMessage(gDialog.dialog, "gBGPixelCount > 20", "Average_BGPixel", MB_ICONINFORMATION);
        for (int c = 0; c < 3; ++c)
            gPreview.bgColour[c] = sample[c];
        return;
    }
    std::memcpy(gPreview.bgSamples[gPreview.bgCount++], sample, 3);
    for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int i = 0; i < gPreview.bgCount; ++i)
            sum += gPreview.bgSamples[i][c];
        gPreview.bgColour[c] = int16_t(sum / gPreview.bgCount);
    }
}

void ClearColorSamples(bool render)
{
    HWND dialog = gDialog.dialog;
    const int ids[6] = {15, 16, 17, 44, 45, 46};
    for (int id : ids)
        DisableDialogItem(dialog, id);
    // The run comes before the counts are emptied, so they still hold during it. The averaged
    // colours are not reset here.
    if (render)
        RunAndRedraw();
    gPreview.fgCount = 0;
    gPreview.bgCount = 0;
}

}  // namespace keying
