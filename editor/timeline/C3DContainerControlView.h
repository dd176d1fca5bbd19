// The left half of a 3D container track's header row ('3dct', view resource 12170): disclosure
// triangle, editable track name, the container's icon and the enable toggle; with the window's
// options shown also the track-effects toggle and the source button.
#pragma once
#include "editor/fields/CTrackNameEditField.h"
#include "editor/timeline/CBaseControlView.h"

class CBevelButton;
class LDisclosureTriangle;
class LIconControl;

class C3DContainerControlView : public CBaseControlView, public CTrackNameOwner {
public:
    enum : uint32_t { class_ID = '3dct' };

    explicit C3DContainerControlView(LStream* stream);
    ~C3DContainerControlView() override;

    void AdaptToNewSurroundings() override;

    void ListenToMessage(MessageT message, void* parameter) override;
    int32_t GetCellKind() override { return 7; }
    void SetRenderTree(RenderTree* document) override;
    // 1 on a control, else 2 where the node can be selected (the name included), 4 where not.
    uint8_t FindHitPart(Point portPoint) override;
    bool CanDragTrack(Point portPoint) override;
    // The wide layout, for a cell made while the window shows the options.
    void ExpandOptions() override;
    void SetCellTitle(ConstStr255Param title) override;
    StringPtr GetCellTitle(Str255 out) override;
    void BeginTitleEdit() override;
    void AdjustControl() override;

    // 1 the wide layout (options shown), anything else the narrow one.
    void SetWideLayout(int16_t value);
    // The name ends 5 pixels before the icon.
    void LayOutTitle();

    RenderTree* GetNameDocument() const override { return mRenderTree; }
    const NodePath& GetNamePath() const override { return mNodePath; }
    RGBColor GetNameBackground() const override;

protected:
    // Finds the controls by ID; the base's title pane stays null.
    void FinishCreateSelf() override;

private:
    LDisclosureTriangle* mDisclosure = nullptr;
    CBevelButton* mEnableButton = nullptr;
    CBevelButton* mTrackEffectsButton = nullptr;
    CBevelButton* mSourceButton = nullptr;
    LIconControl* mIcon = nullptr;
    LPane* mNameField = nullptr;
    bool mButtonsShifted = false;
    int16_t mIndent = 0;
};
