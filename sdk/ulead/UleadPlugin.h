// The MediaStudio plug-in interfaces as the engine and the test hosts use them: the transition
// exports (vxDLL...), the filter exports (vf...), their records, the packed DIBs that carry frames,
// the parameter list and the engine's settings block. Host records are little-endian; the settings
// block inside a host buffer is big-endian. Every export is caller-pops and answers 32 bits.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace ulead {

// The frame function of a transition set-up: (selector, context, frame, operation).
// Operation 2 asks whether frames can be had (0: no), 4 answers a packed DIB of the selected
// source at the frame (or null), 3 ends the request. Source selector 0 or 2.
typedef intptr_t(__cdecl* TransitionFrameProc)(int32_t selector, int32_t context, int32_t frame, int32_t operation);
enum : int32_t { kFrameOpAvailable = 2, kFrameOpDone = 3, kFrameOpGet = 4 };

// The frame function of a filter action: (operation, frame or 0, argument, context).
// Operation 0: *argument is a pointer to a 40-byte request header; answers 1 with the pointer
// replaced by the host's packed DIB. Operation 3: argument is a parameter list of new settings;
// a negative answer is a failure.
typedef int32_t(__cdecl* FilterFrameProc)(int32_t operation, int32_t frame, void* argument, int32_t context);
enum : int32_t { kFilterOpGetFrame = 0, kFilterOpNotifySettings = 3 };

// vxDLLGetEffInfo: filled by the plug-in.
struct TransitionInfo {
    char category[25];
    char unused25[20];
    char name[20];
    char description[129];
    uint8_t unused194[2];
    int32_t field196;  // 1
    int32_t field200;  // 0
    int32_t field204;
    int32_t field208;
    int32_t field212;  // 0x300
    int32_t field216;
    int32_t field220;
    uint8_t unused224[24];
    int32_t field248;  // 0
    uint8_t unused252[8];
    int32_t field260;  // 0x10000
    int32_t field264;  // 40
};
static_assert(offsetof(TransitionInfo, name) == 0x2D, "transition information");
static_assert(offsetof(TransitionInfo, description) == 0x41, "transition information");
static_assert(offsetof(TransitionInfo, field196) == 0xC4, "transition information");
static_assert(offsetof(TransitionInfo, field212) == 0xD4, "transition information");
static_assert(offsetof(TransitionInfo, field220) == 0xDC, "transition information");
static_assert(offsetof(TransitionInfo, field248) == 0xF8, "transition information");
static_assert(offsetof(TransitionInfo, field260) == 0x104, "transition information");
static_assert(offsetof(TransitionInfo, field264) == 0x108, "transition information");
static_assert(sizeof(TransitionInfo) == 268, "transition information");

// vxDLLApplyEffect mode 0.
struct TransitionSetupRecord {
    HWND parent;
    int32_t sourceOrder;  // 0: the host's source 0 is the effect's source 0
    int32_t frameCount;
    int32_t context;
    TransitionFrameProc frameProc;
    void* settings;       // host buffer holding the settings block
};
#if !defined(_WIN64)  // holds pointers: the host's 32-bit layout
static_assert(offsetof(TransitionSetupRecord, sourceOrder) == 0x04, "transition set-up");
static_assert(offsetof(TransitionSetupRecord, frameCount) == 0x08, "transition set-up");
static_assert(offsetof(TransitionSetupRecord, context) == 0x0C, "transition set-up");
static_assert(offsetof(TransitionSetupRecord, frameProc) == 0x10, "transition set-up");
static_assert(offsetof(TransitionSetupRecord, settings) == 0x14, "transition set-up");
#endif

// vxDLLApplyEffect mode 1.
struct TransitionRenderRecord {
    BITMAPINFOHEADER* outputHeader;
    void* outputBits;
    BITMAPINFOHEADER* source0Header;
    void* source0Bits;
    BITMAPINFOHEADER* source1Header;
    void* source1Bits;
    uint8_t unused18[0x34 - 0x18];
    float position;  // 0 to 1 through the effect
    uint8_t unused38[0x4C - 0x38];
    void* settings;
};
#if !defined(_WIN64)  // holds pointers: the host's 32-bit layout
static_assert(offsetof(TransitionRenderRecord, source1Bits) == 0x14, "transition render");
static_assert(offsetof(TransitionRenderRecord, position) == 0x34, "transition render");
static_assert(offsetof(TransitionRenderRecord, settings) == 0x4C, "transition render");
#endif

enum : int32_t { kApplySetup = 0, kApplyRender = 1 };

// vfExpress: filled by the plug-in.
struct FilterDescription {
    int32_t interfaceVersion;  // 0x40000
    char name[16];
    char group[64];
    char groupMenu[64];
    char category[64];
    char categoryMenu[64];
    int32_t field276;        // 0x10000
    int32_t aboutLength;     // length of the about text + 1, 0 without one
    int32_t field284;        // 5
};
static_assert(offsetof(FilterDescription, name) == 0x04, "filter description");
static_assert(offsetof(FilterDescription, group) == 0x14, "filter description");
static_assert(offsetof(FilterDescription, groupMenu) == 0x54, "filter description");
static_assert(offsetof(FilterDescription, category) == 0x94, "filter description");
static_assert(offsetof(FilterDescription, categoryMenu) == 0xD4, "filter description");
static_assert(offsetof(FilterDescription, field276) == 0x114, "filter description");
static_assert(offsetof(FilterDescription, aboutLength) == 0x118, "filter description");
static_assert(offsetof(FilterDescription, field284) == 0x11C, "filter description");

// One entry of a parameter list; the engine's settings block lives in the first entry's buffer.
struct ParamEntry {
    int32_t kind;
    void* buffer;
};
#if !defined(_WIN64)  // holds pointers: the host's 32-bit layout
static_assert(sizeof(ParamEntry) == 8, "parameter entry");
#endif

struct ParamList {
    int32_t word0;
    int32_t word4;
    int32_t count;
    ParamEntry* entries;
    int32_t word16;
};
#if !defined(_WIN64)  // holds pointers: the host's 32-bit layout
static_assert(offsetof(ParamList, count) == 8, "parameter list");
static_assert(offsetof(ParamList, entries) == 12, "parameter list");
#endif

// vfAction.
struct FilterActionRecord {
    int32_t action;      // 0 set-up, 1, 2 render, 3, 4
    int32_t fieldWord;   // 0 whole frames, 1 second field, other values first field
    HWND parent;
    int32_t quality;     // 2: draft
    uint8_t unused10[8];
    int32_t frameCount;
    int32_t currentFrame;
    uint8_t unused20[4];
    ParamList* params;
    FilterFrameProc frameProc;
    int32_t context;
    BITMAPINFOHEADER* sourceHeader;
    void* sourceBits;
    BITMAPINFOHEADER* outputHeader;
    void* outputBits;
    uint8_t unused40[4];
    int32_t notifyA;     // the host wants new settings when notifyA is 0 and notifyB is not
    int32_t notifyB;
};
#if !defined(_WIN64)  // holds pointers: the host's 32-bit layout
static_assert(offsetof(FilterActionRecord, quality) == 0x0C, "filter action");
static_assert(offsetof(FilterActionRecord, frameCount) == 0x18, "filter action");
static_assert(offsetof(FilterActionRecord, currentFrame) == 0x1C, "filter action");
static_assert(offsetof(FilterActionRecord, params) == 0x24, "filter action");
static_assert(offsetof(FilterActionRecord, frameProc) == 0x28, "filter action");
static_assert(offsetof(FilterActionRecord, context) == 0x2C, "filter action");
static_assert(offsetof(FilterActionRecord, sourceHeader) == 0x30, "filter action");
static_assert(offsetof(FilterActionRecord, outputBits) == 0x3C, "filter action");
static_assert(offsetof(FilterActionRecord, notifyA) == 0x44, "filter action");
static_assert(offsetof(FilterActionRecord, notifyB) == 0x48, "filter action");
#endif

enum : int32_t { kActionSetup = 0, kActionRender = 2 };

// vfGetInfo request 1.
struct FilterPreviewRecord {
    BITMAPINFOHEADER* sourceDib;  // packed DIB, or null for the engine's proxy picture
    BITMAPINFOHEADER* outputDib;  // room for an 80 x 60 24-bit packed DIB
    ParamList* params;
    int32_t currentFrame;         // -1: the settings are not read
    int32_t frameCount;
};
#if !defined(_WIN64)  // holds pointers: the host's 32-bit layout
static_assert(offsetof(FilterPreviewRecord, currentFrame) == 0x0C, "filter preview");
static_assert(offsetof(FilterPreviewRecord, frameCount) == 0x10, "filter preview");
#endif

enum : int32_t { kInfoEmptySettings = 0, kInfoPreview = 1, kInfoAbout = 2 };

// Settings block, big-endian int32s from the start of the host buffer: capacity (the buffer's
// size), version 1, frame count, stream length n, then n bytes of the effect's settings.
enum : int32_t { kBlockHeaderBytes = 16, kBlockVersion = 1 };

// Row bytes of a 24-bit DIB row.
inline int32_t DibRowBytes(int32_t width)
{
    return ((width * 3 + 3) / 4) * 4;
}

// Exports: named ordinal and second, unnamed ordinal.
enum Ordinal : WORD {
    kOrdGetEffInfo = 64,
    kOrdGetEffInfoAlt = 15,
    kOrdApplyEffect = 65,
    kOrdApplyEffectAlt = 13,
    kOrdGetDefault = 66,
    kOrdGetDefaultAlt = 14,
    kOrdExpress = 67,
    kOrdExpressAlt = 11,
    kOrdGetInfo = 68,
    kOrdGetInfoAlt = 12,
    kOrdAction = 69,
    kOrdActionAlt = 10,
};

typedef int32_t(__cdecl* GetEffInfoProc)(TransitionInfo* info);
typedef int32_t(__cdecl* ApplyEffectProc)(int32_t mode, void* record, int32_t fieldWord);
typedef int32_t(__cdecl* GetDefaultProc)(int32_t* out);
typedef int32_t(__cdecl* ExpressProc)(FilterDescription* description);
typedef int32_t(__cdecl* GetInfoProc)(int32_t unused0, int32_t unused1, int32_t request, void* record);
typedef int32_t(__cdecl* ActionProc)(int32_t unused, FilterActionRecord* record);

}  // namespace ulead
