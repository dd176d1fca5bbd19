// Calls a host makes into the image and movie readers' layer around one host call. The readers lie
// above this layer and install their operations when the engine is loaded (InstallEngineServices);
// until then a call is only counted.
#pragma once
#include <cstdint>

struct ReaderLayerServices {
    void (*installTiffHandlers)();  // the readers' libtiff error and warning handlers
    void (*releaseTiffHandlers)();
    void (*releaseQuickTime)();     // unloads the QuickTime layer when a reader loaded it
};

// Not owned; null puts the counting-only calls back.
void SetReaderLayerServices(const ReaderLayerServices* services);

// At the start of a host call: installs the TIFF handlers.
void BeginReaderLayerCall();
// At its end: unloads the QuickTime layer and releases the TIFF handlers.
void EndReaderLayerCall();
// Calls begun and not yet ended (for tests).
int32_t TiffHandlerRegistrations();
