// Numbers typed into a slider's field on a hosted plug-in's page, in a whole editor run on the
// hosted plug-in demo effect, as a user types them: a click on the field, the characters into its
// edit, then Return or Tab. A number in range becomes one undoable edit that OK keeps; a number out
// of range brings up the range alert and changes nothing, and the field shows the value again.
#include "aehost/HostedParamDescriptions.h"
#include "aehost/PluginRegistry.h"
#include "editor/params/CBroadcastEditField.h"
#include "editor/params/CControlWindow.h"
#include "editor/params/CParamSliderView.h"
#include "editor/timeline/CPaneTable.h"
#include "editor/timeline/CTimelineWindow.h"
#include "editor/undo/CMultipleUndoer.h"
#include "framework/LCommander.h"
#include "framework/LMultiPanelView.h"
#include "hosts/EngineServices.h"
#include "sdk/aefx/AEPluginInterface.h"
#include "testhosts/MessageBoxWatcher.h"
#include "testhosts/effects/EffectDescription.h"
#include "tests/editor/EditorRunFixture.h"
#include "tests/support/PostedClick.h"
#include "tests/support/TestHost.h"

#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr uint8_t kModule = 42;
// "Lift", the plug-in's second parameter after its input layer: -100 to 100, default 0.
constexpr int32_t kLiftId = kModule * 65536 + 2;
constexpr int kMenuSteps = 6;
constexpr char kReturn = 13, kTab = 9;
const NodePath kPluginTrack = {1};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string PluginPath()
{
    std::string p(ZFX_FAKE_AE_PLUGIN);
    for (char& c : p)
        if (c == '/')
            c = '\\';
    return p;
}

Bytes ContextBytes(CZFXApp& app)
{
    return WrittenBytes([&app](Stream& out) { EffectContext::Write(out, *app.GetContext()); });
}

// The Lift slider's number field on the control window's shown page.
CBroadcastEditField* LiftField(CZFXApp& app)
{
    auto* window = dynamic_cast<CControlWindow*>(app.GetControlWindow());
    if (window == nullptr || window->GetMultiPanelView() == nullptr)
        return nullptr;
    CParamSliderView* slider = FindSlider(window->GetMultiPanelView()->GetCurrentPanel(), kLiftId);
    return slider != nullptr ? slider->GetValueField() : nullptr;
}

// What the user reads in the field: its edit control's text.
std::string Shown(CBroadcastEditField* field)
{
    char text[300] = {};
    if (field != nullptr)
        GetWindowTextA(field->GetEditControl(), text, sizeof text);
    return text;
}


// Everything in the field selected, then the characters as its edit control receives them from
// typing, then the key that ends them.
void Type(CBroadcastEditField* field, const std::string& text, char end)
{
    HWND edit = field->GetEditControl();
    SendMessageA(edit, EM_SETSEL, 0, -1);
    for (char c : text)
        SendMessageA(edit, WM_CHAR, WPARAM(uint8_t(c)), 1);
    SendMessageA(edit, WM_CHAR, WPARAM(end), 1);
}

bool Enabled(CZFXApp& app, CommandT command)
{
    Boolean enabled = false, usesMark = false;
    uint16_t mark = 0;
    Str255 name = {};
    app.ProcessCommandStatus(command, enabled, usesMark, mark, name);
    return enabled;
}

// The menu item chosen in the timeline window.
void Choose(CZFXApp& app, CommandT command)
{
    PostMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, WPARAM(command), 0);
}

}  // namespace

class HostedPageRunTest : public EditorRunTest {
protected:
    void SetUp() override
    {
        EditorRunTest::SetUp();
        // The stand-in plug-in declares its demonstration page ("Channels", "Lift", "Tint",
        // "Bypass") when it is given no parameters of its own.
        SetEnvironmentVariableA("ZFX_FAKE_AE_PAGE", "1");
        mModule = LoadLibraryA(PluginPath().c_str());
        ASSERT_NE(mModule, nullptr);
        reinterpret_cast<void(PF_CALL*)()>(reinterpret_cast<void (*)()>(GetProcAddress(mModule, "FakeReset")))();
        InstallEngineServices();
        const std::string path = PluginPath();
        HostedPluginRegistration r{kModule, path.c_str(), "ZF Invert", "ZF Invert", "EntryPointFunc", 0};
        ASSERT_TRUE(RegisterHostedPlugin(r));
        const std::string text = ReadText(std::string(ZFX_DEMO_EFFECTS) + "/hosted-plugin.txt");
        ASSERT_FALSE(text.empty());
        TestHost writer;
        std::string error;
        ASSERT_TRUE(WriteDescribedEffect(text, writer, original, error, std::string(ZFX_DEMO_EFFECTS))) << error;
        host.SetSettingsBytes(original.data(), int32_t(original.size()));
    }
    void TearDown() override
    {
        UnloadHostedPlugins();
        ClearHostedParamDescriptions();
        if (mModule != nullptr)
            FreeLibrary(mModule);
        SetEnvironmentVariableA("ZFX_FAKE_AE_PAGE", nullptr);
        EditorRunTest::TearDown();
    }

    Bytes original;

private:
    HMODULE mModule = nullptr;
};

// What one typed entry left behind.
struct Seen {
    bool clicked = false;
    bool targetBefore = false;
    int alerts = 0;
    std::string alertText;
    std::string field;
    Bytes bytes;
};

// Typed into "Lift" (-100 to 100, at 0) and ended with Return or Tab, one after the other.
TEST_F(HostedPageRunTest, ANumberTypedIntoAHostedSliderIsOneUndoableEditOrTheRangeAlert)
{
    enum Outcome { kTaken, kRefused, kNoNumber };
    const std::string nines(300, '9');
    const struct {
        const char* name;
        std::string typed;
        char end;
        Outcome outcome;    // taken: one edit; refused: the range alert; no number: neither
        const char* shown;  // the field's text afterwards (a taken number stays as typed); null: not read
    } cases[] = {
        {"99999, Return", "99999", kReturn, kRefused, "0.00"},
        {"42, Return", "42", kReturn, kTaken, "42"},
        {"300, Tab", "300", kTab, kRefused, "42.00"},
        {"-100, Tab", "-100", kTab, kTaken, "-100"},
        {"-101, Return", "-101", kReturn, kRefused, "-100.00"},
        // The field takes no letter: "1e5" arrives as 15.
        {"1e5, Tab", "1e5", kTab, kTaken, "15"},
        {"12.5, Return", "12.5", kReturn, kTaken, "12.5"},
        // Letters over the selected text leave it as it was, and the same number changes nothing.
        {"letters, Return", "abc", kReturn, kNoNumber, "12.5"},
        // Text without a number, or past a float's range, commits nothing.
        {"empty, Return", "\b", kReturn, kNoNumber, nullptr},
        {"300 nines, Return", nines, kReturn, kNoNumber, nullptr},
    };
    const size_t count = sizeof(cases) / sizeof(cases[0]);
    Seen seen[count];
    Bytes start, edited, undone, redone;
    bool onPluginPage = false;
    struct Shot {
        std::string field;
        Bytes bytes;
    };
    std::vector<Shot> undoneSteps;
    std::string redoneField;
    int32_t undos = 0, redos = 0;
    std::vector<Step> steps;
    steps.push_back([&](CZFXApp& app) { ClickTrackName(app, kPluginTrack); });
    steps.push_back([&](CZFXApp& app) {
        auto* window = dynamic_cast<CControlWindow*>(app.GetControlWindow());
        onPluginPage = window != nullptr && window->GetCurrentTabSet() == 3600;
        start = ContextBytes(app);
    });
    for (size_t i = 0; i < count; ++i) {
        const auto& c = cases[i];
        Seen& s = seen[i];
        steps.push_back([&s](CZFXApp& app) {
            if (CBroadcastEditField* field = LiftField(app)) {
                PostClickAt(field->GetWindow()->GetNativeWindow(), CentreOf(field));
                s.clicked = true;
            }
        });
        // A click that lands while the window is still being made active again after an alert
        // only brings it forward; a user clicks once more.
        steps.push_back([](CZFXApp& app) {
            if (CBroadcastEditField* field = LiftField(app); field != nullptr && !field->IsTarget())
                PostClickAt(field->GetWindow()->GetNativeWindow(), CentreOf(field));
        });
        steps.push_back([&c, &s](CZFXApp& app) {
            CBroadcastEditField* field = LiftField(app);
            if (field == nullptr)
                return;
            s.targetBefore = field->IsTarget();
            {
                MessageBoxWatcher alert("Zelko FX", IDOK);
                Type(field, c.typed, c.end);
                s.alerts = alert.Count();
                s.alertText = alert.LastText();
            }
        });
        // The field as the page shows it once the edit has gone round.
        steps.push_back([&s](CZFXApp& app) {
            s.field = Shown(LiftField(app));
            s.bytes = ContextBytes(app);
        });
    }
    // Undo from the Edit menu until it is no longer offered, then Redo likewise; the field and the
    // bytes after each undo.
    steps.push_back([&](CZFXApp& app) { edited = ContextBytes(app); });
    for (int i = 0; i < kMenuSteps; ++i) {
        steps.push_back([&](CZFXApp& app) {
            if (Enabled(app, cmd_Undo)) {
                Choose(app, cmd_Undo);
                ++undos;
            }
        });
        steps.push_back([&](CZFXApp& app) {
            if (undos > int32_t(undoneSteps.size()))
                undoneSteps.push_back({Shown(LiftField(app)), ContextBytes(app)});
        });
    }
    steps.push_back([&](CZFXApp& app) { undone = ContextBytes(app); });
    for (int i = 0; i < kMenuSteps; ++i) {
        steps.push_back([&](CZFXApp& app) {
            if (Enabled(app, CMultipleUndoer::cmd_Redo)) {
                Choose(app, CMultipleUndoer::cmd_Redo);
                ++redos;
            }
        });
    }
    steps.push_back([&](CZFXApp& app) {
        redone = ContextBytes(app);
        redoneField = Shown(LiftField(app));
    });
    // OK in the timeline.
    steps.push_back([](CZFXApp& app) {
        LPane* ok = app.GetTimelineWindow()->FindPaneByID('OK  ');
        ASSERT_NE(ok, nullptr);
        PostClickAt(app.GetTimelineWindow()->GetNativeWindow(), CentreOf(ok));
    });
    const int16_t result = RunSetup(steps);

    EXPECT_FALSE(sTimedOut);
    EXPECT_TRUE(onPluginPage);
    Bytes before = start;
    std::vector<Bytes> beforeTaken;
    for (size_t i = 0; i < count; ++i) {
        const auto& c = cases[i];
        const Seen& s = seen[i];
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(s.clicked);
        EXPECT_TRUE(s.targetBefore);
        if (c.shown != nullptr) {
            EXPECT_EQ(s.field, c.shown);
        }
        EXPECT_EQ(s.alerts, c.outcome == kRefused ? 1 : 0);
        if (c.outcome == kRefused) {
            EXPECT_NE(s.alertText.find("from\n-100.00 to 100.00"), std::string::npos) << s.alertText;
        }
        if (c.outcome == kTaken) {
            EXPECT_FALSE(s.bytes == before);
            beforeTaken.push_back(before);
        } else {
            EXPECT_TRUE(s.bytes == before);
        }
        before = s.bytes;
    }
    // Undo takes the four edits back one at a time, the field with them; Undo-all gives back the
    // bytes the page started from, Redo-all those after the last edit.
    const char* const undoneFields[] = {"15.00", "-100.00", "42.00", "0.00"};
    ASSERT_EQ(beforeTaken.size(), 4u);
    ASSERT_EQ(undoneSteps.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(undoneSteps[k].field, undoneFields[k]) << "undo " << k + 1;
        EXPECT_TRUE(undoneSteps[k].bytes == beforeTaken[3 - k]) << "undo " << k + 1;
    }
    EXPECT_EQ(undos, 4);
    EXPECT_TRUE(undone == start);
    EXPECT_EQ(redos, 4);
    EXPECT_TRUE(redone == edited);
    EXPECT_EQ(redoneField, "12.50");
    // OK keeps the edit: the host's settings are the edited effect.
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(SettingsBytes() == edited);
    EXPECT_FALSE(edited == original);
}
