/*
 * Works out the calling program from two clues, the exports of a helper library and the
 * executable's name. The library handle is process-wide state, and the path, load, lookup and free
 * calls go through gProcess, so installing another seam redirects them together.
 * LoadHostHelperLibrary has to succeed before ChoosePremiereHost if the export tests are to match;
 * with no library kept, the choice rests on the name.
 */
#include "hosts/HostDetection.h"

#include "sdk/premiere/PremiereHostLibrary.h"

#include "port/ErrorBox.h"
#include "port/StringHelpers.h"

#include <cstring>

namespace {

const size_t kModuleNameBuffer = 1024;
const size_t kMaxExeName = 255;

std::string RealExecutablePath()
{
    char path[kModuleNameBuffer];
    // A path that does not fit makes the call return the full buffer size, so only a smaller,
    // non-zero count means a whole path.
    DWORD n = GetModuleFileNameA(nullptr, path, DWORD(sizeof path));
    // A cut path would name another file.
    if (n == 0 || n >= sizeof path)
        return std::string();
    return std::string(path, n);
}

const HostProcessSeam kRealProcess = {
    RealExecutablePath,
    [](const char* path) { return LoadLibraryA(path); },
    [](HMODULE module, const char* name) { return GetProcAddress(module, name); },
    [](HMODULE module) { return FreeLibrary(module); },
};

const HostProcessSeam* gProcess = &kRealProcess;
HMODULE gHelperLibrary = nullptr;

// The kept library stays until the process ends: freeing it from the engine's unload would call
// FreeLibrary under the loader lock.

}  // namespace

// The library names ("\\preminfo.dll") and export names live in the engine's string table.
bool LoadHostString(int16_t stringId, std::string& out)
{
    return LoadStringResource(stringId, out);
}

bool LoadHostHelperLibrary(int16_t stringId)
{
    if (gHelperLibrary != nullptr)
        return true;
    std::string name;
    if (!LoadHostString(stringId, name)) {
        ShowApiError(int32_t(GetLastError()));
        return false;
    }
    std::string path = gProcess->executablePath();
    const size_t slash = path.rfind('\\');
    // The backslash is kept with the folder: in C:\App\host.exe it is at index 6, so 7 characters,
    // C:\App\, precede the library name.
    path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + name;
    HMODULE library = gProcess->loadLibrary(path.c_str());
    if (library == nullptr) {
        ShowApiError(int32_t(GetLastError()));
        return false;
    }
    gHelperLibrary = library;
    return true;
}

bool IsHostHelperLoaded()
{
    return gHelperLibrary != nullptr;
}

FARPROC GetHostProcByName(const char* name)
{
    if (gHelperLibrary == nullptr || name == nullptr)
        return nullptr;
    return gProcess->getProcAddress(gHelperLibrary, name);
}

FARPROC GetHostProcByStringId(int16_t stringId)
{
    std::string name;
    if (!LoadHostString(stringId, name)) {
        ShowApiError(int32_t(GetLastError()));
        return nullptr;
    }
    return GetHostProcByName(name.c_str());
}

void FreeHostHelperLibrary()
{
    if (gHelperLibrary != nullptr)
        gProcess->freeLibrary(gHelperLibrary);
    // Clearing the handle makes a repeated call harmless and lets the next load request start
    // afresh.
    gHelperLibrary = nullptr;
}

std::string GetHostExeName()
{
    std::string path = gProcess->executablePath();
    if (path.empty())
        return path;
    const size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Searched after the folder is gone, so a dot in a folder name cannot cut the result. Only the
    // last extension goes: my.host.exe becomes my.host.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    if (name.size() > kMaxExeName)
        name.resize(kMaxExeName);
    return name;
}

bool ContainsText(const std::string& text, const char* word)
{
    return word != nullptr && text.find(word) != std::string::npos;
}

void MaskFloatingPointExceptions()
{
    uint16_t control = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(control));
    // Bits 0 to 4 are set and the rest are carried over: a control word of 0x0360 becomes 0x037F.
    control |= 0x1F;
    __asm__ __volatile__("fldcw %0" : : "m"(control));
}

// The first match wins, so the order of tests is part of the result: an export outranks any name,
// and a name holding both "premiere" and "finish" counts as kPremiere. A match on an export
// returns before the floating-point mask is touched.
PremiereHostChoice ChoosePremiereHost()
{
    if (GetHostProcByName(PR_EXPORT_IS_DVISION) != nullptr)
        return {PremiereHostClass::kDVision, 8, kDVisionStringBase};
    if (GetHostProcByName(PR_EXPORT_IS_MONTAGE) != nullptr)
        return {PremiereHostClass::kMontage, 512, kMontageStringBase};
    MaskFloatingPointExceptions();
    std::string name = GetHostExeName();
    LowerCaseString(name);
    if (ContainsText(name, "premiere"))
        return {PremiereHostClass::kPremiere, 0x40001, 0};
    if (ContainsText(name, "finish"))
        return {PremiereHostClass::kMedia100, 0x80, 0};
    if (ContainsText(name, "vmplug32"))
        return {PremiereHostClass::kPremiereVM, 0x10, 0};
    if (ContainsText(name, "studiou"))
        return {PremiereHostClass::kPremiereStudio, 0x10000, 0};
    return {PremiereHostClass::kGeneric, 0x400, kGenericStringBase};
}

// The free must come before gProcess changes, or the new seam would be handed a module it never
// loaded. The seam is kept by pointer, so it must outlive its use here.
void SetHostProcessSeam(const HostProcessSeam* seam)
{
    // The library kept belongs to the process it came from.
    FreeHostHelperLibrary();
    gProcess = seam != nullptr ? seam : &kRealProcess;
}
