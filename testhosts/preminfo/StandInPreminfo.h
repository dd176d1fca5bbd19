// The stand-in host helper library preminfo.dll: what the stand-in hosts set in it and read back.
// The library serves the engine the exports of sdk/premiere/PremiereHostLibrary.h; these extra
// exports let the host that loaded it choose the answers and read which services were called.
#pragma once
#include "sdk/premiere/PremiereHostLibrary.h"

#include <cstdint>
#include <windows.h>

struct StandInServices {
    int32_t videoWidth;
    int32_t videoHeight;
    float videoRate;
    int32_t videoSpecsResult;  // what xx_GetVideoSpecs answers; 0 is success
    HWND mainWindow;           // what GetMainWnd answers
    int32_t timeCursor;        // read by xx_GetTLC, moved by xx_SetTLC and xx_SetTLCEx
    char timeCode[32];         // what xx_GetTimeCode copies out
};

// Replaces the answers (copied).
#define STANDIN_EXPORT_CONFIGURE "StandIn_Configure"
typedef void(PR_CALL* StandInConfigureProc)(const StandInServices* services);

// The names of the services called so far, in order, one space after each; copied into out
// (NUL-terminated, cut to size). Answers the full length.
#define STANDIN_EXPORT_READ_LOG "StandIn_ReadLog"
typedef int32_t(PR_CALL* StandInReadLogProc)(char* out, int32_t size);

// Handles made by NewHandle and not yet disposed.
#define STANDIN_EXPORT_LIVE_HANDLES "StandIn_LiveHandles"
typedef int32_t(PR_CALL* StandInLiveHandlesProc)();

// Width and height of the last frame handed to xx_TakeEx (0, 0 before the first).
#define STANDIN_EXPORT_LAST_FRAME_SIZE "StandIn_LastFrameSize"
typedef void(PR_CALL* StandInLastFrameSizeProc)(int32_t* width, int32_t* height);

// The services the keying plug-ins take by ordinal (sdk/premiere/PremiereHostOrdinals.h). Host
// images larger than the limit (width * height, 0 for none) are refused, as a host short of memory
// would.
#define STANDIN_EXPORT_SET_IMAGE_LIMIT "StandIn_SetImageLimit"
typedef void(PR_CALL* StandInSetImageLimitProc)(int32_t maxPixels);

// Pointer blocks larger than this are refused (0 for no limit).
#define STANDIN_EXPORT_SET_POINTER_LIMIT "StandIn_SetPointerLimit"
typedef void(PR_CALL* StandInSetPointerLimitProc)(int32_t maxBytes);

// What the keying services hold at the moment.
struct StandInKeyingState {
    int32_t liveImages;     // host images made and not yet disposed
    int32_t livePointers;   // pointer blocks made and not yet disposed
    int32_t lockedHandles;  // handles locked and not yet unlocked
    int32_t refusedImages;  // host images refused so far
};
#define STANDIN_EXPORT_KEYING_STATE "StandIn_KeyingState"
typedef void(PR_CALL* StandInKeyingStateProc)(StandInKeyingState* state);
