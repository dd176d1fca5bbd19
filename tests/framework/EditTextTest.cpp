/*
 * Checks a pane that wraps a native Windows edit control: its style, the text going in and out,
 * its position and what its destruction does. A field is read from a record written in memory and
 * placed in window 128, which SetUp creates and TearDown destroys. The last test also hangs a
 * recording attachment on that window and makes it the fields' commander, so that actions they
 * post arrive there.
 */
#include "FrameworkFixture.h"
#include "framework/LEditField.h"
#include "framework/LEditText.h"
#include "framework/LGAPanelImps.h"
#include "tests/support/ViewStreamWriter.h"
#include <memory>
#include <string>
#include <vector>

namespace {

class EditTextTest : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        URegistrar::Register<LGAEditTextImp>();
        window.reset(LWindow::CreateWindow(128, nullptr));
    }
    void TearDown() override
    {
        // The window goes before the base class puts the earlier module instance back.
        window.reset();
        FrameworkTest::TearDown();
    }
    // The default view is set just while the record is read, so the field lands in the window and
    // panes made later do not. The pointer is raw: a test deletes it where destruction is the
    // point and otherwise leaves it to the window.
    LEditText* Make(int16_t kind, const std::string& title, uint8_t attributes = 0x20)
    {
        ByteWriter data;
        data.Pane('Name', 100, 20, 10, 10).Control('Name', 0, 0, 0).I16(kind).I16(130).PStr(title);
        data.I16(31).U8(attributes).U8(2);
        LDataStream stream = StreamOf(data);
        LView::SetDefaultView(window.get());
        auto* text = new LEditText(&stream);
        LView::SetDefaultView(nullptr);
        return text;
    }
    std::unique_ptr<LWindow> window;
};

// Notes every action posted up to the commander it is attached to, null ones included.
class PostedActions : public LAttachment {
public:
    PostedActions() : LAttachment(msg_PostAction, false) {}
    std::vector<LAction*> posted;

protected:
    void ExecuteSelf(MessageT, void* parameter) override { posted.push_back(static_cast<LAction*>(parameter)); }
};

class IdleTypingAction : public LTETypingAction {
public:
    void InputCharacter() override {}
    void BackwardErase() override {}
    void ForwardErase() override {}
};

std::string DescriptorOf(const LPane* pane)
{
    // Descriptors are length-prefixed: byte 0 holds the count and the characters start at byte 1.
    Str255 text;
    pane->GetDescriptor(text);
    return std::string(reinterpret_cast<char*>(text + 1), text[0]);
}

}  // namespace

TEST_F(EditTextTest, KindDecidesPasswordAndTheStreamTheRest)
{
    const struct {
        int16_t kind;
        bool password;
    } cases[] = {{274, true}, {272, false}, {0, false}};
    for (const auto& c : cases) {
        LEditText* text = Make(c.kind, "start");
        HWND control = text->GetNativeEdit();
        ASSERT_NE(control, nullptr);
        const LONG style = GetWindowLongA(control, GWL_STYLE);
        EXPECT_EQ((style & ES_PASSWORD) != 0, c.password) << c.kind;
        EXPECT_TRUE(style & ES_AUTOHSCROLL);
        EXPECT_TRUE(GetWindowLongA(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
        EXPECT_EQ(text->IsPassword(), c.password);
        EXPECT_EQ(text->GetMaxChars(), 31);
        EXPECT_EQ(text->GetKeyFilter(), &UKeyFilters::AlphaNumericField);
        EXPECT_NE(dynamic_cast<LGAEditTextImp*>(text->GetControlImp()), nullptr);
        EXPECT_EQ(DescriptorOf(text), "start");
        delete text;
        EXPECT_FALSE(IsWindow(control));
    }
}

TEST_F(EditTextTest, DescriptorIsWhatWasTypedIntoTheControl)
{
    LEditText* text = Make(272, "");
    HWND control = text->GetNativeEdit();
    // SendMessage runs the control's own procedure before it returns, so no message loop is
    // needed.
    for (char c : std::string("typed 12"))
        SendMessageA(control, WM_CHAR, WPARAM(uint8_t(c)), 1);
    EXPECT_EQ(DescriptorOf(text), "typed 12");
    char small[4] = {};
    int32_t length = -1;
    // There is room for 4 of the 8 characters: the copy stops at "type", and the length reports
    // what was copied, not what the field holds.
    text->GetText(small, 4, &length);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(std::string(small, 4), "type");
    text->SetDescriptor(reinterpret_cast<const unsigned char*>(""));
    EXPECT_EQ(DescriptorOf(text), "");
    EXPECT_EQ(text->GetValue(), 0);
    text->SetValue(42);
    EXPECT_EQ(DescriptorOf(text), "42");
    EXPECT_EQ(text->GetValue(), 42);
    // The control follows the pane.
    text->MoveBy(5, 7, false);
    RECT r = {};
    GetWindowRect(control, &r);
    // GetWindowRect answers in screen coordinates; the count of 2 maps both corners of the RECT.
    // From (10, 10), the move by (5, 7) gives (15, 17).
    MapWindowPoints(nullptr, window->GetNativeWindow(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 15);
    EXPECT_EQ(r.top, 17);
}

// A text going with a typing action still set ends it with a null action; one without posts nothing.
TEST_F(EditTextTest, ATextGoingEndsItsTypingAction)
{
    PostedActions* posts = new PostedActions;
    window->AddAttachment(posts);
    LCommander::SetDefaultCommander(window.get());
    LEditText* plain = Make(0, "abc");
    LEditText* typing = Make(0, "abc");
    LCommander::SetDefaultCommander(nullptr);
    delete plain;
    EXPECT_TRUE(posts->posted.empty());
    // This is a local object, so the field must let go of it without deleting it.
    IdleTypingAction action;
    typing->SetTypingAction(&action);
    delete typing;
    ASSERT_EQ(posts->posted.size(), 1u);
    EXPECT_EQ(posts->posted[0], nullptr);
}
