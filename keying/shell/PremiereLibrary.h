// The host library preminfo.dll, found at run time (the one the host has loaded, else the one
// beside the host program) and reached by ordinal; the handle size and disposal services by name. A service the
// library lacks is null.
#pragma once
#include "sdk/premiere/PremiereHostLibrary.h"
#include "sdk/premiere/PremiereHostOrdinals.h"

namespace keying {

struct PremiereLibrary {
    PrOrdNewHandleProc newHandle = nullptr;
    PrOrdLockHandleProc lockHandle = nullptr;
    PrOrdUnlockHandleProc unlockHandle = nullptr;
    PrOrdMainWindowProc mainWindow = nullptr;
    PrOrdNewPointerProc newPointer = nullptr;
    PrOrdDisposePointerProc disposePointer = nullptr;
    PrOrdNewImageProc newImage = nullptr;
    PrOrdImagePixelsProc imagePixels = nullptr;
    PrOrdDisposeImageProc disposeImage = nullptr;
    // The size the host gives its handles, their resizing (0 when done) and their disposal.
    PrGetHandleSizeProc getHandleSize = nullptr;
    PrSetHandleSizeProc setHandleSize = nullptr;
    PrDisposeHandleProc disposeHandle = nullptr;
};

// Looks the services up again (at every entry call).
const PremiereLibrary& FindPremiereLibrary();
const PremiereLibrary& HostLibrary();

}  // namespace keying
