/*
 * Tests the editor's duration, time and track name fields by typing into their native edit
 * controls. A field is built from a byte stream inside a test window, with a recording commander
 * above it that performs each posted action at once, so the host and the document can be checked
 * right after the key. Return makes a field give up the target, and a listener then hands the
 * target back to that commander. Range alerts are recorded instead of shown.
 */
#include "EditorFixture.h"
#include "editor/fields/CDurationControl.h"
#include "editor/fields/CKeyFrameTimeField.h"
#include "editor/fields/CTimeCodeControl.h"
#include "editor/fields/CTrackNameEditField.h"
#include "editor/undo/KeyFrameActions.h"
#include "editor/undo/SettingsActions.h"
#include "framework/LWindow.h"
#include "framework/UFrameworkRegistrations.h"
#include "framework/UReanimator.h"
#include "port/NativeWindows.h"
#include "port/StringHelpers.h"
#include "tests/support/ViewStreamWriter.h"
#include "tests/editor/TestWindows.h"
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Path of the sphere in the effect that MakeFixtureEffect builds; tests that use it must call that
// first.
const NodePath kSphere = {2};

// The commander above the fields: notes each posted action's kind, then performs it.
class PostingCommander : public LCommander {
public:
    // Without a commander above it, this one is the top of the chain.
    PostingCommander() : LCommander(nullptr) {}
    void PostAction(LAction* action) override
    {
        // Noted before performing, since the action is gone afterwards. The null check is needed
        // because typeid of a dereferenced null pointer throws.
        posted.push_back(action != nullptr ? typeid(*action).name() : "null");
        PerformAndDelete(action);
    }
    std::vector<std::string> posted;
};

// Takes the target back on 'TofD', as the timeline window does.
struct TargetTaker : LListener {
    explicit TargetTaker(LCommander* home) : home(home) {}
    void ListenToMessage(MessageT message, void*) override
    {
        // Other messages of the field are ignored; only giving up the target counts.
        if (message == CStaticEditField::msg_TargetOffDuty) {
            ++heard;
            LCommander::SwitchTarget(home);
        }
    }
    LCommander* home;
    int heard = 0;
};

// Takes the place of the duration field's range alert, which is a plain function pointer; hence
// the static function and list. SetUp empties the list for each test.
struct AlertWatch {
    static void Record(int32_t code, bool, ConstStr255Param minimum, ConstStr255Param maximum, int32_t, int32_t)
    {
        std::string a, b;
        PStringToString(minimum, a);
        PStringToString(maximum, b);
        // Code 10 with its two limits becomes, for example, "10 00:00:00:00 to 00:36:24:15".
        shown.push_back(std::to_string(code) + " " + a + " to " + b);
    }
    static std::vector<std::string> shown;
};
std::vector<std::string> AlertWatch::shown;

// The least a name field needs from its owner: a document, a path and a background. The path is
// held by value; the document is only pointed to and must outlive the cell.
class TrackCell : public LView, public CTrackNameOwner {
public:
    TrackCell(RenderTree* document, const NodePath& path) : document(document), path(path) {}
    RenderTree* GetNameDocument() const override { return document; }
    const NodePath& GetNamePath() const override { return path; }
    RGBColor GetNameBackground() const override { return RGBColor{0x8000, 0x8000, 0x8000}; }
    RenderTree* document;
    NodePath path;
};

class FieldsTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The window classes have to be registered before the window below can be created. The
        // previous module instance is kept for TearDown.
        savedInstance = RegisterForTestWindows();
        window.reset(LWindow::CreateWindow(2900, &super));
        host.timeCodeFormat = 1;  // 30 frames per second
        host.frameRate = 30.0f;
        AlertWatch::shown.clear();
        // Installed so that a value out of range does not stop the test at a message box.
        CDurationControl::rangeAlert = AlertWatch::Record;
    }
    void TearDown() override
    {
        // The target may be one of the fields, so it is dropped while they still exist. The fields
        // go next, before the window they sit in.
        LCommander::SwitchTarget(nullptr);
        fields.clear();
        window.reset();
        CDurationControl::rangeAlert = nullptr;
        SetModuleInstance(savedInstance);
        EditorFixture::TearDown();
    }
    // Builds a field the way a window's resource does, from its stream constructor. The default
    // view and commander are set only around that constructor, so that the field gets its parents
    // from them and later panes do not. The returned pointer stays owned by the fields list.
    template <typename T>
    T* Make(const std::string& initial = "")
    {
        ByteWriter data;
        // The last pane value grows by 15 with each field made, 4, 19, 34 and so on, so that
        // fields do not lie on top of each other.
        data.Pane(int32_t(T::class_ID), 72, 13, 69, 4 + 15 * int32_t(fields.size())).PStr(initial).I16(12003).I16(11).U8(0).U8(0);
        LDataStream stream = StreamOf(data);
        LView::SetDefaultView(window.get());
        LCommander::SetDefaultCommander(&super);
        T* field = new T(&stream);
        LView::SetDefaultView(nullptr);
        LCommander::SetDefaultCommander(nullptr);
        fields.emplace_back(field);
        return field;
    }
    // Connects the field to the document and the key frame shepherd, whose messages keep its text
    // current, and connects the taker to the field.
    template <typename T>
    T* MakeTimeField()
    {
        T* field = Make<T>();
        field->SetRenderTree(&Doc());
        Doc().AddListener(field);
        Shepherd().AddListener(field);
        field->AddListener(&taker);
        return field;
    }
    static std::string Text(LPane* field)
    {
        Str255 s;
        field->GetDescriptor(s);
        // A Pascal string: the length is in the first byte and the characters start at the second.
        return std::string(reinterpret_cast<char*>(s + 1), s[0]);
    }
    // Types the text into the field's edit as the user would leave it, then presses Return.
    static void TypeAndReturn(LEditField* field, const std::string& text)
    {
        LCommander::SwitchTarget(field);
        SetWindowTextA(field->GetEditControl(), text.c_str());
        // Sent, not posted, so the commit is finished when this returns and callers can check at
        // once.
        SendMessageA(field->GetEditControl(), WM_CHAR, 13, 1);
    }
    // Counts by exact type name; an action of a derived class would not be counted.
    int Posted(const std::type_info& kind) const
    {
        int n = 0;
        for (const std::string& name : super.posted)
            n += name == kind.name() ? 1 : 0;
        return n;
    }

    // Members are destroyed in reverse order, so the commander, declared first, outlives the
    // window and the fields that refer to it.
    PostingCommander super;
    TargetTaker taker{&super};
    std::unique_ptr<LWindow> window;
    std::vector<std::unique_ptr<LPane>> fields;
    HINSTANCE savedInstance = nullptr;
};

TEST_F(FieldsTest, DurationAboveTheLimitShowsTheRangeAndPostsNothing)
{
    host.GetUserPrefs().viewTime = 1;
    auto* duration = MakeTimeField<CDurationControl>();
    EXPECT_EQ(Text(duration), "100");
    // One more than the limit of 65535 frames. At 30 per second that limit is 2184 seconds and 15
    // frames, which the alert gives as 00:36:24:15 even though the field shows plain frame
    // numbers.
    TypeAndReturn(duration, "65536");
    EXPECT_EQ(AlertWatch::shown, (std::vector<std::string>{"10 00:00:00:00 to 00:36:24:15"}));
    EXPECT_TRUE(super.posted.empty());
    // The rejected text is replaced by the value still in force.
    EXPECT_EQ(Text(duration), "100");
    EXPECT_EQ(host.GetFrameCount(), 100);
}

TEST_F(FieldsTest, ReturnInTheDurationFieldPostsOneAction)
{
    host.GetUserPrefs().viewTime = 1;
    auto* duration = MakeTimeField<CDurationControl>();
    struct Case {
        const char* typed;
        int32_t frames;
    };
    const Case cases[] = {{"250", 250}, {"0", 1}, {"-5", 1}};  // never below one frame
    for (const Case& c : cases) {
        super.posted.clear();
        TypeAndReturn(duration, c.typed);
        EXPECT_EQ(taker.heard > 0, true);
        // Return commits and also makes the field lose the target, and losing it commits changed
        // text too; the two together must still post a single action.
        EXPECT_EQ(Posted(typeid(CDurationChangeAction)), 1) << c.typed;
        EXPECT_EQ(host.GetFrameCount(), c.frames) << c.typed;
        EXPECT_NE(LCommander::GetTarget(), static_cast<LCommander*>(duration));
    }
    // Leaving a field whose text nobody changed commits nothing.
    super.posted.clear();
    // The field gains and loses the target with its text untouched, then gets a Return; neither
    // may post anything.
    LCommander::SwitchTarget(duration);
    LCommander::SwitchTarget(&super);
    SendMessageA(duration->GetEditControl(), WM_CHAR, 13, 1);
    EXPECT_TRUE(super.posted.empty());
}

TEST_F(FieldsTest, TimeFieldReadsTheTypedTimeInTheCurrentView)
{
    host.hasTimeCode = true;
    host.startTimeCode = 1800;  // 00:01:00:00
    struct Case {
        int16_t view;
        const char* typed;
        int32_t frame;
    };
    // View 1 reads frames, view 0 time from the effect's start, and view 2 time including the
    // start time code. "00:00:02:05" is 2 * 30 + 5 = 65; "00:01:00:10" is 1810 - 1800 = 10;
    // "00:00:30:00" is 900 - 1800, below zero, and becomes 0.
    const Case cases[] = {
        {1, "123", 100},          // beyond the last frame: the frame count
        {1, "42", 42},
        {0, "123", 53},           // one second and 23 frames
        {0, "00:00:02:05", 65},
        {2, "00:01:00:10", 10},   // the start time code comes off
        {2, "00:00:30:00", 0},    // before the start
    };
    auto* time = MakeTimeField<CTimeCodeControl>();
    for (const Case& c : cases) {
        host.GetUserPrefs().viewTime = c.view;
        // The preference is written straight into the structure, so the change has to be announced
        // before the field is used.
        host.GetUserPrefs().MarkChanged(true, 13);
        TypeAndReturn(time, c.typed);
        EXPECT_EQ(host.GetCurrentFrame(), c.frame) << c.view << " " << c.typed;
    }
    // The field shows the model in the view's form.
    host.GetUserPrefs().viewTime = 2;
    // View 2 is still in effect from the last case, and 1800 + 15 frames read as 00:01:00:15.
    Doc().SetCurrentFrame(15, false);
    EXPECT_EQ(Text(time), "00:01:00:15");
    host.GetUserPrefs().viewTime = 1;
    // The frame does not move here, so the announcement alone must make the field rewrite its
    // text.
    host.GetUserPrefs().MarkChanged(true, 13);
    EXPECT_EQ(Text(time), "15");
    EXPECT_TRUE(super.posted.empty());  // moving the time is not undoable
}

TEST_F(FieldsTest, KeyFrameFieldShowsNoneAndMovesTheSelectedKeyFrame)
{
    MakeFixtureEffect();
    auto* keyTime = MakeTimeField<CKeyFrameTimeField>();
    EXPECT_EQ(Text(keyTime), "None");

    host.hasTimeCode = true;
    host.startTimeCode = 1800;
    host.GetUserPrefs().viewTime = 2;
    // Key frame times are fractions of the effect: 0.25 of 100 frames is frame 25, shown with the
    // start time code as 00:01:00:25.
    Shepherd().AddKeyFrame(kSphere, 0.25f, 0);
    Doc().SelectNode(kSphere, true, true);
    Shepherd().SelectKeyFrame(kSphere, 0.25f, false);
    EXPECT_EQ(Text(keyTime), "00:01:00:25");

    // The shown time typed again is the same frame in the program view too: nothing moves.
    TypeAndReturn(keyTime, "00:01:00:25");
    EXPECT_TRUE(super.posted.empty());
    // 61 seconds and 10 frames are 1840; less the 1800 of the start that is frame 40, or 0.4 of
    // the effect.
    TypeAndReturn(keyTime, "00:01:01:10");  // frame 40
    EXPECT_EQ(Posted(typeid(CMoveKeyFrameAction)), 1);
    EXPECT_TRUE(Keys(kSphere)->IsSelectedAtTime(0.4f));
    EXPECT_EQ(Text(keyTime), "00:01:01:10");
}

TEST_F(FieldsTest, TimeCodeKeysAreSortedByTheFilter)
{
    struct Case {
        uint16_t keyCode;
        EKeyStatus status;
    };
    // The mark separates virtual keys from characters with the same number: VK_END is 0x23, which
    // is also '#', and VK_DELETE is 0x2E, which is also '.'.
    const Case cases[] = {
        {'7', keyStatus_Input},  {':', keyStatus_Input},      {';', keyStatus_Input},
        {'.', keyStatus_Input},  {' ', keyStatus_Input},      {'a', keyStatus_Reject},
        {'+', keyStatus_Reject}, {'-', keyStatus_Reject},     {'#', keyStatus_Reject},  // '#' typed is no End
        {8, keyStatus_TEDelete}, {27, keyStatus_PassUp},      {9, keyStatus_PassUp},
        {kVirtualKeyMark | VK_LEFT, keyStatus_TECursor},      {kVirtualKeyMark | VK_DOWN, keyStatus_TECursor},
        {kVirtualKeyMark | VK_END, keyStatus_ExtraEdit},      {kVirtualKeyMark | VK_DELETE, keyStatus_ExtraEdit},
    };
    for (const Case& c : cases) {
        // Only the low byte is passed as the character, so a marked End arrives with '#'; the
        // filter has to decide by the key code.
        uint16_t character = c.keyCode & 0xFF;
        EXPECT_EQ(CTimeCodeControl::TimeCodeKeyFilter(nullptr, c.keyCode, character, 0), c.status) << c.keyCode;
    }
}

TEST_F(FieldsTest, TrackNameCommitsOnlyAChangedName)
{
    MakeFixtureEffect();
    TrackCell cell(&Doc(), kSphere);
    auto* name = Make<CTrackNameEditField>("Untitled");
    // The owner comes first, because ShowModelValue gets the document and the path through it. The
    // "Untitled" from the stream must then give way to the node's name.
    name->ownerView = &cell;
    name->ShowModelValue();
    Str255 original;
    Node(kSphere)->GetName(original);
    std::string originalName;
    PStringToString(original, originalName);
    EXPECT_EQ(Text(name), originalName);

    // Taking and losing the target with the name unchanged must not leave an action in the
    // history.
    LCommander::SwitchTarget(name);
    LCommander::SwitchTarget(&super);
    EXPECT_TRUE(super.posted.empty());

    LCommander::SwitchTarget(name);
    SetWindowTextA(name->GetEditControl(), "Ball");
    LCommander::SwitchTarget(&super);  // leaving commits as Return would
    EXPECT_EQ(Posted(typeid(CTrackNameChangeAction)), 1);
    Str255 renamed;
    // Asks the node, not the field, so this shows that the posted action really renamed the track.
    Node(kSphere)->GetName(renamed);
    std::string renamedText;
    PStringToString(renamed, renamedText);
    EXPECT_EQ(renamedText, "Ball");
}

}  // namespace
