// OLE for the clipboard and drag and drop, on the editor's thread as a single-threaded apartment.
// OLE is initialised on first use and counts its users: every live COM object of the porting
// layer is one, and the first use itself takes one more, held until the editor closes. At editor
// close the clipboard is rendered for other programs and that hold is given back; when the count
// reaches 0 OLE is shut down. Nothing is done from a static destructor: the module may be
// detaching, where OLE must not be called.
#pragma once
#include "port/MacTypes.h"
#include <ole2.h>

// Initialises OLE unless it already is; a failure is tried again at the next call. True while
// OLE is initialised. This is also the framework's test for drag and drop.
Boolean EnsureOleInitialized();
// When OLE is initialised: the clipboard is flushed (our data object on it is rendered into the
// system clipboard and released), then OLE is uninitialised.
void ShutdownOle();
// The editor's close: flush the clipboard, give back the first use's hold, and shut OLE down when
// no other user counts. Safe to call when OLE was never used.
void ReleaseOleAtEditorClose();
Boolean OleIsInitialized();
int32_t CountOleUsers();

// A Drag Manager handler's result as OLE wants it: 0 S_OK, -4 E_NOTIMPL, -108 E_OUTOFMEMORY,
// -1857 (drag not accepted) DRAGDROP_S_CANCEL, anything else E_UNEXPECTED.
HRESULT OSErrToHResult(OSErr result);

// The base that makes an object an OLE user for its life.
class XOleManager {
public:
    // users > 0: OLE is initialised if it can be, and the users are counted either way.
    explicit XOleManager(int32_t users);
    // Removes one user; at 0 OLE is shut down.
    virtual ~XOleManager();
    XOleManager(const XOleManager&) = delete;
    XOleManager& operator=(const XOleManager&) = delete;
};

enum : OSErr { dragNotAcceptedErr = -1857 };
