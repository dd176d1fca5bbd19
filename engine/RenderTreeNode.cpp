/*
 * Supplies the default tree behaviour: a node's children are the tracks of its GetTrackList, and
 * selection, clipboard and reset operations recurse through CountChildren and GetChild. The base
 * accessors answer null or false, so a class gains an operation by overriding the accessor it
 * depends on. A selected node acts on its own keyframes, while an unselected one passes copy and
 * delete down to its children. Pasted tracks go into the node's own list.
 */
#include "engine/RenderTreeNode.h"
#include "engine/BaseTrack.h"
#include "engine/EffectTrackList.h"
#include "engine/KeyFrameList.h"
#include "engine/ParamDescription.h"
#include "base/Stream.h"

RenderTreeNode::~RenderTreeNode() = default;

int16_t RenderTreeNode::CountChildren()
{
    EffectTrackList* list = GetTrackList();
    return list != nullptr ? int16_t(list->Count()) : int16_t(0);
}

RenderTreeNode* RenderTreeNode::GetChild(int16_t i)
{
    EffectTrackList* list = GetTrackList();
    if (list == nullptr || i < 1 || i > CountChildren())
        return nullptr;
    BaseTrack* track = list->GetTrack(i);
    return track != nullptr ? static_cast<RenderTreeNode*>(track) : nullptr;
}

bool RenderTreeNode::RemoveChild(int16_t i)
{
    // Only the list's tracks go: children after them (a channel's mask and media) stay.
    EffectTrackList* list = GetTrackList();
    // Overrides may count more children than the list has tracks, so the index is checked against
    // both counts.
    if (list == nullptr || i < 1 || i > list->Count() || i > CountChildren())
        return false;
    list->RemoveTrack(i);
    return true;
}

bool RenderTreeNode::HasShape() { return false; }
PixWorld* RenderTreeNode::GetPixWorld() { return nullptr; }
EffectTrackList* RenderTreeNode::GetParentList() { return nullptr; }
MediaNode* RenderTreeNode::GetMediaNode() { return nullptr; }
KeyFrameList* RenderTreeNode::GetKeyFrameList() { return nullptr; }
EffectTrackList* RenderTreeNode::GetTrackList() { return nullptr; }
bool RenderTreeNode::IsSelectable() { return false; }
bool RenderTreeNode::CanRename() { return false; }
bool RenderTreeNode::HasPreviewImage() { return false; }

void RenderTreeNode::ResetKeyFrames()
{
    KeyFrameList* keys = GetKeyFrameList();
    if (keys == nullptr)
        return;
    // Selected keyframes narrow the reset to themselves; without a selection the whole list
    // returns to its default.
    if (keys->HasSelection() != 0)
        keys->ResetSelected(kNoParam);
    else
        keys->ResetToDefault();
}

void RenderTreeNode::ResetKeyFramesDeep()
{
    if (IsSelected())
        ResetKeyFrames();
    for (int16_t i = 1; i <= CountChildren(); ++i) {
        if (RenderTreeNode* child = GetChild(i))
            child->ResetKeyFramesDeep();
    }
}

void RenderTreeNode::SetSelected(bool selected)
{
    if (!IsSelectable() || IsSelected() == selected)
        return;
    // The toggle is a plain assignment here, because the test above has shown that the bit differs
    // from the wanted value.
    mFlags ^= kSelected;
    if (!selected) {
        if (KeyFrameList* keys = GetKeyFrameList())
            keys->DeselectAll();
    }
}

bool RenderTreeNode::FindSelectedPath(std::vector<int32_t>& path)
{
    if (IsSelectable() && IsSelected())
        return true;
    if (!HasFlag(kExpanded))
        return false;
    // The last element is the 1-based index of the child being tried. If the second child of the
    // third child is selected, this level counts up to 3, the next to 2, and path ends as 3, 2. A
    // failed level pops its element, so the caller's path keeps its length.
    path.push_back(1);
    for (int16_t i = 1; i <= CountChildren(); ++i) {
        RenderTreeNode* child = GetChild(i);
        if (child != nullptr && child->FindSelectedPath(path))
            return true;
        path.back() += 1;
    }
    path.pop_back();
    return false;
}

bool RenderTreeNode::AcceptsScrapType(OSType scrap)
{
    return scrap == kMixedScrap || scrap == kContainerScrap || scrap == kShapeScrap || scrap == kFilterScrap;
}

bool RenderTreeNode::CanPaste(int32_t index, OSType scrap)
{
    // Keyframes can only be pasted onto the node itself, which index -1 stands for, not between
    // its children.
    if (scrap == kKeyFrameScrap)
        return index == -1 && GetKeyFrameList() != nullptr;
    if (!AcceptsScrapType(scrap))
        return false;
    EffectTrackList* list = GetTrackList();
    if (list == nullptr)
        return false;
    if (index == -1)
        return true;
    if (index >= 0 && index <= list->Count())
        return list->CanInsertAt(index);
    return false;
}

void RenderTreeNode::Paste(int32_t index, OSType scrap, Handle data)
{
    if (scrap == kKeyFrameScrap) {
        if (KeyFrameList* keys = GetKeyFrameList()) {
            SetSelected(true);
            keys->PasteKeyFramesFromHandle(data, kNoParam);
        }
        return;
    }
    if (!AcceptsScrapType(scrap))
        return;
    // A paste onto the node itself puts the tracks at the front of its list.
    if (index == -1)
        index = 0;
    if (index < 0)
        return;
    SetFlag(kExpanded, true);
    EffectTrackList* list = GetTrackList();
    if (list != nullptr && index <= list->Count())
        list->PasteTracks(index, data, true);
}

OSType RenderTreeNode::Copy(Handle& data)
{
    if (IsSelected()) {
        KeyFrameList* keys = GetKeyFrameList();
        if (keys != nullptr && keys->HasSelection() != 0)
            return keys->CopyKeyFramesToHandle(&data, kNoParam);
        return kNoScrap;
    }
    // Children are asked first, and the first one with something to copy ends the search. A
    // selected track without selected keyframes answers kNoScrap, so it is the list's CopySelected
    // below that copies such tracks.
    for (int16_t i = 1; i <= CountChildren(); ++i) {
        RenderTreeNode* child = GetChild(i);
        OSType type = child != nullptr ? child->Copy(data) : kNoScrap;
        if (type != kNoScrap)
            return type;
    }
    if (EffectTrackList* list = GetTrackList())
        return list->CopySelected(data);
    return kNoScrap;
}

bool RenderTreeNode::DeleteSelection(bool selectParent)
{
    if (HasFlag(kProtected))
        return false;
    if (IsSelected()) {
        KeyFrameList* keys = GetKeyFrameList();
        if (keys != nullptr && keys->HasSelection() != 0) {
            keys->DeleteSelected(kNoParam);
            // Deleting keyframes uses up the request, so the node itself stays in its parent.
            return false;
        }
        return true;
    }
    int16_t i = 1;
    int16_t n = CountChildren();
    while (i <= n) {
        RenderTreeNode* child = GetChild(i);
        if (child != nullptr && child->DeleteSelection(selectParent) && RemoveChild(i)) {
            if (selectParent && IsSelectable())
                SetSelected(true);
            const int16_t before = n;
            // After a removal the next child moves into slot i, so i stays put: with n = 3 and
            // child 1 removed, n becomes 2 and slot 1 holds the former second child.
            n = CountChildren();
            if (n >= before)
                ++i;  // nothing went: never the same child again
        } else {
            ++i;
        }
    }
    return false;
}

Stream& RenderTreeNode::ReadStream(Stream& stream)
{
    StreamVersionGuard guard(stream, kFlagsRecordVersion);
    if (guard.IsAccepted()) {
        // Read into a local so that a failed read leaves the node's flags as they were.
        int16_t flags = mFlags;
        if (stream.ReadInt16(flags) == noErr)
            mFlags = flags;
    }
    return stream;
}

Stream& RenderTreeNode::WriteStream(Stream& stream)
{
    stream.WriteInt16(kFlagsRecordVersion);
    stream.WriteInt16(mFlags);
    return stream;
}
