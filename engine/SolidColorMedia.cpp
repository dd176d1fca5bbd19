#include "engine/SolidColorMedia.h"
#include "base/Stream.h"
#include "engine/EffectContext.h"
#include "base/Host.h"
#include "imaging/PixWorldBands.h"
#include "port/StringHelpers.h"

SolidColorMedia::SolidColorMedia(EffectContext* context, uint32_t color)
    : SolidColorMedia(*ThrowIfNil(context), color)
{
}

SolidColorMedia::SolidColorMedia(const ContextDependent& owner) : BaseMedia(owner, kSolidColor, kNoAlpha) {}

SolidColorMedia::SolidColorMedia(const ContextDependent& owner, uint32_t color)
    : BaseMedia(owner, kSolidColor, kNoAlpha), mColor(color)
{
}

SolidColorMedia::SolidColorMedia(const ContextDependent& owner, const SolidColorMedia& other)
    : BaseMedia(owner, other), mColor(other.mColor)
{
}

SolidColorMedia::~SolidColorMedia() = default;

BaseMedia* SolidColorMedia::Clone()
{
    return new SolidColorMedia(*this, *this);
}

uint8_t SolidColorMedia::GetMediaType()
{
    return kSolidColor;
}

Stream& SolidColorMedia::Read(Stream& stream)
{
    BaseMedia::Read(stream);
    if (stream.GetError() != noErr)
        return stream;
    StreamVersionGuard guard(stream, 1);
    if (!guard.CheckAccepted(this))
        return stream;
    uint32_t color = mColor;
    if (stream.ReadUInt32(color) == noErr)
        mColor = color;
    return stream;
}

Stream& SolidColorMedia::Write(Stream& stream)
{
    BaseMedia::Write(stream);
    if (stream.GetError() != noErr)
        return stream;
    stream.WriteInt16(1);
    stream.WriteUInt32(mColor);
    return stream;
}

bool SolidColorMedia::IsSameSource(BaseMedia* other)
{
    if (!BaseMedia::IsSameSource(other))
        return false;
    SolidColorMedia* solid = dynamic_cast<SolidColorMedia*>(other);
    return solid != nullptr && solid->mColor == mColor;
}

void SolidColorMedia::Update(bool)
{
    if (!NeedsUpdate())
        return;
    Rect frame;
    GetHost()->GetFrameWorld()->GetBounds(&frame);
    if (SetImageBounds(frame, true)) {
        mImage.GetBounds(&frame);
        FillRectInBands(GetHost(), mImage, frame, mColor);
    }
}

void SolidColorMedia::GetName(Str255 out)
{
    GetIndexedString(421, 3, out, 255);
}

void SolidColorMedia::SetColor(uint32_t color)
{
    if (color != mColor) {
        mColor = color;
        mChanged = 1;
    }
}
