/*
 * Keeps an ordered list of reference-counted tracks, counted from 1, and renders it from the last
 * track to the first. Tracks enter by creation, from a stream, or shared from another list; the
 * list holds one reference for each and releases it on removal. Stream reading empties the list,
 * then builds tracks from typed entries or from the older untyped layout, while version-4 effects
 * are converted into keyframes of tracks that must already exist. Copy and paste go through a
 * temporary EffectContext whose own list carries the tracks, so the clipboard data is an ordinary
 * effect record.
 */
#include "engine/EffectTrackList.h"
#include "engine/ContainerTrack.h"
#include "engine/EffectTrack.h"
#include "engine/FilterTrack.h"
#include "engine/KeyFrame.h"
#include "engine/KeyFrameList.h"
#include "engine/MaskChannel.h"
#include "engine/MetaFrame.h"
#include "engine/PixMapOwner.h"
#include "base/Stream.h"
#include "engine/EffectContext.h"
#include "base/Host.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Layout of the version-4 effect record.
constexpr int32_t kLegacyHeadBytes = 2 * 2 + 6 + 6 + 2 * 2 + 4 + 64;
// 4 bytes of time, 4 flags and 18 values of 8 bytes each: 4 + 4 + 144 = 152.
constexpr int32_t kLegacyKeyBytes = 152;
constexpr int32_t kLegacyValueCount = 18;
constexpr int32_t kLegacyTailBytes = 2 + 2 + 4 + 64 + 2 + 4 + 64;
constexpr int32_t kLegacyNameBytes = 64;
// With 20 keys this makes 88 + 4 + 3040 + 142 + 64 = 3338 bytes.
constexpr int32_t kLegacyRecordBytes = kLegacyHeadBytes + 2 * 2 + EffectTrackList::kLegacyKeyCount * kLegacyKeyBytes +
                                       kLegacyTailBytes + kLegacyNameBytes;

struct LegacyValue {
    float value = 0.0f;
    int16_t interpolation = 0;
};

struct LegacyKey {
    float time = 0.0f;
    int8_t flags[4] = {0, 0, 0, 0};
    LegacyValue values[kLegacyValueCount];
};

// Must consume exactly kLegacyKeyBytes, since the size check and the position of the following
// fields depend on it. Each value is a float, an int16 and two bytes that are dropped.
void ReadLegacyKey(Stream& stream, LegacyKey& key)
{
    stream >> key.time;
    for (int8_t& flag : key.flags)
        stream >> flag;
    for (LegacyValue& value : key.values) {
        int8_t ignored = 0;
        stream >> value.value >> value.interpolation >> ignored >> ignored;
    }
}

// Outside 0..1 (or not a number) in a damaged record: held to the nearer end.
float LegacyTime(float t)
{
    // The negated comparison also catches NaN, which a plain t < 0 would let through.
    if (!(t >= 0.0f))
        return 0.0f;
    return t > 1.0f ? 1.0f : t;
}

// Merges one old key into the list. A key already at that time is reused, so of two old keys with
// the same time the later one overwrites the values it carries.
void ConvertLegacyKey(KeyFrameList& keys, const LegacyKey& legacy)
{
    const float t = LegacyTime(legacy.time);
    int32_t index = keys.FindKeyFrameAtTime(t, 1);
    if (index == 0)
        index = keys.AddKeyFrameAtTime(t);
    KeyFrame* key = keys.GetKeyFrame(index);
    if (key == nullptr)
        return;
    const float keyTime = key->GetTime();
    // Flag 2 locks parameter 1 and flag 3 parameter 9, both at the time the key itself reports
    // rather than the one in the record.
    keys.SetLockedAt(1, legacy.flags[2] != 0, keyTime);
    keys.SetLockedAt(9, legacy.flags[3] != 0, keyTime);
    // The slot index doubles as the parameter id, so slot 0 is passed over and 1 to 17 are
    // converted. A slot without interpolation leaves the key's present value alone.
    for (int32_t id = 1; id < kLegacyValueCount; ++id) {
        const LegacyValue& value = legacy.values[id];
        if (value.interpolation == kInterpNone)
            continue;
        key->SetInterpolation(id, value.interpolation);
        if (ParamValue* stored = key->FindValue(id))
            stored->SetFloatValue(value.value);
    }
}

}  // namespace

EffectTrackList::EffectTrackList(const ContextDependent& owner, PixMapOwner* imageOwner, Stream* stream,
                                 BaseTrack* owningTrack)
    : ContextDependent(owner), mImageOwner(imageOwner), mOwningTrack(owningTrack), mTracks(sizeof(BaseTrack*), 4)
{
    // Made before any track is read, because tracks get this list as their parent while they are
    // being constructed. The false tells ReadStream that untyped entries are shape tracks, not
    // filters.
    mListFrame = new MetaFrame(GetHost(), nullptr);
    if (stream != nullptr)
        ReadStream(*stream, false);
}

EffectTrackList::~EffectTrackList()
{
    // Tracks are released while the list frame still exists, as they can reach it through their
    // parent list.
    RemoveAll();
    delete mListFrame;
}

BaseTrack* EffectTrackList::GetTrack(int32_t position) const
{
    return mTracks.FetchPointer<BaseTrack>(position);
}

// Answers 0 for a track that is not in the list; positions start at 1, so 0 cannot be mistaken for
// one.
int32_t EffectTrackList::IndexOf(const BaseTrack* track) const
{
    for (int32_t i = 1; i <= Count(); ++i) {
        if (GetTrack(i) == track)
            return i;
    }
    return 0;
}

// Takes over the caller's reference. If the insertion throws, that reference is released here, so
// a caller that has just made the track has nothing to clean up.
void EffectTrackList::InsertTrack(BaseTrack* track, int32_t position)
{
    try {
        mTracks.InsertItems(1, position, &track);
    } catch (...) {
        track->Release();
        throw;
    }
}

// Shares a track that someone else also holds: the list adds its own reference and the caller
// keeps its own. Counting after the insertion means that a throw leaves the count unchanged.
void EffectTrackList::AddTrack(BaseTrack* track, int32_t position)
{
    if (track == nullptr)
        return;
    mTracks.InsertItems(1, position, &track);
    track->AddRef();
}

// The new track gets its default keyframes and is selected before it enters the list; the
// selection of the other tracks stays. An unknown type answers null and changes nothing.
BaseTrack* EffectTrackList::CreateTrack(OSType type, int8_t state, int32_t position)
{
    BaseTrack* track = nullptr;
    switch (type) {
    case RenderTreeNode::kFilterScrap:
        track = new FilterTrack(*this, this, state, nullptr);
        break;
    case RenderTreeNode::kShapeScrap:
        track = new EffectTrack(*this, this, state, nullptr);
        break;
    case RenderTreeNode::kContainerScrap:
        track = new ContainerTrack(*this, this, nullptr);
        break;
    default:
        return nullptr;
    }
    track->ResetKeyFrames();
    track->SetSelected(true);
    InsertTrack(track, position);
    return track;
}

void EffectTrackList::RemoveTrack(int32_t position)
{
    BaseTrack* track = GetTrack(position);
    if (track == nullptr)
        return;
    // Out of the list first: Release may destroy the track, and the list must not hold a pointer
    // to it by then.
    mTracks.RemoveItems(1, position);
    track->Release();
}

void EffectTrackList::RemoveAll()
{
    // Backwards, so that a removal never shifts the positions still to be visited.
    for (int32_t i = Count(); i >= 1; --i) {
        BaseTrack* track = GetTrack(i);
        mTracks.RemoveItems(1, i);
        if (track != nullptr)
            track->Release();
    }
    mTracks.SetCurrentIndex(0);
}

// Track 1 comes last and so works on top of what the tracks after it have drawn.
void EffectTrackList::RenderFrame()
{
    for (int32_t i = Count(); i >= 1; --i) {
        if (BaseTrack* track = GetTrack(i))
            track->RenderFrame();
    }
}

void EffectTrackList::PurgeImages(bool reload)
{
    for (int32_t i = 1; i <= Count(); ++i) {
        if (BaseTrack* track = GetTrack(i))
            track->PurgeImages(reload);
    }
}

void EffectTrackList::NotifyTracks()
{
    for (int32_t i = 1; i <= Count(); ++i) {
        if (EffectTrack* shape = dynamic_cast<EffectTrack*>(GetTrack(i)))
            shape->MarkMediaChanged();
    }
}

void EffectTrackList::SelectAll(bool selected)
{
    for (int32_t i = 1; i <= Count(); ++i) {
        if (BaseTrack* track = GetTrack(i))
            track->SetSelected(selected);
    }
}

int32_t EffectTrackList::FirstSelectedIndex() const
{
    for (int32_t i = 1; i <= Count(); ++i) {
        BaseTrack* track = GetTrack(i);
        if (track != nullptr && track->IsSelected())
            return i;
    }
    // With nothing selected the last position stands in, which is 0 for an empty list.
    return Count();
}

KeyFrameList* EffectTrackList::GetKeyFrameListOf(int32_t position) const
{
    BaseTrack* track = GetTrack(position);
    return track != nullptr ? track->GetKeyFrameList() : nullptr;
}

PixWorld* EffectTrackList::GetOwnerImage() const
{
    return mImageOwner != nullptr ? mImageOwner->GetPixWorld() : nullptr;
}

// Resets the keyframes of every track and leaves track 1 as the sole selection.
void EffectTrackList::ResetAll()
{
    SelectAll(false);
    for (int32_t i = 1; i <= Count(); ++i) {
        BaseTrack* track = GetTrack(i);
        if (track == nullptr)
            continue;
        if (KeyFrameList* keys = track->GetKeyFrameList())
            keys->ResetToDefault();
        track->SetSelected(i == 1);
    }
}

// Builds the two-source transition around a key at 0.5. Track 1 gets spin 90 and tumble 22 there
// and loses its key at 1.0; track 2 gets -90 and -22 and loses its key at 0.0. One track thus
// covers the first half and the other the second. A missing track is passed over.
void EffectTrackList::InitDefaultAnimation()
{
    static constexpr int32_t kInterpolationItem = 12;
    static constexpr int32_t kIds[4] = {8, 7, 1, 2};
    static constexpr float kFirst[4] = {90.0f, 22.0f, 75.0f, 75.0f};
    static constexpr float kSecond[4] = {-90.0f, -22.0f, 75.0f, 75.0f};

    // The user's default interpolation is linear only while the keys are made, and is put back
    // below; both changes are reported to the preferences.
    UserPrefs& prefs = GetHost()->GetUserPrefs();
    const int16_t saved = prefs.defaultInterpolation;
    prefs.defaultInterpolation = kInterpLinear;
    prefs.MarkChanged(true, kInterpolationItem);

    auto animate = [](BaseTrack* track, const float (&values)[4], float dropTime) {
        KeyFrameList* keys = track != nullptr ? track->GetKeyFrameList() : nullptr;
        if (keys == nullptr)
            return;
        keys->ResetToDefault();
        KeyFrame* key = keys->GetKeyFrame(keys->AddKeyFrameAtTime(0.5f));
        if (key != nullptr) {
            for (int j = 0; j < 4; ++j) {
                key->SetInterpolation(kIds[j], kInterpLinear);
                if (ParamValue* value = key->FindValue(kIds[j]))
                    value->SetFloatValue(values[j]);
            }
        }
        keys->DeleteAtTime(dropTime, kNoParam);
    };
    animate(GetTrack(1), kFirst, 1.0f);
    animate(GetTrack(2), kSecond, 0.0f);

    prefs.defaultInterpolation = saved;
    prefs.MarkChanged(true, kInterpolationItem);
    SelectAll(false);
    for (int32_t i = 1; i <= 2; ++i) {
        if (BaseTrack* track = GetTrack(i))
            track->SetSelected(true);
    }
}

// Converts a version-4 record into keyframes. The caller must have created the tracks beforehand,
// as EffectContext::Read does, because none are made here.
void EffectTrackList::ReadLegacySettings(Stream& stream)
{
    // The whole record is checked first: a short one converts nothing.
    if (!stream.CheckCount(kLegacyRecordBytes))
        return;
    stream.SkipBytes(kLegacyHeadBytes);
    int16_t firstCount = 0;
    int16_t secondCount = 0;
    stream >> firstCount >> secondCount;
    // The record holds 20 keys whatever its counts claim.
    const int32_t first = std::clamp<int32_t>(firstCount, 0, kLegacyKeyCount);
    // The second part gets what the first leaves of the 20 keys: counts of 15 and 9 become 15 and
    // 5. Negative counts become 0.
    const int32_t second = std::clamp<int32_t>(secondCount, 0, kLegacyKeyCount - first);
    LegacyKey keys[kLegacyKeyCount];
    // All 20 keys are read even when fewer are used, so that the stream stands at the tail
    // afterwards.
    for (LegacyKey& key : keys)
        ReadLegacyKey(stream, key);
    stream.SkipBytes(kLegacyTailBytes);
    uint8_t nameField[kLegacyNameBytes] = {0};
    if (stream.ReadBytes(nameField, kLegacyNameBytes) != noErr)
        return;

    Str255 name = {0};
    // The field's first byte is the length, leaving 63 characters: a damaged length of 200 is cut
    // to 63 and the copy stays inside the field.
    name[0] = std::min<uint8_t>(nameField[0], kLegacyNameBytes - 1);
    std::memcpy(name + 1, nameField + 1, name[0]);
    if (EffectContext* context = GetContext())
        context->SetName(name);

    // The first part of the keys animates track 1, the second part track 2.
    BaseTrack* track1 = GetTrack(1);
    BaseTrack* track2 = GetTrack(2) != nullptr ? GetTrack(2) : track1;
    // With parts of 3 and 2 keys, k from 0 to 2 goes to track 1, and 3 and 4 to track 2, or to
    // track 1 as well when there is no second.
    for (int32_t k = 0; k < first + second; ++k) {
        BaseTrack* track = k < first ? track1 : track2;
        KeyFrameList* list = track != nullptr ? track->GetKeyFrameList() : nullptr;
        if (list != nullptr)
            ConvertLegacyKey(*list, keys[k]);
    }
}

// The type code before each track's record is what ReadTrack later uses to choose the class to
// construct.
void EffectTrackList::WriteStream(Stream& stream)
{
    stream.WriteInt16(kVersion);
    stream.WriteInt16(int16_t(Count()));
    stream.WriteInt16(int16_t(FirstSelectedIndex()));
    for (int32_t i = 1; i <= Count(); ++i) {
        BaseTrack* track = GetTrack(i);
        stream.WriteOSType(track->GetScrapType());
        track->WriteStream(stream);
    }
}

BaseTrack* EffectTrackList::ReadTrack(Stream& stream, OSType type)
{
    switch (type) {
    case RenderTreeNode::kFilterScrap:
        return new FilterTrack(*this, this, 0, &stream);
    case RenderTreeNode::kContainerScrap:
        return new ContainerTrack(*this, this, &stream);
    case RenderTreeNode::kShapeScrap:
        return new EffectTrack(*this, this, 0, &stream);
    default:
        return nullptr;
    }
}

// The old tracks go before the version is checked, so a refused record leaves an empty list.
// Version 1 entries carry no type code; there filterTracks decides which class is built.
void EffectTrackList::ReadStream(Stream& stream, bool filterTracks)
{
    RemoveAll();
    StreamVersionGuard guard(stream, kVersion);
    if (!guard.CheckAccepted(this))
        return;
    const int16_t version = guard.GetVersion();
    int16_t count = 0;
    int16_t firstSelected = 0;
    stream >> count;
    if (stream.GetError() != noErr)
        return;
    stream >> firstSelected;
    // Every entry takes at least its type code (version 2) or its record's version word: a count
    // that the rest of the record cannot hold is refused before any track is made.
    if (stream.GetError() != noErr || !stream.CheckCount(count, version >= 2 ? 4 : 2))
        return;

    for (int32_t i = 1; i <= count; ++i) {
        BaseTrack* track = nullptr;
        if (version >= 2) {
            OSType type = 0;
            if (stream.ReadOSType(type) != noErr)
                return;
            track = ReadTrack(stream, type);
            if (track == nullptr)
                continue;
        } else if (filterTracks) {
            track = new FilterTrack(*this, this, 0, &stream);
            // A filter that reads back with state 0 is released instead of inserted.
            if (track->GetState() == 0) {
                track->Release();
                continue;
            }
        } else {
            track = new EffectTrack(*this, this, 0, &stream);
            BaseTrack* last = GetTrack(Count());
            if (track->GetState() == 5 && i > 1 && last != nullptr && last->GetMaskChannel() != nullptr &&
                last->GetMaskChannel()->GetTrackList() != nullptr) {
                // An old mask of the track read before it.
                EffectTrackList* masks = last->GetMaskChannel()->GetTrackList();
                // Kind 5 becomes 0 and the track moves into the mask list. AddTrack takes a second
                // reference there and Release gives up the one from construction, leaving the mask
                // list as owner; the null keeps the track out of this list.
                track->StoreState(0);
                masks->AddTrack(track, 1);
                track->SetParentList(masks);
                track->Release();
                track = nullptr;
            }
        }
        if (track != nullptr)
            InsertTrack(track, i);
        // A record cut short: the track read last stays as its reader left it, nothing more is read.
        if (stream.GetError() == eofErr)
            return;
    }
}

// Shares the selected tracks with destination without changing their parent list. A selected track
// is taken whole and its children are not searched; below an unselected one the search goes on.
// The answer is the common type: two shapes give the shape type, a shape and a filter give
// kMixedScrap, nothing selected gives kNoScrap.
OSType EffectTrackList::CollectSelected(EffectTrackList& destination)
{
    OSType type = RenderTreeNode::kNoScrap;
    for (int32_t i = 1; i <= Count(); ++i) {
        BaseTrack* track = GetTrack(i);
        if (track == nullptr)
            continue;
        OSType t = RenderTreeNode::kNoScrap;
        if (track->IsSelected()) {
            t = track->GetScrapType();
            destination.AddTrack(track, destination.Count() + 1);
        } else if (EffectTrackList* children = track->GetTrackList()) {
            t = children->CollectSelected(destination);
        }
        if (t != RenderTreeNode::kNoScrap) {
            if (type == RenderTreeNode::kNoScrap)
                type = t;
            else if (type != t)
                type = RenderTreeNode::kMixedScrap;
        }
    }
    return type;
}

OSType EffectTrackList::CopySelected(Handle& data)
{
    OSType result = RenderTreeNode::kNoScrap;
    EffectContext* context = GetContext();
    if (context == nullptr)
        return result;
    // The carrier has its own empty list, so collecting adds references there and leaves this list
    // as it is.
    EffectContext carrier(*context);
    EffectTrackList* collected = carrier.GetTrackList();
    if (collected == nullptr)
        return result;
    const OSType type = CollectSelected(*collected);
    const int32_t n = collected->Count();
    // A single track may first copy itself in its own format. If it answers kNoScrap, or several
    // tracks were collected, the carrier is written as a whole effect.
    if (n == 1)
        result = collected->GetTrack(1)->Copy(data);
    if (result == RenderTreeNode::kNoScrap && n >= 1) {
        result = type;
        StreamOutHandle<BigEndian> stream(data, 512);
        EffectContext::Write(stream, carrier);
    }
    return result;
}

void EffectTrackList::PasteTracks(int32_t position, Handle data, bool select)
{
    // The unsigned comparison catches both ends: -1 turns into 4294967295 and, like any position
    // past the end, means append. Position 0 pastes before the first track.
    if (uint32_t(position) > uint32_t(Count()))
        position = Count();
    EffectContext* context = GetContext();
    if (context == nullptr)
        return;
    EffectContext carrier(*context);
    {
        StreamInHandle<BigEndian> stream(data);
        EffectContext::Read(stream, carrier);
    }
    EffectTrackList* pasted = carrier.GetTrackList();
    if (pasted == nullptr)
        return;
    for (int32_t i = 1; i <= pasted->Count(); ++i) {
        BaseTrack* track = pasted->GetTrack(i);
        // Adding i keeps the pasted order: after position 2, two tracks land at 3 and 4. This
        // list's own reference keeps them alive when the carrier goes, and their parent must
        // change because the carrier's list ends with this method.
        AddTrack(track, position + i);
        track->SetParentList(this);
        track->SetSelected(select);
        track->SetFlag(RenderTreeNode::kProtected, select);
    }
}

// Position means the gap after that track. A gap between two protected neighbours is refused, so
// with tracks 2 and 3 protected nothing goes in after 2. The early return for both ends also keeps
// position + 1 inside the list.
bool EffectTrackList::CanInsertAt(int32_t position) const
{
    if (position < 1 || position >= Count())
        return true;
    return !(GetTrack(position)->HasFlag(RenderTreeNode::kProtected) &&
             GetTrack(position + 1)->HasFlag(RenderTreeNode::kProtected));
}
