// Finding, loading and freeing the engine library.
#include "loader/EngineLibrary.h"
#include <vector>

const char EngineLibrary::kEngineFileName[] = "ZelkoFX.dll";
const char EngineLibrary::kRegistryKey[] = "Software\\Tavrin Software Inc.\\Zelko FX(tm)\\";

EngineLibrary::EngineLibrary()
{
    OSVERSIONINFOA version;
    ZeroMemory(&version, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    if (GetVersionExA(&version))
        mUnloadAfterCall = version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

EngineLibrary::EngineLibrary(bool unloadAfterCall) : mUnloadAfterCall(unloadAfterCall)
{
}

void EngineLibrary::ReadEngineDllPath(const char* valueName)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        key = nullptr;
    bool found = false;
    DWORD size = 0;
    if (key != nullptr && RegQueryValueExA(key, valueName, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
        // Any type is taken as text up to its first NUL; the extra byte ends it when the value
        // has none.
        std::vector<char> text(size_t(size) + 1, '\0');
        DWORD got = size;
        if (RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &got) ==
                ERROR_SUCCESS) {
            mEnginePath.assign(text.data());
            found = true;
        }
    }
    if (key != nullptr)
        RegCloseKey(key);
    if (!found)
        mEnginePath = FallbackPath();
}

// A bare name would let a library of that name anywhere on the search path (the current folder
// among them) stand in for the engine; the one installed beside the loader is meant.
std::string EngineLibrary::FallbackPath() const
{
    if (mLoader == nullptr)
        return std::string();
    std::vector<char> name(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameA(mLoader, name.data(), DWORD(name.size()));
        if (n == 0)
            return std::string();
        if (n < name.size()) {
            std::string path(name.data(), n);
            size_t slash = path.find_last_of("\\/");
            if (slash == std::string::npos)
                return std::string();
            return path.substr(0, slash + 1) + kEngineFileName;
        }
        if (name.size() >= 32768)
            return std::string();
        name.resize(name.size() * 2);
    }
}

bool EngineLibrary::Load()
{
    if (mEnginePath.empty())
        return false;
    mEngine = LoadLibraryA(mEnginePath.c_str());
    return mEngine != nullptr;
}

void EngineLibrary::Free()
{
    if (mEngine != nullptr)
        FreeLibrary(mEngine);
    mEngine = nullptr;
}

FARPROC EngineLibrary::EntryByOrdinal(WORD ordinal) const
{
    if (mEngine == nullptr)
        return nullptr;
    return GetProcAddress(mEngine, MAKEINTRESOURCEA(ordinal));
}
