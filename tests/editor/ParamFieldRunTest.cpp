// Typing into the parameter fields of a whole editor run, as a user does: a click on the field, the
// characters into its edit, then Return or Tab. A number outside the parameter's range brings up
// the range alert once, changes nothing and leaves the editor running; a click on the control
// window's background ends the typing as Return does.
#include "editor/curves/CParamEditControl.h"
#include "editor/document/DocumentMessages.h"
#include "editor/document/KeyFrameShepherd.h"
#include "editor/document/RenderTree.h"
#include "editor/params/CBroadcastEditField.h"
#include "editor/params/CControlWindow.h"
#include "editor/params/CParamDialView.h"
#include "editor/params/CParamSliderView.h"
#include "editor/timeline/CPaneTable.h"
#include "editor/timeline/CTimelineWindow.h"
#include "editor/undo/CMultipleUndoer.h"
#include "framework/LMultiPanelView.h"
#include "port/StringHelpers.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/editor/EditorRunFixture.h"
#include "tests/support/PostedClick.h"

#include <string>

namespace {

const NodePath kTrack = {1}, kTransforms = {1, 2};
constexpr int32_t kScaleX = 1, kOpacity = 3, kRotateX = 6;
constexpr char kReturn = 13, kTab = 9;

// The first pane of type T under the view that the test accepts, depth first.
template <typename T, typename Accept>
T* FindPane(LView* view, Accept accept)
{
    for (int32_t i = 1; view != nullptr && i <= view->CountSubPanes(); ++i) {
        LPane* pane = view->GetSubPaneAt(i);
        if (auto* typed = dynamic_cast<T*>(pane); typed != nullptr && accept(typed))
            return typed;
        if (auto* inner = dynamic_cast<LView*>(pane))
            if (T* found = FindPane<T>(inner, accept))
                return found;
    }
    return nullptr;
}

std::string Text(LPane* pane)
{
    Str255 s;
    pane->GetDescriptor(s);
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

std::string Formatted(float value)
{
    Str255 s;
    FloatToPString(value, s);
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// The value field of the parameter's view on the control window's shown page: a slider's field,
// or a dial's degree field.
CBroadcastEditField* ControlField(CZFXApp& app, int32_t param)
{
    auto* window = dynamic_cast<CControlWindow*>(app.GetControlWindow());
    if (window == nullptr || window->GetMultiPanelView() == nullptr)
        return nullptr;
    LView* page = window->GetMultiPanelView()->GetCurrentPanel();
    auto bound = [param](CParamView* v) { return v->GetUserCon() == param; };
    if (auto* slider = dynamic_cast<CParamSliderView*>(FindPane<CParamView>(page, bound)))
        return slider->GetValueField();
    if (auto* dial = dynamic_cast<CParamDialView*>(FindPane<CParamView>(page, bound)))
        return dial->GetDegreesField();
    return nullptr;
}

// A click at the middle of the pane, posted to its window.
void PostClickOn(LPane* pane)
{
    Rect frame;
    pane->CalcPortFrameRect(frame);
    PostClickAt(pane->GetWindow()->GetNativeWindow(),
                POINT{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2});
}

// The characters as the edit control receives them from typing, then the key that ends them.
void Type(LEditField* field, const std::string& text, char end)
{
    for (char c : text)
        SendMessageA(field->GetEditControl(), WM_CHAR, WPARAM(uint8_t(c)), 1);
    SendMessageA(field->GetEditControl(), WM_CHAR, WPARAM(end), 1);
}

void SelectTrack(CZFXApp& app)
{
    RenderTree* document = app.GetRenderTree();
    document->DeselectAll(false);
    document->SelectNode(kTrack, true, false);
    document->BroadcastMessage(msg_NodeSelectionChanged);
}

// Opens the track's transform rows and the first of them (its parameters' rows), and has the
// timeline show them.
void ExpandTrack(CZFXApp& app)
{
    RenderTree* document = app.GetRenderTree();
    document->SetNodeExpanded(kTrack, true);
    document->SetNodeExpanded(kTransforms, true);
    document->SetNodeExpanded(NodePath{kTransforms[0], kTransforms[1], 1}, true);
    if (auto* timeline = dynamic_cast<CTimelineWindow*>(app.GetTimelineWindow()))
        timeline->RebuildRows();
}

// The numeric field of a parameter row of the track that the timeline shows whole.
CParamEditControl* ShownRowField(CZFXApp& app)
{
    auto* timeline = dynamic_cast<CTimelineWindow*>(app.GetTimelineWindow());
    if (timeline == nullptr || timeline->GetNameTable() == nullptr)
        return nullptr;
    LView* table = timeline->GetNameTable();
    Rect shown;
    table->GetSuperView()->CalcPortFrameRect(shown);
    return FindPane<CParamEditControl>(table, [&shown](CParamEditControl* f) {
        Rect frame;
        f->CalcPortFrameRect(frame);
        return f->GetCell() != nullptr && f->GetCell()->GetCellPath().size() > 1 &&
               f->GetCell()->GetCellPath()[0] == kTrack[0] && f->IsVisible() && frame.top >= shown.top &&
               frame.bottom <= shown.bottom && frame.left >= shown.left && frame.right <= shown.right;
    });
}

// What one typed number left behind.
struct Seen {
    bool clicked = false;
    bool targetBefore = false;
    int alerts = 0;
    std::string alertText;
    std::string fieldText;
    float valueBefore = 0.0f, valueAfter = 0.0f;
    std::string range;
};

}  // namespace

TEST_F(EditorRunTest, ANumberOutOfRangeTypedIntoAControlWindowFieldShowsTheAlertOnce)
{
    const struct {
        const char* name;
        int32_t param;
        const char* typed;
        char end;
    } cases[] = {
        {"Opacity 99999, Return", kOpacity, "99999", kReturn},
        {"Opacity 150, Return", kOpacity, "150", kReturn},
        {"Opacity -5, Tab", kOpacity, "-5", kTab},
        {"Scale X 99999, Return", kScaleX, "99999", kReturn},
        {"Rotate X 99999, Tab", kRotateX, "99999", kTab},
    };
    const size_t count = sizeof(cases) / sizeof(cases[0]);
    Seen seen[count];
    Bytes before, after;
    std::vector<Step> steps;
    steps.push_back([&](CZFXApp& app) {
        SelectTrack(app);
        before = WrittenBytes([&app](Stream& out) { EffectContext::Write(out, *app.GetContext()); });
    });
    for (size_t i = 0; i < count; ++i) {
        const auto& c = cases[i];
        Seen& s = seen[i];
        steps.push_back([&c, &s](CZFXApp& app) {
            if (CBroadcastEditField* field = ControlField(app, c.param)) {
                PostClickOn(field);
                s.clicked = true;
            }
        });
        steps.push_back([&c, &s](CZFXApp& app) {
            CBroadcastEditField* field = ControlField(app, c.param);
            if (field == nullptr)
                return;
            KeyFrameShepherd& shepherd = app.GetRenderTree()->GetShepherd();
            s.targetBefore = field->IsTarget();
            s.valueBefore = shepherd.GetParamValue(kTrack, c.param);
            s.range = Formatted(shepherd.GetParamMin(kTrack, c.param, true)) + " to " +
                      Formatted(shepherd.GetParamMax(kTrack, c.param, true));
            {
                MessageBoxWatcher alert("Zelko FX", IDOK);
                Type(field, c.typed, c.end);
                s.alerts = alert.Count();
                s.alertText = alert.LastText();
            }
            s.fieldText = Text(field);
            s.valueAfter = shepherd.GetParamValue(kTrack, c.param);
        });
    }
    steps.push_back([&](CZFXApp& app) {
        after = WrittenBytes([&app](Stream& out) { EffectContext::Write(out, *app.GetContext()); });
        app.ProcessCommand(cmd_Quit, nullptr);
    });
    const int16_t result = RunSetup(steps);

    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    for (size_t i = 0; i < count; ++i) {
        const auto& c = cases[i];
        const Seen& s = seen[i];
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(s.clicked);
        EXPECT_TRUE(s.targetBefore);
        EXPECT_EQ(s.alerts, 1);
        EXPECT_NE(s.alertText.find("from\n" + s.range), std::string::npos) << s.alertText;
        EXPECT_EQ(s.valueAfter, s.valueBefore);
        // The field shows the document's value again.
        EXPECT_EQ(s.fieldText, Formatted(s.valueBefore));
    }
    // Opacity's range is that of a percentage.
    EXPECT_EQ(seen[0].range, "0.00 to 100.00");
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(after == before);
}

TEST_F(EditorRunTest, ANumberOutOfRangeTypedIntoATimelineRowFieldShowsTheAlertOnce)
{
    Seen s;
    NodePath path;
    int32_t param = 0;
    Bytes before, after;
    const int16_t result = RunSetup({
        [&](CZFXApp& app) {
            ExpandTrack(app);
            before = WrittenBytes([&app](Stream& out) { EffectContext::Write(out, *app.GetContext()); });
        },
        [&](CZFXApp& app) {
            if (CParamEditControl* field = ShownRowField(app)) {
                path = field->GetCell()->GetCellPath();
                param = field->GetCell()->GetCellParamCode();
                PostClickOn(field);
                s.clicked = true;
            }
        },
        [&](CZFXApp& app) {
            CParamEditControl* field = ShownRowField(app);
            if (field == nullptr)
                return;
            KeyFrameShepherd& shepherd = app.GetRenderTree()->GetShepherd();
            s.targetBefore = field->IsTarget();
            s.valueBefore = field->GetCell()->GetCurrentValue();
            s.range = Formatted(shepherd.GetParamMin(path, param, true)) + " to " +
                      Formatted(shepherd.GetParamMax(path, param, true));
            {
                MessageBoxWatcher alert("Zelko FX", IDOK);
                Type(field, "99999", kReturn);
                s.alerts = alert.Count();
                s.alertText = alert.LastText();
            }
            s.fieldText = Text(field);
            s.valueAfter = field->GetCell()->GetCurrentValue();
        },
        [&](CZFXApp& app) {
            after = WrittenBytes([&app](Stream& out) { EffectContext::Write(out, *app.GetContext()); });
            app.ProcessCommand(cmd_Quit, nullptr);
        },
    });
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(s.clicked);
    EXPECT_TRUE(s.targetBefore);
    EXPECT_EQ(s.alerts, 1);
    EXPECT_NE(s.alertText.find("from\n" + s.range), std::string::npos) << s.alertText;
    EXPECT_EQ(s.valueAfter, s.valueBefore);
    EXPECT_EQ(s.fieldText, Formatted(s.valueBefore));
    EXPECT_TRUE(after == before);
}

TEST_F(EditorRunTest, AClickOnTheControlWindowsBackgroundCommitsTheTypedValue)
{
    bool clicked = false, targetWhileTyping = false, targetAfter = true, shownAfter = true;
    float value = -1.0f;
    LPane* hit = nullptr;
    const int16_t result = RunSetup({
        [&](CZFXApp& app) { SelectTrack(app); },
        [&](CZFXApp& app) {
            if (CBroadcastEditField* field = ControlField(app, kOpacity))
                PostClickOn(field);
        },
        [&](CZFXApp& app) {
            CBroadcastEditField* field = ControlField(app, kOpacity);
            if (field == nullptr)
                return;
            targetWhileTyping = field->IsTarget();
            for (char c : std::string("55"))
                SendMessageA(field->GetEditControl(), WM_CHAR, WPARAM(c), 1);
            // Below the page's last view, where no pane lies but the page itself.
            LView* page = dynamic_cast<CControlWindow*>(app.GetControlWindow())->GetMultiPanelView()->GetCurrentPanel();
            Rect frame;
            page->CalcPortFrameRect(frame);
            const POINT where = {(frame.left + frame.right) / 2, frame.bottom - 4};
            hit = page->FindSubPaneHitBy(where.x, where.y);
            PostClickAt(app.GetControlWindow()->GetNativeWindow(), where);
            clicked = true;
        },
        [&](CZFXApp& app) {
            CBroadcastEditField* field = ControlField(app, kOpacity);
            value = app.GetRenderTree()->GetShepherd().GetParamValue(kTrack, kOpacity);
            targetAfter = field->IsTarget();
            shownAfter = IsWindowVisible(field->GetEditControl()) != FALSE;
            app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr);
        },
    });
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(hit, nullptr);
    EXPECT_TRUE(targetWhileTyping);
    EXPECT_EQ(value, 55.0f);
    EXPECT_FALSE(targetAfter);
    EXPECT_FALSE(shownAfter);
}

// Undo chosen while a field holds typed, uncommitted text takes back that text as the last edit:
// the field shows the value it had, the bytes are the ones before the typing, and Redo puts the
// typed value in; meanwhile the Edit menu offers "Undo Typing" and no Redo. Found by the
// random-input stream: the typed text stayed, was committed when the focus moved later and so
// dropped what the Undo had made redoable.
TEST_F(EditorRunTest, UndoWithTypedTextInAFieldTakesBackTheTypedValue)
{
    struct Case {
        const char* name;
        bool rowField;  // the timeline row's field, else the control window's Opacity field
    };
    for (const Case& c : {Case{"control window", false}, Case{"timeline row", true}}) {
        SCOPED_TRACE(c.name);
        auto field = [&c](CZFXApp& app) -> LEditField* {
            if (c.rowField)
                return ShownRowField(app);
            return ControlField(app, kOpacity);
        };
        auto value = [&c](CZFXApp& app) {
            if (c.rowField) {
                CParamEditControl* row = ShownRowField(app);
                return row != nullptr ? row->GetCell()->GetCurrentValue() : -1.0f;
            }
            return app.GetRenderTree()->GetShepherd().GetParamValue(kTrack, kOpacity);
        };
        auto bytes = [](CZFXApp& app) {
            return WrittenBytes([&app](Stream& out) { EffectContext::Write(out, *app.GetContext()); });
        };
        bool typed = false, redoEnabled = false;
        float before = -1.0f, undone = -1.0f, redone = -1.0f;
        std::string shown;
        MenuItem undoItem, redoItem;
        Bytes start, afterUndo, afterRedo;
        const int16_t result = RunSetup({
            [&](CZFXApp& app) {
                SelectTrack(app);
                if (c.rowField)
                    ExpandTrack(app);
            },
            [&](CZFXApp& app) {
                if (LEditField* f = field(app))
                    PostClickOn(f);
            },
            [&](CZFXApp& app) {
                LEditField* f = field(app);
                if (f == nullptr || !f->IsTarget())
                    return;
                typed = true;
                before = value(app);
                start = bytes(app);
                SendMessageA(f->GetEditControl(), EM_SETSEL, 0, -1);
                for (char ch : std::string("55"))
                    SendMessageA(f->GetEditControl(), WM_CHAR, WPARAM(ch), 1);
                undoItem = ShownMenuItem(f->GetWindow(), cmd_Undo);
                redoItem = ShownMenuItem(f->GetWindow(), CMultipleUndoer::cmd_Redo);
                // Edit > Undo, as the menu or Ctrl+Z sends it to the field's window.
                PostMessageA(f->GetWindow()->GetNativeWindow(), WM_COMMAND, cmd_Undo, 0);
            },
            [&](CZFXApp& app) {
                undone = value(app);
                afterUndo = bytes(app);
                if (LEditField* f = field(app))
                    shown = Text(f);
                Boolean enabled = false, usesMark = false;
                uint16_t mark = 0;
                Str255 name = {};
                app.ProcessCommandStatus(CMultipleUndoer::cmd_Redo, enabled, usesMark, mark, name);
                redoEnabled = enabled;
                PostMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, CMultipleUndoer::cmd_Redo, 0);
            },
            [&](CZFXApp& app) {
                redone = value(app);
                afterRedo = bytes(app);
                app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr);
            },
        });
        EXPECT_FALSE(sTimedOut);
        EXPECT_EQ(result, 1);
        ASSERT_TRUE(typed);
        // The Edit menu, dropped down while the typed text is held, says what Undo will do.
        EXPECT_TRUE(undoItem.enabled);
        EXPECT_EQ(undoItem.text, "&Undo Typing");
        EXPECT_FALSE(redoItem.enabled);
        EXPECT_EQ(redoItem.text, "Can't Redo");
        EXPECT_NE(before, 55.0f);
        EXPECT_EQ(undone, before);
        EXPECT_EQ(shown, Formatted(before));
        EXPECT_TRUE(afterUndo == start);
        EXPECT_TRUE(redoEnabled);
        EXPECT_EQ(redone, 55.0f);
        EXPECT_FALSE(afterRedo == start);
    }
}
