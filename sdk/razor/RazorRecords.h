// Records of the first-generation Razor plug-in interface, as the engine and the test hosts see
// them: little-endian, 32-bit, owned by the host. Only the fields the engine reads or writes are
// named; the rest is padding of the host's own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <windows.h>

namespace razor {

// Request types of ENTRYPOINT (second argument).
enum Request : int32_t {
    kRequestNone = -1,
    kRequestNoop = 0,
    kRequestInitialise = 1,
    kRequestInformation = 2,
    kRequestSetup = 3,
    kRequestRender = 4,
    kRequestIdle = 5,
    kRequestFormatTest = 6,
};

// Flags at EffectRecord::flags.
enum : uint32_t {
    kFlagFields = 0x08,
    kFlagTransition = 0x10,  // set by the engine when the effect takes two sources
    kFlagFieldOrder = 0x20,
};

// Third argument of set-up and render requests.
struct EffectRecord {
    int32_t reserved000;
    HGLOBAL settings;           // 0x004: the settings blob; the engine hands back its own block
    int32_t reserved008;
    int16_t sourceCount;        // 0x00C
    int16_t reserved00E;
    void* source0;              // 0x010
    void* source1;              // 0x014
    uint8_t reserved018[0x1A0 - 0x018];
    void* output;               // 0x1A0
    int32_t videoHeight;        // 0x1A4
    int32_t videoWidth;         // 0x1A8
    int32_t currentFrame;       // 0x1AC
    int32_t frameCount;         // 0x1B0
    int32_t rateNumerator;      // 0x1B4
    int32_t rateDenominator;    // 0x1B8
    int32_t startTimeCode;      // 0x1BC, in frames
    int32_t reserved1C0;
    int32_t quality;            // 0x1C4: 500 or less is draft
    uint32_t flags;             // 0x1C8
    HWND parentWindow;          // 0x1CC
    uint32_t frameCookie;       // 0x1D0: last argument of the host's frame function
    int32_t reserved1D4;
    BITMAPINFOHEADER* frameHeader;  // 0x1D8: width at +4, height at +8, read as 16-bit values
};

// Request 2, written by the engine.
struct InfoRecord {
    int32_t kind;               // 2 when the first argument is 1, else 1
    int32_t sourceCount;        // 1 when the first argument is 2, else 2
    const char* name;
    const char* description;
    int32_t value10;            // 4
    int32_t value14;            // 0
    int32_t value18;            // 1
    void* thumbnail;            // 0x1C: 24-bit DIB bits, 80 x 60
    uint8_t reserved20[0x3C - 0x20];
    int32_t value3C;            // 0
};

// Request 6.
struct FormatTestRecord {
    int32_t reserved0;
    int32_t answer;             // 1: the frames are acceptable
    BITMAPINFOHEADER* header;   // planes, bit count and compression are read
};

// Host helper library callback.dll: its lookup export answers the frame function by name.
typedef void* (__cdecl* GetCallBackProcAddressProc)(const char* name);
// (frame, source, pixels, width, height, cookie); the result is not used.
typedef int32_t (__cdecl* FrameProc)(int32_t frame, int32_t source, void* pixels, int32_t width,
                                     int32_t height, uint32_t cookie);

// The host's 32-bit layouts; an x86-64 test build lays the records out naturally.
#if !defined(_WIN64)
static_assert(offsetof(EffectRecord, settings) == 0x004, "layout");
static_assert(offsetof(EffectRecord, sourceCount) == 0x00C, "layout");
static_assert(offsetof(EffectRecord, source0) == 0x010, "layout");
static_assert(offsetof(EffectRecord, source1) == 0x014, "layout");
static_assert(offsetof(EffectRecord, output) == 0x1A0, "layout");
static_assert(offsetof(EffectRecord, videoHeight) == 0x1A4, "layout");
static_assert(offsetof(EffectRecord, videoWidth) == 0x1A8, "layout");
static_assert(offsetof(EffectRecord, currentFrame) == 0x1AC, "layout");
static_assert(offsetof(EffectRecord, frameCount) == 0x1B0, "layout");
static_assert(offsetof(EffectRecord, rateNumerator) == 0x1B4, "layout");
static_assert(offsetof(EffectRecord, rateDenominator) == 0x1B8, "layout");
static_assert(offsetof(EffectRecord, startTimeCode) == 0x1BC, "layout");
static_assert(offsetof(EffectRecord, quality) == 0x1C4, "layout");
static_assert(offsetof(EffectRecord, flags) == 0x1C8, "layout");
static_assert(offsetof(EffectRecord, parentWindow) == 0x1CC, "layout");
static_assert(offsetof(EffectRecord, frameCookie) == 0x1D0, "layout");
static_assert(offsetof(EffectRecord, frameHeader) == 0x1D8, "layout");
static_assert(sizeof(EffectRecord) == 0x1DC, "layout");
static_assert(offsetof(InfoRecord, description) == 0x0C, "layout");
static_assert(offsetof(InfoRecord, value10) == 0x10, "layout");
static_assert(offsetof(InfoRecord, thumbnail) == 0x1C, "layout");
static_assert(offsetof(InfoRecord, value3C) == 0x3C, "layout");
static_assert(offsetof(FormatTestRecord, answer) == 4, "layout");
static_assert(offsetof(FormatTestRecord, header) == 8, "layout");
#endif  // !_WIN64

}  // namespace razor
