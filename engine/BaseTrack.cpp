/*
 * Ties a track to its keyframes, mask channel and parent list, and ends its life when the last
 * reference goes. The track owns the keyframe list and the mask channel, but only points to its
 * parent list. It also hands KeyFrameList two lookup functions, through which keyframe code
 * reaches a container's keyframes and an action's settings.
 */
#include "engine/BaseTrack.h"
#include "engine/EffectTrackList.h"
#include "engine/KeyFrame.h"
#include "engine/KeyFrameList.h"
#include "engine/MaskChannel.h"
#include "engine/TrackAction.h"
#include "base/Host.h"
#include <memory>

namespace {

// Parameters a track inside a container takes from the container.
KeyFrameList* ContainerListOf(BaseTrack* track)
{
    EffectTrackList* list = track != nullptr ? track->GetParentList() : nullptr;
    BaseTrack* container = list != nullptr ? list->GetOwningTrack() : nullptr;
    return container != nullptr ? container->GetKeyFrameList() : nullptr;
}

int32_t ActionParamOf(BaseTrack* track, int32_t id)
{
    TrackAction* action = track != nullptr ? track->GetTrackAction() : nullptr;
    return action != nullptr ? action->GetParams().Find(uint32_t(id)) : 0;
}

// Runs during static initialisation; the comma turns the call into a value that can initialise the
// constant.
const bool sLinksInstalled = (KeyFrameList::SetTrackLinks(ContainerListOf, ActionParamOf), true);

}  // namespace

BaseTrack::BaseTrack(const ContextDependent& owner, EffectTrackList* parentList, int8_t state)
    : ContextDependent(owner), mParentList(parentList), mState(state)
{
    (void)sLinksInstalled;
    // Should the mask channel's constructor throw, the destructor would not run, so the unique_ptr
    // frees the list. Both constructors get a track whose subclass is not built yet and must not
    // call its pure virtual methods.
    std::unique_ptr<KeyFrameList> keys(new KeyFrameList(*this, this));
    mMaskChannel = new MaskChannel(*this, nullptr);
    mKeyFrameList = keys.release();
}

BaseTrack::~BaseTrack()
{
    delete mKeyFrameList;
    mKeyFrameList = nullptr;
    delete mMaskChannel;
    mMaskChannel = nullptr;
}

int32_t BaseTrack::AddRef()
{
    return ++mRefCount;
}

int32_t BaseTrack::Release()
{
    // The count is kept in a local because the member is gone after the delete; at 0 the caller
    // must drop its pointer.
    const int32_t count = --mRefCount;
    if (count == 0)
        delete this;
    return count;
}

KeyFrameList* BaseTrack::GetKeyFrameList()
{
    return mKeyFrameList;
}

EffectTrackList* BaseTrack::GetParentList()
{
    return mParentList;
}

void BaseTrack::ReplaceKeyFrameList(KeyFrameList* list)
{
    // Takes ownership of the new list, which must not be the current one, since that is deleted
    // first.
    delete mKeyFrameList;
    mKeyFrameList = list;
}

void BaseTrack::ResetKeyFrames()
{
    RenderTreeNode::ResetKeyFrames();
    if (mKeyFrameList == nullptr || mKeyFrameList->HasSelection() == 0) {
        if (TrackAction* action = GetTrackAction())
            action->ResetParams();
    }
}

void BaseTrack::SetName(ConstStr255Param) {}

void BaseTrack::SetParentList(EffectTrackList* list)
{
    if (list != nullptr && list->GetContext() != GetContext())
        throw LException('asrt');
    // Reference counts stay as they are; a null list detaches the track, and GetParentImage then
    // answers null.
    mParentList = list;
}

void BaseTrack::PurgeImages(bool)
{
    if (EffectTrackList* masks = mMaskChannel->GetTrackList())
        masks->PurgeImages(false);
}

PixWorld* BaseTrack::GetMaskImage()
{
    PixWorld* image = mMaskChannel->GetPixWorld();
    return image != nullptr && image->HasPixels() ? image : nullptr;
}

PixWorld* BaseTrack::GetParentImage()
{
    return mParentList != nullptr ? mParentList->GetOwnerImage() : nullptr;
}

float BaseTrack::GetHostTime() const
{
    const Host* host = GetHost();
    // Frame 25 of 100 gives 0.25. The frame count must not be 0, or the quotient is infinite or
    // not a number.
    return float(host->GetCurrentFrame()) / float(host->GetFrameCount());
}

bool BaseTrack::IsTimeInRange(float t) const
{
    return mKeyFrameList != nullptr && mKeyFrameList->IsInRange(t);
}

void BaseTrack::UpgradeParam(int16_t version, int16_t last, int32_t source, int32_t target, float scale,
                             float offset)
{
    // Compared unsigned, a version of -1 counts as 65535 and is normally left alone.
    if (uint16_t(version) > uint16_t(last) || mKeyFrameList == nullptr)
        return;
    for (int32_t i = 1; i <= mKeyFrameList->Count(); ++i) {
        KeyFrame* key = mKeyFrameList->GetKeyFrame(i);
        if (key == nullptr || !key->HasParam(source))
            continue;
        // Value and interpolation are read before anything is stored, since target may be the
        // source itself. With scale 100 and offset 50, 0.25 becomes 75.
        const float value = mKeyFrameList->GetValueOrDefault(i, source);
        const int16_t interpolation = key->GetInterpolation(source);
        // This creates a missing target, so that FindValue below has an entry to fill.
        if (target != source)
            key->SetInterpolation(target, interpolation);
        if (ParamValue* stored = key->FindValue(target)) {
            stored->SetInterpolation(interpolation);
            stored->SetFloatValue(value * scale + offset);
        }
    }
}
