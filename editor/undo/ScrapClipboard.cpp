#include "editor/undo/ScrapClipboard.h"
#include "port/XClipboardDataHandler.h"

OSErr PutScrapOnClipboard(OSType kind, const void* bytes, int32_t size)
{
    IDataObject* written = nullptr;
    OSErr error;
    {
        XClipboardDataHandler clipboard(true);
        error = clipboard.AddFlavor(kind, bytes, size, 0);
        written = clipboard.GetDataObject();
    }  // the handler puts its data object on the clipboard as it goes, and says nothing of how
    if (written == nullptr)
        return error != noErr ? error : OSErr(-1850);
    // Whether it got there: the clipboard refuses it while another program holds it open.
    if (error == noErr && OleIsCurrentClipboard(written) != S_OK)
        error = kClipboardBusyErr;
    written->Release();
    return error;
}
