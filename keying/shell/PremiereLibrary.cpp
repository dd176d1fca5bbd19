/*
 * Fills one shared table of host services and hands it out. FindPremiereLibrary finds the module
 * and looks up every entry; HostLibrary returns the same table without a search, so its entries
 * stay null until the first lookup has run. Callers hold a reference to the live table, and a
 * later lookup changes what they see.
 */
#include "keying/shell/PremiereLibrary.h"

#include <string>

namespace keying {

namespace {

PremiereLibrary gLibrary;

HMODULE FindModule()
{
    HMODULE module = GetModuleHandleA(PR_HOST_LIBRARY_NAME_KEYING);
    if (module != nullptr)
        return module;
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A result of MAX_PATH means the path was cut short, so it can't be used to find the folder.
    if (n == 0 || n >= MAX_PATH)
        return nullptr;
    std::string folder(path, n);
    const size_t slash = folder.find_last_of('\\');
    if (slash == std::string::npos)
        return nullptr;
    // Kept loaded until the process ends: the host owns the library's lifetime.
    return LoadLibraryA((folder.substr(0, slash + 1) + PR_HOST_LIBRARY_NAME_KEYING).c_str());
}

// The ordinal travels in the low word of the name pointer, which is how GetProcAddress tells it
// from a name.
template <typename Proc>
Proc Ordinal(HMODULE module, WORD ordinal)
{
    return module != nullptr
               ? reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal))))
               : nullptr;
}

template <typename Proc>
Proc Named(HMODULE module, const char* name)
{
    return module != nullptr ? reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                             : nullptr;
}

}  // namespace

// Without a module every lookup gives null, which also overwrites pointers found earlier, so
// callers test an entry before each use.
const PremiereLibrary& FindPremiereLibrary()
{
    HMODULE m = FindModule();
    gLibrary.newHandle = Ordinal<PrOrdNewHandleProc>(m, kPrOrdinalNewHandle);
    gLibrary.lockHandle = Ordinal<PrOrdLockHandleProc>(m, kPrOrdinalLockHandle);
    gLibrary.unlockHandle = Ordinal<PrOrdUnlockHandleProc>(m, kPrOrdinalUnlockHandle);
    gLibrary.mainWindow = Ordinal<PrOrdMainWindowProc>(m, kPrOrdinalMainWindow);
    gLibrary.newPointer = Ordinal<PrOrdNewPointerProc>(m, kPrOrdinalNewPointer);
    gLibrary.disposePointer = Ordinal<PrOrdDisposePointerProc>(m, kPrOrdinalDisposePointer);
    gLibrary.newImage = Ordinal<PrOrdNewImageProc>(m, kPrOrdinalNewImage);
    gLibrary.imagePixels = Ordinal<PrOrdImagePixelsProc>(m, kPrOrdinalImagePixels);
    gLibrary.disposeImage = Ordinal<PrOrdDisposeImageProc>(m, kPrOrdinalDisposeImage);
    gLibrary.getHandleSize = Named<PrGetHandleSizeProc>(m, PR_EXPORT_GET_HANDLE_SIZE);
    gLibrary.setHandleSize = Named<PrSetHandleSizeProc>(m, PR_EXPORT_SET_HANDLE_SIZE);
    gLibrary.disposeHandle = Named<PrDisposeHandleProc>(m, PR_EXPORT_DISPOSE_HANDLE);
    return gLibrary;
}

const PremiereLibrary& HostLibrary()
{
    return gLibrary;
}

}  // namespace keying
