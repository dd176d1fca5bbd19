// The document's gateway to track-level edits: the shape or filter a track holds, its switches,
// options, name and text, and the making and removing of tracks. Names nodes by path and
// broadcasts the document message of each change (see DocumentMessages.h). Where a message carries
// a path, its parameter is a copy of the path that lives for the broadcast only.
#pragma once
#include "editor/document/NodePath.h"
#include "editor/document/RenderTreeDependent.h"
#include "framework/LBroadcaster.h"
#include "port/MacTypes.h"
#include "port/MemoryHandles.h"
#include <cstdint>

class AEPluginFilter;
class BaseShape;
class BaseTrack;
class EffectTrackList;
class RenderTreeNode;
class TrackAction;

class TrackArchitect : public RenderTreeDependent, public LBroadcaster {
public:
    explicit TrackArchitect(RenderTree* document);
    ~TrackArchitect() override;

    // The track at the path, or the track owning the parameter row at the path; else null.
    BaseTrack* FindTrack(const NodePath& path) const;
    EffectTrackList* GetTrackListAt(const NodePath& path) const;
    EffectTrackList* GetParentTrackListAt(const NodePath& path) const;

    // The operations below need a track at the path (shape, text shape, action or plug-in filter
    // where said) and throw 'nilP' without one, before any change or message.
    uint8_t GetTrackState(const NodePath& path) const;  // shape kind or filter number
    int32_t GetTabSetID(const NodePath& path) const;
    bool IsNodeRendered(const NodePath& path) const;
    bool TestNodeFlags(const NodePath& path, uint16_t mask) const;
    bool IsMultiChannel(const NodePath& path) const;  // shape not in single-face mode
    bool ShapeHasSeveralFaces(const NodePath& path) const;
    // 0 for an id never stored.
    int32_t GetTrackOption(const NodePath& path, int32_t id) const;
    AEPluginFilter* GetPluginFilter(const NodePath& path) const;

    void SetTrackState(const NodePath& path, int16_t state);
    void SetNodeRendered(const NodePath& path, bool on);
    // When on differs from TestNodeFlags, every bit of the mask is inverted; message 25 always.
    void SetNodeFlags(const NodePath& path, uint16_t mask, bool on);
    void SetMultiChannel(const NodePath& path, bool on);
    // Ids of 9999 and below are not stored; message 4 still goes out.
    void SetTrackOption(const NodePath& path, int32_t id, int32_t value);
    void RenameTrack(const NodePath& path, ConstStr255Param name);
    // The text shape keeps a copy; the caller keeps its handle.
    void SetTrackText(const NodePath& path, Handle text);
    // Every track of the list that holds the node at the path.
    void RemoveAllTracksAt(const NodePath& path);
    // A new track of kind 'shap', 'filt' or 'cont' and state value at 0-based index (-1 counts as
    // 0) of the node's own list; the node is expanded and the new track is the only selection.
    void CreateTrack(const NodePath& path, int32_t index, OSType kind, int32_t value);
    void NotifyTracksRestored();

private:
    BaseTrack& RequireTrack(const NodePath& path) const;
    TrackAction& RequireAction(const NodePath& path) const;
    BaseShape& RequireShape(const NodePath& path) const;
    RenderTreeNode& RequireNode(const NodePath& path) const;
    void BroadcastWithPath(MessageT message, const NodePath& path);
};
