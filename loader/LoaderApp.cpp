// Forwarding the loader's exports to the engine entry of the same ordinal.
#include "loader/LoaderApp.h"

const char LoaderApp::kErrorCaption[] = "ZelkoFX Error";
const char LoaderApp::kErrorText[] = "Error: Unable to find ZelkoFX.dll. \nPlease reinstall ZelkoFX from the original CD.";

// Guards the engine state and the entry cache; never held while the engine runs or a box shows,
// so a call that re-enters the loader from either one does not block.
class LoaderApp::Lock {
public:
    explicit Lock(CRITICAL_SECTION& section) : mSection(section) { EnterCriticalSection(&mSection); }
    ~Lock() { LeaveCriticalSection(&mSection); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CRITICAL_SECTION& mSection;
};

LoaderApp::LoaderApp()
{
    InitializeCriticalSection(&mLock);
}

LoaderApp::LoaderApp(bool unloadAfterCall) : mEngine(unloadAfterCall)
{
    InitializeCriticalSection(&mLock);
}

LoaderApp::~LoaderApp()
{
    DeleteCriticalSection(&mLock);
}

void LoaderApp::InitInstance(HMODULE loaderModule)
{
    mEngine.SetLoaderModule(loaderModule);
}

int LoaderApp::ExitInstance(bool processEnding)
{
    Lock lock(mLock);
    if (processEnding) {
        mEngine.Forget();
        for (FARPROC& e : mEntries)
            e = nullptr;
    } else {
        FreeEngine();
    }
    return 0;
}

// A freed engine leaves no entry behind: a later load may map it elsewhere.
void LoaderApp::FreeEngine()
{
    mEngine.Free();
    for (FARPROC& e : mEntries)
        e = nullptr;
}

FARPROC LoaderApp::Lookup(LoaderEntry entry)
{
    if (mEntries[entry] == nullptr)
        mEntries[entry] = mEngine.EntryByOrdinal(LoaderEntryOrdinal(entry));
    return mEntries[entry];
}

// Shows the missing-engine box once per process, when the export's condition holds.
void LoaderApp::ReportMissingEngine(bool showBox)
{
    bool box = false;
    {
        Lock lock(mLock);
        box = showBox && !mEngine.ErrorShown();
        if (box)
            mEngine.SetErrorShown();
    }
    if (box)
        MessageBoxA(nullptr, kErrorText, kErrorCaption, MB_OK);
}

// Premiere-family calls read the path only when they have to load the engine, the others on
// every call; both under the same lock as the load that uses it.
LoaderApp::Outcome LoaderApp::Call(LoaderEntry entry, const char* valueName, bool premiere, EngineCall call,
                                   const uintptr_t* args, intptr_t* result)
{
    FARPROC proc = nullptr;
    bool loadedHere = false;
    {
        Lock lock(mLock);
        if (!premiere || !mEngine.IsLoaded())
            mEngine.ReadEngineDllPath(valueName);
        if (!mEngine.IsLoaded()) {
            if (!mEngine.Load())
                return kNotLoaded;
            loadedHere = true;
        }
        proc = Lookup(entry);
        if (proc == nullptr)
            return kNoEntry;
        ++mCallsInEngine;
    }
    *result = call(proc, args);
    Lock lock(mLock);
    --mCallsInEngine;
    // Never free the engine under another call still running in it (re-entered or on another
    // thread); it then stays loaded as on Windows NT.
    if (premiere && loadedHere && mEngine.UnloadAfterCall() && mCallsInEngine == 0)
        FreeEngine();
    return kCalled;
}

intptr_t LoaderApp::ForwardPremiere(LoaderEntry entry, bool showBox, EngineCall call, const uintptr_t* args)
{
    intptr_t result = 0;
    switch (Call(entry, "PRM", true, call, args, &result)) {
    case kCalled:
        return result;
    case kNoEntry:
        return 2;
    case kNotLoaded:
        break;
    }
    ReportMissingEngine(showBox);
    return 1;
}

intptr_t LoaderApp::ForwardRazor(LoaderEntry entry, bool showBox, EngineCall call, const uintptr_t* args)
{
    intptr_t result = 0;
    switch (Call(entry, "RZR", false, call, args, &result)) {
    case kCalled:
        return result;
    case kNoEntry:
        return -2;
    case kNotLoaded:
        break;
    }
    ReportMissingEngine(showBox);
    return -1;
}

intptr_t LoaderApp::ForwardQuiet(LoaderEntry entry, const char* valueName, int32_t lacking, EngineCall call,
                                const uintptr_t* args)
{
    intptr_t result = 0;
    switch (Call(entry, valueName, false, call, args, &result)) {
    case kCalled:
        return result;
    case kNoEntry:
        return lacking;
    case kNotLoaded:
        break;
    }
    return 0;
}
