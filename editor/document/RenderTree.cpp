/*
 * Walks index paths down from the effect context, which is the root, and carries out selection,
 * lock, clipboard and time requests on the nodes found there. The selection queries share
 * mSelectionPath: each overwrites the last answer, and copying, deleting and duplicating overwrite
 * it too, since they start from the selection's parent. Delete, duplicate, reset and paste change
 * the nodes first and broadcast last, so listeners find the new state.
 */
#include "editor/document/RenderTree.h"
#include "editor/document/DocumentMessages.h"
#include "base/Host.h"
#include "engine/BaseTrack.h"
#include "engine/EffectContext.h"
#include "engine/EffectTrackList.h"
#include "engine/RenderTreeNode.h"
#include "port/LException.h"
#include "port/StringHelpers.h"
#include <algorithm>

namespace {

// Depth-first over a node and every descendant, expanded or not.
template <typename Visit>
void ForSubtree(RenderTreeNode* node, Visit visit)
{
    if (node == nullptr)
        return;
    visit(node);
    // Counted once, after the visit to the node itself, so a visitor may change flags but must not
    // add or remove children further up the walk.
    const int16_t n = node->CountChildren();
    for (int16_t i = 1; i <= n; ++i)
        ForSubtree(node->GetChild(i), visit);
}

}  // namespace

// The null check runs before the base is built, and the base must be ready before GetHost is asked
// for the frame. The shepherd and architect receive a document still under construction.
RenderTree::RenderTree(EffectContext* context)
    : ContextDependent(ThrowIfNil(context)),
      mShepherd(this),
      mArchitect(this),
      mPreviousFrame(float(GetHost()->GetCurrentFrame()))
{
}

RenderTree::~RenderTree() = default;

RenderTreeNode* RenderTree::GetRootNode() const
{
    return GetContext();
}

RenderTreeNode* RenderTree::FindNodeByPath(const NodePath* path) const
{
    RenderTreeNode* node = GetRootNode();
    if (path == nullptr || node == nullptr)
        return node;
    for (int32_t k : *path) {
        // Compared at full width before the cast to int16_t, so a huge index cannot wrap to a
        // valid one. With three tracks, {5, 1} stops at the root and {2, 99} at track 2.
        if (k < 1 || k > node->CountChildren())
            break;
        RenderTreeNode* child = node->GetChild(int16_t(k));
        if (child == nullptr)
            break;
        node = child;
    }
    return node;
}

int16_t RenderTree::CountChildrenAt(const NodePath& path) const
{
    RenderTreeNode* node = FindNodeByPath(path);
    return node != nullptr ? node->CountChildren() : int16_t(0);
}

bool RenderTree::IsNodeSelectableAt(const NodePath& path) const
{
    RenderTreeNode* node = FindNodeByPath(path);
    return node != nullptr && node->IsSelectable();
}

int32_t RenderTree::GetNodeKindAt(const NodePath& path) const
{
    RenderTreeNode* node = FindNodeByPath(path);
    return node != nullptr ? node->GetViewPPobID() : 0;
}

EffectTrackList* RenderTree::GetNodeObjectAt(const NodePath& path) const
{
    RenderTreeNode* node = FindNodeByPath(path);
    return node != nullptr ? node->GetTrackList() : nullptr;
}

EffectTrackList* RenderTree::GetParentTrackListAt(const NodePath& path) const
{
    NodePath parent(path);
    if (!parent.empty())
        parent.pop_back();
    return GetNodeObjectAt(parent);
}

void RenderTree::GetNodeNameAt(const NodePath& path, Str255 out) const
{
    out[0] = 0;
    if (RenderTreeNode* node = FindNodeByPath(path))
        node->GetName(out);
}

bool RenderTree::IsNodeSelected(const NodePath& path) const
{
    RenderTreeNode* node = FindNodeByPath(path);
    return node != nullptr && node->HasFlag(RenderTreeNode::kSelected);
}

bool RenderTree::IsNodeExpanded(const NodePath& path) const
{
    RenderTreeNode* node = FindNodeByPath(path);
    return node != nullptr && node->HasFlag(RenderTreeNode::kExpanded);
}

bool RenderTree::IsNodeLocked(const NodePath& path) const
{
    RenderTreeNode* node = FindNodeByPath(path);
    return node != nullptr && node->HasFlag(RenderTreeNode::kProtected);
}

int16_t RenderTree::CountTracks() const
{
    RenderTreeNode* root = GetRootNode();
    return root != nullptr ? root->CountChildren() : int16_t(0);
}

// ---- Selection queries ----

const NodePath& RenderTree::GetSelectedPath()
{
    // The search appends indices to the path it is given, so an old answer has to go first.
    mSelectionPath.clear();
    if (RenderTreeNode* root = GetRootNode())
        root->FindSelectedPath(mSelectionPath);
    return mSelectionPath;
}

// Continues in place from mSelectionPath, so GetSelectedPath must have run and nothing else may
// have changed the path since. From {1, 2} it tries {1, 3} and later siblings with their subtrees,
// then drops to {1} and tries {2} onward. Nodes below the current one are not searched.
const NodePath& RenderTree::FindNextSelectedPath()
{
    NodePath& path = mSelectionPath;
    while (!path.empty()) {
        NodePath parentPath(path.begin(), path.end() - 1);
        RenderTreeNode* parent = FindNodeByPath(parentPath);
        const int16_t n = parent != nullptr ? parent->CountChildren() : int16_t(0);
        for (int32_t i = path.back() + 1; i <= n; ++i) {
            // Only the last index is replaced on each pass, which relies on a failed search
            // leaving the path at its former length.
            path.back() = i;
            RenderTreeNode* sibling = parent->GetChild(int16_t(i));
            if (sibling != nullptr && sibling->FindSelectedPath(path))
                return path;
        }
        path.pop_back();
    }
    return path;
}

const NodePath& RenderTree::GetSelectionParentPath()
{
    // A copy, because each FindNextSelectedPath call rewrites the member the reference names.
    NodePath first = GetSelectedPath();
    size_t depth = first.size();
    while (depth > 0) {
        const NodePath& next = FindNextSelectedPath();
        if (next.empty())
            break;
        depth = std::min(depth, next.size());
    }
    // With {1, 2, 3} and {1, 4} selected, depth falls from 3 to 2, the first path is cut to {1, 2}
    // and the last index dropped, leaving {1}.
    first.resize(depth);
    if (!first.empty())
        first.pop_back();
    // The shared path now names the parent, so a new round of FindNextSelectedPath needs
    // GetSelectedPath first.
    mSelectionPath = first;
    return mSelectionPath;
}

// ---- Selection changes ----

void RenderTree::SelectNode(const NodePath& path, bool select, bool broadcast)
{
    RenderTreeNode* node = FindNodeByPath(path);
    if (node == nullptr || !node->IsSelectable())
        return;
    node->SetSelected(select);
    if (broadcast)
        BroadcastMessage(msg_NodeSelectionChanged);
}

void RenderTree::DeselectAll(bool broadcast)
{
    DeselectSubtree(NodePath());
    if (broadcast)
        BroadcastMessage(msg_NodeSelectionChanged);
}

void RenderTree::DeselectSubtree(const NodePath& path)
{
    ForSubtree(FindNodeByPath(path), [](RenderTreeNode* node) { node->SetSelected(false); });
}

void RenderTree::SelectAllTracks()
{
    const int16_t n = CountTracks();
    // Each track is selected silently, so that listeners get one message for the whole change.
    // Nodes already selected elsewhere stay selected.
    for (int32_t i = 1; i <= n; ++i)
        SelectNode(NodePath{i}, true, false);
    BroadcastMessage(msg_NodeSelectionChanged);
}

void RenderTree::SetNodeExpanded(const NodePath& path, bool expand)
{
    RenderTreeNode* node = FindNodeByPath(path);
    if (node == nullptr)
        return;
    if (!expand) {
        NodePath found(path);
        // Must run while the node is still expanded, because the search goes only through expanded
        // nodes. The path starts as the node's own, so a longer result means a descendant is
        // selected, not the node itself.
        if (node->FindSelectedPath(found) && found.size() > path.size()) {
            DeselectSubtree(path);
            // Collapsing {2, 1} tries {2, 1}, then {2}. The root is not tried, so when neither is
            // selectable the selection ends up empty and no message goes out.
            for (NodePath up(path); !up.empty(); up.pop_back()) {
                if (IsNodeSelectableAt(up)) {
                    SelectNode(up, true, true);
                    break;
                }
            }
        }
    }
    node->SetFlag(RenderTreeNode::kExpanded, expand);
}

void RenderTree::LockSelection(bool lock)
{
    LockSelectionUnder(NodePath(), lock);
}

void RenderTree::LockSelectionUnder(const NodePath& path, bool lock)
{
    ForSubtree(FindNodeByPath(path), [lock](RenderTreeNode* node) {
        node->SetFlag(RenderTreeNode::kProtected, lock && node->IsSelected());
    });
}

// ---- Edits of the selection ----

OSType RenderTree::CopySelection(Handle* data)
{
    RenderTreeNode* node = FindNodeByPath(GetSelectionParentPath());
    if (node == nullptr)
        return RenderTreeNode::kNoScrap;
    if (data != nullptr)
        return node->Copy(*data);
    // Only the kind is wanted: the nodes always write, so into a scratch handle.
    Handle scratch = nullptr;
    OSType kind = RenderTreeNode::kNoScrap;
    try {
        // Copy may have made the handle before throwing, so it is released on this way out as
        // well.
        kind = node->Copy(scratch);
    } catch (...) {
        if (scratch != nullptr)
            DisposeMemHandle(scratch);
        throw;
    }
    if (scratch != nullptr)
        DisposeMemHandle(scratch);
    return kind;
}

void RenderTree::DeleteSelection(bool selectParent)
{
    // Asked before the deletion, which takes away the selection that the kind is read from.
    const OSType kind = GetSelectionScrapType();
    if (RenderTreeNode* root = GetRootNode())
        root->DeleteSelection(selectParent);
    // 'para' is what a parameter row's Copy answers when no keyframe is selected. It counts as a
    // keyframe edit, since deleting on such a row changes keyframes and removes no node.
    const bool keys = kind == RenderTreeNode::kKeyFrameScrap || kind == OSType('para');
    BroadcastMessage(keys ? msg_KeyFramesDeleted : msg_NodesRemoved);
}

namespace {

// The longest name the track-name field takes.
constexpr uint8_t kMaxTrackNameLength = 64;

// "Sky" becomes "Sky copy"; a long name gives up its end so that the suffix still shows.
void NameAsCopy(BaseTrack& track)
{
    static const unsigned char kSuffix[] = "\x05 copy";
    Str255 name;
    track.GetName(name);
    // The suffix is 5 characters, so 59 remain for the name: one of 62 is cut to 59 and ends at 64
    // with the suffix.
    if (name[0] > kMaxTrackNameLength - kSuffix[0])
        name[0] = uint8_t(kMaxTrackNameLength - kSuffix[0]);
    AppendPString(name, kSuffix);
    track.SetName(name);
}

}  // namespace

void RenderTree::DuplicateSelection()
{
    RenderTreeNode* node = FindNodeByPath(GetSelectionParentPath());
    if (node == nullptr)
        return;
    // Paste does not report what it made, so the children are noted beforehand and any pointer not
    // among them afterwards is a copy.
    std::vector<RenderTreeNode*> before;
    for (int16_t i = 1; i <= node->CountChildren(); ++i)
        before.push_back(node->GetChild(i));
    Handle data = nullptr;
    try {
        const OSType kind = node->Copy(data);
        if (kind != RenderTreeNode::kNoScrap)
            node->Paste(-1, kind, data);
    } catch (...) {
        if (data != nullptr)
            DisposeMemHandle(data);
        throw;
    }
    if (data != nullptr)
        DisposeMemHandle(data);
    // The copies are told from their originals by name.
    for (int16_t i = 1; i <= node->CountChildren(); ++i) {
        RenderTreeNode* child = node->GetChild(i);
        if (std::find(before.begin(), before.end(), child) != before.end() || !child->CanRename())
            continue;
        // Renamable nodes that are not tracks, such as parameter rows, keep their names.
        if (auto* track = dynamic_cast<BaseTrack*>(child))
            NameAsCopy(*track);
    }
    BroadcastMessage(msg_StructureChanged);
}

void RenderTree::ResetSelection()
{
    if (RenderTreeNode* root = GetRootNode())
        root->ResetKeyFramesDeep();
    BroadcastMessage(msg_KeyFramesReset);
}

bool RenderTree::CanPasteAt(const NodePath& path, int32_t index, OSType kind) const
{
    // The last index is dropped before each test, so {3, 1} checks {3} and then the root. The
    // node's own lock is tested below, which also covers the empty path.
    for (NodePath up(path); !up.empty();) {
        up.pop_back();
        if (IsNodeLocked(up))
            return false;
    }
    RenderTreeNode* node = FindNodeByPath(path);
    return node != nullptr && !node->HasFlag(RenderTreeNode::kProtected) && node->CanPaste(index, kind);
}

void RenderTree::PasteAt(const NodePath& path, int32_t index, OSType kind, Handle data)
{
    // Locks are not looked at here, and a stale path pastes into whichever ancestor the walk
    // reached.
    if (RenderTreeNode* node = FindNodeByPath(path))
        node->Paste(index, kind, data);
    BroadcastMessage(msg_NodesInserted);
}

// ---- Time and frame ----

bool RenderTree::SetDuration(int32_t frames)
{
    const bool taken = GetHost()->SetDuration(frames);
    BroadcastMessage(msg_DurationChanged);
    return taken;
}

void RenderTree::SetCurrentFrame(int32_t frame, bool moveHostCursor)
{
    // Has to be read before the host moves. The host is called even for an unchanged frame, so
    // moveHostCursor still reaches it; only the message is held back.
    mPreviousFrame = float(GetHost()->GetCurrentFrame());
    GetHost()->SetCurrentFrame(frame, moveHostCursor);
    if (float(frame) != mPreviousFrame)
        BroadcastMessage(msg_CurrentFrameChanged);
}

PixWorld* RenderTree::ResizeToHostFrame()
{
    Host* host = GetHost();
    // A divisor of 0 in the stored preferences would divide by zero: read as full size.
    int divisor = uint8_t(host->GetUserPrefs().previewResolution & 0xFF);
    if (divisor == 0)
        divisor = 1;
    // The fraction is cut off: a height of 1080 with divisor 7 gives 154.
    const int16_t width = int16_t(host->GetFrameWidth() / float(divisor));
    const int16_t height = int16_t(host->GetFrameHeight() / float(divisor));
    PixWorld* frame = host->GetFrameWorld();
    // Rect is ordered top, left, bottom, right, hence height before width.
    Rect bounds = {0, 0, height, width};
    frame->SetBounds(bounds);
    frame->NormalizeBounds();
    // Read back so that the fill uses the bounds as they stand after NormalizeBounds.
    frame->GetBounds(&bounds);
    frame->FillRect(bounds, 0xFF000000u);
    EffectContext* context = GetContext();
    if (EffectTrackList* tracks = context->GetTrackList())
        tracks->PurgeImages(false);
    // Assigned only after sizing and clearing, so the effect's image takes the new state. The
    // pointer returned is to this image, not to the host's.
    context->GetImage() = *frame;
    return &context->GetImage();
}
