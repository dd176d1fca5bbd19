// The class table an editor run registers: every ID of the editor's table is there while the
// editor runs, the windows and views its resources name come out as the editor's classes, the
// framework's control implementations are replaced by the editor's, and each run starts and ends
// with an empty table.
#include "editor/controls/CControlImps.h"
#include "editor/controls/CSliderImp.h"
#include "editor/media/CMediaWindow.h"
#include "editor/params/CControlWindow.h"
#include "editor/prefs/CPrefsWindow.h"
#include "editor/preview/CPreviewWindow.h"
#include "editor/timeline/C3DContainerControlView.h"
#include "editor/timeline/CMaskControlView.h"
#include "editor/timeline/CMediaControlView.h"
#include "editor/timeline/CShapeCellView.h"
#include "editor/timeline/CTransformCellView.h"
#include "editor/timeline/CFaceCellView.h"
#include "editor/timeline/CFilterCellView.h"
#include "editor/timeline/CTextEditParamCellView.h"
#include "editor/timeline/CColorParamCellView.h"
#include "editor/timeline/CParamCurveCellView.h"
#include "editor/timeline/CTimelineWindow.h"
#include "editor/tools/CToolWindow.h"
#include "framework/LControlImp.h"
#include "framework/UReanimator.h"
#include "port/WindowManager.h"
#include "tests/editor/EditorRunFixture.h"

#include <functional>
#include <memory>
#include <string>

namespace {

// The editor's own table, in its order.
const ClassIDT kEditorTable[] = {
    'pane', 'view', 'wind', 'slid', 'pict', 'Help', 'CHlp', 'PHlp', 'VCpt', 'prvU', 'Bbev', 'BbvI', 'TmCd', 'undo',
    'tneF', 'CtWd', 'PaRm', 'DPrm', 'SPrm', 'CPrm', 'Mult', 'MPvw', 'AmpV', 'Optn', 'COpt', 'BOpt', 'POpt', 'MeDA',
    'isld', 'BTXT', 'BTXI', 'ipop', 'icbx', 'ipus', 'bref', 'Bref', 'Bbvb', 'Ibvb', 'tabg', 'pctl', 'Dial', 'XYvw',
    'Pick', 'InBb', 'GkTb', 'brda', 'TbWd', 'rgpv', 'capt', 'PnTb', 'shpC', 'tlWd', 'Dviw', 'BASv', 'fceC', 'tnsC',
    'ftrC', 'tedC', 'colC', 'parC', 'offv', 'cers', 'rulV', 'OPTb', 'mtlC', 'mrkV', 'KFtf', 'DurC', 'dlog', 'edit',
    'PrmE', '3dct', 'mskV', 'medV', 'bmpV', 'Mbev', 'pvWd', 'pvGP', 'TexV', 'PfWd', 'MdfW', 'winh', 'isba',
};

// Gives an ID's four characters as text, high byte first, so that a failure prints the code and
// not a number. For 'pane' (0x70616E65), i = 0 shifts by 24 and gives 0x70, 'p'; i = 3 shifts by 0
// and gives 0x65, 'e'.
std::string IdText(ClassIDT id)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[size_t(i)] = char((id >> (24 - 8 * i)) & 0xFF);
    return text;
}

// Walks the program's window list and stops at the first window whose object is a T. The cast
// gives null for a null object as well as for another class, so either is passed over. Whether the
// window is visible is not asked.
template <typename T>
bool ProgramWindowOf()
{
    for (HWND h = FirstProgramWindow(); h != nullptr; h = GetNextProgramWindow(h))
        if (dynamic_cast<T*>(LWindow::FetchWindowObject(h)) != nullptr)
            return true;
    return false;
}

// What one run's step saw. It lives outside the run because the table is empty again once RunSetup
// returns, so nothing can be looked up afterwards.
struct RunSeen {
    std::vector<std::string> missing;
    int32_t count = 0;
};

using EditorClassRegistryTest = EditorRunTest;

}  // namespace

// Two runs in one process: the second shows that the first one's teardown left nothing behind and
// that registering works again from an empty table.
TEST_F(EditorClassRegistryTest, EachRunRegistersTheWholeTableAndLeavesItEmpty)
{
    // The counts below mean something only from an empty table, so the test stops here if an ID is
    // already registered.
    ASSERT_EQ(URegistrar::CountClasses(), 0);
    RunSeen runs[2];
    for (RunSeen& run : runs) {
        // Missing IDs are collected rather than asserted one by one, so a single failure lists
        // them all. The lambda is the run's only step and has to quit the editor itself.
        ASSERT_EQ(RunSetup({[&](CZFXApp& app) {
                      for (ClassIDT id : kEditorTable)
                          if (!URegistrar::IsRegistered(id))
                              run.missing.push_back(IdText(id));
                      // Taken before the quit, while the table is still filled.
                      run.count = URegistrar::CountClasses();
                      app.ProcessCommand(cmd_Quit, nullptr);
                  }}),
                  1);
        EXPECT_FALSE(sTimedOut);
        // Inside the loop, so what the first run leaves is seen before the second run registers
        // anything.
        EXPECT_EQ(URegistrar::CountClasses(), 0);
    }
    EXPECT_TRUE(runs[0].missing.empty()) << ::testing::PrintToString(runs[0].missing);
    EXPECT_TRUE(runs[1].missing.empty()) << ::testing::PrintToString(runs[1].missing);
    // The framework's table and the editor's, each ID once.
    EXPECT_GE(runs[0].count, int32_t(sizeof(kEditorTable) / sizeof(kEditorTable[0])));
    // The first count has only a lower bound, since the framework's IDs come on top of the
    // editor's; the second must equal it exactly, so a class registered just once per process, or
    // one added twice, shows here.
    EXPECT_EQ(runs[1].count, runs[0].count);
}

// The first step checks what exists at once and posts the commands that open three more windows;
// the second step looks for those windows and closes the editor. Both write to locals that are
// asserted after the run.
TEST_F(EditorClassRegistryTest, WindowsViewsAndControlImplementationsAreTheEditorsClasses)
{
    // False until a step proves otherwise, so a step that did not run fails the test. The two
    // lists below start empty and would pass in that case; mainWindows, set in the same step, is
    // what gives it away.
    bool mainWindows = false, toolWindow = false, prefsWindow = false, mediaWindow = false;
    std::vector<std::string> wrongImps, wrongViews;
    const int16_t result = RunSetup({
        [&](CZFXApp& app) {
            mainWindows = dynamic_cast<CTimelineWindow*>(app.GetTimelineWindow()) != nullptr &&
                          dynamic_cast<CControlWindow*>(app.GetControlWindow()) != nullptr &&
                          dynamic_cast<CPreviewWindow*>(app.GetPreviewWindow()) != nullptr;
            const struct {
                ClassIDT id;
                // Each row needs a cast to a different class, so the check is stored as a function
                // beside the ID.
                std::function<bool(LControlImp*)> isEditors;
            } imps[] = {
                {'isld', [](LControlImp* imp) { return dynamic_cast<CSliderImp*>(imp) != nullptr; }},
                {'icbx', [](LControlImp* imp) { return dynamic_cast<CCheckBoxImp*>(imp) != nullptr; }},
                {'ipop', [](LControlImp* imp) { return dynamic_cast<CPopupButtonImp*>(imp) != nullptr; }},
                {'ipus', [](LControlImp* imp) { return dynamic_cast<CPushButtonImp*>(imp) != nullptr; }},
            };
            for (const auto& imp : imps) {
                // Caught per row, so one class that throws is recorded and the remaining rows are
                // still tried.
                try {
                    // Owned here, so an object of the wrong class is freed too. A null result
                    // fails the cast and is listed as wrong.
                    std::unique_ptr<LControlImp> made(URegistrar::CreateControlImp(imp.id, nullptr));
                    if (!imp.isEditors(made.get()))
                        wrongImps.push_back(IdText(imp.id));
                } catch (...) {
                    wrongImps.push_back(IdText(imp.id) + " threw");
                }
            }
            // The timeline's row resources name framework views that a 'dopl' makes the editor's.
            const struct {
                // Only names the row in a failure; the view itself is built from the resource
                // number.
                ClassIDT id;
                int16_t resource;
                std::function<bool(LPane*)> isEditors;
            } views[] = {
                {'shpC', 12100, [](LPane* pane) { return dynamic_cast<CShapeCellView*>(pane) != nullptr; }},
                {'tnsC', 12110, [](LPane* pane) { return dynamic_cast<CTransformCellView*>(pane) != nullptr; }},
                {'fceC', 12120, [](LPane* pane) { return dynamic_cast<CFaceCellView*>(pane) != nullptr; }},
                {'ftrC', 12130, [](LPane* pane) { return dynamic_cast<CFilterCellView*>(pane) != nullptr; }},
                {'tedC', 12140, [](LPane* pane) { return dynamic_cast<CTextEditParamCellView*>(pane) != nullptr; }},
                {'colC', 12150, [](LPane* pane) { return dynamic_cast<CColorParamCellView*>(pane) != nullptr; }},
                {'parC', 12160, [](LPane* pane) { return dynamic_cast<CParamCurveCellView*>(pane) != nullptr; }},
                {'3dct', 12170, [](LPane* pane) { return dynamic_cast<C3DContainerControlView*>(pane) != nullptr; }},
                {'mskV', 12180, [](LPane* pane) { return dynamic_cast<CMaskControlView*>(pane) != nullptr; }},
                {'medV', 12190, [](LPane* pane) { return dynamic_cast<CMediaControlView*>(pane) != nullptr; }},
            };
            LWindow* timeline = app.GetTimelineWindow();
            for (const auto& view : views) {
                try {
                    // Each view is destroyed at the end of its turn, while the timeline window it
                    // was made with still exists.
                    std::unique_ptr<LPane> made(UReanimator::CreateView(view.resource, timeline, timeline));
                    if (!view.isEditors(made.get()))
                        wrongViews.push_back(IdText(view.id));
                } catch (...) {
                    // A bare ID in the list means the wrong class came out; "threw" after it means
                    // that no view came out at all.
                    wrongViews.push_back(IdText(view.id) + " threw");
                }
            }
            // Posted, not sent: the commands are handled by the message loop after this step
            // returns, which is why their windows are looked for in the next step.
            PostMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, cmd_ZFXToolWindow, 0);
            PostMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, cmd_ZFXPreferences, 0);
            PostMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, cmd_ZFXMediaFilesWindow, 0);
        },
        [&](CZFXApp& app) {
            toolWindow = dynamic_cast<CToolWindow*>(app.GetToolWindow()) != nullptr;
            // Found by walking the windows, where the tool window is asked of the application
            // directly.
            prefsWindow = ProgramWindowOf<CPrefsWindow>();
            mediaWindow = ProgramWindowOf<CMediaWindow>();
            app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr);
        },
    });
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(mainWindows);
    EXPECT_TRUE(toolWindow);
    EXPECT_TRUE(prefsWindow);
    EXPECT_TRUE(mediaWindow);
    EXPECT_TRUE(wrongImps.empty()) << ::testing::PrintToString(wrongImps);
    EXPECT_TRUE(wrongViews.empty()) << ::testing::PrintToString(wrongViews);
}
