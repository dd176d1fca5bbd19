// The Premiere plug-in interface as the engine and our stand-in hosts use it: entry selectors and
// results, the effect, filter and query records, the frame-buffer record and the frame callbacks,
// and the Media 100 extension block. Our own declarations, laid out byte for byte as the hosts
// hand them over: every record is packed (some filter-record fields lie unaligned), 32-bit Windows,
// every callback caller-pops (cdecl).
#pragma once
#include <cstddef>
#include <cstdint>

#define PR_CALL __cdecl

// A host handle: a pointer to the host's pointer to the bytes. Its size and lifetime belong to
// whoever made it; the helper library's handle services (PremiereHostLibrary.h) size it.
typedef char** PrHandle;

// Entry selectors of zfxEffect and xFilter.
enum : int16_t {
    prSelectorExecute = 0,  // render one frame
    prSelectorSetup = 1,    // open the editor
    prSelectorIdle = 2,     // nothing for the engine to do
};

// What the entries answer.
enum : int32_t {
    prResultOK = 0,             // rendered; or, in set-up, the edited settings reached the host
    prResultNotSaved = 1,       // set-up: the host keeps its settings
    prResultParamError = -50,   // the host's record cannot be used (null, no destination...)
    prResultRenderFailed = -108,// the render was abandoned (out of memory or worse): no frame
    prResultBadQuery = -1,      // xEffectQuery of a kind other than 1
};

// Record flags bits (effect record +66, filter record +35).
enum : int16_t {
    prFlagField1 = 0x0100,
    prFlagField2 = 0x0200,
};

#pragma pack(push, 1)

// One frame of pixels: 32 bits per pixel, B G R A in memory. height = top - bottom, so an
// ordinary rectangle (bottom > top) marks rows stored bottom-up.
struct PrFrameBufferRecord {
    int32_t left;         // 0
    int32_t top;          // 4
    int32_t right;        // 8
    int32_t bottom;       // 12
    int32_t rowBytes;     // 16: only the low 14 bits count
    int32_t bitsPerPixel; // 20: 32
    int32_t reserved24;   // 24
    void* baseAddr;       // 28
    uint8_t reserved32[16];
};
typedef PrFrameBufferRecord** PrFrameBufferHandle;

// The area a frame callback is asked to fill, in the frame record's order.
struct PrRect {
    int32_t left, top, right, bottom;
};

// The host's own word in the records, handed back to every callback: pointer-sized, so that a
// host may keep an address there (32 bits in the host's records).
typedef intptr_t PrPrivateData;

// Frame callbacks: fill *frame (or replace the record it points to) with source frame `frame`.
// 0 answers success.
typedef int32_t(PR_CALL* PrEffectFrameProc)(int32_t frame, int16_t source, PrFrameBufferHandle* buffer,
                                            PrRect* area, PrPrivateData privateData);
typedef int32_t(PR_CALL* PrFilterFrameProc)(int32_t frame, PrFrameBufferHandle* buffer, PrRect* area,
                                            PrPrivateData privateData);

// Copies the pixels of one frame record into another over the given areas; the last two
// arguments are a mode and a mask, 0 for a plain copy.
typedef int32_t(PR_CALL* PrCopyPixelsProc)(PrFrameBufferRecord* source, PrFrameBufferRecord* destination,
                                           PrRect* sourceArea, PrRect* destinationArea, int32_t mode, int32_t mask);

// The host's table of utility functions, as far as plug-ins call it.
struct PrUtilityFuncs {
    uint8_t reserved0[30];
    PrCopyPixelsProc copyPixels;         // 30 (unaligned)
};

// Reached through the host record handle of zfxEffect: *handle is the record.
struct PrEffectRecord {
    PrHandle settings;                   // 0: the effect's settings, null until first saved
    PrFrameBufferHandle source1;         // 4
    PrFrameBufferHandle source2;         // 8
    PrFrameBufferHandle destination;     // 12
    int32_t part;                        // 16: the current frame
    int32_t total;                       // 20: the frame count (0 means 30)
    uint8_t draft;                       // 24: non-zero asks for draft quality
    uint8_t reserved25[2];               // 25
    uint8_t swapSources;                 // 27: non-zero fetches image A as source 1, B as source 0
    uint8_t reserved28[24];              // 28
    PrPrivateData privateData;           // 52: handed back to every callback
    PrEffectFrameProc frameProc;         // 56: null when the host cannot fetch frames
    union {
        struct PrM100Block* extension;   // 60: Media 100 hosts only
        struct PrUtilityFuncs* utilities;// 60: the host's utility table, in hosts that offer one
    };
    int16_t reserved64;                  // 64
    int16_t flags;                       // 66: prFlagField1, prFlagField2
    int32_t reserved68;                  // 68
    int16_t rate;                        // 72: frames per second, integral
    int16_t reserved74;                  // 74
};

// Reached through the host record handle of xFilter.
struct PrFilterRecord {
    PrHandle settings;                   // 0
    PrFrameBufferHandle source;          // 4
    PrFrameBufferHandle destination;     // 8
    int32_t part;                        // 12
    int32_t total;                       // 16
    uint8_t draft;                       // 20
    PrPrivateData privateData;           // 21 (unaligned)
    PrFilterFrameProc frameProc;         // 25 (unaligned)
    struct PrUtilityFuncs* utilities;    // 29 (unaligned): the host's utility table, or null
    uint8_t reserved33[2];               // 33
    int16_t flags;                       // 35 (unaligned)
    uint8_t reserved37[4];               // 37
    int16_t rate;                        // 41 (unaligned)
    uint8_t reserved43;                  // 43
};

// The argument of xEffectQuery.
struct PrEffectQueryRecord {
    int32_t kind;                        // 0: only 1 is served
    PrHandle settings;                   // 4: as the host stores it; null for the default effect
    uint8_t inputUsed[99];               // 8: written by the engine, 1 when input n is used
    uint8_t reserved107;                 // 107
};

// The Media 100 extension block, reached through PrEffectRecord::extension.
typedef void(PR_CALL* PrM100NotifyProc)();
typedef int32_t(PR_CALL* PrM100ShowFrameProc)(PrFrameBufferHandle frame, PrPrivateData privateData);
struct PrM100Block {
    uint8_t reserved0[82];
    int32_t signature;                   // 82: kPrM100Signature when the fields below are there
    int16_t version;                     // 86
    int16_t height;                      // 88
    int16_t width;                       // 90
    uint8_t pal;                         // 92
    uint8_t dropFrame;                   // 93
    int32_t startTimeCode;               // 94: a frame count
    PrM100NotifyProc notify;             // 98
    uint8_t reserved102[4];              // 102
    uint8_t draft;                       // 106
    uint8_t reserved107[3];              // 107
    PrM100ShowFrameProc showFrame;       // 110
    int16_t aspectA;                     // 114
    int16_t aspectB;                     // 116
};
constexpr int32_t kPrM100Signature = 0x4D313030;  // 'M100', first character in the high byte

#pragma pack(pop)

// The host's 32-bit layouts; an x86-64 test build lays the records out naturally.
#if !defined(_WIN64)
static_assert(sizeof(PrFrameBufferRecord) == 48, "frame-buffer record");
static_assert(offsetof(PrFrameBufferRecord, rowBytes) == 16 && offsetof(PrFrameBufferRecord, bitsPerPixel) == 20 &&
                  offsetof(PrFrameBufferRecord, baseAddr) == 28,
              "frame-buffer record");
static_assert(offsetof(PrEffectRecord, source1) == 4 && offsetof(PrEffectRecord, source2) == 8 &&
                  offsetof(PrEffectRecord, destination) == 12 && offsetof(PrEffectRecord, part) == 16 &&
                  offsetof(PrEffectRecord, total) == 20 && offsetof(PrEffectRecord, draft) == 24 &&
                  offsetof(PrEffectRecord, privateData) == 52 && offsetof(PrEffectRecord, frameProc) == 56 &&
                  offsetof(PrEffectRecord, extension) == 60 && offsetof(PrEffectRecord, flags) == 66 &&
                  offsetof(PrEffectRecord, rate) == 72,
              "effect record");
static_assert(sizeof(PrEffectRecord) == 76, "effect record");
static_assert(offsetof(PrFilterRecord, source) == 4 && offsetof(PrFilterRecord, destination) == 8 &&
                  offsetof(PrFilterRecord, part) == 12 && offsetof(PrFilterRecord, total) == 16 &&
                  offsetof(PrFilterRecord, draft) == 20 && offsetof(PrFilterRecord, privateData) == 21 &&
                  offsetof(PrFilterRecord, frameProc) == 25 && offsetof(PrFilterRecord, flags) == 35 &&
                  offsetof(PrFilterRecord, rate) == 41,
              "filter record");
static_assert(sizeof(PrFilterRecord) == 44, "filter record");
static_assert(offsetof(PrEffectQueryRecord, settings) == 4 && offsetof(PrEffectQueryRecord, inputUsed) == 8,
              "query record");
static_assert(offsetof(PrM100Block, signature) == 82 && offsetof(PrM100Block, version) == 86 &&
                  offsetof(PrM100Block, height) == 88 && offsetof(PrM100Block, width) == 90 &&
                  offsetof(PrM100Block, pal) == 92 && offsetof(PrM100Block, dropFrame) == 93 &&
                  offsetof(PrM100Block, startTimeCode) == 94 && offsetof(PrM100Block, notify) == 98 &&
                  offsetof(PrM100Block, draft) == 106 && offsetof(PrM100Block, showFrame) == 110 &&
                  offsetof(PrM100Block, aspectA) == 114 && offsetof(PrM100Block, aspectB) == 116,
              "Media 100 block");
static_assert(offsetof(PrEffectRecord, swapSources) == 27 && offsetof(PrEffectRecord, utilities) == 60,
              "effect record");
static_assert(offsetof(PrFilterRecord, utilities) == 29, "filter record");
static_assert(offsetof(PrUtilityFuncs, copyPixels) == 30, "utility table");
#endif  // !_WIN64

// The engine's entries (ZelkoFX.dll ordinals 32, 35, 36; the loader forwards 32 and 36).
typedef int32_t(PR_CALL* PrEffectEntry)(int16_t selector, PrEffectRecord** record);
typedef int32_t(PR_CALL* PrFilterEntry)(int16_t selector, PrFilterRecord** record);
typedef int32_t(PR_CALL* PrQueryEntry)(PrEffectQueryRecord* query);
constexpr uint16_t kPrEffectOrdinal = 32;
constexpr uint16_t kPrFilterOrdinal = 35;
constexpr uint16_t kPrQueryOrdinal = 36;
