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
    // Fills the image with the colour whenever an update is due; changed stays set. An image that
    // still holds the colour in every pixel from its last fill is not filled again.
    void Update(bool detectAlpha) override;
    // Update in two steps, for a channel showing the colour that would copy the image at once: the
    // image takes the frame's bounds (false when it cannot; the alert was shown), then the image
    // (as Update would) and `along` are filled with the colour in one banded pass: true when
    // `along` was (it must hold pixels of the image's bounds), else only the image is filled.
    bool TakeFrameBounds();
    bool FillAlong(PixWorld* along);
    void GetName(Str255 out) override;  // "Solid Color"

    // ARGB, alpha in the top byte: the pixel word of a PixWorld.
    uint32_t GetColor() const { return mColor; }
    // Stores it and sets changed, only when one of the four bytes differs.
    void SetColor(uint32_t color);

private:
    // The whole image in the colour.
    void FillOwn(const Rect& bounds);

    uint32_t mColor = ColorBlack;
    // The image holds mFilledColor in every pixel of mFilledBounds: set by a whole fill, cleared
    // when the image takes a block other than its own untouched one (a block given back may have
    // been written by another user) or new bounds. Only this class writes the image.
    bool mFilled = false;
    uint32_t mFilledColor = 0;
    Rect mFilledBounds = {0, 0, 0, 0};
};
