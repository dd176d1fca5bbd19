// The shape track's own operations (the class is declared in EffectTrack.h).
#include "engine/ShapeTrack.h"

#include "engine/BaseMedia.h"
#include "engine/Channel.h"
#include "engine/ChannelList.h"
#include "engine/EffectTrack.h"
#include "engine/EffectTrackList.h"
#include "engine/KeyFrame.h"
#include "engine/KeyFrameList.h"
#include "engine/MaskChannel.h"
#include "engine/MetaFrame.h"
#include "engine/TrackAction.h"
#include "engine/PixMapOwner.h"
#include "base/Stream.h"
#include "base/EditorHost.h"
#include "imaging/FeatherRectAlpha.h"
#include "imaging/WorkerPool.h"
#include "port/StringHelpers.h"
#include <cstring>
#include <memory>

namespace {

// Shared by every track in the process until ResetTrackNameCounters; NextTrackNumber increments
// before it answers, so the first number after a reset is 1.
int32_t sShapeTrackCounter = 0;
int32_t sContainerCounter = 0;

int32_t& Counter(TrackNameCounter counter)
{
    return counter == TrackNameCounter::kContainer ? sContainerCounter : sShapeTrackCounter;
}

// Item 4 of the track and media names: "Track ".
constexpr int16_t kNamesList = 421;
constexpr int16_t kTrackNameItem = 4;

// Parameters read here.
constexpr int32_t kParamOpacity = 3;
constexpr int32_t kParamBorderWidth = 11;
constexpr int32_t kParamShadowDistance = 15;
constexpr int32_t kParamDepth = 19;
constexpr int32_t kParamTrails = 21;
// Values 32 to 35 are the fractions cut from the left, top, right and bottom of the mask; 36 to 39
// are handed unchanged to CompositeThroughMask. One nonzero value among the eight is enough to
// require a mask.
constexpr int32_t kCropParams[8] = {36, 37, 38, 39, 32, 33, 34, 35};

// Shape settings of the track's mask step.
constexpr uint32_t kSettingMaskRamp = 10003;
constexpr uint32_t kSettingMaskMode = 10004;

bool SameBounds(const Rect& a, const Rect& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

}  // namespace

int32_t NextTrackNumber(TrackNameCounter counter)
{
    return ++Counter(counter);
}

int32_t CurrentTrackNumber(TrackNameCounter counter)
{
    return Counter(counter);
}

void ResetTrackNameCounters()
{
    sShapeTrackCounter = 0;
    sContainerCounter = 0;
}

// An empty name and the bare base both count as unnamed, so either one is replaced by a numbered
// name.
bool NeedsDefaultName(ConstStr255Param name, ConstStr255Param base)
{
    return name[0] == 0 || EqualPStrings(name, base);
}

// Base "Track " with number 3 gives "Track 3"; out must have room for the base and the digits.
void MakeDefaultName(ConstStr255Param base, int32_t number, StringPtr out)
{
    Str255 digits;
    IntToPString(number, digits);
    CopyPString(base, out);
    AppendPString(out, digits);
}

// The kind byte must match the settings block after it, because ReadStream creates the shape from
// that kind and lets it read the block. A track without a shape therefore writes the block of a
// temporary one, and if that kind cannot be made, both byte and block change to the flat shape.
void WriteShapeKindAndBlock(EffectTrack& track, int8_t kind, TrackShape* shape, Stream& stream)
{
    if (shape != nullptr) {
        stream.WriteInt8(kind);
        shape->GetShapeAction()->WriteStream(stream);
        return;
    }
    std::unique_ptr<TrackShape> stand(TrackShape::Make(track, uint8_t(kind), nullptr, nullptr));
    if (stand == nullptr) {
        kind = kShapeFlat;
        stand.reset(TrackShape::Make(track, kShapeFlat, nullptr, nullptr));
    }
    stream.WriteInt8(kind);
    if (stand != nullptr)
        stand->GetShapeAction()->WriteStream(stream);
}

EffectTrack::EffectTrack(const ContextDependent& owner, EffectTrackList* parentList, int8_t shapeKind,
                         Stream* stream)
    : BaseTrack(owner, parentList, shapeKind), mChannels(new ChannelList(owner, this))
{
    GetIndexedString(kNamesList, kTrackNameItem, mNameBase, sizeof(mNameBase) - 1);
    if (stream == nullptr)
        CreateShape(nullptr);
    else
        EffectTrack::ReadStream(*stream);
    // Runs after the stream has been read, so a stored name wins. The counter advances only for a
    // track that really needs a number, and only in a set-up call.
    if (GetEditorHost()->IsSetupCall() && NeedsDefaultName(mName, mNameBase))
        MakeDefaultName(mNameBase, NextTrackNumber(TrackNameCounter::kShapeTrack), mName);
    if (parentList != nullptr)
        mMaskChannel->GetTrackList()->SetOwningTrack(parentList->GetOwningTrack());
}

// The shape is deleted while the channels still exist.
EffectTrack::~EffectTrack()
{
    delete mShape;
    mShape = nullptr;
    delete mChannels;
    mChannels = nullptr;
}

// Makes the shape for the kind in mState, so callers set mState first. The channel count then
// follows the number of faces; if no shape can be made, the channels stay as they were.
void EffectTrack::CreateShape(Stream* stream)
{
    delete mShape;
    mShape = nullptr;
    mShape = TrackShape::Make(*this, uint8_t(mState), this, stream);
    if (mShape != nullptr)
        mChannels->SetCount(int16_t(mShape->GetFaceCount()));
}

Channel* EffectTrack::GetChannel(int16_t n) const
{
    return mChannels->GetChannel(n);
}

// Changing the kind replaces the shape, and the shape's image owner holds the filter list. The
// filters are therefore written to a memory handle, the shape is rebuilt, and a list read back
// from the handle is given to the new owner.
void EffectTrack::SetState(int8_t kind)
{
    mState = kind;
    Handle chain = nullptr;
    bool written = false;
    if (mShape != nullptr && mShape->GetShapeImageOwner()->GetTrackList() != nullptr) {
        StreamOutHandle<BigEndian> out(chain, 512);
        if (out.GetError() == noErr) {
            mShape->GetShapeImageOwner()->GetTrackList()->WriteStream(out);
            // Only a completely written chain is read back; after a write error the new shape
            // keeps the list it was created with.
            written = out.GetError() == noErr;
        }
    }
    CreateShape(nullptr);
    if (chain != nullptr && written && mShape != nullptr) {
        StreamInHandle<BigEndian> in(chain);
        std::unique_ptr<EffectTrackList> list(new EffectTrackList(*this, mShape->GetShapeImageOwner()));
        list->ReadStream(in, true);
        // The new owner deletes its current list and takes this one; until the release the
        // unique_ptr frees it if reading throws.
        mShape->GetShapeImageOwner()->SetTrackList(list.release());
    }
    if (chain != nullptr)
        DisposeMemHandle(chain);
}

MetaFrame* EffectTrack::GetListFrame() const
{
    return mParentList != nullptr ? mParentList->GetListFrame() : nullptr;
}

void EffectTrack::RenderFrame()
{
    Host* host = GetHost();
    if (!IsSwitchedOn() || !IsTimeInRange(GetHostTime()))
        return;
    MetaFrame* frame = GetListFrame();
    if (frame == nullptr || mShape == nullptr)
        return;
    // A frame hands the pool dozens of passes with work of this thread between them: its threads
    // wait awake for the next rather than being woken for each.
    PoolHold poolHold(host != nullptr ? PoolToHoldForRender(host->GetWorkerPool()) : nullptr);
    // The frame belongs to the parent list, not to this track, so it is bound to this track's
    // keyframes before any value is read from it.
    frame->BindToList(mKeyFrameList);
    const float trails = frame->GetFloatValue(kParamTrails) + 1.0f;
    if (trails <= 1.0f) {
        RenderMaskAndShape();
    } else {
        const int32_t current = host->GetCurrentFrame();
        const float duration = float(host->GetFrameCount());
        // A trails value of 2 makes trails 3 and oldest 2, so k runs 2, 1, 0 and the opacity
        // factors are 1/3, 2/3 and 1. The oldest frame is drawn first, and the current one lands
        // on top at full opacity.
        const int32_t oldest = int32_t(trails - 1.0f);
        for (int32_t k = oldest; k >= 0; --k) {
            const int32_t f = current - k;
            // Trail frames before frame 0 or outside the track's time range are left out; the
            // factors of the others do not change.
            if (f < 0 || !IsTimeInRange(float(f) / duration))
                continue;
            SetCurrentFrame(f, false);
            // Each pass binds again for its own frame, since the pass before overwrote the opacity
            // and may have zeroed border width and shadow distance.
            frame->BindToList(mKeyFrameList);
            const float opacity = frame->GetFloatValue(kParamOpacity);
            frame->PutFloatValue(kParamOpacity, opacity * (trails - float(k)) / trails);
            RenderMaskAndShape();
        }
    }
    // In a set-up call the channels keep their images for the next redraw; otherwise they are
    // purged once all trail passes are done.
    if (!GetEditorHost()->IsSetupCall()) {
        for (int16_t i = 1; i <= mChannels->CountChannels(); ++i)
            mChannels->GetChannel(i)->PurgeImages(false);
    }
}

// Reads the list's shared frame, so it must already be bound to this track's keyframes, as
// RenderFrame does before each call of RenderMaskAndShape.
bool EffectTrack::HasCropParams()
{
    MetaFrame* frame = GetListFrame();
    if (frame == nullptr)
        return false;
    for (int32_t id : kCropParams) {
        if (frame->GetFloatValue(id) != 0.0f)
            return true;
    }
    return false;
}

void EffectTrack::RenderMaskAndShape()
{
    if (mShape == nullptr)
        return;
    Rect parentBounds = {0, 0, 0, 0};
    if (PixWorld* parent = GetParentImage())
        parent->GetBounds(&parentBounds);
    PixWorld& mask = mMaskChannel->GetImage();
    const bool crop = HasCropParams();
    // Cropping works through the mask, so it needs one even when the mask channel has no tracks or
    // is switched off.
    const bool needed = (mMaskChannel->GetTrackList()->Count() >= 1 && mMaskChannel->IsSwitchedOn()) || crop;
    if (!needed) {
        mask.DisposePixels();
    } else {
        if (!mask.HasPixels() || !SameBounds(mask.bounds, parentBounds)) {
            if (!mask.SetBounds(parentBounds))
                mask.DisposePixels();
            mask.NormalizeBounds();
        }
        // Without memory for the mask the shape renders unmasked.
        if (mask.HasPixels() && SameBounds(mask.bounds, parentBounds)) {
            // Pixels of the right size are reused, so what an earlier pass left in them has to be
            // cleared.
            mask.FillRect(mask.bounds, 0);
            mMaskChannel->RenderTracks();
            MetaFrame* frame = GetListFrame();
            if (crop) {
                const Rect& b = mask.bounds;
                const int32_t w = b.right - b.left;
                const int32_t h = b.bottom - b.top;
                Rect cut;
                // With bounds 0, 0, 240, 320 (top, left, bottom, right), a left fraction of 0.25
                // puts cut.left at 80 and a bottom fraction of 0.5 puts cut.bottom at 120. The
                // products are truncated to whole pixels.
                cut.top = int16_t(b.top + int32_t(frame->GetFloatValue(33) * float(h)));
                cut.left = int16_t(b.left + int32_t(frame->GetFloatValue(32) * float(w)));
                cut.bottom = int16_t(b.bottom - int32_t(frame->GetFloatValue(35) * float(h)));
                cut.right = int16_t(b.right - int32_t(frame->GetFloatValue(34) * float(w)));
                const IdRegistry& settings = mShape->GetShapeAction()->GetParams();
                CompositeThroughMask(mask, GetHost(), cut, int16_t(settings.Find(kSettingMaskRamp)), false,
                                     uint8_t(settings.Find(kSettingMaskMode)) != 0, frame->GetFloatValue(36),
                                     frame->GetFloatValue(37), frame->GetFloatValue(38), frame->GetFloatValue(39));
            }
            // With a mask the border and shadow follow the mask's alpha, drawn straight into the
            // parent image; the shape then draws no border or shadow of its own.
            if (PixWorld* parent = GetParentImage())
                mShape->DrawMaskedEdges(mask, *parent, frame);
            // Zeroed only after DrawMaskedEdges has been given the frame, which still held the
            // real values, and before the shape renders.
            frame->PutFloatValue(kParamBorderWidth, 0.0f);
            frame->PutFloatValue(kParamShadowDistance, 0.0f);
        }
    }
    mShape->GetShapeAction()->Render();
    // A render call gives the mask memory back after each pass; otherwise the pixels stay and are
    // reused while the parent's bounds are unchanged.
    if (GetEditorHost()->IsRenderCall())
        mask.DisposePixels();
}

void EffectTrack::MarkMediaChanged()
{
    for (int16_t i = 1; i <= mChannels->CountChannels(); ++i) {
        if (BaseMedia* media = mChannels->GetChannel(i)->GetMedia())
            media->SetChanged();
    }
}

void EffectTrack::SetName(ConstStr255Param name)
{
    CopyPString(name, mName);
}

bool EffectTrack::KeepsName(ConstStr255Param name) const
{
    return !NeedsDefaultName(name, mNameBase);
}

void EffectTrack::GetName(Str255 out)
{
    CopyPString(mName, out);
}

// The mask channel's tracks answer to the same owning track as this one, so the link is renewed
// with each new parent and cleared when there is none.
void EffectTrack::SetParentList(EffectTrackList* list)
{
    BaseTrack::SetParentList(list);
    mMaskChannel->GetTrackList()->SetOwningTrack(list != nullptr ? list->GetOwningTrack() : nullptr);
}

void EffectTrack::PurgeImages(bool reload)
{
    BaseTrack::PurgeImages(reload);
    for (int16_t i = 1; i <= mChannels->CountChannels(); ++i)
        mChannels->GetChannel(i)->PurgeImages(reload);
    if (mShape != nullptr && mShape->GetShapeImageOwner()->GetTrackList() != nullptr)
        mShape->GetShapeImageOwner()->GetTrackList()->PurgeImages(reload);
}

TrackAction* EffectTrack::GetTrackAction()
{
    return mShape != nullptr ? mShape->GetShapeAction() : nullptr;
}

// The order of the records is the file format: ReadStream takes them back in exactly this
// sequence, so a change here needs a new version and a matching branch there.
Stream& EffectTrack::WriteStream(Stream& stream)
{
    stream.WriteInt16(kVersion);
    stream.WritePString(mName);
    mKeyFrameList->WriteStream(stream);
    mChannels->WriteStream(stream);
    WriteShapeKindAndBlock(*this, mState, mShape, stream);
    RenderTreeNode::WriteStream(stream);
    mMaskChannel->WriteStream(stream);
    return stream;
}

// Reads the current layout and older ones. Up to version 9 a dropped int16 leads, followed by a
// dropped int8 from version 3; the name starts at version 4. Versions 6 to 9 keep mask mode and
// on/off state as two bytes, while version 10 brings the node flags and the mask channel.
Stream& EffectTrack::ReadStream(Stream& stream)
{
    StreamVersionGuard guard(stream, kVersion);
    if (!guard.CheckAccepted(this))
        return stream;
    const int16_t v = guard.GetVersion();
    int16_t dropped16 = 0;
    int8_t dropped8 = 0;
    uint8_t maskMode = 0;
    uint8_t switchedOn = 0;
    if (v <= 9)
        stream.ReadInt16(dropped16);
    if (v >= 3 && v <= 9)
        stream.ReadInt8(dropped8);
    if (v >= 4)
        stream.ReadPString(mName);
    if (v >= 6 && v <= 9) {
        stream.ReadUInt8(maskMode);
        stream.ReadUInt8(switchedOn);
    }
    // Must come before the channels, both because of its place in the stream and because the depth
    // scan for old versions searches this list.
    ReplaceKeyFrameList(new KeyFrameList(*this, this, &stream));
    if (stream.GetError() != noErr)
        return stream;

    // These versions store exactly six channels one after another, without the channel list's own
    // record.
    if (v <= 6) {
        mChannels->RemoveAll();
        for (int16_t i = 1; i <= 6; ++i) {
            mChannels->AppendChannel(new Channel(*this, i, this, &stream));
            if (stream.GetError() != noErr)
                return stream;
        }
        // A positive depth in one keyframe makes the track a cube. This decides the kind for
        // versions below 6, which store none; version 6 then reads its own kind over it.
        for (int32_t i = 1; i <= mKeyFrameList->Count(); ++i) {
            KeyFrame* key = mKeyFrameList->GetKeyFrame(i);
            if (key->HasParam(kParamDepth) && key->GetFloatValue(kParamDepth) > 0.0f) {
                mState = kShapeCube;
                break;
            }
        }
    } else {
        mChannels->ReadStream(stream);
    }

    if (v >= 6) {
        // Starts from the present kind, so a failed read does not leave it undefined.
        int8_t kind = mState;
        stream.ReadInt8(kind);
        mState = kind;
        CreateShape(&stream);
    } else {
        CreateShape(nullptr);
    }

    if (v >= 10) {
        RenderTreeNode::ReadStream(stream);
        mMaskChannel->ReadStream(stream);
    }

    // The conversions wait until the kind is settled, because mState selects which parameters are
    // converted.
    if ((mState == 0 || mState == 1) && v <= 8) {
        UpgradeParam(v, 8, 54, 54, 0.25f, 0.0f);
        UpgradeParam(v, 8, 55, 55, 0.25f, 0.0f);
    }
    for (int32_t id : {26, 27, 34, 35})
        UpgradeParam(v, 9, id, id, -1.0f, 1.0f);
    UpgradeParam(v, 9, kParamDepth, kParamDepth, 100.0f, 0.0f);
    if (mState == kShapeSphere)
        UpgradeParam(v, 9, 102, 1, 1.0f, 0.0f);
    if (mState == kShapeCylinder) {
        UpgradeParam(v, 7, 96, 1, 1.0f, 0.0f);
        UpgradeParam(v, 7, 100, 2, 1.0f, 0.0f);
    }

    if (v >= 6 && v <= 9) {
        // The mask mode read earlier had to wait for CreateShape, as it is kept in the settings of
        // the shape's action.
        if (mShape != nullptr)
            mShape->GetShapeAction()->GetParams().Insert(kSettingMaskMode, maskMode);
        // These versions have no node-flags record, so the switched-on bit is set from the stored
        // byte.
        SetFlag(kSwitchedOn, switchedOn != 0);
    }
    return stream;
}

// Node operations.

namespace {

bool ShowsMasks(Host* host)
{
    return host->GetUserPrefs().showMaskTracks != 0;
}

bool ShowsParams(Host* host)
{
    return host->GetUserPrefs().showTransformTracks != 0;
}

}  // namespace

PixWorld* EffectTrack::GetPixWorld()
{
    return mShape != nullptr ? &mShape->GetShapeImageOwner()->GetImage() : nullptr;
}

MediaNode* EffectTrack::GetMediaNode()
{
    Channel* first = mChannels->GetChannel(1);
    return first != nullptr ? first->GetMediaNode() : nullptr;
}

EffectTrackList* EffectTrack::GetTrackList()
{
    return mShape != nullptr ? mShape->GetShapeImageOwner()->GetTrackList() : nullptr;
}

// Must count the same groups under the same conditions as GetChild, or indexes near the end would
// reach the wrong child or none.
int16_t EffectTrack::CountChildren()
{
    EffectTrackList* filters = GetTrackList();
    int32_t count = filters != nullptr ? filters->Count() : 0;
    if (ShowsMasks(GetHost()))
        ++count;
    if (ShowsParams(GetHost()) && mShape != nullptr && mShape->GetShapeAction()->GetParamTree() != nullptr)
        ++count;
    count += mChannels->CountChannels();
    return int16_t(count);
}

// The order is filters, mask channel, parameter tree, channels, and hidden groups take up no
// index. With two filters and both preferences on, i = 5 gives n = 3, the mask and the tree each
// take one off, and channel 1 is returned.
RenderTreeNode* EffectTrack::GetChild(int16_t i)
{
    if (i < 1)
        return nullptr;
    EffectTrackList* filters = GetTrackList();
    const int32_t filterCount = filters != nullptr ? filters->Count() : 0;
    if (i <= filterCount)
        return filters->GetTrack(i);
    int32_t n = i - filterCount;
    if (ShowsMasks(GetHost())) {
        if (n == 1)
            return mMaskChannel;
        --n;
    }
    if (ShowsParams(GetHost()) && mShape != nullptr) {
        if (RenderTreeNode* tree = mShape->GetShapeAction()->GetParamTree()) {
            if (n == 1)
                return tree;
            --n;
        }
    }
    return mChannels->GetChannel(int16_t(n));
}

// Filters come first among the children, so a child index up to their count is also the track
// index; mask, parameter tree and channels are refused.
bool EffectTrack::RemoveChild(int16_t i)
{
    EffectTrackList* filters = GetTrackList();
    if (filters == nullptr || i < 1 || i > filters->Count())
        return false;
    filters->RemoveTrack(i);
    return true;
}
