// The QuickTime layer, loaded at run time from the Windows system folder on first need within a
// host call and bound by name. Each guarded call answers a fixed value instead of calling when its
// entry point is not bound, so a missing QuickTime becomes an ordinary error code (-4).
#pragma once
#include "port/XGWorld.h"
#include "port/MacTypes.h"
#include "sdk/quicktime/QuickTimeClient.h"
#include <string>

// Loads the library by its full path and binds all 38 names; -4 when it cannot be loaded, else
// what InitializeQTML(0) answers (-4 when the library lacks it).
OSErr LoadQuickTimeLibrary();
void UnloadQuickTimeLibrary();
// Raises the load count; the count's first step to 1 loads and answers the load's result.
OSErr EnsureQuickTimeLoaded();
// Unloads when the count is above 0 and sets it back to 0.
void ReleaseQuickTime();
int32_t QuickTimeLoadCount();

// The library's full path: qtmlClient.dll in the Windows system folder, never the current folder.
std::string QuickTimeLibraryPath();
// Tests point the binding at a library of their own (a full path); empty restores the default.
void SetQuickTimeLibraryPathForTests(const std::string& fullPath);
// Whether a name was found in the loaded library.
bool IsQuickTimeEntryBound(const char* name);

// A GWorld over the world's own pixels ('BGRA', its bounds and row bytes); null when QuickTime
// refused or lacks the entry.
GWorldPtr NewGWorldFromWorld(XGWorld* world);
// Disposes only the GWorld; the world keeps its pixels.
void DisposeGWorld(XGWorld* world, GWorldPtr gworld);

// Guarded calls, in QuickTime's argument order.
OSErr EnterMovies();
void ExitMovies();
OSErr GetMoviesError();
OSErr FSMakeFSSpec(int16_t vRefNum, int32_t dirID, ConstStr255Param name, FSSpec* spec);
OSErr OpenMovieFile(const FSSpec* file, int16_t* refNum, int8_t permission);
OSErr CloseMovieFile(int16_t refNum);
OSErr NewMovieFromFile(Movie* movie, int16_t refNum, int16_t* resId, StringPtr resName, int16_t flags,
                       Boolean* dataRefWasChanged);
void DisposeMovie(Movie movie);
TimeScale GetMovieTimeScale(Movie movie);
TimeValue GetMovieDuration(Movie movie);
int32_t GetMovieTrackCount(Movie movie);
Track GetMovieIndTrack(Movie movie, int32_t index);
Media GetTrackMedia(Track track);
void GetMediaHandlerDescription(Media media, OSType* mediaType, StringPtr creatorName, OSType* creatorManufacturer);
void GetMovieBox(Movie movie, Rect* box);
void SetMovieBox(Movie movie, const Rect* box);
void SetMovieActive(Movie movie, Boolean active);
void SetTrackEnabled(Track track, Boolean enabled);
void SetMovieGWorld(Movie movie, CGrafPtr port, GDHandle device);
void SetMovieTimeValue(Movie movie, TimeValue time);
void MoviesTask(Movie movie, int32_t maxMilliseconds);
OSErr GetGraphicsImporterForFile(const FSSpec* file, ComponentInstance* importer);
ComponentResult GraphicsImportGetBoundsRect(GraphicsImportComponent importer, Rect* bounds);
ComponentResult GraphicsImportSetGWorld(GraphicsImportComponent importer, CGrafPtr port, GDHandle device);
ComponentResult GraphicsImportDraw(GraphicsImportComponent importer);
OSErr CloseComponent(ComponentInstance importer);
void DisposeGWorld(GWorldPtr world);
