// The loader module's one object: made when the module loads, its exit step run when it unloads.
// It owns the engine library and the cache of engine entries, and forwards every export.
#pragma once
#include "loader/EngineLibrary.h"
#include "loader/LoaderEntries.h"
#include <cstdint>

class LoaderApp {
public:
    // Calls an engine entry with the export's arguments (pointer-sized slots, in the caller's
    // order); the answer is pointer-sized for the one entry that answers an address.
    typedef intptr_t (*EngineCall)(FARPROC entry, const uintptr_t* args);

    LoaderApp();
    explicit LoaderApp(bool unloadAfterCall);
    ~LoaderApp();
    LoaderApp(const LoaderApp&) = delete;
    LoaderApp& operator=(const LoaderApp&) = delete;

    void InitInstance(HMODULE loaderModule);
    // Frees the engine. At process exit (processEnding) the engine is only forgotten: the system
    // detaches it itself and freeing a library from there may use it after its own detach.
    int ExitInstance(bool processEnding);

    // Premiere family ("PRM"): 1 when the engine cannot be loaded (the box when showBox),
    // 2 when it lacks the entry; frees the engine after the call that loaded it when the
    // unload-after-call flag is set.
    intptr_t ForwardPremiere(LoaderEntry entry, bool showBox, EngineCall call, const uintptr_t* args);
    // Razor families ("RZR"): -1 when the engine cannot be loaded (the box when showBox), -2 when
    // it lacks the entry.
    intptr_t ForwardRazor(LoaderEntry entry, bool showBox, EngineCall call, const uintptr_t* args);
    // Ulead ("ULD") and MCXpress ("MCX"): 0 when the engine cannot be loaded, `lacking` when it
    // lacks the entry; never a box.
    intptr_t ForwardQuiet(LoaderEntry entry, const char* valueName, int32_t lacking, EngineCall call,
                         const uintptr_t* args);

    const EngineLibrary& Engine() const { return mEngine; }
    FARPROC CachedEntry(LoaderEntry entry) const { return mEntries[entry]; }

    static const char kErrorCaption[];
    static const char kErrorText[];

private:
    class Lock;
    enum Outcome { kCalled, kNotLoaded, kNoEntry };

    Outcome Call(LoaderEntry entry, const char* valueName, bool premiere, EngineCall call,
                 const uintptr_t* args, intptr_t* result);
    void ReportMissingEngine(bool showBox);
    FARPROC Lookup(LoaderEntry entry);
    void FreeEngine();

    CRITICAL_SECTION mLock;
    EngineLibrary mEngine;
    FARPROC mEntries[kLoaderEntryCount] = {};
    int mCallsInEngine = 0;
};

// The module's own instance (defined where the module's entry point is).
LoaderApp& TheLoaderApp();
