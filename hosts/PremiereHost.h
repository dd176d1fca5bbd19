// One call through the Premiere plug-in interface, seen as the engine's Host: copies what the
// engine needs out of the host's effect, filter or query record, fetches source frames through the
// host's frame callbacks and, when the helper library offers handle services, keeps the settings in
// an engine handle of its own and hands them back to the host's handle.
#pragma once
#include "base/EditorHost.h"
#include "sdk/premiere/PremiereHostLibrary.h"

// The helper library's four handle services; all or none.
class HostHandleProcs {
public:
    // Looks the four up; keeps them only when all four are exported.
    void Resolve();
    bool IsResolved() const { return newHandle != nullptr; }
    void Reset();

    PrNewHandleProc newHandle = nullptr;
    PrDisposeHandleProc disposeHandle = nullptr;
    PrGetHandleSizeProc getHandleSize = nullptr;
    PrSetHandleSizeProc setHandleSize = nullptr;
};

class PremiereHost : public EditorHost {
public:
    enum RecordKind : uint8_t { kEffectRecord = 1, kFilterRecord = 2, kQueryRecord = 3 };

    // A null record handle (or record) leaves the host without sources, destination and settings:
    // IsRecordUsable answers false.
    PremiereHost(int16_t selector, PrEffectRecord** record, int32_t hostKind, bool import);
    PremiereHost(int16_t selector, PrFilterRecord** record, int32_t hostKind, bool import);
    // A set-up-like call over the settings field of a query record: 99 inputs, one frame.
    PremiereHost(PrHandle* querySettings, int32_t hostKind, bool import);
    // Hands touched settings to the host (when they were not handed over already), frees the
    // engine's copy.
    ~PremiereHost() override;

    void GetSourceFrame(int16_t source, PixWorld& out) override;
    int16_t GetSourceCount() override;
    void GetOutputFrame(PixWorld& out) override;
    bool IsFieldRendering() override;
    bool CanFetchFrames() override;
    void GetHostName(Str255 out) override;
    void FetchFrameAt(int32_t frame, int16_t source, PixWorld& out) override;
    bool ReverseFieldOrder() override;
    Handle* GetSettingsHandleRef() override;
    Handle GetSettingsHandle() override;
    bool IsSetupCall() override;
    bool IsRenderCall() override;
    bool IsIdleCall() override;
    bool IsTransition() override;
    bool CanShowFrame() override;
    bool ShowFrame(PixWorld& frame) override;
    HWND GetParentWindow() override;
    void BeginModal() override;
    void EndModal() override;
    // The settings are handed to the host here, so that a failure answers "not saved".
    bool CloseEditorAsking(EffectContext& effect, HWND owner) override;
    bool CloseEditorSaving(EffectContext& effect, HWND owner) override;
    void CallHostNotification() override;

    // The host's frame callbacks; anything thrown while they run is swallowed (answer -1).
    virtual int32_t CallFrameCallback(int32_t frame, int16_t source, PrFrameBufferHandle* buffer, PrRect* area);
    virtual int32_t CallFrameCallback2(int32_t frame, PrFrameBufferHandle* buffer, PrRect* area);

    // False when the record is missing, or a render call has no usable destination frame.
    bool IsRecordUsable();
    bool AreSettingsImported() const { return handleProcs.IsResolved(); }

    // Points out at the frame record's pixels (not copied, not owned). False, with out unchanged,
    // for a missing record or one whose size, row bytes or pixels cannot describe a frame.
    static bool WrapFrameRecord(PrFrameBufferHandle frame, PixWorld& out);
    // The 48-byte record describing world (rows bottom-up unless the world's are top-down).
    static void DescribeWorld(const PixWorld& world, PrFrameBufferRecord& record);

protected:
    // The host's record, null for the other kinds (and when the host gave none).
    PrEffectRecord* EffectRecord() const { return effectRecord; }
    PrFilterRecord* FilterRecord() const { return filterRecord; }
    // Hands the engine's settings to the host's handle; false when they could not all be copied.
    bool ExportSettings();

    Handle settingsHandle = nullptr;
    PrFrameBufferHandle source1Frame = nullptr;
    PrFrameBufferHandle source2Frame = nullptr;
    PrFrameBufferHandle destinationFrame = nullptr;
    PrPrivateData privateData = 0;
    PrEffectFrameProc effectFrameProc = nullptr;
    PrFilterFrameProc filterFrameProc = nullptr;
    int16_t selector = 0;
    int16_t recordFlags = 0;
    int16_t sourceCount = 0;
    int16_t recordRate = 30;
    uint8_t recordKind = kEffectRecord;
    HostHandleProcs handleProcs;
    PrHandle* hostSettingsField = nullptr;
    HWND parentWindow = nullptr;
    uint8_t settingsTouched = 0;

private:
    void ImportSettings(bool import);
    void FindParentWindow();
    void Finish(bool import, int32_t frameCount, int32_t currentFrame);

    PrEffectRecord* effectRecord = nullptr;
    PrFilterRecord* filterRecord = nullptr;
    // Without the host's handle services a saved blob lands here and stays with the engine.
    Handle unsavedSettings = nullptr;
};
