// Views of one non-animated option of a track ('Optn'), named by the pane's user constant
// (10000 and up). A user's change is broadcast as 'oSet' with the view; a value set from the
// model is not. The check-box kind ('COpt') holds 'CkBx', the pop-up kind ('POpt') holds 'PopM'
// and counts its choices from 0. Stream: the view's data.
#pragma once
#include "framework/LBroadcaster.h"
#include "framework/LView.h"

class LCheckBox;
class LPopupButton;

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

    int32_t GetValue() const override;
    void SetValue(int32_t choice) override;
    void SetDescriptor(ConstStr255Param text) override;
    void ListenToMessage(MessageT message, void* parameter) override;
    LPopupButton* GetPopup() const { return mPopup; }

protected:
    void FinishCreateSelf() override;

private:
    LPopupButton* mPopup = nullptr;
};
