// The timeline's Cut, Copy, Delete, Duplicate and Reset of whatever is selected: keyframes of one
// node, a parameter row, one or several tracks. The members that change the document stream the
// whole effect before the change and read it back on undo; undo first streams the effect as it
// finds it, and a later redo reads that back rather than acting on whatever is selected by then
// (so it gives exactly what the edit left); Copy changes nothing, puts the selection
// on the clipboard and is never kept. The menu texts end in the name of what was selected
// ("KeyFrame", "Tracks", "Filter", "Parameter" or "Track").
#pragma once
#include "editor/undo/CZFXBaseAction.h"
#include "port/MacTypes.h"
#include "port/MemoryHandles.h"
#include <cstdint>

class RenderTree;

// The name of a scrap kind; false (name untouched) for kinds without one ('cont' among them).
bool ScrapKindName(OSType kind, Str255 name);
// False and nothing changed for kind 0 and '????'. Otherwise true, the text followed by a blank
// and the kind's name when it has one.
bool AppendScrapKindName(OSType kind, Str255 text);

class CSelectionAction : public CZFXBaseAction {
public:
    // Undo text items.
    enum : int16_t { kDeleteText = 8, kResetText = 9, kDuplicateText = 10, kCutText = 25, kResetKeysText = 28 };

    // Records the selection's scrap kind.
    CSelectionAction(RenderTree* document, int16_t textIndex);
    ~CSelectionAction() override;

    // Both texts followed by the name of the kind recorded when the action was built.
    void GetDescription(Str255 redoText, Str255 undoText) const override;
    // Frees the snapshot, then streams the whole effect into a new one.
    virtual void SaveSelection();

    OSType GetScrapKind() const { return mScrapKind; }

protected:
    // The first redo performs the change; a redo after an undo reads back the effect the undo
    // found, message 6 on the document, and marks the effect changed.
    void RedoSelf() override;
    // The effect from the snapshot, message 6 on the document; marks the effect changed.
    void UndoSelf() override;
    // The change itself; here only the change flags.
    virtual void PerformChange();
    RenderTree& Document() const;

    RenderTree* mDocument;
    Handle mSnapshot = nullptr;
    OSType mScrapKind;

private:
    Handle mRedoSnapshot = nullptr;
};

// Puts the selection on the clipboard as one item of its kind. A clipboard that cannot take it
// throws an LException with the clipboard's error, so that the command reports it (and a cut stops
// before deleting).
class CCopySelectionAction : public CSelectionAction {
public:
    CCopySelectionAction(RenderTree* document, int16_t textIndex);
    bool IsPostable() const override;

protected:
    void PerformChange() override;
};

// Deletes the selection; the node that held deleted children becomes selected when it can be.
class CClearSelectionAction : public CSelectionAction {
public:
    explicit CClearSelectionAction(RenderTree* document);
    CClearSelectionAction(RenderTree* document, int16_t textIndex);

protected:
    void PerformChange() override;
};

// A copy, then the delete; a redo after an undo leaves the clipboard as it is.
class CCutSelectionAction : public CClearSelectionAction {
public:
    explicit CCutSelectionAction(RenderTree* document);

protected:
    void PerformChange() override;
};

class CDupSelectionAction : public CSelectionAction {
public:
    explicit CDupSelectionAction(RenderTree* document);

protected:
    void PerformChange() override;
};

// Resets the keyframes of the selection; its text tells keyframes from nodes.
class CResetSelectionAction : public CSelectionAction {
public:
    explicit CResetSelectionAction(RenderTree* document);

protected:
    void PerformChange() override;
};
