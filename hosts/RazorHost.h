// The host of one set-up request or one render pass of the first-generation Razor interface:
// a view over the host's effect record, its frame buffers and its settings memory.
#pragma once
#include "base/EditorHost.h"
#include "sdk/razor/RazorRecords.h"

class RazorHost : public EditorHost {
public:
    static constexpr int32_t kSetupCall = razor::kRequestSetup;
    static constexpr int32_t kRenderCall = razor::kRequestRender;

    // Set-up (call kind 3): empty images; the record may be absent. Render (call kind 4): views
    // over the record's buffers, keeping only `field` when it is not 0; the record must pass
    // IsRenderable. Throws LException when the views cannot be made.
    RazorHost(int32_t hostKind, int32_t callKind, razor::EffectRecord* record, int16_t sourceCount,
              uint8_t field);
    // Hands the settings memory (possibly a new block) back to the record.
    ~RazorHost() override;

    // A record a render pass can be built on: present, with a frame header of a usable size and
    // an output buffer.
    static bool IsRenderable(const razor::EffectRecord* record);
    // The frame size of the record's header, as 16-bit values.
    static int16_t HeaderWidth(const razor::EffectRecord* record);
    static int16_t HeaderHeight(const razor::EffectRecord* record);

    void GetSourceFrame(int16_t source, PixWorld& out) override;
    int16_t GetSourceCount() override { return sourceCount; }
    void GetOutputFrame(PixWorld& out) override;
    bool IsFieldRendering() override { return field != 0; }
    bool IsSecondField() override { return field == 2; }
    bool CanFetchFrames() override { return true; }
    bool HasVideoSpecs() override { return record != nullptr; }
    bool HasQualitySetting() override { return record != nullptr; }
    bool GetVideoSpecs(int32_t* width, int32_t* height, float* rate) override;
    bool IsDraftQuality() override;
    void GetHostName(Str255 out) override;
    // Asks the host helper library's frame function for frame `frame` of `source` into out.
    void FetchFrameAt(int32_t frame, int16_t source, PixWorld& out) override;

    Handle* GetSettingsHandleRef() override { return &settingsHandle; }
    Handle GetSettingsHandle() override { return settingsHandle; }
    bool IsSetupCall() override { return callKind == kSetupCall; }
    bool IsRenderCall() override { return callKind == kRenderCall; }
    bool IsIdleCall() override { return callKind == 0; }
    bool IsTransition() override { return sourceCount > 1; }
    bool HasTimeCode() override { return record != nullptr; }
    int32_t GetStartTimeCode() override;
    HWND GetParentWindow() override { return parentWindow; }

private:
    int32_t callKind;
    razor::EffectRecord* record;
    int16_t sourceCount;
    PixWorld source0;
    PixWorld source1;
    PixWorld output;
    Handle settingsHandle;
    razor::GetCallBackProcAddressProc frameLookup;
    bool frameLookupResolved;
    HWND parentWindow;
    uint8_t field;
};
