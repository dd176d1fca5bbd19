// A DVision host: the generic services under the "DV_" export names (string base 90). Its
// set-up calls and its timeline count fields, so the engine halves frame numbers on the way in
// and doubles them on the way out; a render over an effect of the host's "any length" (32767
// frames) is rescaled to the effect's own duration.
#pragma once
#include "hosts/PremierePlusHost.h"

class DVisionHost : public PremierePlusHost {
public:
    static constexpr int32_t kHostKind = 8;
    static constexpr int16_t kStringBase = 90;
    // The frame count of an effect whose length the host leaves to the effect.
    static constexpr int32_t kOpenLength = 32767;

    DVisionHost(int16_t selector, PrEffectRecord** record);
    DVisionHost(int16_t selector, PrFilterRecord** record);
    ~DVisionHost() override;

    bool SetDuration(int32_t frames) override;
    void FetchFrameAt(int32_t frame, int16_t source, PixWorld& out) override;
    bool ReverseFieldOrder() override;
    bool SetTimeCursor(int32_t frame) override;
    bool GetTimeCursor(int32_t* frame) override;
    // The host's callbacks, called as they are.
    int32_t CallFrameCallback(int32_t frame, int16_t source, PrFrameBufferHandle* buffer, PrRect* area) override;
    int32_t CallFrameCallback2(int32_t frame, PrFrameBufferHandle* buffer, PrRect* area) override;

    int32_t GetSavedCurrentFrame() const { return savedCurrentFrame; }
    int32_t GetSavedFrameCount() const { return savedFrameCount; }

private:
    void AdjustForFields();

    int32_t savedCurrentFrame = 0;
    int32_t savedFrameCount = 0;
};
