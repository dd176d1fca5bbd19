#include "engine/Channel.h"
#include "engine/BaseTrack.h"
#include "engine/EffectTrackList.h"
#include "engine/FileBasedMedia.h"
#include "engine/HostMedia.h"
#include "engine/MaskChannel.h"
#include "engine/MediaFactory.h"
#include "engine/MetaFrame.h"
#include "engine/MovieFileMedia.h"
#include "engine/SolidColorMedia.h"
#include "base/Stream.h"
#include "engine/TrackAction.h"
#include "engine/EffectContext.h"
#include "base/Host.h"
#include "imaging/FeatherRectAlpha.h"
#include "engine/TrackShape.h"
#include "engine/TrackAction.h"
#include "engine/PixMapOwner.h"
#include "imaging/FloatPoint.h"
#include "imaging/KeptPixels.h"
#include "imaging/PixWorldBands.h"
#include <algorithm>
#include <typeinfo>

namespace {

bool EqualRects(const Rect& a, const Rect& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// Crop parameters: 24 to 27 the crop sides, 28 to 31 the softness of each side.
constexpr int32_t kCropLeft = 24;
constexpr int32_t kCropTop = 25;
constexpr int32_t kCropRight = 26;
constexpr int32_t kCropBottom = 27;
constexpr int32_t kSoftLeft = 28;
constexpr int32_t kSoftTop = 29;
constexpr int32_t kSoftRight = 30;
constexpr int32_t kSoftBottom = 31;
// Shape setting that picks the ramp of the soft crop.
constexpr uint32_t kCropRampSetting = 10001;

// Media kinds of the oldest channel records (version 6 and below).
enum : uint8_t {
    kOldHostInput0 = 0,
    kOldHostInput1 = 1,
    kOldMovie = 2,
    kOldStill = 3,
    kOldSolidColor = 4,
};

}  // namespace

Channel::Channel(EffectContext* context, int16_t index, BaseTrack* owningTrack, Stream* stream)
    : Channel(*ThrowIfNil(context), index, owningTrack, stream)
{
}

Channel::Channel(const ContextDependent& owner, int16_t index, BaseTrack* owningTrack, Stream* stream)
    : PixMapOwner(owner), mIndex(index), mMediaNode(this), mOwningTrack(owningTrack)
{
    mMask = new MaskChannel(*this, nullptr);
    try {
        if (stream != nullptr)
            ReadStream(*stream);
        else
            InstallDefaultMedia();
    } catch (...) {
        delete mMask;
        mMask = nullptr;
        throw;
    }
}

Channel::~Channel()
{
    delete mMask;
    mMask = nullptr;
}

void Channel::InstallDefaultMedia()
{
    int32_t n = 0;
    EffectTrackList* list = mOwningTrack != nullptr ? mOwningTrack->GetParentList() : nullptr;
    if (list != nullptr)
        n = list->Count();
    const int32_t last = GetHost()->GetSourceCount() - 1;
    const int32_t k = std::max<int32_t>(std::min<int32_t>(n, last), 0);
    // Built as a host media directly: a type byte k + 3 could land on another kind's byte.
    mMediaNode.SetMedia(new HostMedia(*this, int16_t(k), BaseMedia::kNoAlpha));
}

float Channel::GetTrackParam(int32_t id)
{
    EffectTrackList* list = mOwningTrack != nullptr ? mOwningTrack->GetParentList() : nullptr;
    MetaFrame* frame = list != nullptr ? list->GetListFrame() : nullptr;
    return frame != nullptr ? frame->GetFloatValue(id) : 0.0f;
}

void Channel::RenderTracks()
{
    if (GetHost()->GetUserPrefs().previewQuality == 0)
        return;
    BaseMedia* media = GetMedia();
    if (media == nullptr)
        return;

    // Media into the channel image. Shown media is copied in whole below, so the image only
    // takes the media's bounds here. A solid colour due for an update instead fills the channel
    // image in the pass that fills its own, and nothing is copied.
    const bool shown = mMediaNode.IsShown();
    SolidColorMedia* solid = nullptr;
    if (shown && typeid(*media) == typeid(SolidColorMedia) && media->NeedsUpdate())
        solid = static_cast<SolidColorMedia*>(media);
    PixWorld* image = &mImage;
    if (solid == nullptr || !solid->TakeFrameBounds() || !solid->FillAlong(SizeToMedia(false, true))) {
        image = SizeToMedia(!shown);
        if (!shown) {
            if (!image->HasPixels())
                return;
            SetAlphaInBands(GetHost(), *image, 0);
        } else {
            // A solid colour's update was made above, or could not be.
            if (solid == nullptr)
                media->Update(false);
            image = GetPixWorld();
            const PixWorld& mediaImage = media->GetImage();
            if (!mediaImage.HasPixels() || !image->HasPixels())
                return;
            // A media frame that changed without changing size must still reach the channel.
            CopyInBands(GetHost(), *image, mediaImage);
        }
    }

    // Mask.
    PixWorld& mask = mMask->GetImage();
    Rect bounds;
    image->GetBounds(&bounds);
    if (!mMask->IsActive()) {
        mask.DisposePixels();
    } else {
        Rect maskBounds;
        mask.GetBounds(&maskBounds);
        if (!EqualRects(maskBounds, bounds)) {
            mask.SetBounds(bounds);
            mask.NormalizeBounds();
            mask.GetBounds(&maskBounds);
        }
        if (EqualRects(maskBounds, bounds) && mask.HasPixels()) {
            mask.FillRect(bounds, ColorTransparent);
            mMask->RenderTracks();
            mask.CopyAlpha(image, bounds, bounds, 255, false);
        }
    }

    // Own tracks, last to first.
    if (HasFlag(kOwnTracks) && mTrackList != nullptr)
        mTrackList->RenderFrame();

    ApplySoftCrop();
}

bool Channel::DeferRefresh()
{
    // Only a solid colour's update stays inside its own image: other media call the host, read
    // files or show alerts, and mask and own tracks render tracks of their own.
    BaseMedia* media = GetMedia();
    if (media == nullptr || typeid(*media) != typeid(SolidColorMedia) || mMask->IsActive())
        return false;
    if (HasFlag(kOwnTracks) && mTrackList != nullptr && mTrackList->Count() > 0)
        return false;
    if (GetTrackParam(kSoftLeft) != 0.0f || GetTrackParam(kSoftTop) != 0.0f || GetTrackParam(kSoftRight) != 0.0f ||
        GetTrackParam(kSoftBottom) != 0.0f)
        return false;
    // What the refresh does to the mask channel happens now, as it would have in turn.
    if (GetHost()->GetUserPrefs().previewQuality != 0)
        mMask->GetImage().DisposePixels();
    return true;
}

void Channel::ApplySoftCrop()
{
    BaseMedia* media = GetMedia();
    if (media == nullptr)
        return;
    const float softLeft = GetTrackParam(kSoftLeft);
    const float softTop = GetTrackParam(kSoftTop);
    const float softRight = GetTrackParam(kSoftRight);
    const float softBottom = GetTrackParam(kSoftBottom);
    if (softLeft == 0.0f && softTop == 0.0f && softRight == 0.0f && softBottom == 0.0f)
        return;
    Rect bounds;
    media->GetBounds(&bounds);
    const float w = float(bounds.right - bounds.left);
    const float h = float(bounds.bottom - bounds.top);
    Rect crop;
    crop.top = int16_t(bounds.top + int32_t(GetTrackParam(kCropTop) * h));
    crop.left = int16_t(bounds.left + int32_t(GetTrackParam(kCropLeft) * w));
    crop.bottom = int16_t(bounds.bottom - int32_t(GetTrackParam(kCropBottom) * h));
    crop.right = int16_t(bounds.right - int32_t(GetTrackParam(kCropRight) * w));
    int16_t ramp = 0;
    TrackAction* action = mOwningTrack != nullptr ? mOwningTrack->GetTrackAction() : nullptr;
    if (action != nullptr)
        ramp = int16_t(action->GetParams().Find(kCropRampSetting));
    CompositeThroughMask(*GetPixWorld(), GetHost(), crop, ramp, media->GetAlphaMode() != 0, false, softLeft,
                         softTop, softRight, softBottom);
}

PixWorld* Channel::GetPixWorld()
{
    return SizeToMedia(true);
}

PixWorld* Channel::SizeToMedia(bool copy, bool filledByCaller)
{
    BaseMedia* media = GetMedia();
    if (media == nullptr)
        return &mImage;
    // A caller that fills the image has just sized the media: no update to run first.
    const PixWorld* mediaImage = filledByCaller ? &media->GetImage() : media->GetPixWorld();
    if (mediaImage == nullptr || !mediaImage->HasPixels())
        return &mImage;
    Rect mediaBounds, bounds;
    mediaImage->GetBounds(&mediaBounds);
    mImage.GetBounds(&bounds);
    if (mImage.HasPixels() && EqualRects(bounds, mediaBounds))
        return &mImage;
    // The copy writes every pixel, so a kept block will do. A caller that copies the media in
    // itself may skip it, but not while the media could still change before that copy: the image
    // must then hold what the media held now.
    if (TakeKeptPixels(mImage, mediaBounds) && !filledByCaller && (copy || media->NeedsUpdate()))
        mImage.CopyFrom(*mediaImage);
    return &mImage;
}

int32_t Channel::GetViewPPobID()
{
    return 12120;
}

int16_t Channel::CountChildren()
{
    int32_t count = mTrackList != nullptr ? mTrackList->Count() : 0;
    if (GetHost()->GetUserPrefs().showMaskTracks)
        ++count;
    return int16_t(count + 1);
}

RenderTreeNode* Channel::GetChild(int16_t index)
{
    const int32_t tracks = mTrackList != nullptr ? mTrackList->Count() : 0;
    if (index < 1 || index > CountChildren())
        return nullptr;
    if (index <= tracks)
        return mTrackList->GetTrack(index);
    if (GetHost()->GetUserPrefs().showMaskTracks && index == tracks + 1)
        return mMask;
    return &mMediaNode;
}

void Channel::GetName(Str255 out)
{
    out[0] = 0;
    TrackAction* action = mOwningTrack != nullptr ? mOwningTrack->GetTrackAction() : nullptr;
    TrackShape* shape = dynamic_cast<TrackShape*>(action);
    if (shape != nullptr)
        shape->GetFaceName(mIndex, out);
}

void Channel::PurgeImages(bool reload)
{
    // Freed, not kept: handed back here, one block reached two users (a picture card drew junk).
    mImage.DisposePixels();
    BaseMedia* media = GetMedia();
    if (media != nullptr)
        media->PurgePixels();
    if (mTrackList != nullptr)
        mTrackList->PurgeImages(reload);
    if (reload && media != nullptr)
        media->Update(false);
}

bool Channel::HasTransparency()
{
    BaseMedia* media = GetMedia();
    bool t = media != nullptr && media->GetAlphaMode() != BaseMedia::kNoAlpha;
    if (media != nullptr && media->GetTypeByte() == BaseMedia::kSolidColor && media->GetAlphaMode() == BaseMedia::kNoAlpha) {
        SolidColorMedia* solid = ThrowIfNil(dynamic_cast<SolidColorMedia*>(media));
        t = (solid->GetColor() >> 24) == 0;
    }
    if (t)
        return true;
    return !mMediaNode.IsShown() || GetTrackParam(kSoftLeft) != 0.0f || GetTrackParam(kSoftTop) != 0.0f ||
           GetTrackParam(kSoftRight) != 0.0f || GetTrackParam(kSoftBottom) != 0.0f ||
           (mMask->GetTrackList() != nullptr && mMask->GetTrackList()->Count() > 0);
}

void Channel::GetMediaQuad(FloatPoint* quad, float frameWidth, float frameHeight)
{
    BaseMedia* media = GetMedia();
    Rect bounds = {0, 0, 0, 0};
    if (media != nullptr) {
        media->Update(false);
        media->GetBounds(&bounds);
    } else {
        GetHost()->GetFrameWorld()->GetBounds(&bounds);
    }
    Host* host = GetHost();
    const float w = float(bounds.right - bounds.left);
    float h = float(bounds.bottom - bounds.top);
    if (host->IsFieldRendering()) {
        frameHeight *= 2.0f;
        h *= 2.0f;
    }
    Rect frame;
    host->GetFrameWorld()->GetBounds(&frame);
    const float f = float(frame.right - frame.left);
    const float x0 = (frameWidth - w) * 0.5f;
    const float y0 = (frameHeight - h) * 0.5f;
    const float spanX = (w + f) * 0.5f - x0;
    const float spanY = (frameHeight + h) * 0.5f - y0;
    const float left = GetTrackParam(kCropLeft) * spanX + x0;
    const float right = (1.0f - GetTrackParam(kCropRight)) * spanX + x0;
    const float top = GetTrackParam(kCropTop) * spanY + y0;
    const float bottom = (1.0f - GetTrackParam(kCropBottom)) * spanY + y0;
    quad[0] = {top, left};
    quad[1] = {top, right};
    quad[2] = {bottom, right};
    quad[3] = {bottom, left};
}

void Channel::ScaleToHostFrame(FloatPoint* quad)
{
    Rect frame;
    GetHost()->GetFrameWorld()->GetBounds(&frame);
    GetMediaQuad(quad, float(frame.right - frame.left), float(frame.bottom - frame.top));
}

Stream& Channel::WriteStream(Stream& stream)
{
    stream.WriteInt16(kVersion);
    stream.WriteInt16(mOrientation);
    mMediaNode.WriteStream(stream);
    mTrackList->WriteStream(stream);
    RenderTreeNode::WriteStream(stream);
    mMask->WriteStream(stream);
    return stream;
}

Stream& Channel::ReadStream(Stream& stream)
{
    {
        StreamVersionGuard guard(stream, kVersion);
        const int16_t v = guard.GetVersion();
        if (!guard.CheckAccepted(this)) {
            // Nothing read: the channel stays as it was.
        } else if (v == kVersion) {
            int16_t orientation = 0;
            if (stream.ReadInt16(orientation) == noErr) {
                mOrientation = orientation;
                mMediaNode.ReadStream(stream);
                if (stream.GetError() == noErr)
                    mTrackList->ReadStream(stream, false);
                if (stream.GetError() == noErr)
                    RenderTreeNode::ReadStream(stream);
                if (stream.GetError() == noErr)
                    mMask->ReadStream(stream);
            }
        } else {
            ReadOldRecord(stream, v);
        }
    }
    // Renders and writes need a media: a record whose media could not be read shows the default.
    if (GetMedia() == nullptr)
        InstallDefaultMedia();
    return stream;
}

void Channel::ReadOldRecord(Stream& stream, int16_t v)
{
    int16_t dropped = 0;
    if (stream.ReadInt16(dropped) != noErr || stream.ReadInt16(dropped) != noErr)
        return;

    uint8_t alphaMode = BaseMedia::kNoAlpha;
    if (v <= 5) {
        if (stream.ReadUInt8(alphaMode) != noErr)
            return;
    } else if (v == 6 || v == 7) {
        uint8_t a = 0, b = 0;
        if (stream.ReadUInt8(a) != noErr || stream.ReadUInt8(b) != noErr)
            return;
        alphaMode = a == 0 ? BaseMedia::kNoAlpha : (a == 1 && b == 0 ? BaseMedia::kUseAlpha : BaseMedia::kInvertAlpha);
    }
    if (v == 7 || v == 8) {
        uint8_t shown = 0;
        if (stream.ReadUInt8(shown) != noErr)
            return;
        SetFlag(kSwitchedOn, shown != 0);
    }
    if (v >= 7) {
        int16_t orientation = 0;
        if (stream.ReadInt16(orientation) != noErr)
            return;
        mOrientation = orientation;
    }
    if (v == 8) {
        mMediaNode.SetMedia(ReadMedia(*this, stream));
        if (stream.GetError() == noErr)
            mTrackList->ReadStream(stream, true);
        return;
    }

    // Versions 1 to 7: the media is described field by field. The kind becomes the type byte of the
    // media model: 0 movie, 1 still picture, 2 solid colour, 3 + n host input n.
    uint8_t kind = 0;
    if (stream.ReadUInt8(kind) != noErr)
        return;
    uint8_t type;
    if (v == 7) {
        type = kind;
    } else {
        switch (kind) {
        case kOldMovie:
            type = BaseMedia::kMovieFile;
            break;
        case kOldStill:
            type = BaseMedia::kStillPicture;
            break;
        case kOldSolidColor:
            type = BaseMedia::kSolidColor;
            break;
        default:
            // 0 and 1 are inputs 0 and 1; the record says nothing of later kinds: 5 on are taken
            // as inputs 2 on, then limited to the host's inputs.
            type = uint8_t(BaseMedia::kHostInput + (kind <= kOldHostInput1 ? kind : kind - 3));
            break;
        }
    }

    int32_t startFrame = 0, firstMovieFrame = 0;
    if (v >= 2 && (stream.ReadInt32(startFrame) != noErr || stream.ReadInt32(firstMovieFrame) != noErr))
        return;
    if (v == 6) {
        uint8_t n = 0;
        if (stream.ReadUInt8(n) != noErr || stream.SkipBytes(n) != noErr)
            return;
    }
    if (v == 7) {
        mTrackList->ReadStream(stream, true);
        if (stream.GetError() != noErr)
            return;
    }
    const bool fileKind = type == BaseMedia::kMovieFile || type == BaseMedia::kStillPicture;
    FileSpec file;
    if (fileKind) {
        ReadFileSpec(stream, file);
        if (stream.GetError() != noErr)
            return;
    }
    if (v == 3 && !fileKind) {
        int32_t unused = 0;
        if (stream.ReadInt32(unused) != noErr)
            return;
    }
    uint32_t color = ColorBlack;
    if (type == BaseMedia::kSolidColor && stream.ReadUInt32(color) != noErr)
        return;

    BaseMedia* media;
    if (type == BaseMedia::kMovieFile)
        media = new MovieFileMedia(*this, file, startFrame, firstMovieFrame);
    else if (type == BaseMedia::kStillPicture)
        media = new FileBasedMedia(*this, file, BaseMedia::kStillPicture);
    else if (type == BaseMedia::kSolidColor)
        media = new SolidColorMedia(*this, color);
    else
        media = new HostMedia(*this, int16_t(type - BaseMedia::kHostInput), BaseMedia::kNoAlpha);
    media->SetAlphaMode(alphaMode);
    mMediaNode.SetMedia(media);
}
