/*
 * Tests the edit field, which pairs a native edit control with a text record, along with its key
 * filters, text traits and typing actions. Most tests send window messages straight to the control
 * and then compare the control's text and selection with what the field reports. The fixture puts
 * the field in a window under a commander that notes keys, and replaces the beep and the key-state
 * reader, so no real sound or keyboard affects the outcome. Tests that use the clipboard empty it
 * before filling it.
 */
#include "FrameworkFixture.h"
#include "framework/LBroadcasterEditField.h"
#include "framework/LEditField.h"
#include "framework/UKeyFilters.h"
#include "framework/UTextTraits.h"
#include "port/LException.h"
#include "port/Scrap.h"
#include "port/ToolboxMisc.h"
#include "tests/support/ViewStreamWriter.h"
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Counts refused keys in place of a sound; the fixture sets it back to zero for each test.
int gBeeps = 0;
void CountBeep()
{
    ++gBeeps;
}

bool gCtrlDown = false;
// Sets the high bit for a key that is down, as the Windows key-state calls do. Every key but Ctrl
// reads as up, whatever the real keyboard says.
SHORT WINAPI FakeKeys(int key)
{
    return (gCtrlDown && (key == VK_CONTROL)) ? SHORT(0x8000) : SHORT(0);
}

// A field that counts what its subclasses would react to.
class CountingField : public LEditField {
public:
    using LEditField::LEditField;
    int returns = 0;
    int changes = 0;
    void ReturnKeyPressed() override { ++returns; }
    void UserChangedText() override { ++changes; }
};

// The commander above the field: notes the keys that reach it.
class KeyNotingCommander : public LCommander {
public:
    // Has no commander above it, so it is the end of the chain.
    KeyNotingCommander() : LCommander(nullptr) {}
    std::vector<WPARAM> keys;
    bool HandleKeyPress(const EventRecord& event) override
    {
        keys.push_back(event.wParam);
        // Reports the key as handled, so it goes no further.
        return true;
    }
};

std::string TextOf(HWND control)
{
    // Room for 511 characters and the NUL, well above the 255 a field may hold, so a text over the
    // limit would show up here and not be cut to fit.
    char text[512] = {};
    GetWindowTextA(control, text, sizeof(text));
    return text;
}

std::pair<DWORD, DWORD> SelectionOf(HWND control)
{
    DWORD start = 0, end = 0;
    // The control fills both values. The end is exclusive: "abc" fully selected gives 0 and 3, and
    // equal values mean a bare caret.
    SendMessageA(control, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

// Writes a Pascal string into the caller's buffer and returns that buffer, so the result lives
// only as long as it does. The length is one byte, so the text must not exceed 255 characters.
StringPtr P(Str255 out, const std::string& text)
{
    out[0] = uint8_t(text.size());
    std::memcpy(out + 1, text.data(), text.size());
    return out;
}

class EditFieldTest : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        URegistrar::Register<LEditField>();
        // The window's super commander is the noting one, so a key that neither field nor window
        // handles ends up there.
        window.reset(LWindow::CreateWindow(128, &super));
        savedBeep = SetBeepSound(CountBeep);
        savedKeys = SetKeyStateReader(FakeKeys);
        gBeeps = 0;
        gCtrlDown = false;
    }
    void TearDown() override
    {
        // The window and its fields go while the counting beep and the fake keys are still in
        // place. The target is then cleared and the saved functions are put back, so the next test
        // does not inherit them.
        window.reset();
        LCommander::SwitchTarget(nullptr);
        SetBeepSound(savedBeep);
        SetKeyStateReader(savedKeys);
        FrameworkTest::TearDown();
    }
    CountingField* MakeField(const std::string& text, uint8_t attributes = 0x20, int16_t maxChars = 255,
                             TEKeyFilterFunc filter = UKeyFilters::PrintingCharField)
    {
        SPaneInfo info;
        info.paneID = 'fld1';
        info.width = 120;
        info.height = 16;
        info.left = 10;
        info.top = 10;
        info.superView = window.get();
        Str255 initial;
        // The window serves both as super view, through the pane info, and as super commander,
        // through the last argument.
        return new CountingField(info, P(initial, text), 0, maxChars, attributes, filter, window.get());
    }
    LEditField* MakeFromStream(int16_t traits, uint8_t attributes, uint8_t filterCode)
    {
        ByteWriter data;
        data.Pane(7, 80, 16, 5, 5).PStr("12").I16(traits).I16(20).U8(attributes).U8(filterCode);
        LDataStream stream = StreamOf(data);
        // A field made from a stream finds its super view through this default. It is cleared
        // right afterwards, so that later stream-made panes do not land in this window by
        // accident.
        LView::SetDefaultView(window.get());
        auto* field = new LEditField(&stream);
        LView::SetDefaultView(nullptr);
        return field;
    }

    // Declared before the window, so it is destroyed after it; the window refers to it as its
    // super commander.
    KeyNotingCommander super;
    std::unique_ptr<LWindow> window;
    BeepSound savedBeep = nullptr;
    KeyStateReader savedKeys = nullptr;
};

}  // namespace

TEST(KeyFilters, VirtualKeysAreTakenOnlyFromMarkedKeyCodes)
{
    // Some characters share their number with a virtual key: '.' is 46 like VK_DELETE, '#' is 35
    // like VK_END and '&' is 38 like VK_UP. Only the mark in the key code tells them apart, so
    // both forms of each are checked.
    const struct {
        TEKeyFilterFunc filter;
        uint16_t keyCode;
        uint16_t character;
        EKeyStatus status;
        const char* what;
    } cases[] = {
        {UKeyFilters::PrintingCharField, '.', '.', keyStatus_Input, "'.' typed is not Delete"},
        {UKeyFilters::PrintingCharField, '#', '#', keyStatus_Input, "'#' typed is not End"},
        {UKeyFilters::PrintingCharField, '&', '&', keyStatus_Input, "'&' typed is not Up"},
        {UKeyFilters::PrintingCharField, kVirtualKeyMark | VK_DELETE, VK_DELETE, keyStatus_ExtraEdit, "Delete"},
        {UKeyFilters::PrintingCharField, kVirtualKeyMark | VK_END, VK_END, keyStatus_ExtraEdit, "End"},
        {UKeyFilters::PrintingCharField, kVirtualKeyMark | VK_HOME, VK_HOME, keyStatus_ExtraEdit, "Home"},
        {UKeyFilters::PrintingCharField, kVirtualKeyMark | VK_UP, VK_UP, keyStatus_TECursor, "Up"},
        {UKeyFilters::PrintingCharField, 8, 8, keyStatus_TEDelete, "Backspace"},
        {UKeyFilters::PrintingCharField, 13, 13, keyStatus_PassUp, "Return"},
        {UKeyFilters::PrintingCharField, 9, 9, keyStatus_PassUp, "Tab"},
        {UKeyFilters::PrintingCharField, 1, 1, keyStatus_Reject, "a control character"},
        {UKeyFilters::PrintingCharAndCRField, 13, 13, keyStatus_Input, "Return into text"},
        {UKeyFilters::IntegerField, '7', '7', keyStatus_Input, "a digit"},
        {UKeyFilters::IntegerField, 'a', 'a', keyStatus_Reject, "a letter among digits"},
        {UKeyFilters::IntegerField, '.', '.', keyStatus_Reject, "'.' among digits"},
        {UKeyFilters::AlphaNumericField, 'Q', 'Q', keyStatus_Input, "a letter"},
        {UKeyFilters::AlphaNumericField, '-', '-', keyStatus_Reject, "a sign"},
    };
    for (const auto& c : cases) {
        uint16_t character = c.character;
        EXPECT_EQ(c.filter(nullptr, c.keyCode, character, 0), c.status) << c.what;
    }
    // The minus sign only at the start of the text.
    Handle record = NewMemHandle(sizeof(TERec));
    // Zeroed so that selStart is 0, the start of the text, where the minus sign is allowed. With
    // selStart at 1 the same key is rejected.
    std::memset(record->data, 0, sizeof(TERec));
    uint16_t minus = '-';
    EXPECT_EQ(UKeyFilters::NegativeIntegerField(record, '-', minus, 0), keyStatus_Input);
    GetTERec(record)->selStart = 1;
    EXPECT_EQ(UKeyFilters::NegativeIntegerField(record, '-', minus, 0), keyStatus_Reject);
    DisposeMemHandle(record);
    // Codes of the view resources; any other selects the printing-character filter.
    EXPECT_EQ(UKeyFilters::SelectTEKeyFilter(1), &UKeyFilters::IntegerField);
    EXPECT_EQ(UKeyFilters::SelectTEKeyFilter(4), &UKeyFilters::NegativeIntegerField);
    EXPECT_EQ(UKeyFilters::SelectTEKeyFilter(0), &UKeyFilters::PrintingCharField);
    EXPECT_EQ(UKeyFilters::SelectTEKeyFilter(77), &UKeyFilters::PrintingCharField);
}

TEST(TextTraits, RecordsComeFromTheResourcesAndMissingOnesAreTheSystemsText)
{
    OwnResourceModule own;
    // The last ID has no resource: loading returns false but still fills the record, with size 12
    // and default alignment, so a caller can use it either way.
    const struct {
        int16_t id;
        bool found;
        int16_t size;
        int16_t justification;
    } cases[] = {{12000, true, 9, teFlushDefault}, {130, true, 9, teFlushDefault}, {135, true, 9, teFlushRight},
                 {146, true, 9, teCenter},         {31999, false, 12, teFlushDefault}};
    for (const auto& c : cases) {
        // A new record for each case, so no value can be left over from the case before.
        TextTraitsRecord traits;
        EXPECT_EQ(UTextTraits::LoadTextTraits(c.id, traits), c.found) << c.id;
        EXPECT_EQ(traits.size, c.size) << c.id;
        EXPECT_EQ(traits.justification, c.justification) << c.id;
    }
    TextTraitsRecord geneva;
    UTextTraits::LoadTextTraits(12000, geneva);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(geneva.fontName + 1), geneva.fontName[0]), "Geneva");
    EXPECT_EQ(geneva.color.red, 0);
}

TEST_F(EditFieldTest, TypedCharacterReplacesTheSelectionThroughTheRecord)
{
    CountingField* field = MakeField("abc");
    HWND control = field->GetEditControl();
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(IsWindowVisible(control));  // hidden until the field is the target
    // A new field has all its text selected, which is why the first typed character below replaces
    // "abc" entirely.
    EXPECT_EQ(SelectionOf(control), std::make_pair(DWORD(0), DWORD(3)));
    // The last argument is the message's key data; its low word of 1 means one keystroke.
    SendMessageA(control, WM_CHAR, 'x', 1);
    EXPECT_EQ(TextOf(control), "x");
    EXPECT_EQ(SelectionOf(control), std::make_pair(DWORD(1), DWORD(1)));
    EXPECT_EQ(field->changes, 1);
    // '.' is a character here, not Delete; End and Home arrive as key-downs.
    SendMessageA(control, WM_CHAR, '.', 1);
    EXPECT_EQ(TextOf(control), "x.");
    // The caret is put between the two characters, so that End (to 2) and Home (to 0) both have to
    // move it.
    SendMessageA(control, EM_SETSEL, 1, 1);
    SendMessageA(control, WM_KEYDOWN, VK_END, 1);
    EXPECT_EQ(SelectionOf(control), std::make_pair(DWORD(2), DWORD(2)));
    SendMessageA(control, WM_KEYDOWN, VK_HOME, 1);
    EXPECT_EQ(SelectionOf(control), std::make_pair(DWORD(0), DWORD(0)));
    EXPECT_EQ(TextOf(control), "x.");
    Str255 text;
    field->GetDescriptor(text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "x.");
}

TEST_F(EditFieldTest, FieldAtItsMaximumBeepsAndChangesNothing)
{
    CountingField* field = MakeField("abcde", 0x20, 5);
    HWND control = field->GetEditControl();
    // The new field's full selection has to be dropped first; with it in place, the typed key
    // would replace the text instead of growing it.
    SendMessageA(control, EM_SETSEL, 5, 5);
    SendMessageA(control, WM_CHAR, 'f', 1);
    EXPECT_EQ(gBeeps, 1);
    EXPECT_EQ(TextOf(control), "abcde");
    EXPECT_EQ(SelectionOf(control), std::make_pair(DWORD(5), DWORD(5)));
    EXPECT_EQ(field->changes, 0);
    // Replacing a selection is no growth; a rejected key beeps too.
    SendMessageA(control, EM_SETSEL, 0, 1);
    SendMessageA(control, WM_CHAR, 'z', 1);
    // One character goes and one comes, so the length stays at the maximum of 5 and the key is
    // taken.
    EXPECT_EQ(TextOf(control), "zbcde");
    field->SetKeyFilter(UKeyFilters::IntegerField);
    SendMessageA(control, WM_CHAR, 'q', 1);
    // One beep from the full field and one from the rejected letter; the replacement in between
    // added none.
    EXPECT_EQ(gBeeps, 2);
}

TEST_F(EditFieldTest, ReturnAndBackspaceAndCtrlKeys)
{
    CountingField* field = MakeField("abc");
    HWND control = field->GetEditControl();
    // Puts the caret at the end, so that Backspace takes away one character and not the whole
    // selection.
    SendMessageA(control, EM_SETSEL, 3, 3);
    SendMessageA(control, WM_CHAR, 13, 1);
    EXPECT_EQ(field->returns, 1);
    EXPECT_EQ(TextOf(control), "abc");
    // Backspace goes to the control itself; the field is told of the change.
    SendMessageA(control, WM_CHAR, 8, 1);
    EXPECT_EQ(TextOf(control), "ab");
    EXPECT_EQ(field->changes, 1);
    // With Ctrl down the key goes to the super commander and the text stays.
    gCtrlDown = true;
    // Ctrl with a letter arrives as the letter's low five bits: 'v' is 0x76, which gives 0x16, or
    // 22.
    SendMessageA(control, WM_CHAR, 'v' & 0x1F, 1);
    gCtrlDown = false;
    EXPECT_EQ(super.keys, (std::vector<WPARAM>{WPARAM('v' & 0x1F)}));
    EXPECT_EQ(TextOf(control), "ab");
    // In a multi-line field that takes new lines only the keypad's Enter (extended) is Return:
    // it types nothing, where the main Return types a new line.
    CountingField* lines = MakeField("", 0x40);
    HWND multi = lines->GetEditControl();
    EXPECT_TRUE(GetWindowLongA(multi, GWL_STYLE) & ES_MULTILINE);
    lines->SetKeyFilter(UKeyFilters::PrintingCharAndCRField);
    // Bit 24 of the key data is the extended-key flag, which sets the keypad's Enter apart from
    // the main Return. The character is 13 for both.
    SendMessageA(multi, WM_CHAR, 13, 1 | (1 << 24));
    EXPECT_EQ(lines->returns, 1);
    EXPECT_EQ(TextOf(multi), "");
    SendMessageA(multi, WM_CHAR, 13, 1);
    EXPECT_EQ(lines->returns, 1);
    // The main key types one character 13 and leaves the count of returns at 1.
    EXPECT_EQ(TextOf(multi), "\r");
}

TEST_F(EditFieldTest, EditCommandsFollowTheSelectionAndTheClipboard)
{
    CountingField* field = MakeField("hello");
    HWND control = field->GetEditControl();
    // Starts from a disabled state and an empty name, so whatever is found afterwards was set by
    // the field. The name is filled in for the caller to check.
    auto status = [field](CommandT command, Str255 name) {
        Boolean enabled = false, usesMark = false;
        uint16_t mark = 0;
        name[0] = 0;
        field->FindCommandStatus(command, enabled, usesMark, mark, name);
        return bool(enabled);
    };
    Str255 name;
    // A bare caret selects nothing, so there is nothing to cut, copy or clear; Select All is still
    // offered because there is text.
    SendMessageA(control, EM_SETSEL, 2, 2);
    for (CommandT command : {cmd_Cut, cmd_Copy, cmd_Clear})
        EXPECT_FALSE(status(command, name)) << command;
    EXPECT_TRUE(status(cmd_SelectAll, name));
    SendMessageA(control, EM_SETSEL, 1, 4);
    EXPECT_TRUE(status(cmd_Cut, name));
    // The ampersand marks the letter that Windows underlines in the menu.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Cu&t");
    EXPECT_TRUE(status(cmd_Clear, name));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "C&lear");
    // Paste is there when text is on the clipboard.
    ASSERT_EQ(ZeroScrap(), noErr);
    EXPECT_FALSE(status(cmd_Paste, name));
    ASSERT_EQ(PutScrap(4, 'TEXT', "xyz"), noErr);  // CF_TEXT ends with its NUL
    EXPECT_TRUE(status(cmd_Paste, name));
    EXPECT_TRUE(field->ObeyCommand(cmd_Paste, nullptr));
    // The selection from 1 to 4, "ell", is replaced by the pasted text: "h" + "xyz" + "o".
    EXPECT_EQ(TextOf(control), "hxyzo");
    ZeroScrap();
}

TEST_F(EditFieldTest, LongPasteStopsAtTheOneLimitAndLeavesValidOffsets)
{
    CountingField* field = MakeField("");
    HWND control = field->GetEditControl();
    const std::string longText(300, 'p');
    ASSERT_EQ(ZeroScrap(), noErr);
    // The size of 301 counts the closing NUL along with the 300 characters.
    ASSERT_EQ(PutScrap(int32_t(longText.size()) + 1, 'TEXT', longText.c_str()), noErr);
    field->ObeyCommand(cmd_Paste, nullptr);
    ZeroScrap();
    // The test accepts any length from 1 to 255, so it does not settle how much of a text that is
    // too long gets pasted.
    EXPECT_LE(GetWindowTextLengthA(control), 255);
    EXPECT_GT(GetWindowTextLengthA(control), 0);
    Str255 text;
    field->GetDescriptor(text);
    // The descriptor has a one-byte length. An unlimited text of 300 would wrap to 44 there and
    // disagree with the control.
    EXPECT_EQ(text[0], GetWindowTextLengthA(control));
    // The next key reads the control into the record: offsets stay inside the text.
    field->SetMaxChars(255);
    // From 0 to -1 selects the whole text, so the next key leaves only "k".
    SendMessageA(control, EM_SETSEL, 0, -1);
    SendMessageA(control, WM_CHAR, 'k', 1);
    const TERec* te = GetTERec(field->GetMacTEH());
    EXPECT_LE(te->teLength, 255);
    // The record's offsets must stay between 0 and the text length, since they are used as
    // positions in the text.
    EXPECT_GE(te->selEnd, 0);
    EXPECT_LE(te->selEnd, te->teLength);
    EXPECT_EQ(TextOf(control), "k");
}

TEST_F(EditFieldTest, NumbersAndTheTargetShowTheControl)
{
    CountingField* field = MakeField("");
    // An empty text reads as the number 0.
    EXPECT_EQ(field->GetValue(), 0);
    field->SetValue(-5);
    EXPECT_EQ(TextOf(field->GetEditControl()), "-5");
    EXPECT_EQ(field->GetValue(), -5);
    // IsWindowVisible is also false for a control whose parent window is hidden, so the window has
    // to be shown before the control's own state can be seen.
    window->Show();
    // A click on a field that is not the target makes it the target with all its text selected.
    SMouseDownEvent click = {};
    field->ClickSelf(click);
    EXPECT_TRUE(field->IsTarget());
    EXPECT_TRUE(IsWindowVisible(field->GetEditControl()));
    // The text is "-5", so a full selection runs from 0 to 2.
    EXPECT_EQ(SelectionOf(field->GetEditControl()), std::make_pair(DWORD(0), DWORD(2)));
    // Losing the target hides the control again, the counterpart of showing it on the click.
    LCommander::SwitchTarget(window.get());
    EXPECT_FALSE(IsWindowVisible(field->GetEditControl()));
    // A disabled field lets go of the target.
    LCommander::SwitchTarget(field);
    field->Disable();
    EXPECT_FALSE(field->IsTarget());
}

TEST_F(EditFieldTest, StreamTextTraitsAlignTheControlAndStopSidewaysScrolling)
{
    // The three trait IDs give default, centred and right alignment. Sideways scrolling is kept
    // only for the first.
    const struct {
        int16_t traits;
        LONG alignment;
        bool autoScroll;
    } cases[] = {{130, 0, true}, {146, ES_CENTER, false}, {135, ES_RIGHT, false}};
    for (const auto& c : cases) {
        LEditField* field = MakeFromStream(c.traits, 0x20, 1);
        const LONG style = GetWindowLongA(field->GetEditControl(), GWL_STYLE);
        EXPECT_EQ(style & (ES_CENTER | ES_RIGHT), c.alignment) << c.traits;
        EXPECT_EQ((style & ES_AUTOHSCROLL) != 0, c.autoScroll) << c.traits;
        // Filter code 1 from the stream selects the integer filter. The maximum of 20 and the text
        // "12" come from the same data, in the order in which it was written.
        EXPECT_EQ(field->GetKeyFilter(), &UKeyFilters::IntegerField);
        EXPECT_EQ(field->GetMaxChars(), 20);
        EXPECT_EQ(TextOf(field->GetEditControl()), "12");
        delete field;
    }
}

TEST_F(EditFieldTest, BroadcasterFieldCommitsOnReturnAndWhenItLetsGo)
{
    // Reads the parameter without testing it, so it suits only a broadcaster that sends a pointer
    // to its value.
    struct Heard : LListener {
        std::vector<std::pair<MessageT, int32_t>> messages;
        void ListenToMessage(MessageT m, void* p) override { messages.emplace_back(m, *static_cast<int32_t*>(p)); }
    } heard;
    ByteWriter data;
    // The pane ID 'Edit' is also the message that listeners hear. Filter code 4 is the integer
    // filter that allows a minus sign.
    data.Pane('Edit', 50, 16, 5, 5).PStr("42").I16(130).I16(255).U8(0xA0).U8(4);
    LDataStream stream = StreamOf(data);
    LView::SetDefaultView(window.get());
    // This field also needs a super commander while it is being read, so both defaults are set
    // around its construction and cleared after it.
    LCommander::SetDefaultCommander(window.get());
    auto* field = new LBroadcasterEditField(&stream);
    LView::SetDefaultView(nullptr);
    LCommander::SetDefaultCommander(nullptr);
    field->AddListener(&heard);
    // Return sends the first message. The second comes when the target moves from the field back
    // to the window, although the number is still 42.
    SendMessageA(field->GetEditControl(), WM_CHAR, 13, 1);
    LCommander::SwitchTarget(field);
    LCommander::SwitchTarget(window.get());
    EXPECT_EQ(heard.messages, (std::vector<std::pair<MessageT, int32_t>>{{'Edit', 42}, {'Edit', 42}}));
}

namespace {

// Notes every action posted up to the commander it is attached to, null ones included.
class PostedActions : public LAttachment {
public:
    PostedActions() : LAttachment(msg_PostAction, false) {}
    std::vector<LAction*> posted;

protected:
    // A null action arrives as a null parameter and is kept as an entry, so the tests can tell "a
    // null action was posted" from "nothing was posted".
    void ExecuteSelf(MessageT, void* parameter) override { posted.push_back(static_cast<LAction*>(parameter)); }
};

// A typing action that counts what it is told and fails on the calls it is asked to.
class CountingTypingAction : public LTETypingAction {
public:
    int inputs = 0, backward = 0, forward = 0;
    bool failInput = false, failBackward = false;
    void InputCharacter() override
    {
        // Counted before the throw, so a failing call is included in the count.
        ++inputs;
        if (failInput)
            throw LException(memFullErr);
    }
    void BackwardErase() override
    {
        ++backward;
        if (failBackward)
            throw std::bad_alloc();
    }
    void ForwardErase() override { ++forward; }
};

}  // namespace

// A typing action that fails is let go with a null action up the commander chain, and the key
// still edits the text; the next key is not told to it. Either kind of failure is taken. Backspace
// takes the key path in a multi-line field only.
TEST_F(EditFieldTest, AFailingTypingActionEndsAndTheEditGoesOn)
{
    PostedActions* posts = new PostedActions;
    super.AddAttachment(posts);
    // The failing 'x' still replaces "c", and "z" follows: "ab" + "x" + "z". In the second case
    // Backspace removes "c", so "z" gives "abz".
    const struct {
        uint8_t attributes;
        WPARAM key;
        const char* text;  // "abc" with "c" selected, after the failing key and a further "z"
    } cases[] = {{0x20, 'x', "abxz"}, {0x60, 8, "abz"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        posts->posted.clear();
        CountingField* field = MakeField("abc", c.attributes);
        HWND control = field->GetEditControl();
        // Lives on the stack, so the field must not delete it, and the field is deleted below
        // while the action still exists.
        CountingTypingAction action;
        action.failInput = c.key != 8;
        action.failBackward = c.key == 8;
        field->SetTypingAction(&action);
        SendMessageA(control, EM_SETSEL, 2, 3);
        SendMessageA(control, WM_CHAR, c.key, 1);
        SendMessageA(control, WM_CHAR, 'z', 1);
        // One call in total: the failing key reached the action and the following "z" did not.
        EXPECT_EQ(action.inputs + action.backward, 1);
        EXPECT_EQ(TextOf(control), c.text);
        EXPECT_EQ(field->GetTypingAction(), nullptr);
        ASSERT_EQ(posts->posted.size(), 1u);
        EXPECT_EQ(posts->posted[0], nullptr);
        delete field;
        EXPECT_EQ(posts->posted.size(), 1u);  // nothing pending any more
    }
}

// A field going with a typing action still set ends it with a null action; one without posts
// nothing.
TEST_F(EditFieldTest, AFieldGoingEndsItsTypingAction)
{
    PostedActions* posts = new PostedActions;
    super.AddAttachment(posts);
    CountingField* plain = MakeField("abc");
    delete plain;
    EXPECT_TRUE(posts->posted.empty());
    CountingField* typing = MakeField("abc");
    CountingTypingAction action;
    typing->SetTypingAction(&action);
    // This key is taken by the action without failure, so nothing is posted until the field goes.
    SendMessageA(typing->GetEditControl(), WM_CHAR, 'q', 1);
    EXPECT_EQ(action.inputs, 1);
    EXPECT_TRUE(posts->posted.empty());
    delete typing;
    ASSERT_EQ(posts->posted.size(), 1u);
    EXPECT_EQ(posts->posted[0], nullptr);
}

// The place of a field: the pane's frame, then viewRect and destRect of the text record, all
// big-endian; restored into another field, which moves its control there.
TEST_F(EditFieldTest, PlaceSavesTheFrameAndTheRecordsRectangles)
{
    CountingField* field = MakeField("abc");
    TERec* te = GetTERec(field->GetMacTEH());
    // Rect lists top, left, bottom, right. The values are chosen to expose wrong byte order or a
    // lost sign: 300 is 0x012C and is stored as 1, 44, while -4 is stored as 0xFF, 0xFC.
    te->viewRect = Rect{1, 2, 300, -4};
    te->destRect = Rect{-2, 0x1234, 5, 6};
    LDataStream place;
    field->SavePlace(&place);
    // 120 x 16 at (10, 10), then the two rectangles top, left, bottom, right.
    const std::vector<uint8_t> expected = {0, 120, 0, 16, 0, 0, 0, 10, 0, 0, 0, 10,
                                           0, 1, 0, 2, 1, 44, 0xFF, 0xFC,
                                           0xFF, 0xFE, 0x12, 0x34, 0, 5, 0, 6};
    EXPECT_EQ(place.GetBytes(), expected);

    SPaneInfo info;
    // Size and position differ from the saved field's, so finding 120 x 16 at (10, 10) afterwards
    // proves that they came from the place.
    info.width = 40;
    info.height = 30;
    info.left = 60;
    info.top = 70;
    info.superView = window.get();
    Str255 none = {0};
    auto* other = new CountingField(info, none, 0, 255, 0x20, nullptr, window.get());
    // Writing left the marker at the end, so it must go back to the start before the same stream
    // can be read.
    place.SetMarker(0);
    other->RestorePlace(&place);
    SDimension16 size;
    other->GetFrameSize(size);
    SPoint32 at;
    other->GetFrameLocation(at);
    EXPECT_EQ(size.width, 120);
    EXPECT_EQ(size.height, 16);
    EXPECT_EQ(at.h, 10);
    EXPECT_EQ(at.v, 10);
    const TERec* restored = GetTERec(other->GetMacTEH());
    EXPECT_EQ(restored->viewRect.right, -4);
    EXPECT_EQ(restored->destRect.left, 0x1234);
    EXPECT_EQ(restored->destRect.top, -2);
    RECT control = {};
    GetWindowRect(other->GetEditControl(), &control);
    RECT first = {};
    GetWindowRect(field->GetEditControl(), &first);
    // Equal screen positions show that the native control moved along with the pane, and not only
    // the pane's stored frame.
    EXPECT_EQ(control.left, first.left);
    EXPECT_EQ(control.top, first.top);
    EXPECT_EQ(control.right - control.left, first.right - first.left);
    // A place cut short restores nothing.
    LDataStream shortPlace(expected.data(), 10);
    EXPECT_THROW(other->RestorePlace(&shortPlace), LException);
}
