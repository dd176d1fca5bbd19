// The MCXpress host. Unlike the other families this interface keeps state in the engine between
// calls: the effect context, the track description, the settings, the flag that protects freshly
// edited settings from the host's stale copy, and the first source frames of the track, from which
// the editor's frame fetches are served (dialog calls carry no pixels).
#pragma once
#include "base/EditorHost.h"
#include "imaging/PixWorld.h"

// Process-wide; emptied at termination and when the engine is unloaded.
struct MCXpressState {
    ~MCXpressState();

    int32_t context = 0;  // 0 transition, 1 filter, 2 layered effect
    int32_t frameCount = 0;
    int16_t frameWidth = 0;
    int16_t frameHeight = 0;
    bool reverseFieldOrder = true;
    Handle settings = nullptr;        // the settings bytes as the engine sees them
    void* handedOutBlob = nullptr;    // fixed global block last given to the host
    bool edited = false;              // saved by the user, not fetched by the host yet
    PixWorld cachedSource0;
    PixWorld cachedSource1;

    void DisposeSettings();
    void FreeHandedOutBlob();
    void ClearCaches();
};

MCXpressState& TheMCXpressState();

class MCXpressHost : public EditorHost {
public:
    static const int32_t kHostKind = 4;
    enum CallKind : uint8_t { kIdleCall = 0, kSetupCall = 1, kRenderCall = 2 };

    // Buffers are frame width x frame height, 32 bits, rows top-down; null gives an image without
    // pixels. Throws when the frame size cannot describe an image.
    MCXpressHost(MCXpressState& state, CallKind kind, void* source0, void* source1, void* output, HWND parent);
    ~MCXpressHost() override;

    void GetSourceFrame(int16_t source, PixWorld& out) override;
    int16_t GetSourceCount() override;
    void GetOutputFrame(PixWorld& out) override;
    // The host passes single fields as frames more than twice as wide as high.
    bool IsFieldRendering() override;
    bool CanFetchFrames() override;
    void GetHostName(Str255 out) override;
    // Served from the cached first frames of the track; t is not used.
    void FetchFrameAt(int32_t frame, int16_t source, PixWorld& out) override;
    bool ReverseFieldOrder() override;

    Handle* GetSettingsHandleRef() override { return &state.settings; }
    Handle GetSettingsHandle() override { return state.settings; }
    bool IsSetupCall() override { return callKind == kSetupCall; }
    bool IsRenderCall() override { return callKind == kRenderCall; }
    bool IsIdleCall() override { return callKind == kIdleCall; }
    bool IsTransition() override { return true; }
    HWND GetParentWindow() override { return parentWindow; }

    // Keeps copies of small whole-frame sources for later dialog calls, once per track.
    void CaptureSourceFrames();

private:
    MCXpressState& state;
    uint8_t callKind;
    PixWorld source0;
    PixWorld source1;
    PixWorld output;
    HWND parentWindow;
};
