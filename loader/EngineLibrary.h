// The engine library ZelkoFX as the loader sees it: where it lies, whether it is loaded, and its
// entries by ordinal. Not locked: LoaderApp guards it.
#pragma once
#include <windows.h>
#include <string>

class EngineLibrary {
public:
    // Frees the engine again after each Premiere-family call that loaded it on the Windows 95
    // family only (and when the system cannot say which it is).
    EngineLibrary();
    explicit EngineLibrary(bool unloadAfterCall);
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;

    // The module whose folder holds the engine when the registry names none.
    void SetLoaderModule(HMODULE loader) { mLoader = loader; }

    // Sets the engine path from value `valueName` under the product's key in HKEY_LOCAL_MACHINE;
    // without one, "ZelkoFX.dll" beside the loader module (by full path, never the search order).
    void ReadEngineDllPath(const char* valueName);
    bool Load();
    void Free();
    // Drops the module without freeing it: at process exit the system unloads it itself.
    void Forget() { mEngine = nullptr; }
    bool IsLoaded() const { return mEngine != nullptr; }
    FARPROC EntryByOrdinal(WORD ordinal) const;

    bool ErrorShown() const { return mErrorShown; }
    void SetErrorShown() { mErrorShown = true; }
    bool UnloadAfterCall() const { return mUnloadAfterCall; }
    const std::string& EnginePath() const { return mEnginePath; }
    HMODULE Module() const { return mEngine; }

    static const char kEngineFileName[];
    static const char kRegistryKey[];

private:
    std::string FallbackPath() const;

    bool mErrorShown = false;
    HMODULE mEngine = nullptr;
    bool mUnloadAfterCall = true;
    std::string mEnginePath;
    HMODULE mLoader = nullptr;
};
