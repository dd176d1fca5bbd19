// The stand-alone keyframing program's host: a Premiere host over an effect record that uses the
// record's settings handle in place (no import or export through host handle services), keeps
// edited settings in settings files rather than handing them back, and has no parent window.
#pragma once
#include "hosts/PremiereHost.h"

class EffectContext;

// Writes the effect to its settings file ("*.zfx"), letting the user choose the file when ask is
// set or the file does not exist yet.
typedef void (*MotionistFileSaver)(EffectContext& effect, HWND owner, bool ask);
// Replaces the settings-file writer the close-editor operations use (tests record the calls);
// null (the default) saves through EffectContext::SaveToFile. Not owned.
void SetMotionistFileSaver(MotionistFileSaver saver);

class MotionistHost : public PremiereHost {
public:
    static const int32_t kHostKind = int32_t(0x80000000u);

    // The source count may be replaced by the engine's "ZYPf" 2 resource (none is shipped). The
    // program's settings block is read through a copy when the record states its size; a block of
    // unknown size is not read at all.
    MotionistHost(int16_t selector, PrEffectRecord** record);
    ~MotionistHost() override;

    // Takes the effect's own length.
    bool SetDuration(int32_t frames) override;
    bool IsStandAloneHost() override { return true; }
    void GetHostName(Str255 out) override;
    HWND GetParentWindow() override { return nullptr; }
    // Saving goes to a settings file, never into the host's handle: the result word stays 1.
    bool CloseEditorAsking(EffectContext& effect, HWND owner) override;
    bool CloseEditorSaving(EffectContext& effect, HWND owner) override;
    bool CloseEditorDiscarding(EffectContext& effect, HWND owner) override;

private:
    void CopyProgramSettings();

    Handle mProgramSettings = nullptr;  // the engine's copy of the program's block
};
