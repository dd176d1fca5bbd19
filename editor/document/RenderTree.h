// The edit document of one set-up call: names every node of the edited effect by its NodePath,
// keeps the selection, expansion and lock state (bits of each node's flags, so they travel with the
// nodes into saved settings, undo snapshots and the clipboard), carries out the edits of the
// selection as a whole, passes duration and current-frame changes to the host and sizes the working
// image. Finer edits go through its KeyFrameShepherd and TrackArchitect. It does not own the effect.
#pragma once
#include "editor/document/KeyFrameShepherd.h"
#include "editor/document/NodePath.h"
#include "editor/document/TrackArchitect.h"
#include "engine/ContextDependent.h"
#include "framework/LBroadcaster.h"
#include "port/MacTypes.h"
#include "port/MemoryHandles.h"

class EffectContext;
class EffectTrackList;
class PixWorld;
class RenderTreeNode;

class RenderTree : public ContextDependent, public LBroadcaster {
public:
    // The context becomes the owner; null, or a context without host, throws 'nilP'.
    explicit RenderTree(EffectContext* context);
    ~RenderTree() override;
    RenderTree(const RenderTree&) = delete;
    RenderTree& operator=(const RenderTree&) = delete;

    KeyFrameShepherd& GetShepherd() { return mShepherd; }
    TrackArchitect& GetArchitect() { return mArchitect; }
    RenderTreeNode* GetRootNode() const;

    // The deepest node the path reaches: an index below 1 or past the children stops the walk, so
    // stale paths name an ancestor. Null and empty paths give the root.
    RenderTreeNode* FindNodeByPath(const NodePath* path) const;
    RenderTreeNode* FindNodeByPath(const NodePath& path) const { return FindNodeByPath(&path); }

    int16_t CountChildrenAt(const NodePath& path) const;
    bool IsNodeSelectableAt(const NodePath& path) const;
    // The view resource that shows the node's row, which also tells its kind.
    int32_t GetNodeKindAt(const NodePath& path) const;
    // The node's own track list (null for nodes without child tracks).
    EffectTrackList* GetNodeObjectAt(const NodePath& path) const;
    // The track list of the node's parent (the root for paths of length 0 or 1).
    EffectTrackList* GetParentTrackListAt(const NodePath& path) const;
    void GetNodeNameAt(const NodePath& path, Str255 out) const;
    bool IsNodeSelected(const NodePath& path) const;
    bool IsNodeExpanded(const NodePath& path) const;
    bool IsNodeLocked(const NodePath& path) const;
    int16_t CountTracks() const;

    // Selection queries answer the document's selection path; copy it to keep it.
    // The first selected node through expanded nodes, or the empty path.
    const NodePath& GetSelectedPath();
    // The next selected node after the one the selection path names, or the empty path.
    const NodePath& FindNextSelectedPath();
    // The node the selection edits act on: the parent of a lone selected node; with several, the
    // ancestor of the first one level above the shallowest; the root when nothing is selected.
    const NodePath& GetSelectionParentPath();

    void SelectNode(const NodePath& path, bool select, bool broadcast);
    void DeselectAll(bool broadcast);
    // The node and all its descendants, expanded or not; no message.
    void DeselectSubtree(const NodePath& path);
    void SelectAllTracks();
    // Collapsing a node that hides a selected descendant moves the selection up to the nearest
    // selectable node at or above it.
    void SetNodeExpanded(const NodePath& path, bool expand);
    // Every node's lock becomes (lock and selected): with true exactly the selection is locked.
    void LockSelection(bool lock);
    void LockSelectionUnder(const NodePath& path, bool lock);

    // The scrap type of the selection; with a pointer, the copy goes into *data (a new handle the
    // caller owns when *data is null).
    OSType CopySelection(Handle* data);
    OSType GetSelectionScrapType() { return CopySelection(nullptr); }
    void DeleteSelection(bool selectParent);
    void DuplicateSelection();
    void ResetSelection();
    // False when the node or any ancestor is locked, else the node's own answer.
    bool CanPasteAt(const NodePath& path, int32_t index, OSType kind) const;
    // The caller asks CanPasteAt first and keeps the handle.
    void PasteAt(const NodePath& path, int32_t index, OSType kind, Handle data);

    // The host may refuse; message 14 goes out in every case.
    bool SetDuration(int32_t frames) override;
    // Message 15 only when the frame changed.
    void SetCurrentFrame(int32_t frame, bool moveHostCursor) override;
    // The current frame as it was before the latest SetCurrentFrame.
    float GetPreviousFrame() const { return mPreviousFrame; }
    // The host's frame image sized to the frame over the preview divisor, cleared to opaque black,
    // cached track images dropped, and shared as the effect's image.
    PixWorld* ResizeToHostFrame();

    // What the composite preview draws over its picture. The document keeps it for the editor's
    // run, so that a composite window opened again shows what the closed one showed.
    struct PreviewOverlays {
        bool shape = false;
        bool positionPoint = true;
        bool motionPath = false;
    };
    PreviewOverlays& CompositeOverlays() { return mCompositeOverlays; }

private:
    KeyFrameShepherd mShepherd;
    TrackArchitect mArchitect;
    float mPreviousFrame;
    NodePath mSelectionPath;
    PreviewOverlays mCompositeOverlays;
};
