// A Media 100 host: its extra services come in an extension block that the effect record points
// to (offset 60), recognised by its 'M100' signature. Without the block the host offers no extra
// services and no frame fetching.
#pragma once
#include "hosts/PremiereHost.h"

class M100Host : public PremiereHost {
public:
    static constexpr int32_t kHostKind = 0x80;
    // API levels: what a signed block offers, and what a host without one is taken for.
    static constexpr int16_t kSignedLevel = 0x400;
    static constexpr int16_t kUnsignedLevel = 0x202;

    M100Host(int16_t selector, PrEffectRecord** record);
    // A filter record keeps no extension block: read with the filter record's own offsets, the host
    // offers what a Media 100 host without the block does.
    M100Host(int16_t selector, PrFilterRecord** record);
    ~M100Host() override;

    bool HasVideoSpecs() override;
    // Term B / term A; 1.0 without the block's aspect terms or when either term is 0.
    float GetPixelAspect() override;
    bool HasPixelAspect() override;
    bool HasQualitySetting() override;
    bool HasExtendedInfo() override;
    bool GetVideoSpecs(int32_t* width, int32_t* height, float* rate) override;
    bool IsDraftQuality() override;
    bool CanShowFrame() override;
    bool HasTimeCode() override;
    bool ShowFrame(PixWorld& frame) override;
    uint8_t GetTimeCodeFormat() override;  // 0 PAL, 2 drop-frame, else 1
    int32_t GetStartTimeCode() override;
    void BeginModal() override;
    void EndModal() override;
    void CallHostNotification() override;

    bool HasNotificationCallback() const { return notifyProc != nullptr; }
    int16_t GetApiLevel() const { return apiLevel; }
    int16_t GetBlockVersion() const { return blockVersion; }

private:
    // Reads the block (when there is a signed one) and settles the field flags.
    void ReadExtensionBlock(const PrM100Block* block);

    int16_t apiLevel = kUnsignedLevel;
    int16_t blockVersion = 0;
    int16_t frameHeight = 0;
    int16_t frameWidth = 0;
    uint8_t palFlag = 0;
    uint8_t dropFrameFlag = 0;
    int32_t startTimeCode = 0;
    PrM100NotifyProc notifyProc = nullptr;
    uint8_t draftFlag = 0;
    PrM100ShowFrameProc showFrameProc = nullptr;
    int16_t aspectA = 0;
    int16_t aspectB = 0;
};
