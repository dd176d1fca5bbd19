// The services of the host helper library preminfo.dll that the keying plug-ins take by ordinal:
// handles and their locks, pointer blocks, the main window, and host images for preview fetches.
// Every procedure is caller-pops (cdecl), as the rest of the library.
#pragma once
#include "sdk/premiere/PremiereRecords.h"

#include <windows.h>

// The library's file name.
#define PR_HOST_LIBRARY_NAME_KEYING "preminfo.dll"

enum : WORD {
    kPrOrdinalNewHandle = 378,     // (size) -> a new handle, or null
    kPrOrdinalLockHandle = 287,    // (handle): its block stays put until unlocked
    kPrOrdinalUnlockHandle = 291,  // (handle)
    kPrOrdinalMainWindow = 235,    // () -> the host's main window
    kPrOrdinalNewPointer = 381,    // (size) -> a new zero-filled block, or null
    kPrOrdinalDisposePointer = 108,// (block)
    kPrOrdinalNewImage = 383,      // (&reference, &bounds) -> 0 with a new host image, else non-zero
    kPrOrdinalImagePixels = 250,   // (reference) -> the image's pixel handle
    kPrOrdinalDisposeImage = 106,  // (reference)
};

typedef PrHandle(PR_CALL* PrOrdNewHandleProc)(int32_t size);
typedef void(PR_CALL* PrOrdLockHandleProc)(PrHandle handle);
typedef void(PR_CALL* PrOrdUnlockHandleProc)(PrHandle handle);
typedef HWND(PR_CALL* PrOrdMainWindowProc)();
typedef void*(PR_CALL* PrOrdNewPointerProc)(int32_t size);
typedef void(PR_CALL* PrOrdDisposePointerProc)(void* block);
// The image's bounds are (0, 0, width, height); its pixel record has rows of width * 4 bytes.
typedef int32_t(PR_CALL* PrOrdNewImageProc)(int16_t* reference, PrRect* bounds);
typedef PrFrameBufferHandle(PR_CALL* PrOrdImagePixelsProc)(int16_t reference);
typedef void(PR_CALL* PrOrdDisposeImageProc)(int16_t reference);
