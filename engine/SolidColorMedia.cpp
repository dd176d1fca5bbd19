/*
 * Keeps an image of the frame's size in one colour and avoids writing it again while its pixels
 * still hold that colour. Update first calls TakeFrameBounds, which clears mFilled when the pixel
 * block or the bounds changed, and then FillAlong, which relies on that flag to choose what to
 * fill. Reading or setting a colour writes no pixels; the new colour reaches the image at a later
 * fill.
 */
#include "engine/SolidColorMedia.h"
#include "base/Stream.h"
#include "engine/EffectContext.h"
#include "base/Host.h"
#include "imaging/PixWorldBands.h"
#include "imaging/WorkCost.h"
#include "port/QuickDraw.h"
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

// Only the colour is taken from other here; mFilled starts false, so the copy fills its own image
// at its first fill.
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
    // Starts from the present colour and is stored only after a good read, so a failed read leaves
    // mColor as it was.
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
    if (NeedsUpdate() && TakeFrameBounds())
        FillAlong(nullptr);
}

bool SolidColorMedia::TakeFrameBounds()
{
    // Noted before SetImageBounds, which may exchange the block; comparing addresses afterwards
    // shows whether the image kept its own.
    const uint8_t* held = mImage.pixels;
    Rect frame;
    GetHost()->GetFrameWorld()->GetBounds(&frame);
    // The block purged after the last frame comes back as it was left while no other image has
    // had it since: its pixels still hold the colour.
    bool untouched = false;
    const bool taken = SetImageBounds(frame, true, &untouched);
    const bool same = held != nullptr ? mImage.pixels == held : untouched;
    if (!taken || !same || !EqualRect(&mFilledBounds, &mImage.bounds))
        mFilled = false;
    return taken;
}

bool SolidColorMedia::FillAlong(PixWorld* along)
{
    Rect bounds;
    mImage.GetBounds(&bounds);
    // The colour is compared as well, because SetColor and Read change mColor without clearing
    // mFilled.
    const bool fillOwn = !(mFilled && mFilledColor == mColor);
    if (along == nullptr || !mImage.HasPixels() || !along->HasPixels() || !EqualRect(&along->bounds, &bounds) ||
        bounds.bottom <= bounds.top || bounds.right <= bounds.left) {
        if (fillOwn)
            FillOwn(bounds);
        return false;
    }
    if (!fillOwn) {
        // What a copy would bring is the colour itself.
        FillRectInBands(GetHost(), *along, bounds, mColor);
        return true;
    }
    // Both images' stores in one pass: what a copy would read back is the colour itself.
    static WorkCost fillPairCost;
    const int rows = bounds.bottom - bounds.top;
    // The work per row counts both images, so a 720-pixel row counts 1440. Bands count from 0:
    // with bounds.top 10, from 0 and to 16 become top 10 and bottom 26, the bottom being
    // exclusive.
    RunRowsInBands(GetHost(), fillPairCost, rows, 2 * (bounds.right - bounds.left), [&](int from, int to) {
        Rect part = bounds;
        part.top = int16_t(bounds.top + from);
        part.bottom = int16_t(bounds.top + to);
        mImage.FillRect(part, mColor);
        along->FillRect(part, mColor);
    });
    mFilled = true;
    mFilledColor = mColor;
    mFilledBounds = mImage.bounds;
    return true;
}

void SolidColorMedia::FillOwn(const Rect& bounds)
{
    FillRectInBands(GetHost(), mImage, bounds, mColor);
    // Without pixels nothing was written, so the image must not pass as filled.
    mFilled = mImage.HasPixels();
    mFilledColor = mColor;
    mFilledBounds = mImage.bounds;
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
