/*
 * Sends key messages to the native control of an edit field and compares what the field broadcasts
 * with what is expected. Arrow keys ask the listener for a step, Escape reports a cancel, and
 * Enter or losing the target commits the text as a number under the field's pane ID. FieldLog
 * records these messages in order. The fixture replaces the beep and the key-state reader, so
 * refused keys are counted in gBeeps and Shift is held by setting gShiftDown.
 */
#include "ControlsFixture.h"
#include "editor/params/CBroadcastEditField.h"
#include "editor/params/NumberKeyFilter.h"
#include "port/EventRecord.h"
#include "port/ToolboxMisc.h"
#include <cstring>
#include <string>
#include <vector>

namespace {

int gBeeps = 0;
void CountBeep()
{
    ++gBeeps;
}

bool gShiftDown = false;
SHORT WINAPI FakeKeys(int key)
{
    // A held key is reported in the high bit, as Windows does. Every key but Shift reads as up, so
    // the real keyboard cannot disturb a test.
    return (gShiftDown && key == VK_SHIFT) ? SHORT(0x8000) : SHORT(0);
}

// What the field said: the message and the number it pointed to (a float for the value message,
// an int16 step for 'BmpV').
struct FieldLog : public LListener {
    std::vector<std::pair<MessageT, float>> heard;
    void ListenToMessage(MessageT message, void* parameter) override
    {
        // The step message must be picked out first, because its int16 would be misread as a float
        // below. A message without a parameter is logged as -999, which none of the expected
        // numbers equals.
        if (message == 'BmpV')
            heard.emplace_back(message, float(*static_cast<int16_t*>(parameter)));
        else if (parameter == nullptr)
            heard.emplace_back(message, -999.0f);
        else
            heard.emplace_back(message, *static_cast<float*>(parameter));
    }
};
typedef std::vector<std::pair<MessageT, float>> Heard;

class BroadcastEditFieldTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        URegistrar::Register<CBroadcastEditField>();
        savedBeep = SetBeepSound(CountBeep);
        savedKeys = SetKeyStateReader(FakeKeys);
        // These globals outlive a single test, so each test starts them afresh.
        gBeeps = 0;
        gShiftDown = false;
    }
    void TearDown() override
    {
        SetBeepSound(savedBeep);
        SetKeyStateReader(savedKeys);
        ControlsTest::TearDown();
    }
    // The value field of a slider row: key filter 4, a float field unless said otherwise.
    CBroadcastEditField* MakeField(PaneIDT id, bool floatField = true)
    {
        ByteWriter data;
        data.Pane(int32_t(id), 50, 16, 110, 3).PStr("0").I16(130).I16(255).U8(0xA0).U8(4).U8(floatField);
        // A commander takes the default commander as its superior while it is constructed, so this
        // is set just around Make and cleared again afterwards.
        LCommander::SetDefaultCommander(window.get());
        auto* field = Make<CBroadcastEditField>('Bref', data);
        LCommander::SetDefaultCommander(nullptr);
        field->AddListener(&log);
        return field;
    }
    // Builds a Pascal string with its length in byte 0, so the text may have at most 255
    // characters.
    static void SetText(LEditField* field, const std::string& text)
    {
        Str255 p;
        p[0] = uint8_t(text.size());
        std::memcpy(p + 1, text.data(), text.size());
        field->SetDescriptor(p);
    }
    // Reads the native control rather than the field, so the tests see the text a user would.
    static std::string TextOf(LEditField* field)
    {
        char text[256] = {};
        GetWindowTextA(field->GetEditControl(), text, sizeof(text));
        return text;
    }

    FieldLog log;
    BeepSound savedBeep = nullptr;
    KeyStateReader savedKeys = nullptr;
};

}  // namespace

TEST_F(BroadcastEditFieldTest, ArrowsAskToStepAndEscapeCancels)
{
    CBroadcastEditField* field = MakeField('Edit');
    ASSERT_NE(field, nullptr);
    SetText(field, "12.5");
    const HWND control = field->GetEditControl();
    // Arrow keys produce no WM_CHAR, so they are sent as WM_KEYDOWN; Escape below arrives as a
    // character. A plain arrow steps by 1 and Shift makes it 10, with Down negative.
    SendMessageA(control, WM_KEYDOWN, VK_UP, 1);
    gShiftDown = true;
    SendMessageA(control, WM_KEYDOWN, VK_DOWN, 1);
    SendMessageA(control, WM_KEYDOWN, VK_UP, 1);
    gShiftDown = false;
    SendMessageA(control, WM_KEYDOWN, VK_DOWN, 1);
    SendMessageA(control, WM_CHAR, 0x1B, 1);
    EXPECT_EQ(log.heard, (Heard{{'BmpV', 1}, {'BmpV', -10}, {'BmpV', 10}, {'BmpV', -1}, {'CclE', -999}}));
    EXPECT_EQ(TextOf(field), "12.5");  // the listener sets the stepped text
    EXPECT_EQ(gBeeps, 0);
}

TEST_F(BroadcastEditFieldTest, CommittedTextIsBroadcastAsAFloat)
{
    CBroadcastEditField* field = MakeField('Edit');
    SetText(field, "2.5");
    SendMessageA(field->GetEditControl(), WM_CHAR, 13, 1);
    // Gaining the target and giving it back to the window commits the unchanged text again, which
    // is why 2.5 is expected twice.
    LCommander::SwitchTarget(field);
    LCommander::SwitchTarget(window.get());
    SetText(field, "-0.75");
    SendMessageA(field->GetEditControl(), WM_CHAR, 13, 1);
    EXPECT_EQ(log.heard, (Heard{{'Edit', 2.5f}, {'Edit', 2.5f}, {'Edit', -0.75f}}));
}

TEST_F(BroadcastEditFieldTest, TextWithoutANumberCommitsNothing)
{
    CBroadcastEditField* field = MakeField('Revs', false);
    // None of these texts holds a digit. Each is tried by both ways of committing, Enter and loss
    // of the target.
    for (const char* text : {"", "-", ".", "abc", " "}) {
        SetText(field, text);
        SendMessageA(field->GetEditControl(), WM_CHAR, 13, 1);
        LCommander::SwitchTarget(field);
        LCommander::SwitchTarget(window.get());
    }
    EXPECT_TRUE(log.heard.empty());
    // The same field still commits a real number, so the silence above came from the texts. A
    // whole-number field broadcasts a float too.
    SetText(field, "7");
    SendMessageA(field->GetEditControl(), WM_CHAR, 13, 1);
    EXPECT_EQ(log.heard, (Heard{{'Revs', 7.0f}}));
}

TEST_F(BroadcastEditFieldTest, AFloatFieldTakesTheNumberFilterAndOthersKeepTheirs)
{
    CBroadcastEditField* floatField = MakeField('Edit');
    CBroadcastEditField* whole = MakeField('Revs', false);
    EXPECT_TRUE(floatField->IsFloatField());
    EXPECT_FALSE(whole->IsFloatField());
    SetText(floatField, "1.5");
    const HWND control = floatField->GetEditControl();
    // An empty selection places the caret: 3 is after "1.5", 1 is between the digit and the point,
    // and 0 is in front, where a minus is accepted.
    SendMessageA(control, EM_SETSEL, 3, 3);
    SendMessageA(control, WM_CHAR, '.', 1);   // a second point
    SendMessageA(control, EM_SETSEL, 1, 1);
    SendMessageA(control, WM_CHAR, '-', 1);   // a minus in the middle
    EXPECT_EQ(gBeeps, 2);
    EXPECT_EQ(TextOf(floatField), "1.5");
    SendMessageA(control, EM_SETSEL, 0, 0);
    SendMessageA(control, WM_CHAR, '-', 1);
    EXPECT_EQ(TextOf(floatField), "-1.5");
    SetText(whole, "3");
    SendMessageA(whole->GetEditControl(), EM_SETSEL, 1, 1);
    SendMessageA(whole->GetEditControl(), WM_CHAR, '.', 1);  // digits with a leading minus only
    // Only one more than before: the minus accepted at the front made no beep.
    EXPECT_EQ(gBeeps, 3);
    EXPECT_EQ(TextOf(whole), "3");
}
