// The stand-in AVX host library avx.dll: besides the entries the plug-ins call
// (sdk/avx/AvxHostLibrary.h) it offers these to the host that loaded it: a log of every call a
// plug-in made, images over the host's pixels, the images of an instance's next frame, parameter
// values written into the instances' fields, and an abort that answers true from the n-th
// question on.
#pragma once
#include "sdk/avx/AvxHostLibrary.h"

// Log lines, each ending with a newline; parameters are tab-separated:
//   Parameter <tab> group name or "-" <tab> kind <tab> name <tab> id <tab> size <tab> default
//             <tab> minimum <tab> maximum <tab> items separated by "|"
#define AVXHOST_EXPORT_READ_LOG "avxHost_ReadLog"
typedef int32_t(AVX_CALL* AvxHostReadLogProc)(char* out, int32_t size);
#define AVXHOST_EXPORT_CLEAR_LOG "avxHost_ClearLog"
typedef void(AVX_CALL* AvxHostClearLogProc)();

// An image over pixels the host owns: 4-byte pixels, rows rowBytes apart, pixelDelta apart in a row.
#define AVXHOST_EXPORT_NEW_IMAGE "avxHost_NewImage"
typedef void*(AVX_CALL* AvxHostNewImageProc)(int32_t width, int32_t height, uint8_t* pixels, int32_t rowBytes,
                                             int32_t pixelDelta);
#define AVXHOST_EXPORT_DELETE_IMAGE "avxHost_DeleteImage"
typedef void(AVX_CALL* AvxHostDeleteImageProc)(void* image);
#define AVXHOST_EXPORT_SET_IMAGES "avxHost_SetImages"
typedef void(AVX_CALL* AvxHostSetImagesProc)(void* instance, void* const* inputs, int32_t inputCount, void* output);

// Aborted answers true from question `question` on (1: the first); 0 never.
#define AVXHOST_EXPORT_ABORT_AFTER "avxHost_AbortAfter"
typedef void(AVX_CALL* AvxHostAbortAfterProc)(void* instance, int32_t question);
#define AVXHOST_EXPORT_ABORT_QUESTIONS "avxHost_AbortQuestions"
typedef int32_t(AVX_CALL* AvxHostAbortQuestionsProc)(void* instance);

// Values written into the field of the instance's parameter with that id; 0 when there is none
// of that kind.
#define AVXHOST_EXPORT_SET_NUMBER "avxHost_SetNumber"
typedef int32_t(AVX_CALL* AvxHostSetNumberProc)(void* instance, const char* id, double value);
#define AVXHOST_EXPORT_SET_LIST "avxHost_SetList"
typedef int32_t(AVX_CALL* AvxHostSetListProc)(void* instance, const char* id, int32_t value);
#define AVXHOST_EXPORT_SET_BOOLEAN "avxHost_SetBoolean"
typedef int32_t(AVX_CALL* AvxHostSetBooleanProc)(void* instance, const char* id, int32_t value);
#define AVXHOST_EXPORT_SET_COLOUR "avxHost_SetColour"
typedef int32_t(AVX_CALL* AvxHostSetColourProc)(void* instance, const char* id, double red, double green,
                                                double blue);

// Models and instances constructed and not yet destroyed.
#define AVXHOST_EXPORT_LIVE_OBJECTS "avxHost_LiveObjects"
typedef int32_t(AVX_CALL* AvxHostLiveObjectsProc)();
