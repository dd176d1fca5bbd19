// The tree interface through which the editor walks and edits an effect without knowing the classes
// behind it: children by 1-based index, name, keyframe and track lists, clipboard copy/paste/delete
// of the selection, and the node-flags record. A second base of the context, tracks, channels, media
// nodes, mask channels and the editor's parameter nodes; it owns nothing.
#pragma once
#include "port/MacTypes.h"
#include "port/MemoryHandles.h"
#include <cstdint>
#include <vector>

class EffectTrackList;
class KeyFrameList;
class MediaNode;
class PixWorld;
class Stream;

class RenderTreeNode {
public:
    // Node flag bits.
    static constexpr int16_t kSelected = 0x01;
    static constexpr int16_t kExpanded = 0x02;   // only expanded nodes are searched for a selection
    static constexpr int16_t kProtected = 0x04;  // refused by DeleteSelection; set on pasted tracks
    static constexpr int16_t kOwnTracks = 0x08;  // the node's own track list is rendered
    static constexpr int16_t kSwitchedOn = 0x10;
    static constexpr int16_t kNewNodeFlags = kOwnTracks | kSwitchedOn;

    // Clipboard types.
    static constexpr OSType kNoScrap = 0x3F3F3F3F;  // "????"
    static constexpr OSType kKeyFrameScrap = 'ZEkf';
    static constexpr OSType kMixedScrap = 'Kyfe';
    static constexpr OSType kShapeScrap = 'shap';
    static constexpr OSType kContainerScrap = 'cont';
    static constexpr OSType kFilterScrap = 'filt';

    static constexpr int16_t kFlagsRecordVersion = 1;

    RenderTreeNode() = default;
    RenderTreeNode(const RenderTreeNode&) = default;
    RenderTreeNode& operator=(const RenderTreeNode&) = default;
    virtual ~RenderTreeNode();

    // Id of the view resource that edits the node (int32: the root answers a four-character code).
    virtual int32_t GetViewPPobID() = 0;
    // Children default to the tracks of GetTrackList; out-of-range indexes answer null / false.
    virtual int16_t CountChildren();
    virtual RenderTreeNode* GetChild(int16_t i);
    virtual bool RemoveChild(int16_t i);
    virtual void GetName(Str255 out) = 0;
    virtual bool HasShape();
    virtual PixWorld* GetPixWorld();
    virtual EffectTrackList* GetParentList();
    virtual MediaNode* GetMediaNode();
    virtual KeyFrameList* GetKeyFrameList();
    virtual EffectTrackList* GetTrackList();
    virtual void ResetKeyFramesDeep();
    virtual void ResetKeyFrames();
    virtual bool IsSelectable();
    virtual bool CanRename();
    virtual bool HasPreviewImage();
    virtual bool CanPaste(int32_t index, OSType scrap);
    virtual void Paste(int32_t index, OSType scrap, Handle data);
    // Copies the selection below the node into the handle variable (a new handle when it is null)
    // and answers its clipboard type; kNoScrap when nothing was copied.
    virtual OSType Copy(Handle& data);
    // True asks the caller to remove this node.
    virtual bool DeleteSelection(bool selectParent);
    // The node-flags record: int16 version 1, int16 flags. Another version keeps the flags.
    virtual Stream& ReadStream(Stream& stream);
    virtual Stream& WriteStream(Stream& stream);
    virtual bool AcceptsScrapType(OSType scrap);

    // Nothing for a node that is not selectable; deselecting also deselects every keyframe.
    void SetSelected(bool selected);
    // Depth-first search for the first selected node through expanded nodes; on success the
    // 1-based child indexes leading to it are left at the end of path.
    bool FindSelectedPath(std::vector<int32_t>& path);

    int16_t GetFlags() const { return mFlags; }
    void SetFlags(int16_t flags) { mFlags = flags; }
    bool HasFlag(int16_t mask) const { return (mFlags & mask) != 0; }
    void SetFlag(int16_t mask, bool on) { mFlags = int16_t(on ? (mFlags | mask) : (mFlags & ~mask)); }
    bool IsSelected() const { return HasFlag(kSelected); }
    bool IsSwitchedOn() const { return HasFlag(kSwitchedOn); }

protected:
    int16_t mFlags = kNewNodeFlags;
};
