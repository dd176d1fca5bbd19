// The dialog's live preview: images A and B of the current frame fetched from the host at a
// working size, the effect run on them, and one of them shown 320 x 240, zoomed and panned; the
// mouse tools (eyedropper, zoom, pan, wipe) and the eyedropper's sample lists.
#pragma once
#include "sdk/premiere/PremiereRecords.h"

#include <cstdint>
#include <windows.h>

namespace keying {

// The preview images: four at the working size, then what the preview shows and what it showed
// before the last refreshing redraw.
enum { kImageA, kImageB, kImageMatte, kImageResult, kImageDisplay, kImageBackup, kImageCount };

struct PreviewDib {
    uint8_t* block = nullptr;   // a copy of the bitmap header, then the pixels from byte 104
    uint8_t* pixels = nullptr;
    HBITMAP bitmap = nullptr;
    HDC memory = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

const int kMaxSamples = 20;

struct PreviewState {
    int sizeState = 1;   // 1 320 x 240, 2 640 x 480, 3 720 x 540
    int32_t width = 0;   // working size (0 while there are no images)
    int32_t height = 0;
    int16_t hostImage = 0;
    PrFrameBufferHandle hostPixels = nullptr;
    float zoom = 1.0f;   // source pixels per preview pixel
    int32_t panX = 0;
    int32_t panY = 0;
    int currentView = kImageA;
    bool captured = false;
    PreviewDib images[kImageCount];
    // Eyedropper samples and their averages (red, green, blue).
    uint8_t fgSamples[kMaxSamples][3] = {};
    uint8_t bgSamples[kMaxSamples][3] = {};
    int16_t fgCount = 0;
    int16_t bgCount = 0;
    int16_t fgColour[3] = {};
    int16_t bgColour[3] = {};
};

extern PreviewState gPreview;

// Resets zoom, pan and samples for a new set-up call.
void ResetPreviewState();
// 0 on success; 1 when no working size could be had ("FATAL").
int SetupPreviewResolution(HWND dialog);
int CreatePreviewDib(PreviewDib& image, HDC dc, int left, int top, int32_t width, int32_t height);
void FreePreviewDib(PreviewDib& image);
void FreePreviewDibs();
// The pixels of a working image into its bitmap.
void UploadPreviewDib(PreviewDib& image);

// Images A and (for two-source effects) B of the current frame; false without a callback.
bool FetchPreviewFrame();
// Frame change: clamp, fetch, run the effect and show the result.
void LoadPreviewFrame(HWND dialog);
void BlitPreview(int image, bool refresh);
void BlitPreviewRect(int y, int previousY);
void OnViewChoice(HWND dialog);
void OnPreviewSizeChoice(HWND dialog);

bool InPreview(int x, int y);
void PickColorUnderCursor(HWND dialog, int x, int y);
void OnPreviewButtonDown(HWND dialog, int x, int y);
void OnPreviewButtonUp(HWND dialog, int x, int y);
void TrackPreviewMouse(HWND dialog, int x, int y);

// The image pixel under a dialog point of the preview; false outside the image.
bool PreviewPointToImage(int x, int y, int32_t& px, int32_t& py);
// Pixel at column x of row (height - 1 - y) of a bottom-up buffer: red, green, blue, alpha.
void ReadPreviewPixel(const uint8_t* pixels, int32_t x, int32_t y, int32_t rowBytes, int32_t height, uint8_t out[4]);
void AverageForegroundPixel(const uint8_t sample[3]);
void AverageBackgroundPixel(const uint8_t sample[3]);
// Disables the sample-dependent buttons, runs and redraws when asked, empties the lists.
void ClearColorSamples(bool render);

}  // namespace keying
