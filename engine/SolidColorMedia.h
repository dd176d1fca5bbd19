// One colour over the host's frame; the colour's own alpha byte is the alpha.
#pragma once
#include "engine/BaseMedia.h"
#include "engine/EngineConstants.h"

class SolidColorMedia : public BaseMedia {
public:
    explicit SolidColorMedia(const ContextDependent& owner);  // opaque black
    SolidColorMedia(const ContextDependent& owner, uint32_t color);
    SolidColorMedia(const ContextDependent& owner, const SolidColorMedia& other);
    SolidColorMedia(EffectContext* context, uint32_t color);
    ~SolidColorMedia() override;

    BaseMedia* Clone() override;
    uint8_t GetMediaType() override;  // 2
    Stream& Read(Stream& stream) override;
    Stream& Write(Stream& stream) override;
    bool IsSameSource(BaseMedia* other) override;
    // Fills the image with the colour whenever an update is due; changed stays set.
    void Update(bool detectAlpha) override;
    void GetName(Str255 out) override;  // "Solid Color"

    // ARGB, alpha in the top byte: the pixel word of a PixWorld.
    uint32_t GetColor() const { return mColor; }
    // Stores it and sets changed, only when one of the four bytes differs.
    void SetColor(uint32_t color);

private:
    uint32_t mColor = ColorBlack;
};
