// Views of one non-animated option of a track ('Optn'), named by the pane's user constant
// (10000 and up). A user's change is broadcast as 'oSet' with the view; a value set from the
// model is not. The check-box kind ('COpt') holds 'CkBx', the pop-up kind ('POpt') holds 'PopM'
// and counts its choices from 0; its menu is its resource's, or one made at run time (a hosted
// plug-in's choices) that the view then owns. Stream: the view's data.
#pragma once
#include "framework/LBroadcaster.h"
#include "framework/LView.h"

class LCheckBox;
class LPopupButton;
class XMenu;

class COptionView : public LView, public LListener, public LBroadcaster {
public:
    enum : uint32_t { class_ID = 'Optn' };
    enum : MessageT { msg_OptionSet = 'oSet' };
    enum : int32_t { kNoValue = -999 };

    explicit COptionView(LStream* stream) : LView(stream) {}

    int32_t GetValue() const override { return kNoValue; }
    void SetValue(int32_t value) override {}
    void ListenToMessage(MessageT message, void* parameter) override {}

protected:
    // Listens to the direct subpanes that broadcast.
    void FinishCreateSelf() override;
    void DrawSelf() override {}
};

class COptionCheckBoxView : public COptionView {
public:
    enum : uint32_t { class_ID = 'COpt' };
    explicit COptionCheckBoxView(LStream* stream) : COptionView(stream) {}

    int32_t GetValue() const override;
    void SetValue(int32_t value) override;
    void SetDescriptor(ConstStr255Param text) override;
    void ListenToMessage(MessageT message, void* parameter) override;
    LCheckBox* GetCheckBox() const { return mCheckBox; }

protected:
    void FinishCreateSelf() override;

private:
    LCheckBox* mCheckBox = nullptr;
};

class COptionPopupView : public COptionView {
public:
    enum : uint32_t { class_ID = 'POpt' };
    explicit COptionPopupView(LStream* stream) : COptionView(stream) {}
    ~COptionPopupView() override;

    int32_t GetValue() const override;
    void SetValue(int32_t choice) override;
    void SetDescriptor(ConstStr255Param text) override;
    void ListenToMessage(MessageT message, void* parameter) override;
    LPopupButton* GetPopup() const { return mPopup; }
    // The pop-up shows the menu's items from now on; the view owns the menu and frees it. The
    // choice shown stays where it was, held within the new items, without an 'oSet'.
    void SetOptionMenu(int32_t menuId, XMenu* menu);
    int32_t GetOptionMenuID() const { return mMenuId; }
    XMenu* GetOptionMenu() const { return mMenu; }

protected:
    void FinishCreateSelf() override;

private:
    void FreeOptionMenu();

    LPopupButton* mPopup = nullptr;
    int32_t mMenuId = 0;
    XMenu* mMenu = nullptr;
    bool mOwnsMenu = false;
};
