// Which Premiere-family program is calling, and its helper library preminfo.dll (kept once per
// process, from the host executable's folder). Host programs are told apart by the exports of that
// library and by the name of their executable.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

// String ids of the helper library's file name and of the export names the hosts look up.
enum : int16_t {
    kHostLibraryString = 32,       // "\preminfo.dll"
    kCallbackLibraryString = 33,   // "\callback.dll"
    kNewHandleString = 36,         // "NewHandle"
    kDisposeHandleString = 37,     // "DisposHandle"
    kGetHandleSizeString = 38,     // "GetHandleSize"
    kSetHandleSizeString = 39,     // "SetHandleSize"
    kGetMainWindowString = 40,     // "GetMainWnd"
    kDVisionStringBase = 90,       // + 1 to 6: "DV_TakeEx" ... "DV_GetVideoSpecs"
    kMontageStringBase = 200,      // "MT_..."
    kGenericStringBase = 220,      // "FX_..."
};

// Makes sure the helper library is loaded: the host executable's folder (up to and with its last
// backslash) followed by string `stringId`. The first library kept answers every later request.
// A missing string or library shows its Win32 error in the API-error box and keeps nothing, so the
// next request tries again.
bool LoadHostHelperLibrary(int16_t stringId);
bool IsHostHelperLoaded();
// The named export of the kept library; null when none is kept or the export is missing.
FARPROC GetHostProcByName(const char* name);
// The export named by string `stringId`; a missing string shows its Win32 error and answers null.
FARPROC GetHostProcByStringId(int16_t stringId);
// The export as the procedure type it is known to have.
template <class Proc>
Proc HostProcAs(FARPROC proc)
{
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(proc));
}
// Frees the kept library; the engine does so when it is unloaded.
void FreeHostHelperLibrary();

// The host executable's file name without folder and extension; empty when it cannot be had.
std::string GetHostExeName();
// Plain byte comparison.
bool ContainsText(const std::string& text, const char* word);

// The texts of the string ids above; false (last error ERROR_RESOURCE_NAME_NOT_FOUND) for others.
bool LoadHostString(int16_t stringId, std::string& out);

// Host classes the Premiere-family entries build, in the order they are tested.
enum class PremiereHostClass { kDVision, kMontage, kPremiere, kMedia100, kPremiereVM, kPremiereStudio, kGeneric };
struct PremiereHostChoice {
    PremiereHostClass hostClass;
    int32_t hostKind;
    int16_t stringBase;  // 0 for classes without extended services
};
// Tests the kept library's exports, then the lower-cased executable name. The x87 exceptions are
// masked before the name tests (and stay masked).
PremiereHostChoice ChoosePremiereHost();

// Masks the x87 invalid, denormal, zero-divide, overflow and underflow exceptions; precision mask,
// rounding and precision control stay as they were.
void MaskFloatingPointExceptions();

// The process as host detection sees it. Tests install their own to stand for a host program of
// another name and its helper library; null restores the real process.
struct HostProcessSeam {
    // Full path of the host executable (the process's main module).
    std::string (*executablePath)();
    HMODULE (*loadLibrary)(const char* path);
    FARPROC (*getProcAddress)(HMODULE module, const char* name);
    BOOL (*freeLibrary)(HMODULE module);
};
void SetHostProcessSeam(const HostProcessSeam* seam);
