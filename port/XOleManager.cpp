#include "port/XOleManager.h"

namespace {

// Process-wide and unlocked: everything runs on the editor's thread.
bool gOleInitialized = false;
int32_t gOleUsers = 0;
// The user that the first use took, given back at editor close and never otherwise.
bool gFirstUseHeld = false;
bool gShuttingDown = false;

void RemoveUser()
{
    if (gOleUsers > 0)
        --gOleUsers;
    if (gOleUsers == 0)
        ShutdownOle();
}

}  // namespace

Boolean EnsureOleInitialized()
{
    if (!gOleInitialized) {
        const HRESULT result = OleInitialize(nullptr);
        gOleInitialized = result == S_OK || result == S_FALSE;
        if (gOleInitialized && !gFirstUseHeld) {
            gFirstUseHeld = true;
            ++gOleUsers;
        }
    }
    return gOleInitialized;
}

void ShutdownOle()
{
    // Flushing releases our data object on the clipboard, whose last user may bring us back here.
    if (!gOleInitialized || gShuttingDown)
        return;
    gShuttingDown = true;
    OleFlushClipboard();
    OleUninitialize();
    gOleInitialized = false;
    gShuttingDown = false;
}

void ReleaseOleAtEditorClose()
{
    // The flush comes first, while the hold still keeps the count above 0, so that releasing the
    // clipboard's data object does not shut OLE down from inside the flush.
    if (gOleInitialized && !gShuttingDown)
        OleFlushClipboard();
    if (gFirstUseHeld) {
        gFirstUseHeld = false;
        RemoveUser();
    }
}

Boolean OleIsInitialized()
{
    return gOleInitialized;
}

int32_t CountOleUsers()
{
    return gOleUsers;
}

HRESULT OSErrToHResult(OSErr result)
{
    switch (result) {
    case noErr:
        return S_OK;
    case unimpErr:
        return E_NOTIMPL;
    case memFullErr:
        return E_OUTOFMEMORY;
    case dragNotAcceptedErr:
        return DRAGDROP_S_CANCEL;
    default:
        return E_UNEXPECTED;
    }
}

XOleManager::XOleManager(int32_t users)
{
    if (users > 0) {
        EnsureOleInitialized();
        gOleUsers += users;
    }
}

XOleManager::~XOleManager()
{
    RemoveUser();
}
