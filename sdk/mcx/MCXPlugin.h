// The MCXpress plug-in interface as the engine and the test hosts use it: the records the host
// passes, the user-data blob, the effect contexts and the nine exports (caller-pops, 32-bit results).
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace mcx {

// Which effect the host runs the plug-in as.
enum Context : int32_t {
    kContextTransition = 0,
    kContextFilter = 1,
    kContextLayered = 2,
};

// PI_AboutTrack: the length and the size of every buffer of the track.
struct TrackRecord {
    int32_t frameCount;
    int16_t frameHeight;
    int16_t unused6;
    int16_t frameWidth;
    int16_t unused10;
};
static_assert(offsetof(TrackRecord, frameCount) == 0, "track record");
static_assert(offsetof(TrackRecord, frameHeight) == 4, "track record");
static_assert(offsetof(TrackRecord, frameWidth) == 8, "track record");
static_assert(sizeof(TrackRecord) == 12, "track record");

// PI_ComputeFrame, first argument.
struct FrameRecord {
    int32_t unused[3];
    int32_t frame;
};
static_assert(offsetof(FrameRecord, frame) == 12, "frame record");

// PI_ComputeFrame, second argument: context 1 {source, output}; other contexts {source 0,
// source 1, output}. 32-bit pixels, rows top-down, width x 4 bytes a row.
typedef void* BufferList[3];

// PI_AboutPlugin: filled by the plug-in.
struct PluginInfo {
    int16_t interfaceVersion;  // 150
    int16_t unused2;
    int32_t effectKind;        // 2 transition or layered, 1 filter
    uint8_t flag8;
    uint8_t flag9;
    uint8_t unused10[2];
    int32_t effectId;          // 10703 to 10705
    int32_t field16;
    char category[32];
    char name[32];
    char description[256];
    int32_t field340;
    int32_t field344;
    int32_t field348;
    uint8_t field352[3];
    uint8_t unused355;
    int32_t field356;
    uint8_t field360;
    uint8_t field361;
    uint8_t unused362[2];
};
static_assert(offsetof(PluginInfo, effectKind) == 4, "plug-in information");
static_assert(offsetof(PluginInfo, flag8) == 8, "plug-in information");
static_assert(offsetof(PluginInfo, effectId) == 0x0C, "plug-in information");
static_assert(offsetof(PluginInfo, field16) == 0x10, "plug-in information");
static_assert(offsetof(PluginInfo, category) == 0x14, "plug-in information");
static_assert(offsetof(PluginInfo, name) == 0x34, "plug-in information");
static_assert(offsetof(PluginInfo, description) == 0x54, "plug-in information");
static_assert(offsetof(PluginInfo, field340) == 0x154, "plug-in information");
static_assert(offsetof(PluginInfo, field344) == 0x158, "plug-in information");
static_assert(offsetof(PluginInfo, field348) == 0x15C, "plug-in information");
static_assert(offsetof(PluginInfo, field352) == 0x160, "plug-in information");
static_assert(offsetof(PluginInfo, field356) == 0x164, "plug-in information");
static_assert(offsetof(PluginInfo, field360) == 0x168, "plug-in information");
static_assert(offsetof(PluginInfo, field361) == 0x169, "plug-in information");
static_assert(sizeof(PluginInfo) == 364, "plug-in information");

// User data: int32 total size (these 4 bytes and any padding included), then the settings bytes.
struct UserDataBlob {
    int32_t totalSize;
    uint8_t bytes[1];
};
static_assert(offsetof(UserDataBlob, bytes) == 4, "user data");

// Exports and their ordinals.
enum Ordinal : WORD {
    kOrdAboutPlugin = 1,
    kOrdAboutTrack = 2,
    kOrdTerminate = 3,
    kOrdShowDialog = 4,
    kOrdComputeFrame = 5,
    kOrdGetSize = 6,
    kOrdSetContext = 7,
    kOrdSetUserData = 8,
    kOrdGetUserData = 9,
};

typedef int32_t(__cdecl* AboutPluginProc)(PluginInfo* info);
typedef int32_t(__cdecl* AboutTrackProc)(const TrackRecord* track);
typedef int32_t(__cdecl* TerminateProc)();
typedef int32_t(__cdecl* ShowDialogProc)(void* unused, HWND parent);
typedef int32_t(__cdecl* ComputeFrameProc)(const FrameRecord* frame, void* const* buffers);
typedef int32_t(__cdecl* GetSizeProc)();
typedef int32_t(__cdecl* SetContextProc)(int32_t context);
typedef int32_t(__cdecl* SetUserDataProc)(const UserDataBlob* blob);
typedef intptr_t(__cdecl* GetUserDataProc)();  // the blob's address (32 bits in the host), or 0

}  // namespace mcx
