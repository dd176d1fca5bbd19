/*
 * Renders a group of nested tracks into one image and composites that image into the parent's. The
 * nested list gets the parent list's image owner when it is built or moved, and RenderFrame
 * switches it to the shape's own before drawing. The stream methods handle the same fields in the
 * same order. In the node tree an optional parameter tree comes before the nested tracks, so the
 * child and paste methods subtract ParamTreeChildren from an index to get a nested position.
 */
#include "engine/ContainerTrack.h"

#include "engine/ChannelList.h"
#include "engine/EffectTrackList.h"
#include "engine/KeyFrameList.h"
#include "engine/MaskChannel.h"
#include "engine/MetaFrame.h"
#include "engine/ShapeTrack.h"
#include "base/Stream.h"
#include "base/EditorHost.h"
#include "port/StringHelpers.h"
#include "engine/TrackShape.h"
#include "engine/TrackAction.h"
#include "engine/PixMapOwner.h"

namespace {

constexpr int16_t kNamesList = 421;
constexpr int16_t kContainerNameItem = 7;  // "3D Container "

PixMapOwner* ImageOwnerOf(EffectTrackList* list)
{
    return list != nullptr ? list->GetImageOwner() : nullptr;
}

}  // namespace

ContainerTrack::ContainerTrack(const ContextDependent& owner, EffectTrackList* parentList, Stream* stream)
    : EffectTrack(owner, parentList, kShapeContainer3D, nullptr)
{
    GetIndexedString(kNamesList, kContainerNameItem, mNameBase, sizeof(mNameBase) - 1);
    mName[0] = 0;
    if (stream == nullptr) {
        mNested = new EffectTrackList(*this, ImageOwnerOf(parentList), nullptr, this);
        mChannels->SetCount(0);
    } else {
        ContainerTrack::ReadStream(*stream);
    }
    // Runs after the record is read, so the test sees a stored name.
    if (GetEditorHost()->IsSetupCall() && NeedsDefaultName(mName, mNameBase))
        MakeDefaultName(mNameBase, NextTrackNumber(TrackNameCounter::kContainer), mName);
}

ContainerTrack::~ContainerTrack()
{
    delete mNested;
    mNested = nullptr;
}

void ContainerTrack::SetState(int8_t kind)
{
    EffectTrack::SetState(kind);
    // Done after the base call, so the container ends without channels whatever the base set up.
    mChannels->SetCount(0);
}

void ContainerTrack::SetName(ConstStr255Param name)
{
    CopyPString(name, mName);
}

void ContainerTrack::SetParentList(EffectTrackList* list)
{
    EffectTrack::SetParentList(list);
    if (mNested != nullptr)
        mNested->SetImageOwner(ImageOwnerOf(list));
}

void ContainerTrack::PurgeImages(bool reload)
{
    EffectTrack::PurgeImages(reload);
    if (mNested != nullptr)
        mNested->PurgeImages(reload);
}

void ContainerTrack::RenderFrame()
{
    if (!IsSwitchedOn() || !IsTimeInRange(GetHostTime()))
        return;
    MetaFrame* frame = GetListFrame();
    if (frame == nullptr || mShape == nullptr || mNested == nullptr)
        return;
    frame->BindToList(mKeyFrameList);
    // The nested tracks draw into this image next, so pixels left from an earlier frame are
    // cleared first.
    mShape->ClearShapeWorld();
    PixWorld* image = mShape->GetTargetWorld();
    PixWorld* parent = GetParentImage();
    // Without pixels for the container's image the nested tracks have nothing to draw into.
    if (image == nullptr || parent == nullptr || !parent->HasPixels())
        return;
    // The list may still have the parent's image owner, set by the constructor, ReadStream or
    // SetParentList; without this the nested tracks would not draw into the container's image.
    mNested->SetImageOwner(mShape->GetShapeImageOwner());
    mNested->RenderFrame();
    image->CompositeLit(parent, nullptr, image->bounds, parent->bounds, 255, nullptr);
}

Stream& ContainerTrack::WriteStream(Stream& stream)
{
    stream.WriteInt16(kContainerVersion);
    stream.WritePString(mName);
    mKeyFrameList->WriteStream(stream);
    WriteShapeKindAndBlock(*this, mState, mShape, stream);
    if (mNested != nullptr) {
        mNested->WriteStream(stream);
    } else {
        // A missing nested list is written as an empty one, because ReadStream expects a list here
        // before the node flags and mask channel.
        stream.WriteInt16(EffectTrackList::kVersion);
        stream.WriteInt16(0);
        stream.WriteInt16(0);
    }
    RenderTreeNode::WriteStream(stream);
    mMaskChannel->WriteStream(stream);
    return stream;
}

Stream& ContainerTrack::ReadStream(Stream& stream)
{
    StreamVersionGuard guard(stream, kContainerVersion);
    if (!guard.CheckAccepted(this))
        return stream;
    stream.ReadPString(mName);
    ReplaceKeyFrameList(new KeyFrameList(*this, this, &stream));
    if (stream.GetError() != noErr)
        return stream;
    int8_t kind = mState;
    stream.ReadInt8(kind);
    mState = kind;
    CreateShape(&stream);
    mChannels->SetCount(0);
    delete mNested;
    // Cleared before the new list is built: if that throws, the destructor does not delete the old
    // list a second time.
    mNested = nullptr;
    mNested = new EffectTrackList(*this, ImageOwnerOf(mParentList), &stream, this);
    RenderTreeNode::ReadStream(stream);
    mMaskChannel->ReadStream(stream);
    return stream;
}

int16_t ContainerTrack::ParamTreeChildren()
{
    if (GetHost()->GetUserPrefs().showTransformTracks == 0 || mShape == nullptr)
        return 0;
    return mShape->GetShapeAction()->GetParamTree() != nullptr ? 1 : 0;
}

int16_t ContainerTrack::CountChildren()
{
    return int16_t(ParamTreeChildren() + (mNested != nullptr ? mNested->Count() : 0));
}

RenderTreeNode* ContainerTrack::GetChild(int16_t i)
{
    const int16_t params = ParamTreeChildren();
    // With the parameter tree shown, child 1 is the tree and child 3 is nested track 2.
    if (params != 0 && i == 1)
        return mShape->GetShapeAction()->GetParamTree();
    i = int16_t(i - params);
    return mNested != nullptr ? mNested->GetTrack(i) : nullptr;
}

bool ContainerTrack::RemoveChild(int16_t i)
{
    i = int16_t(i - ParamTreeChildren());
    // With the parameter tree shown, child 1 becomes 0 here and is refused, so the tree cannot be
    // removed.
    if (i < 1 || mNested == nullptr || i > mNested->Count())
        return false;
    mNested->RemoveTrack(i);
    return true;
}

bool ContainerTrack::CanPaste(int32_t index, OSType scrap)
{
    if (!AcceptsScrapType(scrap))
        return RenderTreeNode::CanPaste(index, scrap);
    // Tested before the subtraction, since index 0 with the tree shown also becomes -1 and has to
    // be refused.
    if (index == -1)
        return mNested != nullptr;
    index -= ParamTreeChildren();
    if (index < 0)
        return false;
    return RenderTreeNode::CanPaste(index, scrap);
}

void ContainerTrack::Paste(int32_t index, OSType scrap, Handle data)
{
    if (!AcceptsScrapType(scrap)) {
        RenderTreeNode::Paste(index, scrap, data);
        return;
    }
    // Both -1 and, with the tree shown, index 1 are passed on as 0; index 0 then becomes -1 and
    // nothing is pasted.
    if (index == -1)
        index = 0;
    else
        index -= ParamTreeChildren();
    if (index < 0)
        return;
    RenderTreeNode::Paste(index, scrap, data);
}
