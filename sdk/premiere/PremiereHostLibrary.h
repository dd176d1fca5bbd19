// The host helper library preminfo.dll, which lies beside the host program's executable: the
// exports that identify a host, its handle services and the monitor, time-cursor and video-spec
// services of the hosts that offer more than plain Premiere. Every procedure is caller-pops
// (cdecl); the ones that answer an int32 answer 0 for success unless said otherwise.
#pragma once
#include "sdk/premiere/PremiereRecords.h"

#include <windows.h>

// File name of the library, appended to the host executable's folder.
#define PR_HOST_LIBRARY_NAME "preminfo.dll"

// Present (whatever they do) in the libraries of those two hosts.
#define PR_EXPORT_IS_DVISION "Preminfo_IsDVision"
#define PR_EXPORT_IS_MONTAGE "Preminfo_IsMontage"
typedef int32_t(PR_CALL* PrHostIdentifyProc)();

// Handle services. A handle made by NewHandle belongs to the host: only these four size, resize
// and free it. SetHandleSize answers 0 when the handle now has the size asked for.
#define PR_EXPORT_NEW_HANDLE "NewHandle"
#define PR_EXPORT_DISPOSE_HANDLE "DisposHandle"
#define PR_EXPORT_GET_HANDLE_SIZE "GetHandleSize"
#define PR_EXPORT_SET_HANDLE_SIZE "SetHandleSize"
typedef PrHandle(PR_CALL* PrNewHandleProc)(int32_t size);  // null when it cannot be had
typedef void(PR_CALL* PrDisposeHandleProc)(PrHandle handle);
typedef int32_t(PR_CALL* PrGetHandleSizeProc)(PrHandle handle);
typedef int32_t(PR_CALL* PrSetHandleSizeProc)(PrHandle handle, int32_t size);

// The host's main window (null when it has none).
#define PR_EXPORT_GET_MAIN_WINDOW "GetMainWnd"
typedef HWND(PR_CALL* PrGetMainWindowProc)();

// Extended services, under a prefix per host: "FX_" generic, "MT_" Montage, "DV_" DVision.
#define PR_EXPORT_TAKE_FRAME "TakeEx"          // shows a frame in the host's monitor
#define PR_EXPORT_GET_TIME_CODE "GetTimeCode"  // the start time code as text
#define PR_EXPORT_SET_TLC "SetTLC"             // moves the timeline cursor
#define PR_EXPORT_SET_TLC_EX "SetTLCEx"        // the same, with a show-frame flag
#define PR_EXPORT_GET_TLC "GetTLC"             // reads the timeline cursor
#define PR_EXPORT_GET_VIDEO_SPECS "GetVideoSpecs"
typedef int32_t(PR_CALL* PrTakeFrameProc)(PrFrameBufferHandle frame, PrPrivateData privateData);
// Non-zero (true) when text (256 bytes, NUL-terminated) was filled.
typedef int32_t(PR_CALL* PrGetTimeCodeProc)(char* text, PrPrivateData privateData);
typedef int32_t(PR_CALL* PrSetTimeCursorProc)(int32_t frame, PrPrivateData privateData);
typedef int32_t(PR_CALL* PrSetTimeCursorExProc)(int32_t frame, int32_t showFrame, PrPrivateData privateData);
typedef int32_t(PR_CALL* PrGetTimeCursorProc)(int32_t* frame, PrPrivateData privateData);
typedef int32_t(PR_CALL* PrGetVideoSpecsProc)(int32_t* width, int32_t* height, float* rate, PrPrivateData privateData);
