/*
 * Applies one filter while the host's time is in the track's range, and saves and restores it with
 * its keyframes. CreateFilter makes the filter that mState names, falling back to state 0 when
 * none can be made, and the track owns it through mFilter. ReadStream drops the old filter before
 * reading the new one, so a record that breaks off can leave mFilter null; rendering, naming,
 * saving and the parameter tree each test for that. ParamRoot decides what the tree shows, and
 * both child methods go through it.
 */
#include "engine/FilterTrack.h"
#include "engine/KeyFrame.h"
#include "engine/KeyFrameList.h"
#include "engine/MaskChannel.h"
#include "base/Stream.h"
#include "engine/FilterCatalogue.h"
#include "base/Host.h"

namespace {

// A hosted plug-in's parameters are described only once its filter has set them up, after the
// keyframes were read: their stored values are judged now that the descriptions exist.
void JudgeHostedValues(KeyFrameList& keys)
{
    for (int32_t i = 1; i <= keys.Count(); ++i) {
        KeyFrame* key = keys.GetKeyFrame(i);
        if (key == nullptr)
            continue;
        for (const auto& entry : key->GetValues())
            if (IsHostedParamId(entry.first))
                key->FindValue(entry.first)->HoldStoredValue();
    }
}

}  // namespace

FilterTrack::FilterTrack(const ContextDependent& owner, EffectTrackList* parentList, int8_t filterNumber,
                         Stream* stream)
    : BaseTrack(owner, parentList, filterNumber)
{
    if (stream == nullptr) {
        CreateFilter(nullptr);
        mKeyFrameList->ResetToDefault();
    } else {
        FilterTrack::ReadStream(*stream);
    }
}

FilterTrack::~FilterTrack()
{
    DeleteFilter();
}

void FilterTrack::DeleteFilter()
{
    delete mFilter;
    mFilter = nullptr;
}

void FilterTrack::CreateFilter(Stream* stream)
{
    DeleteFilter();
    // The signed state is read as an unsigned catalogue number, so -56 selects filter 200.
    mFilter = CreateFilterByNumber(GetHost(), uint8_t(mState), this, stream);
    if (mFilter == nullptr) {
        // State 0 must go with the plain filter, so that a later save writes no keyframes or
        // parameter block for it.
        mState = 0;
        mFilter = new BaseFilter(GetHost(), stream, this);
    }
}

void FilterTrack::SetState(int8_t number)
{
    mState = number;
    DeleteFilter();
    CreateFilter(nullptr);
}

TrackAction* FilterTrack::GetTrackAction()
{
    return mFilter;
}

void FilterTrack::RenderFrame()
{
    if (!IsSwitchedOn() || mFilter == nullptr)
        return;
    if (IsTimeInRange(GetHostTime()))
        mFilter->Render();
}

Stream& FilterTrack::WriteStream(Stream& stream)
{
    // A track whose record was refused has no filter: it is saved as the plain filter.
    const int8_t number = mFilter != nullptr ? mState : int8_t(0);
    stream.WriteInt16(kVersion);
    stream.WriteInt8(number);
    // Number 0 stores neither keyframes nor a parameter block, since ReadStream rebuilds both; a
    // nonzero number also guarantees that mFilter is not null.
    if (number != 0) {
        mKeyFrameList->WriteStream(stream);
        mFilter->WriteStream(stream);
    }
    RenderTreeNode::WriteStream(stream);
    mMaskChannel->WriteStream(stream);
    return stream;
}

Stream& FilterTrack::ReadStream(Stream& stream)
{
    StreamVersionGuard guard(stream, kVersion);
    if (!guard.CheckAccepted(this))
        return stream;
    const int16_t version = guard.GetVersion();
    if (version <= 2) {
        int16_t dropped = 0;
        int8_t switchedOn = 0;
        stream >> dropped;
        if (stream.ReadInt8(switchedOn) != noErr)
            return stream;
        SetFlag(kSwitchedOn, switchedOn != 0);
    }
    DeleteFilter();
    // Version 1 puts the keyframes before the number and always has a parameter block, so even
    // number 0 is handed the stream.
    if (version == 1) {
        ReplaceKeyFrameList(new KeyFrameList(*this, this, &stream));
        if (stream.GetError() != noErr)
            return stream;
        int8_t number = 0;
        if (stream.ReadInt8(number) != noErr)
            return stream;
        mState = number;
        CreateFilter(&stream);
    } else {
        int8_t number = 0;
        if (stream.ReadInt8(number) != noErr)
            return stream;
        mState = number;
        // In version 3 the node flags directly follow number 0; reading a keyframe list here would
        // consume them.
        if (number == 0) {
            ReplaceKeyFrameList(new KeyFrameList(*this, this, nullptr));
            mKeyFrameList->ResetToDefault();
            CreateFilter(nullptr);
        } else {
            ReplaceKeyFrameList(new KeyFrameList(*this, this, &stream));
            if (stream.GetError() != noErr)
                return stream;
            CreateFilter(&stream);
        }
    }
    if (mKeyFrameList != nullptr)
        JudgeHostedValues(*mKeyFrameList);
    // Older records got their switched-on flag from the fields read above and carry no mask
    // channel.
    if (version >= 3 && stream.GetError() == noErr) {
        RenderTreeNode::ReadStream(stream);
        if (stream.GetError() == noErr)
            mMaskChannel->ReadStream(stream);
    }
    return stream;
}

void FilterTrack::GetName(Str255 out)
{
    out[0] = 0;
    if (mFilter != nullptr)
        mFilter->GetName(out);
}

RenderTreeNode* FilterTrack::ParamRoot()
{
    if (mFilter == nullptr || !GetHost()->GetUserPrefs().showTransformTracks)
        return nullptr;
    RenderTreeNode* root = mFilter->GetParamTree();
    // With one tab of five parameters CountChildren answers 5; with two tabs it answers 2.
    if (root != nullptr && root->CountChildren() == 1) {
        // A single tab is not shown: its parameters stand directly under the track.
        if (RenderTreeNode* tab = root->GetChild(1))
            return tab;
    }
    return root;
}

int16_t FilterTrack::CountChildren()
{
    RenderTreeNode* root = ParamRoot();
    return root != nullptr ? root->CountChildren() : int16_t(0);
}

RenderTreeNode* FilterTrack::GetChild(int16_t i)
{
    RenderTreeNode* root = ParamRoot();
    // Positions start at 1 and are checked against the same root that CountChildren uses.
    if (root == nullptr || i < 1 || i > root->CountChildren())
        return nullptr;
    return root->GetChild(i);
}
