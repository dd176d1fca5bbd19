/*
 * Loads the QuickTime client library at run time, looks up its entry points by name and puts
 * guarded wrappers around many of them. EnsureQuickTimeLoaded comes first and fills gSlots; a
 * wrapper then reads its slot, and calls through it or falls back when it is null.
 * ReleaseQuickTime shuts the library down, frees it and clears the slots, so wrappers called
 * afterwards fall back again. The library handle, slots and load count are shared by all callers.
 */
#include "media/QuickTimeBinding.h"
#include <cstddef>
#include <cstring>
#include <windows.h>

namespace {

// The bound names, in the order they are bound.
enum Slot {
    kInitializeQTML, kTerminateQTML, kEnterMovies, kExitMovies, kGetMoviesError, kOpenMovieFile, kCloseMovieFile,
    kNewMovieFromFile, kDisposeMovie, kGetMovieTimeScale, kGetMovieDuration, kGetMoviePict,
    kGetGraphicsImporterForFile, kCloseComponent, kGraphicsImportGetAsPicture, kFSMakeFSSpec,
    kGraphicsImportGetBoundsRect, kGetGWorld, kDisposeGWorld, kGetGWorldPixMap, kUnlockPixels, kNewGWorld,
    kLockPixels, kNewGWorldFromPtr, kGraphicsImportSetGWorld, kGraphicsImportDraw, kGetMovieNaturalBoundsRect,
    kGetMovieBox, kSetMovieBox, kSetMovieActive, kGetMovieTrackCount, kGetMovieIndTrack, kGetTrackMedia,
    kGetMediaHandlerDescription, kSetTrackEnabled, kSetMovieGWorld, kSetMovieTimeValue, kMoviesTask, kSlotCount
};

// Indexed by Slot, so both lists must change together: kGetMoviesError is 4 and kNames[4] is
// "GetMoviesError". A name too few still compiles, but leaves a null pointer at the end for strcmp
// and GetProcAddress.
const char* const kNames[kSlotCount] = {
    "InitializeQTML", "TerminateQTML", "EnterMovies", "ExitMovies", "GetMoviesError", "OpenMovieFile",
    "CloseMovieFile", "NewMovieFromFile", "DisposeMovie", "GetMovieTimeScale", "GetMovieDuration", "GetMoviePict",
    "GetGraphicsImporterForFile", "CloseComponent", "GraphicsImportGetAsPicture", "FSMakeFSSpec",
    "GraphicsImportGetBoundsRect", "GetGWorld", "DisposeGWorld", "GetGWorldPixMap", "UnlockPixels", "NewGWorld",
    "LockPixels", "NewGWorldFromPtr", "GraphicsImportSetGWorld", "GraphicsImportDraw", "GetMovieNaturalBoundsRect",
    "GetMovieBox", "SetMovieBox", "SetMovieActive", "GetMovieTrackCount", "GetMovieIndTrack", "GetTrackMedia",
    "GetMediaHandlerDescription", "SetTrackEnabled", "SetMovieGWorld", "SetMovieTimeValue", "MoviesTask",
};

HMODULE gLibrary = nullptr;
FARPROC gSlots[kSlotCount] = {};
int32_t gLoadCount = 0;
std::string gPathForTests;

// The engine's rectangles go to the library as they are.
static_assert(sizeof(Rect) == sizeof(QTRect) && offsetof(Rect, bottom) == offsetof(QTRect, bottom), "Rect layout");

// Reinterprets without copying, so QuickTime writes straight into the engine's Rect; the
// static_assert above guards the size and the place of bottom.
inline QTRect* AsQT(Rect* r)
{
    return reinterpret_cast<QTRect*>(r);
}

inline const QTRect* AsQT(const Rect* r)
{
    return reinterpret_cast<const QTRect*>(r);
}

// Nothing checks that Proc fits the slot, so the caller must name the matching pair. An unbound
// slot gives a null pointer, to be tested before the call.
template <class Proc>
Proc Bound(Slot slot)
{
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(gSlots[slot]));
}

}  // namespace

std::string QuickTimeLibraryPath()
{
    if (!gPathForTests.empty())
        return gPathForTests;
    char folder[MAX_PATH];
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    // On success the length leaves out the terminating zero, as 19 for C:\Windows\System32; for a
    // buffer too small it is the size needed, hence the test against MAX_PATH.
    if (length == 0 || length >= MAX_PATH)
        return std::string();
    return std::string(folder, length) + "\\qtmlClient.dll";
}

void SetQuickTimeLibraryPathForTests(const std::string& fullPath)
{
    gPathForTests = fullPath;
}

bool IsQuickTimeEntryBound(const char* name)
{
    for (int i = 0; i < kSlotCount; ++i)
        if (std::strcmp(kNames[i], name) == 0)
            return gSlots[i] != nullptr;
    return false;
}

OSErr LoadQuickTimeLibrary()
{
    const std::string path = QuickTimeLibraryPath();
    // A full path only: the library is never looked for in the current folder or along the path.
    if (path.empty())
        return unimpErr;
    // With this flag Windows looks for the library's own dependencies in the library's folder
    // instead of the program's; it needs a full path.
    gLibrary = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (gLibrary == nullptr)
        return unimpErr;
    // A name the library lacks leaves its slot null without failing the load; only InitializeQTML
    // is required.
    for (int i = 0; i < kSlotCount; ++i)
        gSlots[i] = GetProcAddress(gLibrary, kNames[i]);
    InitializeQTMLProc initialize = Bound<InitializeQTMLProc>(kInitializeQTML);
    return initialize != nullptr ? initialize(0) : OSErr(unimpErr);
}

void UnloadQuickTimeLibrary()
{
    // The order matters: TerminateQTML lives in the library and must run before FreeLibrary, and
    // the slots are cleared so that no wrapper jumps into unmapped code.
    if (TerminateQTMLProc terminate = Bound<TerminateQTMLProc>(kTerminateQTML))
        terminate();
    if (gLibrary != nullptr)
        FreeLibrary(gLibrary);
    gLibrary = nullptr;
    for (FARPROC& slot : gSlots)
        slot = nullptr;
}

OSErr EnsureQuickTimeLoaded()
{
    // Later calls only count and answer noErr; the result of the load goes to the first caller
    // alone.
    if (++gLoadCount == 1)
        return LoadQuickTimeLibrary();
    return noErr;
}

void ReleaseQuickTime()
{
    // One release undoes any number of Ensure calls: after three of them the count goes from 3 to
    // 0, and the next Ensure loads afresh.
    if (gLoadCount > 0) {
        UnloadQuickTimeLibrary();
        gLoadCount = 0;
    }
}

int32_t QuickTimeLoadCount()
{
    return gLoadCount;
}

GWorldPtr NewGWorldFromWorld(XGWorld* world)
{
    NewGWorldFromPtrProc make = Bound<NewGWorldFromPtrProc>(kNewGWorldFromPtr);
    if (make == nullptr || world == nullptr || world->pixels == nullptr)
        return nullptr;
    // Stays null when QuickTime makes no GWorld; the call's error code is not kept. The GWorld
    // draws into the world's memory, so the world must not be resized or destroyed before
    // DisposeGWorld.
    GWorldPtr gworld = nullptr;
    make(&gworld, k32BGRAPixelFormat, AsQT(&world->bounds), nullptr, nullptr, 0, reinterpret_cast<Ptr>(world->pixels),
         int32_t(world->rowBytes));
    return gworld;
}

void DisposeGWorld(XGWorld*, GWorldPtr gworld)
{
    DisposeGWorld(gworld);
}

// Returns from the enclosing function on both paths, so it must be the last statement there. The
// fallback is evaluated only when the slot is null. Arguments must not be named call, which is the
// macro's own variable.
#define QT_GUARD_RESULT(slot, Proc, fallback, ...)                  \
    do {                                                           \
        Proc call = Bound<Proc>(slot);                             \
        return call != nullptr ? call(__VA_ARGS__) : (fallback);   \
    } while (0)
#define QT_GUARD_VOID(slot, Proc, ...)        \
    do {                                      \
        if (Proc call = Bound<Proc>(slot))    \
            call(__VA_ARGS__);                \
    } while (0)

OSErr EnterMovies()
{
    QT_GUARD_RESULT(kEnterMovies, EnterMoviesProc, OSErr(unimpErr));
}

void ExitMovies()
{
    QT_GUARD_VOID(kExitMovies, ExitMoviesProc);
}

OSErr GetMoviesError()
{
    QT_GUARD_RESULT(kGetMoviesError, GetMoviesErrorProc, OSErr(unimpErr));
}

OSErr FSMakeFSSpec(int16_t vRefNum, int32_t dirID, ConstStr255Param name, FSSpec* spec)
{
    QT_GUARD_RESULT(kFSMakeFSSpec, FSMakeFSSpecProc, OSErr(unimpErr), vRefNum, dirID, name, spec);
}

OSErr OpenMovieFile(const FSSpec* file, int16_t* refNum, int8_t permission)
{
    QT_GUARD_RESULT(kOpenMovieFile, OpenMovieFileProc, OSErr(unimpErr), file, refNum, permission);
}

OSErr CloseMovieFile(int16_t refNum)
{
    QT_GUARD_RESULT(kCloseMovieFile, CloseMovieFileProc, OSErr(unimpErr), refNum);
}

OSErr NewMovieFromFile(Movie* movie, int16_t refNum, int16_t* resId, StringPtr resName, int16_t flags,
                       Boolean* dataRefWasChanged)
{
    QT_GUARD_RESULT(kNewMovieFromFile, NewMovieFromFileProc, OSErr(unimpErr), movie, refNum, resId, resName, flags,
                    dataRefWasChanged);
}

void DisposeMovie(Movie movie)
{
    QT_GUARD_VOID(kDisposeMovie, DisposeMovieProc, movie);
}

// The fallbacks of 1 here and in GetMovieDuration keep a division by the time scale defined: 1 / 1
// gives a length of one second.
TimeScale GetMovieTimeScale(Movie movie)
{
    QT_GUARD_RESULT(kGetMovieTimeScale, GetMovieTimeScaleProc, TimeScale(1), movie);
}

TimeValue GetMovieDuration(Movie movie)
{
    QT_GUARD_RESULT(kGetMovieDuration, GetMovieDurationProc, TimeValue(1), movie);
}

int32_t GetMovieTrackCount(Movie movie)
{
    QT_GUARD_RESULT(kGetMovieTrackCount, GetMovieTrackCountProc, int32_t(0), movie);
}

// QuickTime counts tracks from 1, so valid indexes run from 1 to GetMovieTrackCount.
Track GetMovieIndTrack(Movie movie, int32_t index)
{
    QT_GUARD_RESULT(kGetMovieIndTrack, GetMovieIndTrackProc, Track(nullptr), movie, index);
}

Media GetTrackMedia(Track track)
{
    QT_GUARD_RESULT(kGetTrackMedia, GetTrackMediaProc, Media(nullptr), track);
}

void GetMediaHandlerDescription(Media media, OSType* mediaType, StringPtr creatorName, OSType* creatorManufacturer)
{
    QT_GUARD_VOID(kGetMediaHandlerDescription, GetMediaHandlerDescriptionProc, media, mediaType, creatorName,
                  creatorManufacturer);
}

// When the entry is not bound, box is left untouched, so a caller must set it beforehand.
void GetMovieBox(Movie movie, Rect* box)
{
    QT_GUARD_VOID(kGetMovieBox, GetMovieBoxProc, movie, AsQT(box));
}

void SetMovieBox(Movie movie, const Rect* box)
{
    QT_GUARD_VOID(kSetMovieBox, SetMovieBoxProc, movie, AsQT(box));
}

void SetMovieActive(Movie movie, Boolean active)
{
    QT_GUARD_VOID(kSetMovieActive, SetMovieActiveProc, movie, active);
}

void SetTrackEnabled(Track track, Boolean enabled)
{
    QT_GUARD_VOID(kSetTrackEnabled, SetTrackEnabledProc, track, enabled);
}

void SetMovieGWorld(Movie movie, CGrafPtr port, GDHandle device)
{
    QT_GUARD_VOID(kSetMovieGWorld, SetMovieGWorldProc, movie, port, device);
}

void SetMovieTimeValue(Movie movie, TimeValue time)
{
    QT_GUARD_VOID(kSetMovieTimeValue, SetMovieTimeValueProc, movie, time);
}

void MoviesTask(Movie movie, int32_t maxMilliseconds)
{
    QT_GUARD_VOID(kMoviesTask, MoviesTaskProc, movie, maxMilliseconds);
}

// When not bound, it leaves *importer as it was; PictOpener::Open relies on this by starting from
// null.
OSErr GetGraphicsImporterForFile(const FSSpec* file, ComponentInstance* importer)
{
    QT_GUARD_RESULT(kGetGraphicsImporterForFile, GetGraphicsImporterForFileProc, OSErr(unimpErr), file, importer);
}

// The fallback 0 equals noErr and bounds keeps its old value; PictFile::Read starts with a zero
// Rect, so it then sees an empty picture.
ComponentResult GraphicsImportGetBoundsRect(GraphicsImportComponent importer, Rect* bounds)
{
    QT_GUARD_RESULT(kGraphicsImportGetBoundsRect, GraphicsImportGetBoundsRectProc, ComponentResult(0), importer,
                    AsQT(bounds));
}

ComponentResult GraphicsImportSetGWorld(GraphicsImportComponent importer, CGrafPtr port, GDHandle device)
{
    QT_GUARD_RESULT(kGraphicsImportSetGWorld, GraphicsImportSetGWorldProc, ComponentResult(0), importer, port,
                    device);
}

ComponentResult GraphicsImportDraw(GraphicsImportComponent importer)
{
    QT_GUARD_RESULT(kGraphicsImportDraw, GraphicsImportDrawProc, ComponentResult(0), importer);
}

OSErr CloseComponent(ComponentInstance importer)
{
    QT_GUARD_RESULT(kCloseComponent, CloseComponentProc, OSErr(unimpErr), importer);
}

void DisposeGWorld(GWorldPtr world)
{
    QT_GUARD_VOID(kDisposeGWorld, DisposeGWorldProc, world);
}
