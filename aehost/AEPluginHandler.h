// Runs one hosted filter plug-in for one plug-in filter of an effect: owns the in and out records,
// the parameter array, the output world and the extra area every command passes, sends the
// commands in protocol order, carries global, sequence and frame data between them, converts a
// frame between the engine's pixel order (B, G, R, A) and the plug-in's (A, R, G, B), and keeps its
// record in the settings stream. The callbacks come back into it through effect_ref.
#pragma once
#include "aehost/AEParamList.h"
#include "aehost/CPluginFilterEntrypoint.h"
#include "base/HostDependent.h"
#include "engine/ParamDescription.h"
#include "filters/framework/PluginFilterHandler.h"
#include "media/FileSpec.h"
#include "sdk/aefx/AEPluginInterface.h"
#include <cstdint>
#include <memory>
#include <set>

class BaseTrack;
class KeyFrameList;
class PixWorld;
class XMenu;
struct PluginRecord;

class AEPluginHandler : public PluginFilterHandler, public HostDependent {
public:
    static constexpr OSType kApplicationId = 'ZEfx';
    static constexpr int32_t kTimeScale = 30;
    static constexpr uint32_t kMaxParams = 1000;     // beyond, the ids of points' Y components collide
    static_assert(2 * kMaxParams <= uint32_t(kHostedParamIndexLimit), "stored keyframes keep every hosted id");
    static constexpr uint32_t kFirstChoiceId = 10000;
    static constexpr int16_t kMaxPopupChoices = 256;

    AEPluginHandler(Host* host, BaseTrack* owner, uint8_t moduleId);
    ~AEPluginHandler() override;
    AEPluginHandler(const AEPluginHandler&) = delete;
    AEPluginHandler& operator=(const AEPluginHandler&) = delete;

    // Binding and the settings record.
    void LoadPlugin() override;
    void Read(Stream& stream) override;
    void Write(Stream& stream) override;
    void GetPluginName(Str255 out) override;
    void GetPluginFile(FileSpec& out) const;
    // Renders the frame in place through the plug-in, with parameter values from keys.
    void Apply(PixWorld* frame, KeyFrameList* keys) override;

    // Protocol.
    void SetCommand(int32_t command) { mCommand = command; }
    PF_Err CallAEPlugin();
    int16_t GlobalSetup();
    int16_t SequenceSetup(PixWorld* input, PixWorld* output);
    int16_t SequenceSetdown();
    int16_t DoDialog();
    int16_t FrameSetup(PixWorld* input, PixWorld* output);
    int16_t Render(PixWorld* input, PixWorld* output);
    int16_t FrameSetdown();

    void ResetOutData();
    void InitInData();
    void SetTimeFields();
    void SetInputSize(const Rect& bounds);
    void TakeOutData();
    void FillInputWorld(PixWorld* world);
    void FillOutputWorld(PixWorld* world);

    // Parameters.
    int16_t BuildParams();
    // Only while BuildParams runs the parameter set-up; at any other time 512 and nothing added.
    int16_t AddParam(int32_t index, const PF_ParamDef& def);
    void MakeParamIds(uint32_t index, const PF_ParamDef& def, int32_t& firstId, int32_t& secondId) const;
    uint32_t GetParamCount();
    void CopyParamEntry(uint32_t index, AEParamEntry& out);
    void GetParamEntry(uint32_t index, PF_ParamDef& out);
    void GetParamName(uint32_t id, Str255 out);
    XMenu* BuildPopupMenu(uint32_t id);  // the caller frees it with DeleteNativeMenu
    void CheckoutParamValues();
    void SetNumberValue(uint32_t index, float value, int16_t component);
    void SetChoiceValue(uint32_t index, int32_t value);
    void SetColorValue(uint32_t index, uint32_t engineColour);
    int32_t CheckoutParam(int32_t index, int32_t time, int32_t timeStep, uint32_t timeScale, PF_ParamDef* out);
    int32_t CheckinParam(PF_ParamDef* def) { return 0; }

    // Worlds made by the plug-in through new_world; the handler frees what the plug-in leaves.
    PF_Err NewWorld(int32_t width, int32_t height, int32_t flags, PF_EffectWorld* world);
    PF_Err DisposeWorld(PF_EffectWorld* world);

    bool IsBound() const { return mEntry.IsValid(); }
    uint8_t GetModuleId() const { return mModuleId; }
    const CPluginFilterEntrypoint& GetEntry() const { return mEntry; }
    PF_InData& GetInData() { return mInData; }
    PF_OutData& GetOutData() { return mOutData; }
    PF_ParamDef** GetParams() const { return mParams; }
    KeyFrameList* GetKeys() const { return mKeys; }

private:
    void ReleaseBinding();
    void SeedChoiceDefaults();
    int32_t FindIndexOfId(uint32_t id, bool& yComponent);
    int32_t ParamCode(uint32_t index) const { return int32_t(mModuleId) * 65536 + int32_t(index); }
    PF_ParamDef* ParamAt(uint32_t index) const;

    CPluginFilterEntrypoint mEntry;
    KeyFrameList* mKeys = nullptr;
    bool mGlobalSetUp = false;
    bool mAcceptingParams = false;  // while BuildParams has the plug-in declare its parameters
    bool mSequenceSetUp = false;
    BaseTrack* mOwner;
    std::unique_ptr<AEParamList> mParamList;
    PF_ParamDef** mParams = nullptr;
    HMODULE mResourceModule = nullptr;
    int32_t mCommand = 0;
    PF_InData mInData;
    PF_OutData mOutData;
    PF_EffectWorld mOutput;
    uint8_t mExtra[120];
    uint32_t mSerialValue = 0;
    uint8_t mModuleId;
    std::set<PixWorld*> mWorlds;
};

// Fills a world from an engine image; pixel address and row bytes in the image's storage order.
void FillEffectWorld(const PixWorld& image, PF_EffectWorld& world);
// FillEffectWorld, then the image's address in the first reserved word.
void AttachEffectWorld(PixWorld* image, PF_EffectWorld& world);
// Frees a menu of BuildPopupMenu; nothing for null.
void DeleteNativeMenu(XMenu* menu);
// The plug-in's global set-down, at unload, with the global data its record keeps.
void SendGlobalSetdown(PluginRecord& record);
// The handler maker the plug-in filter slot calls.
PluginFilterHandler* MakeAEPluginHandler(Host* host, BaseTrack* owner, uint8_t moduleId);
