// The MCXpress exports PI_AboutPlugin ... PI_GetUserData (ordinals 1 to 9, caller-pops). Nothing
// thrown may reach the host: every export catches at its boundary.
#include "hosts/MCXEntries.h"
#include "hosts/MCXHost.h"
#include "engine/RunHostEffect.h"
#include "sdk/mcx/MCXPlugin.h"

#include <cstring>
#include <new>

namespace {

const int32_t kFailed = 1;  // the family's error result
const int32_t kSizeAnswer = 3;

struct ContextTexts {
    int32_t kind;
    int32_t effectId;
    UINT categoryString;
    UINT nameString;
    int32_t field356;
};
const ContextTexts kContextTexts[3] = {
    {2, 10703, 7, 12, 1},   // "Zelko FX", "Zelko Transition FX"
    {1, 10704, 8, 10, 0},   // "Filter", "Zelko Filter FX"
    {2, 10705, 9, 11, 0},   // "Filter", "Zelko Layered FX"
};
const UINT kDescriptionString = 42402;

void LoadText(UINT id, char* buffer, int size)
{
    if (LoadStringA(GetResourceModule(), id, buffer, size) <= 0)
        buffer[0] = 0;
}

// "ReverseFields" of section "VDM" in MCX.ini (the Windows folder): non-zero keeps the order.
bool ReadReverseFieldOrder()
{
    return GetPrivateProfileIntA("VDM", "ReverseFields", 0, "MCX.ini") == 0;
}

// The blob must hold its own size field, and no more than the block it lives in.
bool BlobIsReadable(const mcx::UserDataBlob* blob, int32_t* total)
{
    if (IsBadReadPtr(blob, sizeof(int32_t)))
        return false;
    const int32_t size = blob->totalSize;
    if (size < 4)
        return false;
    const SIZE_T block = GlobalSize(reinterpret_cast<HGLOBAL>(const_cast<mcx::UserDataBlob*>(blob)));
    if (block != 0 ? SIZE_T(size) > block : IsBadReadPtr(blob, UINT_PTR(size)) != 0)
        return false;
    *total = size;
    return true;
}

// A frame size that images can be made of.
bool UsableFrameSize(const MCXpressState& state)
{
    return state.frameWidth > 0 && state.frameHeight > 0 && state.frameWidth <= XGWorld::kMaxWidth;
}

}  // namespace

extern "C" {

int32_t __cdecl PI_AboutPlugin(mcx::PluginInfo* info)
{
    try {
        if (info == nullptr)
            return kFailed;
        const int32_t context = TheMCXpressState().context;
        const bool known = context >= 0 && context <= 2;
        info->interfaceVersion = 150;
        info->flag8 = 0;
        info->flag9 = 0;
        if (known) {
            const ContextTexts& t = kContextTexts[context];
            info->effectKind = t.kind;
            info->effectId = t.effectId;
            info->field16 = 0;
            LoadText(t.categoryString, info->category, sizeof(info->category));
            LoadText(t.nameString, info->name, sizeof(info->name));
            info->field356 = t.field356;
        }
        LoadText(kDescriptionString, info->description, sizeof(info->description));
        info->field340 = 0;
        info->field344 = 1;
        info->field348 = 1;
        std::memset(info->field352, 0, sizeof(info->field352));
        info->field360 = 0;
        info->field361 = 1;
        return 0;
    } catch (...) {
        return kFailed;
    }
}

int32_t __cdecl PI_AboutTrack(const mcx::TrackRecord* track)
{
    try {
        if (track == nullptr)
            return kFailed;
        MCXpressState& state = TheMCXpressState();
        state.ClearCaches();
        state.frameCount = track->frameCount;
        state.frameWidth = track->frameWidth;
        state.frameHeight = track->frameHeight;
        state.reverseFieldOrder = ReadReverseFieldOrder();
        return 0;
    } catch (...) {
        return kFailed;
    }
}

int32_t __cdecl PI_Terminate()
{
    try {
        MCXpressState& state = TheMCXpressState();
        state.ClearCaches();
        state.DisposeSettings();
        state.FreeHandedOutBlob();
        state.edited = false;
        return 0;
    } catch (...) {
        return kFailed;
    }
}

int32_t __cdecl PI_ShowDialog(void*, HWND parent)
{
    MCXpressHost* host = nullptr;
    try {
        MCXpressState& state = TheMCXpressState();
        host = new MCXpressHost(state, MCXpressHost::kSetupCall, nullptr, nullptr, nullptr, parent);
        host->StoreDuration(state.frameCount);
        host->SetCurrentFrameClamped(0);
        if (RunHostEffect(*host) == 0)
            state.edited = true;  // the host's stale copy must not overwrite these now
    } catch (...) {
        try {
            if (host != nullptr)
                host->ShowOutOfMemoryAlert();
        } catch (...) {
        }
    }
    delete host;
    return 0;
}

int32_t __cdecl PI_ComputeFrame(const mcx::FrameRecord* frame, void* const* buffers)
{
    MCXpressHost* host = nullptr;
    int32_t answer = 0;
    try {
        MCXpressState& state = TheMCXpressState();
        const bool filter = state.context == 1;
        if (frame == nullptr || buffers == nullptr || buffers[0] == nullptr || buffers[1] == nullptr ||
            (!filter && buffers[2] == nullptr) || !UsableFrameSize(state))
            return kFailed;
        void* source1 = filter ? buffers[0] : buffers[1];
        void* output = filter ? buffers[1] : buffers[2];
        host = new MCXpressHost(state, MCXpressHost::kRenderCall, buffers[0], source1, output, nullptr);
        host->StoreDuration(state.frameCount);
        host->SetCurrentFrameClamped(frame->frame);
        host->CaptureSourceFrames();
        // A frame that did not render is not passed off as finished.
        if (RunHostEffect(*host) != 0)
            answer = kFailed;
    } catch (...) {
        answer = kFailed;
        try {
            if (host != nullptr)
                host->ShowOutOfMemoryAlert();
        } catch (...) {
        }
    }
    delete host;
    return answer;
}

int32_t __cdecl PI_GetSize()
{
    return kSizeAnswer;
}

int32_t __cdecl PI_SetContext(int32_t context)
{
    TheMCXpressState().context = context;
    return 0;
}

int32_t __cdecl PI_SetUserData(const mcx::UserDataBlob* blob)
{
    try {
        MCXpressState& state = TheMCXpressState();
        if (state.edited)
            return 0;  // the user's new settings win until the host has fetched them
        int32_t total = 0;
        if (blob != nullptr && !BlobIsReadable(blob, &total))
            return kFailed;
        // Copied before the old blob goes: the host may hand back the very block it was given.
        Handle settings = nullptr;
        if (blob != nullptr) {
            settings = NewMemHandle(total - 4);
            if (settings != nullptr && total > 4 && settings->data == nullptr) {
                DisposeMemHandle(settings);
                settings = nullptr;
            }
            if (settings != nullptr && total > 4)
                std::memcpy(settings->data, blob->bytes, size_t(total - 4));
        }
        state.DisposeSettings();
        state.FreeHandedOutBlob();
        if (blob != nullptr && settings == nullptr)
            return kFailed;
        state.settings = settings;
        return 0;
    } catch (...) {
        return kFailed;
    }
}

intptr_t __cdecl PI_GetUserData()
{
    try {
        MCXpressState& state = TheMCXpressState();
        state.FreeHandedOutBlob();
        const int32_t n = state.settings != nullptr ? GetMemHandleSize(state.settings) : 0;
        if (n <= 0) {
            state.edited = false;
            return 0;
        }
        if (n > INT32_MAX - 8)
            return 0;
        const int32_t total = ((n + 4) & ~3) + 4;
        void* block = reinterpret_cast<void*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, SIZE_T(total)));
        if (block == nullptr)
            return 0;  // the edited flag stays: the host has not got the settings
        mcx::UserDataBlob* blob = static_cast<mcx::UserDataBlob*>(block);
        blob->totalSize = total;
        std::memcpy(blob->bytes, state.settings->data, size_t(n));
        state.handedOutBlob = block;
        state.edited = false;
        return reinterpret_cast<intptr_t>(block);
    } catch (...) {
        return 0;
    }
}

}  // extern "C"
