// The left half of a shape track's header row ('shpC', view resource 12100): disclosure triangle,
// editable track name, shape menu and enable toggle; with the window's options shown also the
// track-effects toggle, the source button and either the multi-channel toggle (shapes of several
// faces) or the media button (one face, row collapsed). Each control posts an undoable action or
// broadcasts to the window.
#pragma once
#include "editor/fields/CTrackNameEditField.h"
#include "editor/timeline/CBaseControlView.h"

class CBevelButton;
class CMediaBevelButton;
class LDisclosureTriangle;

class CShapeCellView : public CBaseControlView, public CTrackNameOwner {
public:
    enum : uint32_t { class_ID = 'shpC' };
    // The shape kind of a menu command is command - kFirstShapeCommand; item n of the menu shows
    // image 5003 + n (5003 itself when no item carries the kind).
    enum : int16_t { kFirstShapeCommand = 3001, kShapeImageOffset = 5004 };

    explicit CShapeCellView(LStream* stream);
    ~CShapeCellView() override;

    void AdaptToNewSurroundings() override;

    void ListenToMessage(MessageT message, void* parameter) override;
    int32_t GetCellKind() override { return 2; }
    void SetRenderTree(RenderTree* document) override;
    // 1 on a control, else 2 where the node can be selected (the name included), 4 where not.
    uint8_t FindHitPart(Point portPoint) override;
    bool CanDragTrack(Point portPoint) override;
    void ExpandOptions() override;
    void SetCellTitle(ConstStr255Param title) override;
    StringPtr GetCellTitle(Str255 out) override;
    void BeginTitleEdit() override;
    void AdjustControl() override;

    // The item of the shape menu that carries the kind (0 when none) becomes the current one.
    void SelectShapeMenuItem(uint8_t kind);
    // 1 shows the options, anything else hides them.
    void SetHeaderExpanded(int16_t value);
    // The name ends kNameGap pixels before the shape menu.
    void FitNameField();
    bool IsHeaderExpanded() const { return mHeaderExpanded; }

    RenderTree* GetNameDocument() const override { return mRenderTree; }
    const NodePath& GetNamePath() const override { return mNodePath; }
    RGBColor GetNameBackground() const override;

protected:
    // Finds the controls by ID; the base's title pane stays null.
    void FinishCreateSelf() override;

private:
    bool HasSeveralFaces() const;
    bool IsCollapsed() const;
    // The media button shows only on a collapsed one-face track with the options shown.
    void ShowMediaButtonIfRoom();
    void PostOption(MessageT message);

    CBevelButton* mEnableButton = nullptr;
    CBevelButton* mSourceButton = nullptr;
    CBevelButton* mMultiChannelButton = nullptr;
    CBevelButton* mTrackEffectsButton = nullptr;
    CBevelButton* mShapeMenuButton = nullptr;
    CMediaBevelButton* mMediaButton = nullptr;
    LDisclosureTriangle* mDisclosure = nullptr;
    LPane* mNameField = nullptr;
    bool mInFlipBroadcast = false;
    bool mHeaderExpanded = false;
    bool mButtonsShifted = false;
    int16_t mIndent = 0;
};
