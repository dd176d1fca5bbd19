// The numeric field of a parameter row, bound to a cell over the filter track's Opacity (0 to
// 100): what it shows, what a commit posts, and the range alert.
#include "editor/curves/CParamEditControl.h"
#include "editor/params/NumberKeyFilter.h"
#include "editor/undo/KeyFrameActions.h"
#include "framework/LWindow.h"
#include "port/LException.h"
#include "port/NativeWindows.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/TestWindows.h"
#include "tests/support/ViewStreamWriter.h"
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

const NodePath kFilter = {1};
constexpr int32_t kOpacity = 3;

// The commander above the field: notes each posted action's kind, then performs it.
class PostingCommander : public LCommander {
public:
    PostingCommander() : LCommander(nullptr) {}
    void PostAction(LAction* action) override
    {
        posted.push_back(action != nullptr ? typeid(*action).name() : "null");
        PerformAndDelete(action);
    }
    std::vector<std::string> posted;
};

class OpacityCell : public ParamEditCell {
public:
    explicit OpacityCell(RenderTree* document) : document(document) {}
    RenderTree* GetCellDocument() override { return document; }
    NodePath GetCellPath() override { return kFilter; }
    int32_t GetCellParamCode() override { return kOpacity; }
    float GetCurrentValue() override
    {
        return document->GetShepherd().KeyFrameListForPath(kFilter)->GetValueNow(kOpacity);
    }
    RenderTree* document;
};

class ParamEditControlTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        MakeFixtureEffect();
        savedInstance = RegisterForTestWindows();
        window.reset(LWindow::CreateWindow(2900, &super));
        SetOpacity(40.0f);
    }
    void TearDown() override
    {
        LCommander::SwitchTarget(nullptr);
        field.reset();
        window.reset();
        SetModuleInstance(savedInstance);
        EditorFixture::TearDown();
    }

    void SetOpacity(float value) { ASSERT_TRUE(Keys(kFilter)->SetValueChecked(kOpacity, value, host.GetEffectTime())); }
    float Opacity() { return Keys(kFilter)->GetValueNow(kOpacity); }
    // The row resource's field: 50 x 12, at most 6 characters, then the fractional byte.
    CParamEditControl* Make(bool fractional)
    {
        ByteWriter data;
        data.Pane('PrmE', 50, 12, 147, 4).PStr("MMMMMM").I16(12003).I16(6).U8(0).U8(0).U8(fractional);
        LDataStream stream = StreamOf(data);
        LView::SetDefaultView(window.get());
        // Under its window, as in a timeline row: the window's activation leaves it the target.
        LCommander::SetDefaultCommander(window.get());
        field.reset(new CParamEditControl(&stream));
        LView::SetDefaultView(nullptr);
        LCommander::SetDefaultCommander(nullptr);
        return field.get();
    }
    static std::string Text(LPane* pane)
    {
        Str255 s;
        pane->GetDescriptor(s);
        return std::string(reinterpret_cast<char*>(s + 1), s[0]);
    }
    // Types the text into the field's edit as the user would leave it, then presses Return.
    static void TypeAndReturn(LEditField* edit, const std::string& text)
    {
        LCommander::SwitchTarget(edit);
        SetWindowTextA(edit->GetEditControl(), text.c_str());
        SendMessageA(edit->GetEditControl(), WM_CHAR, 13, 1);
    }

    PostingCommander super;
    std::unique_ptr<LWindow> window;
    std::unique_ptr<CParamEditControl> field;
    HINSTANCE savedInstance = nullptr;
};

TEST_F(ParamEditControlTest, ShowsTheValueNowAndFollowsTheDocument)
{
    CParamEditControl* f = Make(true);
    EXPECT_TRUE(f->IsFractional());
    EXPECT_EQ(f->GetKeyFilter(), DecimalKeyFilter);
    EXPECT_THROW(f->SetCell(nullptr), LException);
    // Bound to nothing, the messages it shows values on have nothing to show.
    EXPECT_THROW(f->ListenToMessage(msg_ValueChanged, nullptr), LException);
    EXPECT_THROW(f->ListenToMessage('CTIp', nullptr), LException);
    f->ListenToMessage(msg_TrackRenamed, nullptr);  // not one of them

    OpacityCell cell(document.get());
    f->SetCell(&cell);
    EXPECT_EQ(f->GetCell(), &cell);
    EXPECT_EQ(Text(f), "40.00");
    EXPECT_TRUE(Shepherd().HasListener(f));
    EXPECT_TRUE(Doc().HasListener(f));
    // A value changed through the document shows at once.
    Shepherd().SetParamValue(kFilter, kOpacity, 12.345f, true);
    EXPECT_EQ(Text(f), "12.35");
    EXPECT_TRUE(super.posted.empty());

    CParamEditControl* whole = Make(false);
    EXPECT_NE(whole->GetKeyFilter(), DecimalKeyFilter);
}

TEST_F(ParamEditControlTest, ACommittedNumberIsOneUndoableChangeAndOnlyWhenItDiffers)
{
    CParamEditControl* f = Make(true);
    OpacityCell cell(document.get());
    f->SetCell(&cell);

    TypeAndReturn(f, "42.5");
    EXPECT_FLOAT_EQ(Opacity(), 42.5f);
    EXPECT_EQ(super.posted, std::vector<std::string>({typeid(CParamChangeAction).name()}));
    EXPECT_EQ(Text(f), "42.50");

    // The same number, empty text and text that is no number change nothing.
    for (const char* text : {"42.50", "42.5", "", "abc"}) {
        TypeAndReturn(f, text);
        EXPECT_FLOAT_EQ(Opacity(), 42.5f) << text;
        EXPECT_EQ(Text(f), "42.50") << text;
    }
    EXPECT_EQ(super.posted.size(), 1u);
}

TEST_F(ParamEditControlTest, LeavingAnUneditedFieldCommitsNothing)
{
    SetOpacity(33.333f);
    CParamEditControl* f = Make(true);
    OpacityCell cell(document.get());
    f->SetCell(&cell);
    EXPECT_EQ(Text(f), "33.33");
    LCommander::SwitchTarget(f);
    LCommander::SwitchTarget(&super);
    SendMessageA(f->GetEditControl(), WM_CHAR, 13, 1);
    // The value keeps its decimals: the shown text was never taken for a new one.
    EXPECT_FLOAT_EQ(Opacity(), 33.333f);
    EXPECT_TRUE(super.posted.empty());
}

TEST_F(ParamEditControlTest, ANumberOutOfRangeShowsTheAlertAndChangesNothing)
{
    CParamEditControl* f = Make(true);
    OpacityCell cell(document.get());
    f->SetCell(&cell);
    const Bytes before = EffectBytes();
    {
        MessageBoxWatcher box("Zelko FX", IDOK);
        TypeAndReturn(f, "150");
        ASSERT_EQ(box.Count(), 1);
        EXPECT_NE(box.LastText().find("0.00 to 100.00"), std::string::npos);
    }
    EXPECT_EQ(EffectBytes(), before);
    EXPECT_TRUE(super.posted.empty());
    EXPECT_EQ(Text(f), "40.00");
    EXPECT_TRUE(f->IsTarget());
}

TEST_F(ParamEditControlTest, ANumberOutOfRangeCommittedOnLeavingTheFieldLetsTheTargetGo)
{
    CParamEditControl* f = Make(true);
    OpacityCell cell(document.get());
    f->SetCell(&cell);
    LCommander::SwitchTarget(f);
    SetWindowTextA(f->GetEditControl(), "150");
    {
        MessageBoxWatcher box("Zelko FX", IDOK);
        LCommander::SwitchTarget(&super);
        EXPECT_EQ(box.Count(), 1);
    }
    EXPECT_TRUE(super.posted.empty());
    EXPECT_EQ(Text(f), "40.00");
    EXPECT_TRUE(super.IsTarget());
    EXPECT_FALSE(f->IsOnDuty());
    // Hidden itself (its window is never shown here).
    EXPECT_EQ(GetWindowLongA(f->GetEditControl(), GWL_STYLE) & WS_VISIBLE, 0);
}

TEST_F(ParamEditControlTest, AWholeNumberFieldCommitsItsIntegerValue)
{
    CParamEditControl* f = Make(false);
    OpacityCell cell(document.get());
    f->SetCell(&cell);
    TypeAndReturn(f, "42.7");
    EXPECT_FLOAT_EQ(Opacity(), float(f->GetValue()));
    EXPECT_FLOAT_EQ(Opacity(), 42.0f);
}

}  // namespace
