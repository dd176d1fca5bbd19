// Frames of one host input.
#pragma once
#include "engine/BaseMedia.h"

class EditorHost;

class HostMedia : public BaseMedia {
public:
    // The input is limited to the host's inputs (the last one when beyond).
    HostMedia(const ContextDependent& owner, int16_t input, uint8_t alphaMode);
    HostMedia(const ContextDependent& owner, const HostMedia& other);
    HostMedia(EffectContext* context, int16_t input, uint8_t alphaMode);
    ~HostMedia() override;

    BaseMedia* Clone() override;
    bool IsStill() override;
    uint8_t GetMediaType() override;  // 3 + input
    Stream& Read(Stream& stream) override;
    Stream& Write(Stream& stream) override;
    bool IsSameSource(BaseMedia* other) override;
    bool NeedsUpdate() override;
    void Update(bool detectAlpha) override;
    void GetName(Str255 out) override;  // "Video 1", "Video 2", ...

    int16_t GetInput() const { return mInput; }

    // Proxy pictures of the editor when it shows no host frames: bitmap 2101 + input, at most 2103.
    static constexpr int16_t kFirstProxyBitmap = 2101;
    static constexpr int16_t kLastProxyBitmap = 2103;

private:
    void SetInputLimited(int16_t input);
    void DrawProxyPicture();
    // The host's frame at the current time, brought to the size of the engine's frame.
    void FetchHostFrame(EditorHost& host, const Rect& frame);

    int32_t mLastFetchFrame = -1;
    int16_t mInput = 0;
};
