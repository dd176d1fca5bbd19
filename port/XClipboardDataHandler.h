// The OLE clipboard as a flavor handler, for one copy or one paste.
//
//     { XClipboardDataHandler clip(true);  clip.AddFlavor('ZEkf', bytes, size, 0); }
//         // the clipboard changes when the writer goes, holding what was added
//     XClipboardDataHandler clip(false);   // the clipboard as it is now
//     then CountFlavors, GetFlavorType and GetFlavorDataHandle as on any XDataHandler.
//
// Without OLE there is no data object: every call answers -1850 (a writer whose data object could
// not be made answers -108 to AddFlavor).
#pragma once
#include "port/XDataHandler.h"

class XClipboardDataHandler : public XDataHandler {
public:
    explicit XClipboardDataHandler(Boolean writing);
    // A writer puts its data object on the clipboard, even an empty one.
    ~XClipboardDataHandler() override;

    OSErr AddFlavor(OSType type, const void* data, int32_t size, uint32_t flags) override;

private:
    Boolean mWriting;
};
