/*
 * Carries out queries and edits on tracks that callers name by node path. FindTrack and the
 * Require helpers turn a path into a node, track, action or shape, and the Require helpers throw
 * when the path leads to nothing that fits, so the methods built on them need no checks of their
 * own. An edit finds its target first, changes it next and broadcasts last, so listeners read the
 * new state. No track pointer is kept between calls; each call looks its path up again.
 */
#include "editor/document/TrackArchitect.h"
#include "editor/document/DocumentMessages.h"
#include "editor/document/ParamTree.h"
#include "editor/document/RenderTree.h"
#include "engine/BaseTrack.h"
#include "engine/EffectTrack.h"
#include "engine/EffectTrackList.h"
#include "engine/KeyFrameList.h"
#include "engine/TrackAction.h"
#include "filters/framework/AEPluginFilter.h"
#include "port/LException.h"
#include "shapes/BaseShape.h"
#include "shapes/TextShape.h"

TrackArchitect::TrackArchitect(RenderTree* document) : RenderTreeDependent(document) {}

TrackArchitect::~TrackArchitect() = default;

BaseTrack* TrackArchitect::FindTrack(const NodePath& path) const
{
    RenderTreeNode* node = mDocument->FindNodeByPath(path);
    // A path without a node gives a null node here. A dynamic_cast of null is null, so both casts
    // fail and the result is null without a separate check.
    if (BaseTrack* track = dynamic_cast<BaseTrack*>(node))
        return track;
    if (ParamNode* row = dynamic_cast<ParamNode*>(node)) {
        // A parameter row is not a track itself, so its track is reached through its keyframe
        // list. A row without such a list belongs to no track that can be found this way.
        KeyFrameList* list = row->GetKeyFrameList();
        return list != nullptr ? list->GetOwningTrack() : nullptr;
    }
    return nullptr;
}

EffectTrackList* TrackArchitect::GetTrackListAt(const NodePath& path) const
{
    return mDocument->GetNodeObjectAt(path);
}

EffectTrackList* TrackArchitect::GetParentTrackListAt(const NodePath& path) const
{
    return mDocument->GetParentTrackListAt(path);
}

RenderTreeNode& TrackArchitect::RequireNode(const NodePath& path) const
{
    return *ThrowIfNil(mDocument->FindNodeByPath(path));
}

BaseTrack& TrackArchitect::RequireTrack(const NodePath& path) const
{
    return *ThrowIfNil(FindTrack(path));
}

TrackAction& TrackArchitect::RequireAction(const NodePath& path) const
{
    return *ThrowIfNil(RequireTrack(path).GetTrackAction());
}

BaseShape& TrackArchitect::RequireShape(const NodePath& path) const
{
    // Throws both for a track without an action and for one whose action is not a shape, since the
    // cast gives null in either case.
    return *ThrowIfNil(dynamic_cast<BaseShape*>(RequireTrack(path).GetTrackAction()));
}

void TrackArchitect::BroadcastWithPath(MessageT message, const NodePath& path)
{
    // Listeners get the address of this local copy, so they must copy the path if they need it
    // after the broadcast.
    NodePath copy(path);
    BroadcastMessage(message, &copy);
}

// ---- Queries ----

uint8_t TrackArchitect::GetTrackState(const NodePath& path) const
{
    return uint8_t(RequireTrack(path).GetState());
}

int32_t TrackArchitect::GetTabSetID(const NodePath& path) const
{
    return RequireAction(path).GetParamPagesID();
}

bool TrackArchitect::IsNodeRendered(const NodePath& path) const
{
    return RequireNode(path).HasFlag(RenderTreeNode::kSwitchedOn);
}

bool TrackArchitect::TestNodeFlags(const NodePath& path, uint16_t mask) const
{
    // True as soon as one bit of the mask is set, not only when all are: flags 5 with mask 6 give
    // 4, so true.
    return (uint16_t(RequireNode(path).GetFlags()) & mask) != 0;
}

bool TrackArchitect::IsMultiChannel(const NodePath& path) const
{
    return !RequireShape(path).IsSingleFace();
}

bool TrackArchitect::ShapeHasSeveralFaces(const NodePath& path) const
{
    return RequireShape(path).SupportsSeveralFaces();
}

int32_t TrackArchitect::GetTrackOption(const NodePath& path, int32_t id) const
{
    return RequireAction(path).GetParams().Find(uint32_t(id));
}

AEPluginFilter* TrackArchitect::GetPluginFilter(const NodePath& path) const
{
    return ThrowIfNil(dynamic_cast<AEPluginFilter*>(&RequireAction(path)));
}

// ---- Changes ----

void TrackArchitect::SetTrackState(const NodePath& path, int16_t state)
{
    // The state is narrowed to a signed byte. A value of 200 is passed on as -56, and the uint8_t
    // cast in GetTrackState turns -56 back into 200.
    RequireTrack(path).SetState(int8_t(state));
    BroadcastWithPath(msg_TrackStateChanged, path);
}

void TrackArchitect::SetNodeRendered(const NodePath& path, bool on)
{
    RequireNode(path).SetFlag(RenderTreeNode::kSwitchedOn, on);
    BroadcastMessage(msg_RenderedChanged);
}

void TrackArchitect::SetNodeFlags(const NodePath& path, uint16_t mask, bool on)
{
    RenderTreeNode& node = RequireNode(path);
    // The exclusive-or acts as a set or a clear because it runs only when the present state
    // differs from the wanted one. With flags 5, mask 4 and on false, the test is true, so 5 ^ 4
    // leaves 1; a second such call changes nothing.
    if (on != TestNodeFlags(path, mask))
        node.SetFlags(int16_t(uint16_t(node.GetFlags()) ^ mask));
    BroadcastMessage(msg_NodeFlagsChanged);
}

void TrackArchitect::SetMultiChannel(const NodePath& path, bool on)
{
    RequireShape(path).SetSingleFace(!on);
    BroadcastWithPath(msg_FaceLayoutChanged, path);
}

void TrackArchitect::SetTrackOption(const NodePath& path, int32_t id, int32_t value)
{
    RequireAction(path).GetParams().Insert(uint32_t(id), value);
    BroadcastMessage(msg_ValueChanged);
}

void TrackArchitect::RenameTrack(const NodePath& path, ConstStr255Param name)
{
    RequireTrack(path).SetName(name);
    BroadcastMessage(msg_TrackRenamed);
}

void TrackArchitect::SetTrackText(const NodePath& path, Handle text)
{
    // A track of another class, a missing shape and a shape without text all end as a null shape,
    // so the one ThrowIfNil below covers them before the text is touched.
    EffectTrack* track = dynamic_cast<EffectTrack*>(&RequireTrack(path));
    TextShape* shape = dynamic_cast<TextShape*>(track != nullptr ? track->GetShape() : nullptr);
    ThrowIfNil(shape)->SetTextHandle(text);
    BroadcastMessage(msg_TrackTextChanged);
}

void TrackArchitect::RemoveAllTracksAt(const NodePath& path)
{
    // A path without a parent list is no error here, unlike in the methods that use the Require
    // helpers; the message goes out either way.
    if (EffectTrackList* list = GetParentTrackListAt(path))
        list->RemoveAll();
    BroadcastMessage(msg_NodesRemoved);
}

void TrackArchitect::CreateTrack(const NodePath& path, int32_t index, OSType kind, int32_t value)
{
    RenderTreeNode& node = RequireNode(path);
    EffectTrackList* list = ThrowIfNil(node.GetTrackList());
    node.SetFlag(RenderTreeNode::kExpanded, true);
    // The old selection is dropped before the new track exists, so this call cannot deselect the
    // new one.
    mDocument->DeselectAll(true);
    if (index == -1)
        index = 0;
    // Turns the 0-based index into the list's 1-based position and keeps it in range. In a list of
    // 3, index 0 gives 1, index 2 gives 3, and index 3 or more gives 4, just past the last track.
    // An index below -1 gives 1, as -1 does.
    const int32_t position = index < 0 ? 1 : (index >= list->Count() ? list->Count() + 1 : index + 1);
    list->CreateTrack(kind, int8_t(value), position);
    BroadcastMessage(msg_NodesInserted);
}

void TrackArchitect::NotifyTracksRestored()
{
    BroadcastMessage(msg_StructureChanged);
}
