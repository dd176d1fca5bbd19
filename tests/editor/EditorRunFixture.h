// Runs the editor through the engine's set-up call on the test host, with the steps a user would
// take played from a thread timer inside the application's own loop. A run that outlives its
// steps is ended by a posted WM_QUIT so that a fault cannot hang the suite.
#pragma once
#include "base/EditorSeam.h"
#include "editor/app/CZFXApp.h"
#include "editor/app/RunEditorApplication.h"
#include "editor/document/ParamTree.h"
#include "editor/document/RenderTree.h"
#include "editor/params/CParamSliderView.h"
#include "editor/timeline/CPaneTable.h"
#include "editor/timeline/CTimelineWindow.h"
#include "engine/EffectContext.h"
#include "engine/RunHostEffect.h"
#include "framework/LWindow.h"
#include "port/ErrorBox.h"
#include "port/IniFile.h"
#include "tests/support/EditorTestHost.h"
#include "tests/support/OwnResourcesTest.h"
#include "tests/support/PostedClick.h"
#include "tests/support/WrittenBytes.h"

#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// A window's outer frame on the screen; empty for no window.
inline RECT FrameOfWindow(LWindow* window)
{
    RECT r = {};
    if (window != nullptr)
        GetWindowRect(window->GetNativeWindow(), &r);
    return r;
}

// The middle of a pane in its window's coordinates, where a posted click lands on it.
inline POINT CentreOf(LPane* pane)
{
    Rect r;
    pane->CalcPortFrameRect(r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The slider of a parameter anywhere under a view.
inline CParamSliderView* FindSlider(LView* view, int32_t param)
{
    for (int32_t i = 1; view != nullptr && i <= view->CountSubPanes(); ++i) {
        LPane* pane = view->GetSubPaneAt(i);
        if (auto* slider = dynamic_cast<CParamSliderView*>(pane); slider != nullptr && pane->GetUserCon() == param)
            return slider;
        if (CParamSliderView* inner = FindSlider(dynamic_cast<LView*>(pane), param))
            return inner;
    }
    return nullptr;
}

// The first pane of type T under the view, depth first.
template <typename T>
T* FindPane(LView* view)
{
    for (int32_t i = 1; view != nullptr && i <= view->CountSubPanes(); ++i) {
        LPane* pane = view->GetSubPaneAt(i);
        if (auto* typed = dynamic_cast<T*>(pane))
            return typed;
        if (T* found = FindPane<T>(dynamic_cast<LView*>(pane)))
            return found;
    }
    return nullptr;
}

// A press on the middle of a track's name in the timeline, which selects the track.
inline void ClickTrackName(CZFXApp& app, const NodePath& track)
{
    auto* timeline = dynamic_cast<CTimelineWindow*>(app.GetTimelineWindow());
    ASSERT_NE(timeline, nullptr);
    const STableCell cell = timeline->FindRowForPath(track);
    ASSERT_NE(cell.row, 0u);
    auto* row = dynamic_cast<LView*>(timeline->GetNameTable()->GetCellPane(cell));
    ASSERT_NE(row, nullptr);
    LPane* name = row->FindPaneByID('Titl');
    PostClickAt(timeline->GetNativeWindow(), CentreOf(name != nullptr ? name : row));
}

// The popup of menu (or of one of its submenus) that holds command, or null.
inline HMENU PopupHolding(HMENU menu, UINT command)
{
    if (menu == nullptr)
        return nullptr;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            if (HMENU found = PopupHolding(sub, command))
                return found;
        } else if (GetMenuItemID(menu, i) == command) {
            return menu;
        }
    }
    return nullptr;
}

struct MenuItem {
    bool found = false;
    bool enabled = false;
    bool checked = false;
    std::string text;  // without the shortcut
};

// The item as the user sees it when its menu of the window's menu bar drops down.
inline MenuItem ShownMenuItem(LWindow* window, UINT command)
{
    MenuItem item;
    if (window == nullptr)
        return item;
    HWND handle = window->GetNativeWindow();
    HMENU popup = PopupHolding(GetMenu(handle), command);
    if (popup == nullptr)
        return item;
    SendMessageA(handle, WM_INITMENUPOPUP, WPARAM(popup), 0);
    item.found = true;
    const UINT state = GetMenuState(popup, command, MF_BYCOMMAND);
    item.enabled = (state & (MF_GRAYED | MF_DISABLED)) == 0;
    item.checked = (state & MF_CHECKED) != 0;
    char text[256] = {0};
    GetMenuStringA(popup, command, text, sizeof(text) - 1, MF_BYCOMMAND);
    item.text = text;
    const size_t tab = item.text.find('\t');
    if (tab != std::string::npos)
        item.text.resize(tab);
    return item;
}

class EditorRunTest : public OwnResourcesTest {
protected:
    typedef std::function<void(CZFXApp&)> Step;

    void SetUp() override
    {
        OwnResourcesTest::SetUp();
        DeletePreferences();
        InstallParamTreeLinks();
        InstallEditorApplication();
        savedWorkArea = CZFXApp::SetWorkAreaReader(TestWorkArea);
        sWorkArea = RECT{0, 0, 1200, 900};
        EditorDocumentChanged = 0;
        EditorSettingsModified = 0;
        parent = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 900, 700, 200, 100, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        host.parentWindow = parent;
        host.SetFrameCountForTest(30);
        savedMainWindow = MainWindowHandle;
    }
    void TearDown() override
    {
        SetEffectEditor(nullptr);
        CZFXApp::SetWorkAreaReader(savedWorkArea);
        MainWindowHandle = savedMainWindow;
        if (parent != nullptr)
            DestroyWindow(parent);
        EditorDocumentChanged = 0;
        EditorSettingsModified = 0;
        DeletePreferences();
        OwnResourcesTest::TearDown();
    }

    static void DeletePreferences()
    {
        char folder[MAX_PATH] = {};
        GetWindowsDirectoryA(folder, sizeof(folder));
        DeleteFileA((std::string(folder) + "\\" + IniFile().FileName()).c_str());
    }

    // One set-up call with the steps played one per timer tick.
    int16_t RunSetup(std::vector<Step> steps)
    {
        sSteps = std::move(steps);
        sNext = 0;
        sIdleTicks = 0;
        sTimedOut = false;
        sInStep = false;
        const UINT_PTR timer = SetTimer(nullptr, 0, 30, StepTimer);
        const int16_t result = RunHostEffect(host);
        KillTimer(nullptr, timer);
        // A quit the loop never took stays for the next loop: take it here.
        MSG leftover;
        while (PeekMessageA(&leftover, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        sSteps.clear();
        return result;
    }

    // A run whose first step selects the first track and starts `play` on a thread of its own,
    // handed the timeline's window and the middle of its Cancel button; the script ends the run
    // itself, the later steps only give it time. The caller joins `script`.
    int16_t RunScripted(std::thread& script, std::function<void(HWND, POINT)> play)
    {
        std::vector<Step> steps = {[&script, play](CZFXApp& app) {
            app.GetRenderTree()->SelectNode(NodePath{1}, true, true);
            LWindow* timeline = app.GetTimelineWindow();
            LPane* button = timeline->FindPaneByID('Cncl');
            ASSERT_NE(button, nullptr);
            Rect frame;
            button->CalcPortFrameRect(frame);
            const POINT cancel = {(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
            HWND native = timeline->GetNativeWindow();
            script = std::thread([play, native, cancel] { play(native, cancel); });
        }};
        steps.resize(1500, [](CZFXApp&) {});
        return RunSetup(steps);
    }

    // The effect's record as the engine writes it, for a host in the same state.
    Bytes DefaultEffectBytes()
    {
        EffectContext context(host, false);
        return WrittenBytes([&context](Stream& out) { EffectContext::Write(out, context); });
    }
    Bytes SettingsBytes() const
    {
        if (host.settings == nullptr)
            return Bytes();
        const uint8_t* p = static_cast<const uint8_t*>(host.settings->data);
        return Bytes(p, p + GetMemHandleSize(host.settings));
    }

    static void TestWorkArea(RECT* area) { *area = sWorkArea; }

    EditorTestHost host;
    HWND parent = nullptr;
    static RECT sWorkArea;
    static bool sTimedOut;

private:
    static void CALLBACK StepTimer(HWND, UINT, UINT_PTR, DWORD)
    {
        // A message box shown by a step turns its own loop: no step may start inside another.
        if (sInStep)
            return;
        CZFXApp* app = dynamic_cast<CZFXApp*>(LApplication::GetCurrentApplication());
        if (app == nullptr)
            return;
        if (sNext < sSteps.size()) {
            sInStep = true;
            try {
                sSteps[sNext++](*app);
            } catch (...) {
                ADD_FAILURE() << "a step threw";
            }
            sInStep = false;
        } else if (++sIdleTicks > 100) {
            sTimedOut = true;
            PostQuitMessage(0);
        }
    }

    CZFXApp::WorkAreaReader savedWorkArea = nullptr;
    HWND savedMainWindow = nullptr;
    static std::vector<Step> sSteps;
    static size_t sNext;
    static int sIdleTicks;
    static bool sInStep;
};
