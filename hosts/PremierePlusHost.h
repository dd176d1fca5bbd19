// Premiere-compatible hosts that offer more than Premiere through their helper library: a monitor
// the engine can show frames in, a timeline cursor, a start time code, the project's video size
// and rate, and a draft flag. The exports are named by string ids from a string base: 220 generic
// ("FX_..."), 200 Montage ("MT_..."), 90 DVision ("DV_...").
#pragma once
#include "hosts/PremiereHost.h"

class PremierePlusHost : public PremiereHost {
public:
    // What a procedure the host does not offer answers: every test for success fails.
    static constexpr int32_t kUnboundProc = -192;

    PremierePlusHost(int16_t selector, PrEffectRecord** record, int32_t hostKind, int16_t stringBase);
    PremierePlusHost(int16_t selector, PrFilterRecord** record, int32_t hostKind, int16_t stringBase);
    // The effect query's host: host-kind word 0, no host services.
    explicit PremierePlusHost(PrHandle* querySettings);
    ~PremierePlusHost() override;

    void SetCurrentFrame(int32_t frame, bool moveHostCursor) override;
    bool HasVideoSpecs() override;
    bool HasQualitySetting() override;
    bool GetVideoSpecs(int32_t* width, int32_t* height, float* rate) override;
    bool IsDraftQuality() override;
    bool CanSetTimeCursor() override;
    bool CanGetTimeCursor() override;
    bool CanShowFrame() override;
    bool HasTimeCode() override;
    bool SetTimeCursor(int32_t frame) override;
    bool GetTimeCursor(int32_t* frame) override;
    // Stretched to the host's video size when it differs, then handed to the host's monitor.
    bool ShowFrame(PixWorld& frame) override;
    int32_t GetStartTimeCode() override;
    // The editor's modal steps only: these hosts redraw their own windows.
    void BeginModal() override;
    void EndModal() override;

protected:
    PrTakeFrameProc takeFrameProc = nullptr;
    PrGetTimeCodeProc getTimeCodeProc = nullptr;
    PrSetTimeCursorProc setTimeCursorProc = nullptr;
    PrSetTimeCursorExProc setTimeCursorExProc = nullptr;
    PrGetTimeCursorProc getTimeCursorProc = nullptr;
    PrGetVideoSpecsProc getVideoSpecsProc = nullptr;
    uint8_t draftFlag = 0;

private:
    // Set-up calls bind all six, other calls only the video specs; without a helper library or a
    // string base, none.
    void BindProcs(int16_t stringBase);
};

// Reads a start time code text ("HH:MM:SS:FF"; fewer fields count from the right) as a frame
// count: format 0 at 25 frames a second, 1 at 30, 2 at 30 with drop-frame numbering. Text that
// holds no digits counts 0.
int32_t TimeCodeTextToFrames(const char* text, uint8_t format);
