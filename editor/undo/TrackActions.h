// Edits of the tracks of the effect: new tracks, a shape replaced, options and switches, pastes and
// drags. The first redo streams the whole effect into a snapshot before the change, and undo reads
// the whole effect back (tracks, names, keyframes, media, node flags and the frame count). Undo
// first streams the effect as it finds it, and a later redo reads that back: the redo gives exactly
// what the edit left, whatever the current time and selection are by then.
//
// A track drag and the drop that ends it are one undo step: the drag's CMoveTrackAction registers
// itself as the pending track move, and a paste posted while it is pending hands its data to it.
#pragma once
#include "editor/document/NodePath.h"
#include "editor/undo/CZFXBaseAction.h"
#include "port/MacTypes.h"
#include "port/MemoryHandles.h"
#include <cstdint>

class RenderTree;
class TrackArchitect;

class CTrackAction : public CZFXBaseAction {
public:
    // Undo text items.
    enum : int16_t {
        kShapeChangeText = 1,
        kNewTrackText = 7,
        kDeleteText = 8,
        kMoveTrackText = 13,
        kPasteTrackText = 26,
        kOptionChangeText = 27,
    };

    // The architect's document; index -1.
    CTrackAction(TrackArchitect& architect, const NodePath& path, int16_t textIndex);
    CTrackAction(RenderTree* document, const NodePath& path, int32_t index, int16_t textIndex);
    ~CTrackAction() override;

    // Frees the snapshot, then streams the whole effect into a new one.
    virtual void SaveTrackSnapshot();

    RenderTree* GetDocument() const { return mDocument; }
    const NodePath& GetPath() const { return mPath; }
    int32_t GetIndex() const { return mIndex; }

protected:
    // The first redo performs the change; a redo after an undo reads back the effect the undo
    // found, message 6 on the architect, and marks the effect changed.
    void RedoSelf() override;
    // The effect from the snapshot, then message 6 on the architect; marks the effect changed.
    void UndoSelf() override;
    // The change itself; here only the change flags.
    virtual void PerformChange();
    RenderTree& Document() const;  // 'nilP' without one
    TrackArchitect& Architect() const;

    RenderTree* mDocument;
    NodePath mPath;
    int32_t mIndex;
    Handle mSnapshot = nullptr;

private:
    Handle mRedoSnapshot = nullptr;
};

// A track of type 'shap', 'cont' or 'filt' and kind (shape kind or filter number) at 0-based index
// of the node's list; it becomes the only selection.
class CNewTrackAction : public CTrackAction {
public:
    CNewTrackAction(RenderTree* document, const NodePath& path, int32_t index, OSType trackType, int32_t kind);

protected:
    void PerformChange() override;

private:
    OSType mTrackType;
    int32_t mKind;
};

// A text track at the top of the node's list, its text set and placed at the point (pixels).
// The action owns the text handle (the shape keeps a copy of its own).
class CNewTextTrackAction : public CNewTrackAction {
public:
    CNewTextTrackAction(RenderTree* document, const NodePath& path, float vertical, float horizontal, Handle text);
    ~CNewTextTrackAction() override;

protected:
    void PerformChange() override;

private:
    float mVertical;
    float mHorizontal;
    Handle mText;
};

class CChangeTrackAction : public CTrackAction {
public:
    CChangeTrackAction(TrackArchitect& architect, const NodePath& path, int16_t shapeKind);

protected:
    void PerformChange() override;

private:
    int16_t mShapeKind;
};

// With broadcastStructure, message 6 follows the option's message 4.
class COptionChangeAction : public CTrackAction {
public:
    COptionChangeAction(TrackArchitect& architect, const NodePath& path, int32_t optionId, int32_t value,
                        bool broadcastStructure);

protected:
    void PerformChange() override;

private:
    int32_t mOptionId;
    int32_t mValue;
    bool mBroadcastStructure;
};

// The node's rendered switch.
class CTrackOnAction : public CTrackAction {
public:
    CTrackOnAction(TrackArchitect& architect, const NodePath& path, bool value);

protected:
    void PerformChange() override;

private:
    bool mValue;
};

// The shape's one-channel-per-face switch.
class CMultiChannelOnAction : public CTrackAction {
public:
    CMultiChannelOnAction(TrackArchitect& architect, const NodePath& path, bool value);

protected:
    void PerformChange() override;

private:
    bool mValue;
};

// The shape track's effects switch (node flag 0x08).
class CEffectsOnAction : public CTrackAction {
public:
    CEffectsOnAction(TrackArchitect& architect, const NodePath& path, bool value);

protected:
    void PerformChange() override;

private:
    bool mValue;
};

// The drag of the selected tracks. Built when the drag begins: it locks the selection (so no
// dragged track takes the drop) and becomes the pending track move. The drop's paste hands it the
// target and data; a drop that moved calls MarkSourceRemoved; then the drag posts it. Its text
// says what happened: Move Track, Delete (removed only) or Paste Track (pasted only); with neither
// it is not postable.
class CMoveTrackAction : public CTrackAction {
public:
    explicit CMoveTrackAction(RenderTree* document);
    // A destroyed move is never left pending.
    ~CMoveTrackAction() override;

    virtual void MarkSourceRemoved();
    // The action owns the data from now on.
    virtual void SetPasteTarget(RenderTree* targetDocument, const NodePath& targetPath, int32_t targetIndex,
                                OSType kind, Handle data);
    bool IsPostable() const override;

    bool IsSourceRemoved() const { return mSourceRemoved; }

protected:
    void PerformChange() override;

private:
    bool mSourceRemoved = false;
    RenderTree* mTargetDocument = nullptr;
    NodePath mTargetPath;
    int32_t mTargetIndex = -1;
    OSType mKind;
    Handle mData = nullptr;
};

// The drag in progress, or null.
CMoveTrackAction* GetPendingTrackMove();
// Forgets the pending move (the effect was replaced under it).
void ResetTrackClipboardState();

// Tracks pasted from data (an effect stream) at 0-based index of the node's list, selected. While
// a track move is pending the paste only hands the data over and is not kept.
class CPasteTrackAction : public CTrackAction {
public:
    CPasteTrackAction(RenderTree* document, const NodePath& path, int32_t index, OSType kind, Handle data);
    ~CPasteTrackAction() override;

    bool IsPostable() const override;
    Handle GetData() const { return mData; }

protected:
    void PerformChange() override;

private:
    OSType mKind;
    Handle mData;
};
