// The framework's second text control ('etxt', implementation 'ietx'): a visible EDIT child
// window with a sunken edge that edits and draws by itself. No subclassing, no text record: the
// control takes keys and the mouse directly.
// Stream: LControl's data, then control kind (2; 274 a password field), text traits ID (2),
// title (Str255), maximum characters (2), attributes (1: 0x40 word wrap, 0x20 automatic
// horizontal scrolling) and key filter code (1, as for LEditField).
#pragma once
#include "framework/LCommander.h"
#include "framework/LControlPane.h"
#include "framework/LPeriodical.h"
#include "framework/UKeyFilters.h"

class LTETypingAction;

class LEditText : public LControlPane, public LCommander, public LPeriodical {
public:
    enum : uint32_t { class_ID = 'etxt', imp_class_ID = 'ietx' };
    enum : int16_t { kEditTextKind = 272, kPasswordKind = 274, kControlID = 100 };

    explicit LEditText(LStream* stream, ClassIDT impId = imp_class_ID);
    ~LEditText() override;

    // Nothing without a control or for a null text.
    void SetText(const char* text, int32_t length);
    // At most maxLength characters of the control's text into buffer (which holds maxLength
    // bytes; no NUL is added); *length the count. Nothing is read without a control.
    void GetText(char* buffer, int32_t maxLength, int32_t* length) const;
    StringPtr GetDescriptor(Str255 descriptor) const override;
    void SetDescriptor(ConstStr255Param descriptor) override;
    int32_t GetValue() const override;
    void SetValue(int32_t value) override;
    // The framework's edit text broadcasts the value after every change of the text.
    virtual void UserChangedText() { BroadcastValueMessage(); }

    // The control takes its own keys.
    bool HandleKeyPress(const EventRecord& event) override { return true; }
    void SpendTime(const EventRecord& event) override {}
    void MoveBy(int32_t dh, int32_t dv, bool refresh) override;
    void ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) override;

    HWND GetNativeEdit() const { return mNativeEdit; }
    int16_t GetMaxChars() const { return mMaxChars; }
    TEKeyFilterFunc GetKeyFilter() const { return mKeyFilter; }
    bool HasWordWrap() const { return mWordWrap; }
    bool IsPassword() const { return mPassword; }
    // A subclass's undoable typing; the text going ends it with a null action up the chain.
    void SetTypingAction(LTETypingAction* action) { mTypingAction = action; }
    LTETypingAction* GetTypingAction() const { return mTypingAction; }

protected:
    void DontBeTarget() override {}

    TEKeyFilterFunc mKeyFilter = nullptr;
    LTETypingAction* mTypingAction = nullptr;

private:
    void CreateNativeEdit(ConstStr255Param initialText, int16_t textTraitsId, uint8_t attributes);
    void AlignNativeEdit();

    HWND mNativeEdit = nullptr;
    int16_t mMaxChars = 255;
    int16_t mTextTraitsID = 0;
    bool mWordWrap = false;
    bool mPassword = false;
    bool mFlag = false;
};
