/*
 * Holds what all media share: the image, its alpha mode, the use count and the changed mark, while
 * the subclasses' Update does the loading. Pixels leave in two ways: the last RemoveUse disposes
 * of them, and PurgePixels gives the block back but keeps a claim on it, which the next
 * SetImageBounds uses up.
 */
#include "engine/BaseMedia.h"
#include "engine/MediaFactory.h"
#include "base/Stream.h"
#include "engine/EffectContext.h"
#include "base/Host.h"
#include "imaging/KeptPixels.h"

BaseMedia::BaseMedia(const ContextDependent& owner, uint8_t typeByte, uint8_t alphaMode)
    : PixMapOwner(owner), mTypeByte(typeByte), mAlphaMode(alphaMode)
{
}

// The type byte is asked through the virtual method, so a subclass's own answer is copied rather
// than the stored byte. That method is not const, hence the cast.
BaseMedia::BaseMedia(const ContextDependent& owner, const BaseMedia& other)
    : PixMapOwner(owner), mTypeByte(const_cast<BaseMedia&>(other).GetTypeByte()), mAlphaMode(other.mAlphaMode)
{
}

BaseMedia::~BaseMedia() = default;

PixWorld* BaseMedia::GetPixWorld()
{
    Update(false);
    return &mImage;
}

bool BaseMedia::IsMissing()
{
    return false;
}

bool BaseMedia::IsStill()
{
    return true;
}

uint8_t BaseMedia::GetTypeByte()
{
    return mTypeByte;
}

uint8_t BaseMedia::GetMediaType()
{
    return GetTypeByte();
}

Stream& BaseMedia::Read(Stream& stream)
{
    if (stream.GetError() != noErr)
        return stream;
    StreamVersionGuard guard(stream, 1);
    if (!guard.CheckAccepted(this))
        return stream;
    uint8_t mode = mAlphaMode;
    if (stream.ReadUInt8(mode) == noErr)
        mAlphaMode = mode;
    return stream;
}

Stream& BaseMedia::Write(Stream& stream)
{
    if (stream.GetError() != noErr)
        return stream;
    // Read starts after this byte, at the version, so the 1 written next has to agree with the
    // version its guard accepts.
    stream.WriteUInt8(GetTypeByte());
    stream.WriteInt16(1);
    stream.WriteUInt8(mAlphaMode);
    return stream;
}

int16_t BaseMedia::GetWidth()
{
    return int16_t(GetHost()->GetFrameWidth());
}

int16_t BaseMedia::GetHeight()
{
    return int16_t(GetHost()->GetFrameHeight());
}

bool BaseMedia::IsSameSource(BaseMedia* other)
{
    return other != nullptr && other->GetTypeByte() == GetTypeByte() && other->mAlphaMode == mAlphaMode;
}

bool BaseMedia::NeedsUpdate()
{
    // The pixel test covers a media whose last use ended: its pixels are gone although RemoveUse
    // leaves mChanged alone.
    return mChanged != 0 || !mImage.HasPixels();
}

bool BaseMedia::IsRegistered() const
{
    if (mNext != nullptr)
        return true;
    // The last media of the list links nowhere: look for it.
    EffectContext* context = GetContext();
    for (BaseMedia* m = context != nullptr ? context->FirstMedia() : nullptr; m != nullptr; m = m->GetNextMedia()) {
        if (m == this)
            return true;
    }
    return false;
}

void BaseMedia::AddUse(BaseMedia* media)
{
    if (media != nullptr)
        ++media->mUseCount;
}

void BaseMedia::RemoveUse(BaseMedia* media)
{
    if (media == nullptr)
        return;
    // Each call must match an earlier AddUse. From 0 the count would go to -1, and the next pair
    // of calls would end at -1 again without freeing the pixels.
    --media->mUseCount;
    if (media->mUseCount == 0)
        media->mImage.DisposePixels();
}

int32_t BaseMedia::GetUseCount(const BaseMedia* media)
{
    return media != nullptr ? media->mUseCount : 0;
}

void BaseMedia::SetAlphaMode(uint8_t mode)
{
    if (mode != mAlphaMode) {
        mAlphaMode = mode;
        mChanged = 1;
    }
}

void BaseMedia::PurgePixels()
{
    // Purged every frame: the next frame's image takes the same block instead of fresh pages.
    mPurgedClaim = GiveBackKeptPixelsClaimed(mImage);
    mChanged = 1;
}

void BaseMedia::GetBounds(Rect* out)
{
    // A changed media that still has pixels answers with the bounds it holds; call Update first
    // for the new ones.
    if (!mImage.HasPixels())
        Update(false);
    if (mImage.HasPixels())
        mImage.GetBounds(out);
    else
        GetHost()->GetFrameWorld()->GetBounds(out);
}

bool BaseMedia::SetImageBounds(const Rect& bounds, bool writesEveryPixel, bool* untouched)
{
    if (untouched != nullptr)
        *untouched = false;
    // The claim is good for one call: it is cleared before the way is chosen, so even a plain
    // SetBounds uses it up.
    const uint32_t claim = mPurgedClaim;
    mPurgedClaim = 0;
    bool taken;
    if (!writesEveryPixel)
        taken = mImage.SetBounds(bounds);
    else if (claim != 0)
        taken = TakeKeptPixelsBack(mImage, bounds, claim, untouched);
    else
        taken = TakeKeptPixels(mImage, bounds);
    if (!taken) {
        ShowOutOfMemoryAlert();
        return false;
    }
    return true;
}

void BaseMedia::ApplyAlphaMode()
{
    // Run this once per load: a second inversion would undo the first, as 200 becomes 55 and then
    // 200 again.
    if (mAlphaMode == kNoAlpha)
        mImage.SetAlpha(255);
    else if (mAlphaMode == kInvertAlpha)
        mImage.InvertAlpha();
}

bool BaseMedia::DetectAlphaMode()
{
    if (!mImage.HasPixels())
        return false;
    // Has to look at the alpha before ApplyAlphaMode, which in mode kNoAlpha sets it to 255
    // throughout.
    mAlphaMode = mImage.HasVaryingAlpha() ? kUseAlpha : kNoAlpha;
    return mAlphaMode != kNoAlpha;
}
