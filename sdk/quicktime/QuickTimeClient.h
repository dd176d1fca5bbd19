// The QuickTime Media Layer client library (qtmlClient.dll) as the engine binds it at run time:
// its opaque handles, the records passed through it, and the type of every entry point bound by
// name. The library uses the C calling convention.
#pragma once
#include <cstdint>

// The Mac value types the library's calls take, as the engine's porting layer lays them out.
typedef int16_t OSErr;
typedef uint32_t OSType;
typedef unsigned char Boolean;
typedef char* Ptr;
typedef unsigned char Str255[256];
typedef const unsigned char* ConstStr255Param;
typedef unsigned char* StringPtr;
// A QuickDraw rectangle: top, left, bottom, right.
struct QTRect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

#define QT_CALL __cdecl

// Opaque to the engine.
typedef struct QTMovieRecord* Movie;
typedef struct QTTrackRecord* Track;
typedef struct QTMediaRecord* Media;
typedef struct QTComponentRecord* ComponentInstance;
typedef ComponentInstance GraphicsImportComponent;
typedef struct QTGWorldRecord* GWorldPtr;
typedef GWorldPtr CGrafPtr;
typedef struct QTDeviceRecord** GDHandle;
typedef struct QTColorTable** CTabHandle;
typedef struct QTPictureRecord** PicHandle;
typedef struct QTPixMapRecord** PixMapHandle;

typedef int32_t TimeValue;
typedef int32_t TimeScale;
typedef int32_t ComponentResult;
typedef uint32_t GWorldFlags;

// A file as the library names it: volume and folder 0, and the full path as a Str255.
struct FSSpec {
    int16_t vRefNum;
    int32_t parID;
    Str255 name;
};

// Pixel format of the engine's worlds: bytes blue, green, red, alpha in memory.
const OSType k32BGRAPixelFormat = 0x42475241;  // 'BGRA'
// Media types of picture tracks.
const OSType kVideoMediaType = 0x76696465;      // 'vide'
const OSType kMPEGVideoMediaType = 0x6D317620;  // 'm1v '
const OSType kSoundMediaType = 0x736F756E;      // 'soun'
const int16_t newMovieActive = 1;
const int8_t fsRdPerm = 1;

typedef OSErr(QT_CALL* InitializeQTMLProc)(int32_t flags);
typedef void(QT_CALL* TerminateQTMLProc)();
typedef OSErr(QT_CALL* EnterMoviesProc)();
typedef void(QT_CALL* ExitMoviesProc)();
typedef OSErr(QT_CALL* GetMoviesErrorProc)();
typedef OSErr(QT_CALL* OpenMovieFileProc)(const FSSpec* file, int16_t* refNum, int8_t permission);
typedef OSErr(QT_CALL* CloseMovieFileProc)(int16_t refNum);
typedef OSErr(QT_CALL* NewMovieFromFileProc)(Movie* movie, int16_t refNum, int16_t* resId, StringPtr resName,
                                             int16_t flags, Boolean* dataRefWasChanged);
typedef void(QT_CALL* DisposeMovieProc)(Movie movie);
typedef TimeScale(QT_CALL* GetMovieTimeScaleProc)(Movie movie);
typedef TimeValue(QT_CALL* GetMovieDurationProc)(Movie movie);
typedef OSErr(QT_CALL* GetGraphicsImporterForFileProc)(const FSSpec* file, ComponentInstance* importer);
typedef OSErr(QT_CALL* CloseComponentProc)(ComponentInstance importer);
typedef OSErr(QT_CALL* FSMakeFSSpecProc)(int16_t vRefNum, int32_t dirID, ConstStr255Param name, FSSpec* spec);
typedef ComponentResult(QT_CALL* GraphicsImportGetBoundsRectProc)(GraphicsImportComponent importer, QTRect* bounds);
typedef void(QT_CALL* DisposeGWorldProc)(GWorldPtr world);
typedef OSErr(QT_CALL* NewGWorldFromPtrProc)(GWorldPtr* world, uint32_t pixelFormat, const QTRect* bounds,
                                             CTabHandle colours, GDHandle device, GWorldFlags flags, Ptr base,
                                             int32_t rowBytes);
typedef ComponentResult(QT_CALL* GraphicsImportSetGWorldProc)(GraphicsImportComponent importer, CGrafPtr port,
                                                              GDHandle device);
typedef ComponentResult(QT_CALL* GraphicsImportDrawProc)(GraphicsImportComponent importer);
typedef void(QT_CALL* GetMovieBoxProc)(Movie movie, QTRect* box);
typedef void(QT_CALL* SetMovieBoxProc)(Movie movie, const QTRect* box);
typedef void(QT_CALL* SetMovieActiveProc)(Movie movie, Boolean active);
typedef int32_t(QT_CALL* GetMovieTrackCountProc)(Movie movie);
typedef Track(QT_CALL* GetMovieIndTrackProc)(Movie movie, int32_t index);
typedef Media(QT_CALL* GetTrackMediaProc)(Track track);
typedef void(QT_CALL* GetMediaHandlerDescriptionProc)(Media media, OSType* mediaType, StringPtr creatorName,
                                                      OSType* creatorManufacturer);
typedef void(QT_CALL* SetTrackEnabledProc)(Track track, Boolean enabled);
typedef void(QT_CALL* SetMovieGWorldProc)(Movie movie, CGrafPtr port, GDHandle device);
typedef void(QT_CALL* SetMovieTimeValueProc)(Movie movie, TimeValue time);
typedef void(QT_CALL* MoviesTaskProc)(Movie movie, int32_t maxMilliseconds);
