// Records of the later Razor plug-in interface (the AVFILE_ entries), as the engine and the test
// hosts see them: little-endian, 32-bit. Only the fields the engine reads or writes are named.
#pragma once
#include <cstddef>
#include <cstdint>
#include <windows.h>

namespace razor4 {

constexpr const char kFormatId[] = "575CE120-C7B3-11d0-AA07-000094753D70";
constexpr const char kInterfaceId1[] = "40469FE0-8395-11d1-B0C6-00600846DAA3";
constexpr const char kInterfaceId2[] = "40469FE1-8395-11d1-B0C6-00600846DAA3";

// Flags at ParamRecord::flags.
enum : uint32_t {
    kFlagFields = 0x08,
    kFlagFieldOrder = 0x20,
};

// The layout of the effect instance and of the format entries in the host's records.
struct FormatRecord {
    int32_t size;               // 236
    int32_t width;
    int32_t height;
    char formatId[120 - 12];    // NUL-terminated
    int32_t imageSize;          // 0x78: width x 4 x height
    uint8_t reserved7C[236 - 124];
};

// Filled by AVFILE_QueryInterfaceEffect; the host gives its size.
struct QueryRecord {
    uint32_t size;              // at least 224
    char interfaceId1[100];
    char interfaceId2[100];
    int32_t valueCC;            // 1
    int32_t valueD0;            // 2
    int32_t valueD4;            // 1
    uint8_t reservedD8[224 - 216];
};
constexpr uint32_t kQueryRecordMinSize = 224;

// Filled by AVFILE_GetInfoEffect; the host gives its size.
struct InfoRecord {
    uint32_t size;              // at least 1116
    int32_t value04;            // 1
    int32_t sourceCount;        // 1 when the kind is 2, else 2
    const char* name;
    const char* description;
    int32_t value14;            // 4
    int32_t value18;            // 0
    int32_t value1C;            // 1
    void* thumbnail;            // 0x20: 24-bit DIB bits (kinds 1 and 2 only)
    uint8_t reserved24[0x40 - 0x24];
    int32_t value40;            // 8
    uint8_t reserved44[0x434 - 0x44];
    FormatRecord* instance;     // 0x434
    int32_t value438;           // 1
    int32_t zeros[8];           // 0x43C..0x458
};
constexpr uint32_t kInfoRecordMinSize = 1116;

struct FrameRequest;
// (instance, kind, request) -> non-zero on success; caller-pops.
typedef int32_t (__cdecl* FetchFrameProc)(FormatRecord* instance, int32_t kind, FrameRequest* request);

// Third argument of open, close, set-up and execute.
struct ParamRecord {
    uint8_t reserved000[8];
    void* settingsCopy;         // 0x008: engine-owned copy of the settings blob
    int32_t settingsCopySize;   // 0x00C
    const void* hostSettings;   // 0x010: the host's blob at open time
    int32_t hostSettingsSize;   // 0x014
    uint8_t reserved018[0x3F8 - 0x018];
    int32_t currentFrame;       // 0x3F8
    int32_t frameCount;         // 0x3FC
    int32_t startTimeCode;      // 0x400, also added to fetched frame numbers
    int32_t reserved404;
    int32_t quality;            // 0x408: below 500 is draft
    uint32_t flags;             // 0x40C
    HWND window;                // 0x410
    uint8_t reserved414[0x424 - 0x414];
    void* hostContext;          // 0x424: first argument of the host's playlist and display exports
    uint8_t reserved428[0x430 - 0x428];
    FormatRecord* sourceFormats;    // 0x430: one per source; width, height read as 16-bit
    // 0x434: the output format record; the frame rate lies in the host's part of it.
    int32_t outputFormatSize;   // 0x434
    int32_t outputWidth;        // 0x438, read as 16-bit
    int32_t outputHeight;       // 0x43C, read as 16-bit
    uint8_t reserved440[0x4A4 - 0x440];
    int32_t rateNumerator;      // 0x4A4
    int32_t rateDenominator;    // 0x4A8
    uint8_t reserved4AC[0x520 - 0x4AC];
    int32_t sourceCount;        // 0x520: used when at least 1
    void* sources[200];         // 0x524: null: the source has no pixels
    void* output;               // 0x844
    int32_t reserved848;
    HMODULE hostModule;         // 0x84C: exports the playlist and display functions
    FetchFrameProc fetchFrame;  // 0x850
};
constexpr int32_t kMaxSources = 200;  // the pointer array ends where the output pointer begins

// Built by the engine for one fetch.
struct FrameRequest {
    int32_t size;               // 496
    int32_t source;
    int32_t frame;              // plus the start offset at 0x400
    int32_t zero;
    void* pixels;
    int32_t byteCount;          // row bytes x height
    FormatRecord format;        // the instance's, with the destination's width, height, size
    uint8_t reserved[496 - 260];
};

// Host exports found by name in the host module.
struct PlaylistInfo {
    int32_t size;               // 1056
    uint8_t reserved04[0x18 - 4];
    int32_t busy;               // 0x18: 1 means no frame can be shown
    uint8_t reserved1C[1056 - 0x1C];
};
struct DisplayBlock {
    int32_t size;               // 280
    int32_t reserved4;
    void* pixels;
    FormatRecord format;        // 12..247
    uint8_t reserved[280 - 248];
};
typedef int32_t (__cdecl* GetPlaylistInfoProc)(void* hostContext, PlaylistInfo* info);
typedef int32_t (__cdecl* ReleaseFormatsProc)(void* hostContext, PlaylistInfo* info);
typedef int32_t (__cdecl* DisplayImageProc)(void* hostContext, DisplayBlock* block);

static_assert(sizeof(FormatRecord) == 236, "layout");
static_assert(offsetof(FormatRecord, formatId) == 12, "layout");
static_assert(offsetof(FormatRecord, imageSize) == 120, "layout");
static_assert(sizeof(QueryRecord) == 224, "layout");
static_assert(offsetof(QueryRecord, interfaceId2) == 104, "layout");
static_assert(offsetof(QueryRecord, valueCC) == 204, "layout");
static_assert(offsetof(QueryRecord, valueD4) == 212, "layout");
static_assert(sizeof(PlaylistInfo) == 1056, "layout");
static_assert(offsetof(PlaylistInfo, busy) == 24, "layout");

// Records holding pointers: the host's 32-bit layouts; an x86-64 test build lays them out naturally.
#if !defined(_WIN64)
static_assert(sizeof(InfoRecord) == 1116, "layout");
static_assert(offsetof(InfoRecord, name) == 12, "layout");
static_assert(offsetof(InfoRecord, thumbnail) == 32, "layout");
static_assert(offsetof(InfoRecord, value40) == 64, "layout");
static_assert(offsetof(InfoRecord, instance) == 1076, "layout");
static_assert(offsetof(InfoRecord, zeros) == 1084, "layout");
static_assert(offsetof(ParamRecord, settingsCopy) == 0x008, "layout");
static_assert(offsetof(ParamRecord, settingsCopySize) == 0x00C, "layout");
static_assert(offsetof(ParamRecord, hostSettings) == 0x010, "layout");
static_assert(offsetof(ParamRecord, hostSettingsSize) == 0x014, "layout");
static_assert(offsetof(ParamRecord, currentFrame) == 0x3F8, "layout");
static_assert(offsetof(ParamRecord, frameCount) == 0x3FC, "layout");
static_assert(offsetof(ParamRecord, startTimeCode) == 0x400, "layout");
static_assert(offsetof(ParamRecord, quality) == 0x408, "layout");
static_assert(offsetof(ParamRecord, flags) == 0x40C, "layout");
static_assert(offsetof(ParamRecord, window) == 0x410, "layout");
static_assert(offsetof(ParamRecord, hostContext) == 0x424, "layout");
static_assert(offsetof(ParamRecord, sourceFormats) == 0x430, "layout");
static_assert(offsetof(ParamRecord, outputWidth) == 0x438, "layout");
static_assert(offsetof(ParamRecord, outputHeight) == 0x43C, "layout");
static_assert(offsetof(ParamRecord, rateNumerator) == 0x4A4, "layout");
static_assert(offsetof(ParamRecord, rateDenominator) == 0x4A8, "layout");
static_assert(offsetof(ParamRecord, sourceCount) == 0x520, "layout");
static_assert(offsetof(ParamRecord, sources) == 0x524, "layout");
static_assert(offsetof(ParamRecord, output) == 0x844, "layout");
static_assert(offsetof(ParamRecord, hostModule) == 0x84C, "layout");
static_assert(offsetof(ParamRecord, fetchFrame) == 0x850, "layout");
static_assert(sizeof(ParamRecord) == 0x854, "layout");
static_assert(sizeof(FrameRequest) == 496, "layout");
static_assert(offsetof(FrameRequest, format) == 24, "layout");
static_assert(offsetof(FrameRequest, format) + offsetof(FormatRecord, imageSize) == 144, "layout");
static_assert(sizeof(DisplayBlock) == 280, "layout");
static_assert(offsetof(DisplayBlock, format) == 12, "layout");
#endif  // !_WIN64

}  // namespace razor4
