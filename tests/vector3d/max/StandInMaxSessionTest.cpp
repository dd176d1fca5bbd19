// The plug-in inside the stand-in 3D program, as its user meets it: the program loads the plug-in
// before it makes its main window, so the plug-in's menu is on the menu bar and its style page in
// the command panel; the menu's "Show Advanced Properties" lays the page out long and short; the
// render dialog's page stays open or closed as it was when the dialog was last accepted. The test
// works the program's own windows from outside, with the messages the user's clicks make.
#include "vector3d/max/StrokonIds.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

struct Found {
    DWORD process;
    const char* className;
    const char* title;
    HWND parent;
    HWND window;
};

BOOL CALLBACK FindOfProcess(HWND hwnd, LPARAM param)
{
    Found* f = reinterpret_cast<Found*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    char cls[64] = {}, text[128] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    GetWindowTextA(hwnd, text, sizeof text);
    if (process == f->process && std::string(cls) == f->className && (f->title == nullptr || text == std::string(f->title)) &&
        (f->parent == nullptr || GetParent(hwnd) == f->parent)) {
        f->window = hwnd;
        return FALSE;
    }
    return TRUE;
}

// A window of the process by class and title, top-level or (with a parent) under it; waits up to
// ten seconds.
HWND WaitForWindow(DWORD process, const char* className, const char* title, HWND ancestor = nullptr)
{
    for (int i = 0; i < 500; ++i) {
        Found f = {process, className, title, nullptr, nullptr};
        if (ancestor == nullptr)
            EnumWindows(FindOfProcess, reinterpret_cast<LPARAM>(&f));
        else
            EnumChildWindows(ancestor, FindOfProcess, reinterpret_cast<LPARAM>(&f));
        if (f.window != nullptr)
            return f.window;
        Sleep(20);
    }
    return nullptr;
}

RECT RectIn(HWND window, HWND reference)
{
    RECT r = {};
    GetWindowRect(window, &r);
    MapWindowPoints(HWND_DESKTOP, reference, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

int Height(HWND window)
{
    RECT r = {};
    GetWindowRect(window, &r);
    return r.bottom - r.top;
}

std::string Text(HWND window)
{
    char text[128] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, 10000, &result);
    return LRESULT(result);
}

std::vector<std::string> Lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

const int kAdvanced[] = {IDC_HIGHLIGHT_WIDTH,    IDC_HIGHLIGHT_SWATCH,  IDC_USE_OUTLINE_STYLE,
                         IDC_HIGHLIGHT_GROUP,    IDC_BREAK_ANGLE_LABEL, IDC_BREAK_ANGLE_EDIT,
                         IDC_BREAK_ANGLE_SPINNER, IDC_MESH_GROUP,       IDC_RENDER_BACK_FACES};

class ProgramSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string dlr = STANDIN_MAX_PATH;
        dlr = dlr.substr(0, dlr.find_last_of("\\/") + 1) + "Strokon3D.dlr";
        CreateDirectoryA(VECTOR3D_SWF_DIR, nullptr);
        report = std::string(VECTOR3D_SWF_DIR) + "\\standin_max_session.txt";
        DeleteFileA(report.c_str());
        std::string command = "\"" + std::string(STANDIN_MAX_PATH) + "\" --dlr \"" + dlr +
                              "\" --ui --select Box01 --report \"" + report + "\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &process));
        main = WaitForWindow(process.dwProcessId, "StandInMaxMain", "Stand-in 3D program");
        ASSERT_NE(main, nullptr);
        // Answered from the program's message loop: its start-up is over.
        DWORD_PTR answer = 0;
        ASSERT_NE(SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &answer), 0);
    }

    void TearDown() override
    {
        if (process.hProcess == nullptr)
            return;
        if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) {
            PostMessageA(main, WM_CLOSE, 0, 0);
            if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0)
                TerminateProcess(process.hProcess, 99);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }

    // Ends the program as its user does and answers its exit code.
    DWORD Quit()
    {
        PostMessageA(main, WM_CLOSE, 0, 0);
        DWORD code = DWORD(-1);
        if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0)
            GetExitCodeProcess(process.hProcess, &code);
        return code;
    }

    PROCESS_INFORMATION process = {};
    HWND main = nullptr;
    std::string report;
};

}  // namespace

TEST_F(ProgramSession, TheMenuAndTheStylePageAreThereAndAdvancedPropertiesLayThePageOutLongAndShort)
{
    HWND panel = WaitForWindow(process.dwProcessId, "RollupPanel", "Strokon3D Properties", main);
    ASSERT_NE(panel, nullptr) << "the style page's title bar in the command panel";
    HWND page = GetWindow(panel, GW_CHILD);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(GetDlgItem(page, IDC_OUTLINE_WIDTH), nullptr);
    EXPECT_TRUE(IsWindowVisible(page));
    // Box01 is selected: the outline controls are live.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_OUTLINE_WIDTH)));
    const auto top = [page](int id) { return RectIn(GetDlgItem(page, id), page).top; };
    const int highlightTop = top(IDC_HIGHLIGHT_GROUP), markerTop = top(IDC_END_OF_STANDARD);

    struct Layout {
        int applyTop, inSceneTop, byNameTop, height, panelHeight;
        std::string caption;
        bool advancedVisible[9];
    };
    const auto layout = [&]() {
        Layout l;
        l.applyTop = top(IDC_APPLY_GROUP);
        l.inSceneTop = top(IDC_APPLY_IN_SCENE);
        l.byNameTop = top(IDC_APPLY_BY_NAME);
        l.height = Height(page);
        l.panelHeight = Height(panel);
        l.caption = Text(GetDlgItem(page, IDC_APPLY_GROUP));
        for (int i = 0; i < 9; ++i)
            l.advancedVisible[i] = IsWindowVisible(GetDlgItem(page, kAdvanced[i])) != FALSE;
        return l;
    };
    const Layout compact = layout();
    // Short: the apply block takes the highlight block's place, the advanced block is hidden.
    EXPECT_EQ(compact.applyTop, highlightTop);
    EXPECT_EQ(compact.caption, "Apply style to objects");
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE(compact.advancedVisible[i]) << kAdvanced[i];

    const auto chooseShowAdvanced = [this]() { Send(main, WM_COMMAND, MAKEWPARAM(IDM_SHOW_ADVANCED, 0), 0); };
    chooseShowAdvanced();
    const Layout full = layout();
    const int offset = full.applyTop - highlightTop;
    EXPECT_GT(offset, 0);
    EXPECT_EQ(full.inSceneTop - compact.inSceneTop, offset);
    EXPECT_EQ(full.byNameTop - compact.byNameTop, offset);
    EXPECT_EQ(full.caption, "Apply styles to objects");
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(full.advancedVisible[i]) << kAdvanced[i];
    // Short, the page ends where the standard block ends; long, it holds every block.
    EXPECT_EQ(compact.height, markerTop - offset);
    EXPECT_GT(full.height, compact.height);
    EXPECT_LE(RectIn(GetDlgItem(page, IDC_MESH_GROUP), page).bottom, full.height);
    // The panel around the page (its title bar over it) follows the page's height.
    EXPECT_EQ(compact.panelHeight - compact.height, full.panelHeight - full.height);

    chooseShowAdvanced();
    const Layout again = layout();
    EXPECT_EQ(again.applyTop, compact.applyTop);
    EXPECT_EQ(again.height, compact.height);
    EXPECT_EQ(again.panelHeight, compact.panelHeight);
    EXPECT_FALSE(again.advancedVisible[0]);
    chooseShowAdvanced();
    EXPECT_EQ(Height(page), full.height);

    // The user opens the plug-in's menu on the bar: its items follow the program's renderers.
    HMENU bar = GetMenu(main);
    Send(main, WM_MENUSELECT, MAKEWPARAM(2, MF_POPUP | MF_MOUSESELECT), reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(Quit(), 0u);
    const std::vector<std::string> lines = Lines(report);
    const std::vector<std::string> expected = {
        "class=Strokon3D Renderer", "category=Strokon3D_Renderer", "menubar=&File|&Rendering|Strokon&3D",
        "lastmenu=&Production Renderer[checked]|Production &Options|-|&Draft Renderer|Draft Op&tions[grayed]|-|"
        "Show Ad&vanced Properties[checked]|-|&Help...|&About Strokon3D..."};
    EXPECT_EQ(lines, expected);
}

TEST_F(ProgramSession, TheRenderDialogsPageOpensAsItWasWhenTheDialogWasLastAccepted)
{
    const auto openDialog = [this](HWND& page, HWND& panel) {
        Send(main, WM_COMMAND, MAKEWPARAM(2, 0), 0);  // "&Rendering" > "&Render..."
        HWND dialog = WaitForWindow(process.dwProcessId, "StandInRenderScene", "Render Scene");
        panel = dialog != nullptr ? WaitForWindow(process.dwProcessId, "RollupPanel", "Strokon3D Renderer", dialog)
                                  : nullptr;
        page = panel != nullptr ? GetWindow(panel, GW_CHILD) : nullptr;
        return dialog;
    };
    const auto clickTitle = [](HWND panel) {
        Send(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 6));
        Send(panel, WM_LBUTTONUP, 0, MAKELPARAM(20, 6));
    };
    const auto press = [](HWND dialog, int id) {
        HWND button = GetDlgItem(dialog, id);
        Send(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        Send(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    };
    struct Step {
        const char* name;
        bool clickTitle;
        int button;
        bool openNext;
    } steps[] = {
        {"a new renderer's page starts closed; opened and accepted", true, IDOK, true},
        {"opened and left open; cancelled", false, IDCANCEL, true},
        {"closed, then cancelled: the accepted state stays", true, IDCANCEL, true},
        {"closed and accepted", true, IDOK, false},
        {"left closed", false, IDOK, false},
    };
    HWND page = nullptr, panel = nullptr;
    HWND dialog = openDialog(page, panel);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(IsWindowVisible(page));
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.clickTitle)
            clickTitle(panel);
        press(dialog, s.button);
        for (int i = 0; i < 250 && IsWindow(dialog); ++i)
            Sleep(20);
        ASSERT_FALSE(IsWindow(dialog));
        dialog = openDialog(page, panel);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(IsWindowVisible(page) != FALSE, s.openNext);
    }
    press(dialog, IDCANCEL);
    EXPECT_EQ(Quit(), 0u);
}
