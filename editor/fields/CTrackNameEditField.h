// The name of a track in its timeline row. A rename starts from outside (the row makes the field
// the keyboard target) with the whole name selected; the new name goes through an undoable action.
#pragma once
#include "editor/document/NodePath.h"
#include "editor/fields/CStaticEditField.h"

class RenderTree;

// What the field needs of the cell that holds it; the track cell views implement it.
class CTrackNameOwner {
public:
    virtual ~CTrackNameOwner() = default;
    virtual RenderTree* GetNameDocument() const = 0;
    virtual const NodePath& GetNamePath() const = 0;
    // The row's background, normal or selected.
    virtual RGBColor GetNameBackground() const = 0;
};

class CTrackNameEditField : public CStaticEditField {
public:
    enum : uint32_t { class_ID = 'tneF' };

    explicit CTrackNameEditField(LStream* stream) : CStaticEditField(stream) {}

    void ClickSelf(const SMouseDownEvent&) override {}
    // Escape gives up the rename: the track's name again, and the field leaves duty unchanged.
    bool HandleKeyPress(const EventRecord& event) override;
    void CommitText() override;
    void ShowModelValue() override;

protected:
    void DrawSelf() override;
    void BeTarget() override;

private:
    // The owner view as the cell it must be; a field without one throws 'nilP'.
    CTrackNameOwner& Owner() const;
};
