/*
 * Puts a Windows EDIT child window behind a framework control pane and keeps the two in step. The
 * constructor reads the stream and then creates the native control. From then on the text lives in
 * that window: the descriptor and the integer value are converted from and to it through GetText
 * and SetText, with no copy kept in the pane. Moving or resizing the pane realigns the window.
 * Without a native control, reading gives an empty descriptor and writing does nothing.
 */
#include "framework/LEditText.h"
#include "framework/LStream.h"
#include "framework/LWindow.h"
#include "port/MemoryHandles.h"
#include "port/StringHelpers.h"
#include <cstring>
#include <string>
#include <vector>

LEditText::LEditText(LStream* stream, ClassIDT impId) : LControlPane(stream)
{
    // The fields are read in stream order, so a read that is moved or dropped shifts everything
    // after it.
    const int16_t kind = stream->ReadInt16();
    const int16_t textTraitsId = stream->ReadInt16();
    Str255 title;
    stream->ReadPString(title);
    // Must be set before CreateNativeEdit, which takes the ES_PASSWORD style from it.
    mPassword = kind == kPasswordKind;
    MakeControlImp(impId, kEditTextKind, title, textTraitsId, 0);
    mMaxChars = stream->ReadInt16();
    const uint8_t attributes = stream->ReadUInt8();
    mKeyFilter = UKeyFilters::SelectTEKeyFilter(stream->ReadUInt8());
    CreateNativeEdit(title, textTraitsId, attributes);
}

LEditText::~LEditText()
{
    // The member is cleared before the post, so code reached from PostAction no longer finds the
    // action here. The catch is needed because an exception leaving a destructor ends the program.
    if (mTypingAction != nullptr) {
        // The undoer keeps the action; the text only stops telling it.
        mTypingAction = nullptr;
        try {
            PostAction(nullptr);
        } catch (...) {
        }
    }
    if (mNativeEdit != nullptr) {
        // Hands the keyboard focus to the parent first; destroying the focused window would leave
        // no window with the focus.
        if (GetFocus() == mNativeEdit && GetParent(mNativeEdit) != nullptr)
            SetFocus(GetParent(mNativeEdit));
        DestroyWindow(mNativeEdit);
        mNativeEdit = nullptr;
    }
}

void LEditText::CreateNativeEdit(ConstStr255Param initialText, int16_t textTraitsId, uint8_t attributes)
{
    // These members are set before the early return below, so they hold even when no native
    // control can be made.
    mTextTraitsID = textTraitsId;
    mTypingAction = nullptr;
    mFlag = false;
    mWordWrap = (attributes & 0x40) != 0;
    Rect frame;
    CalcPortFrameRect(frame);
    DWORD style = WS_CHILD | WS_VISIBLE;
    if (attributes & 0x20)
        style |= ES_AUTOHSCROLL;
    if (mPassword)
        style |= ES_PASSWORD;
    LWindow* window = GetWindow();
    HWND parent = window != nullptr ? window->GetNativeWindow() : nullptr;
    if (parent == nullptr)
        return;
    mNativeEdit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", nullptr, style, frame.left, frame.top,
                                  frame.right - frame.left, frame.bottom - frame.top, parent,
                                  reinterpret_cast<HMENU>(intptr_t(kControlID)), GetModuleInstance(), nullptr);
    // The first byte of a Pascal string is its length, so the characters start at index 1.
    if (mNativeEdit != nullptr && initialText != nullptr && initialText[0] > 0)
        SetText(reinterpret_cast<const char*>(initialText + 1), initialText[0]);
}

void LEditText::SetText(const char* text, int32_t length)
{
    if (mNativeEdit == nullptr || text == nullptr)
        return;
    // A negative length counts as empty. The copy supplies the NUL that SetWindowTextA needs; a
    // NUL inside the text would end it early.
    if (length < 0)
        length = 0;
    std::string copy(text, size_t(length));
    SetWindowTextA(mNativeEdit, copy.c_str());
}

void LEditText::GetText(char* buffer, int32_t maxLength, int32_t* length) const
{
    if (mNativeEdit == nullptr || buffer == nullptr || maxLength < 0)
        return;
    // The control's whole text, then as much of it as the caller has room for.
    const int total = GetWindowTextLengthA(mNativeEdit);
    // One extra byte for the NUL that GetWindowTextA writes but does not count. With "hello" and
    // maxLength 3, the vector has 6 bytes, count is 5 and is then cut to 3.
    std::vector<char> text(size_t(total > 0 ? total : 0) + 1, 0);
    int count = GetWindowTextA(mNativeEdit, text.data(), int(text.size()));
    if (count < 0)
        count = 0;
    if (count > maxLength)
        count = maxLength;
    std::memcpy(buffer, text.data(), size_t(count));
    if (length != nullptr)
        *length = count;
}

StringPtr LEditText::GetDescriptor(Str255 descriptor) const
{
    // Starts at zero because GetText leaves it untouched without a control; the descriptor is then
    // empty.
    int32_t length = 0;
    GetText(reinterpret_cast<char*>(descriptor + 1), 255, &length);
    descriptor[0] = uint8_t(length > 255 ? 255 : length);
    return descriptor;
}

void LEditText::SetDescriptor(ConstStr255Param descriptor)
{
    SetText(reinterpret_cast<const char*>(descriptor + 1), descriptor[0]);
}

// Parses the current text on each call; an empty text gives 0.
int32_t LEditText::GetValue() const
{
    Str255 text = {0};
    GetDescriptor(text);
    int32_t value = 0;
    if (text[0] > 0)
        PStringToInt(text, &value);
    return value;
}

// Stores the value as its decimal text, so 42 becomes the two characters "42".
void LEditText::SetValue(int32_t value)
{
    Str255 text;
    IntToPString(value, text);
    SetText(reinterpret_cast<const char*>(text + 1), text[0]);
}

void LEditText::AlignNativeEdit()
{
    if (mNativeEdit == nullptr)
        return;
    Rect frame;
    CalcPortFrameRect(frame);
    MoveWindow(mNativeEdit, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
}

void LEditText::MoveBy(int32_t dh, int32_t dv, bool refresh)
{
    // The base class moves the pane first, since AlignNativeEdit takes the new position from the
    // pane's frame.
    LControlPane::MoveBy(dh, dv, refresh);
    AlignNativeEdit();
}

void LEditText::ResizeFrameBy(int16_t dw, int16_t dh, bool refresh)
{
    // Same order as in MoveBy: the frame must have its new size before the window is fitted to it.
    LControlPane::ResizeFrameBy(dw, dh, refresh);
    AlignNativeEdit();
}
