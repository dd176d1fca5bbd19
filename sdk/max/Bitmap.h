// The host's bitmap library: a picture with optional G-buffer channels, its storage, the picture
// as a DIB in and out, and the frame window that shows it.
#pragma once
#include "sdk/max/Matrix3.h"
#include "sdk/max/MaxExport.h"
#include "sdk/max/MaxTypes.h"

// G-buffer channels.
const ULONG BMM_CHAN_Z = 0x1;
const ULONG BMM_CHAN_MTL_ID = 0x2;
const ULONG BMM_CHAN_NODE_ID = 0x4;
const ULONG BMM_CHAN_UV = 0x8;
const ULONG BMM_CHAN_NORMAL = 0x10;
const ULONG BMM_CHAN_REALPIX = 0x20;
const ULONG BMM_CHAN_COVERAGE = 0x40;

// Frame window positions; 5 centres the window.
const int BMM_CN = 5;

// What a renderer tells about the projection of the picture it made.
struct RenderInfo {
    int projType = 0;  // 0 perspective, 1 parallel
    float kx = 0.0f, ky = 0.0f;
    float xc = 0.0f, yc = 0.0f;
    BOOL fieldRender = FALSE;
    BOOL fieldOdd = FALSE;
    TimeValue renderTime[2] = {0, 0};
    Matrix3 worldToCam[2];
    Matrix3 camToWorld[2];
};

class BitmapStorage {
public:
    BMMExport int Width() const;
    BMMExport int Height() const;
    // The render information, made on first request; null when the storage keeps none.
    BMMExport RenderInfo* GetRenderInfo();

    // Stand-in: the storage's pixels, 8 bits per channel, top row first.
    struct Impl;
    Impl* impl = nullptr;
};

class Bitmap {
public:
    BMMExport int Width() const;
    BMMExport int Height() const;
    BMMExport float Aspect() const;
    // Null for a bitmap without storage.
    BMMExport BitmapStorage* Storage();
    BMMExport ULONG ChannelsPresent() const;
    // The channel's buffer (one element per pixel) and its type, or null.
    BMMExport void* GetChannel(ULONG channel, ULONG& type);
    // The picture as a packed DIB of the depth (24 or 32) made with LocalAlloc; the caller frees it
    // with LocalFree. Null without storage or memory.
    BMMExport BITMAPINFO* ToDib(int depth = 24);
    // Takes the pixels of a packed 24- or 32-bit DIB of the bitmap's size; FALSE when it cannot.
    BMMExport BOOL FromDib(const BITMAPINFO* dib);
    // Shows the picture in the frame window; nonzero on success.
    BMMExport int Display(const char* title = nullptr, int position = BMM_CN, BOOL autonomous = FALSE,
                          BOOL saveButton = TRUE);
    BMMExport void RefreshWindow(const RECT* rect = nullptr);
    BMMExport void DeleteThis();

    // Stand-in only: making a bitmap, reading what renderers left in it, and making FromDib
    // refuse.
    BMMExport static Bitmap* Create(int width, int height, float aspect, ULONG channels);
    BMMExport static Bitmap* CreateWithoutStorage();
    // COLORREF of the pixel (x, y), top row 0.
    BMMExport COLORREF GetPixel(int x, int y) const;
    BMMExport int FromDibCount() const;
    BMMExport void SetRefuseDibs(BOOL refuse);
    // The frame window (null until Display), its title and the number of window refreshes asked.
    BMMExport HWND DisplayWindow() const;
    BMMExport const char* DisplayTitle() const;
    BMMExport int RefreshCount() const;
    // Writes the picture as a 24-bit .bmp file; false when the file cannot be written.
    BMMExport bool WriteBmp(const char* path) const;

    struct Impl;

private:
    Bitmap() {}
    ~Bitmap() {}
    Impl* impl = nullptr;
};
