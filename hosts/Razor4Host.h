// The host of one set-up call or one execute pass of the later Razor interface: a view over the
// host's parameter record, its frame buffers and the engine-owned settings copy.
#pragma once
#include "base/EditorHost.h"
#include "sdk/razor/Razor4Records.h"

#include <vector>

class XSyncObj;

class Razor4Host : public EditorHost {
public:
    static constexpr int32_t kHostKind = 2;
    enum CallKind : uint8_t { kSetupCall = 0, kRenderCall = 1, kIdleCall = 2 };

    // Set-up: no images; the record may be absent. Render (field 0, 1 or 2): views over the
    // record's buffers; the record must pass IsRenderable. Throws LException when an image or the
    // settings copy cannot be made.
    Razor4Host(CallKind callKind, razor4::FormatRecord* instance, int32_t kind, razor4::ParamRecord* record,
               uint8_t field);
    ~Razor4Host() override;

    // Present, with an output buffer and size, a source count the pointer array holds, and the
    // format of every source that has pixels.
    static bool IsRenderable(const razor4::ParamRecord* record);

    // Serialise execute calls and frame display; process-wide.
    static XSyncObj* RenderMutex();
    static XSyncObj* DisplayMutex();
    // Tests stand in a mutex whose wait fails; answers the one in force before.
    static XSyncObj* ReplaceRenderMutexForTest(XSyncObj* mutex);

    void GetSourceFrame(int16_t source, PixWorld& out) override;
    int16_t GetSourceCount() override { return sourceCount; }
    void GetOutputFrame(PixWorld& out) override;
    bool IsFieldRendering() override { return field != 0; }
    bool IsSecondField() override { return field == 2; }
    bool CanFetchFrames() override;
    bool HasVideoSpecs() override { return true; }
    bool HasQualitySetting() override { return true; }
    bool GetVideoSpecs(int32_t* width, int32_t* height, float* rate) override;
    bool IsDraftQuality() override;
    void GetHostName(Str255 out) override;
    // Asks the host's fetch callback for the frame (plus the start offset) into out.
    void FetchFrameAt(int32_t frame, int16_t source, PixWorld& out) override;

    Handle* GetSettingsHandleRef() override { return &settingsHandle; }
    Handle GetSettingsHandle() override { return settingsHandle; }
    bool IsSetupCall() override { return callKind == kSetupCall; }
    bool IsRenderCall() override { return callKind == kRenderCall; }
    bool IsIdleCall() override { return callKind == kIdleCall; }
    bool IsTransition() override { return sourceCount > 1; }
    bool HasTimeCode() override { return true; }
    // The host's monitor: its context and module are known and its playlist is not busy.
    bool CanShowFrame() override;
    bool ShowFrame(PixWorld& frame) override;
    int32_t GetStartTimeCode() override;
    HWND GetParentWindow() override;

private:
    CallKind callKind;
    int16_t sourceCount;
    std::vector<PixWorld*> sources;
    PixWorld output;
    uint8_t field;
    Handle settingsHandle;
    razor4::FormatRecord* instance;
    int32_t kind;
    razor4::ParamRecord* record;
};
