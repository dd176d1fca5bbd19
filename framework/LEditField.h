// A text field over a native EDIT child window. The control does the typing, caret, selection
// and clipboard work while the field is the target of the commander chain, and is hidden
// otherwise; the framework draws a field that is not the target from the hidden control's text
// and character positions, so every field shares the window's painting and double buffer.
// Each key the field takes runs through a Toolbox-style text record copied from the control, the
// field's key filter and its HandleKeyPress, and a changed record is written back.
//
// Text is at most 255 characters wherever it goes: the control refuses more from typing and
// pasting, and the text record and GetDescriptor read back no more.
#pragma once
#include "framework/LCommander.h"
#include "framework/LPane.h"
#include "framework/LPeriodical.h"
#include "framework/UKeyFilters.h"

// What the field tells the undoable typing action a subclass may give it.
class LTETypingAction {
public:
    virtual ~LTETypingAction() = default;
    virtual void InputCharacter() = 0;
    virtual void BackwardErase() = 0;
    virtual void ForwardErase() = 0;
};

// Commands of the edit menu.
enum : CommandT {
    cmd_Cut = 12,
    cmd_Copy = 13,
    cmd_Paste = 14,
    cmd_Clear = 15,
    cmd_SelectAll = 16,
    cmd_SelectAllIfShown = 201,
};

class LEditField : public LPane, public LCommander, public LPeriodical {
public:
    enum : uint32_t { class_ID = 'edit' };
    enum : uint8_t { editAttr_Box = 0x80, editAttr_WordWrap = 0x40, editAttr_AutoScroll = 0x20 };
    enum : int16_t { kMaxTextLength = 255, kControlID = 100, kEditStringsList = 220 };

    LEditField(const SPaneInfo& pane, ConstStr255Param initialText, int16_t textTraitsId, int16_t maxChars,
               uint8_t attributes, TEKeyFilterFunc keyFilter, LCommander* superCommander);
    // After the pane data: initial text (Str255), text traits ID (2), maximum characters (2),
    // attributes (1), key filter code (1). Centred or right-aligned text traits align the
    // control's text that way and turn automatic horizontal scrolling off.
    explicit LEditField(LStream* stream);
    ~LEditField() override;

    // Text and value.
    StringPtr GetDescriptor(Str255 descriptor) const override;
    void SetDescriptor(ConstStr255Param descriptor) override;
    int32_t GetValue() const override;
    void SetValue(int32_t value) override;

    void ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) override;
    void MoveBy(int32_t dh, int32_t dv, bool refresh) override;
    // The pane's place, then the text record's viewRect and destRect, each top, left, bottom,
    // right as 2 bytes.
    void SavePlace(LStream* place) const override;
    void RestorePlace(LStream* place) override;
    void ClickSelf(const SMouseDownEvent& event) override;
    bool FocusDraw(LPane* subPane = nullptr) override;
    void SpendTime(const EventRecord& event) override {}

    virtual void SetMaxChars(int16_t maxChars);
    int16_t GetMaxChars() const { return mMaxChars; }
    // Stores the ID; nothing is redrawn and the control's font stays.
    virtual void SetTextTraitsID(int16_t id) { mTextTraitsID = id; }
    int16_t GetTextTraitsID() const { return mTextTraitsID; }
    virtual void SetWordWrap(bool wordWrap);
    virtual bool HasWordWrap() const { return mMultiLine; }
    bool ObeyCommand(CommandT command, void* parameter) override;
    void FindCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, uint16_t& mark,
                           unsigned char* name) override;
    virtual void SetKeyFilter(TEKeyFilterFunc keyFilter) { mKeyFilter = keyFilter; }
    TEKeyFilterFunc GetKeyFilter() const { return mKeyFilter; }
    bool HandleKeyPress(const EventRecord& event) override;
    virtual void SelectAll();
    // Called after every change that the key handling makes to the text.
    virtual void UserChangedText() {}
    // Draws the field's text in rect (local coordinates): the visible control paints itself,
    // the text of a hidden one is drawn character by character where the control places it.
    virtual void DrawFieldText(Rect rect);
    // The control's selection; the text record is not changed.
    virtual void SetSelection(int16_t selStart, int16_t selEnd);
    // Return in a single-line field (or Enter on the keypad); the key goes no further.
    virtual void ReturnKeyPressed() {}
    virtual void RedrawField(int32_t ignored = 0);
    virtual bool IsMultiLine() const { return mMultiLine; }
    virtual void DrawBox();
    virtual void AlignTextEditRects() {}
    // True when count more characters would take the text past the maximum.
    virtual bool TooManyCharacters(int32_t count) const;

    TEHandle GetMacTEH() const { return mTextRecord; }
    HWND GetEditControl() const { return mNativeControl; }
    // Text typed since the field last showed a value or stopped being the target: an edit that
    // leaving the field commits.
    bool HoldsTypedText() const { return mTypedText; }
    bool HasBox() const { return mHasBox; }
    void SetTypingAction(LTETypingAction* action) { mTypingAction = action; }
    LTETypingAction* GetTypingAction() const { return mTypingAction; }

    // The window procedure of every field's control.
    static LRESULT CALLBACK EditSubclassProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    void BeTarget() override;
    void DontBeTarget() override;
    void HideSelf() override;
    void EnableSelf() override;
    void DisableSelf() override;
    void DrawSelf() override;
    void CalcNativeControlRect(Rect& rect) const override;
    // Called by a click on the field while it is the target; nothing here.
    virtual void ClickHook(bool down) {}

    LTETypingAction* mTypingAction = nullptr;
    bool mTypedText = false;

private:
    void InitEditField(ConstStr255Param initialText, int16_t textTraitsId, int16_t maxChars, uint8_t attributes,
                       TEKeyFilterFunc keyFilter);
    void CreateNativeEdit(uint8_t attributes);
    // A null action up the commander chain ends the pending typing action; the field forgets it.
    void EndTypingAction();
    // Tells the typing action, if any; should it fail, it ends and the edit goes on without it.
    void TellTypingAction(void (LTETypingAction::*what)());
    LRESULT HandleControlMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT CallPrevious(UINT message, WPARAM wParam, LPARAM lParam);
    void PassThrough(UINT message, WPARAM wParam, LPARAM lParam);
    void InvalidateUnderControl();
    // The key path: the control's text and selection into the record, the key through
    // HandleKeyPress, a changed record back into the control. Answers HandleKeyPress's answer.
    bool RunKeyPath(UINT message, WPARAM wParam, LPARAM lParam);
    void ReadControlIntoRecord();
    void ReadControlSelection();
    void WriteRecordToControl(UINT message);
    // Record edits.
    void InsertCharacter(uint8_t character);
    void RemoveRange(int16_t start, int16_t end);
    char* RecordText() const;

    WNDPROC mPreviousProc = nullptr;
    TEHandle mTextRecord = nullptr;
    TEKeyFilterFunc mKeyFilter = nullptr;
    int16_t mMaxChars = kMaxTextLength;
    int16_t mTextTraitsID = 0;
    bool mHasBox = false;
    bool mMultiLine = false;
    HFONT mFont = nullptr;
    LONG mAlignmentStyle = 0;
};
