// The plug-in's place in the 3D program's window: the hook that adds the "Strokon&3D" menu and the
// style page when the main window is made, the menu's commands, and the help pages.
#include "vector3d/max/MaxMenuHook.h"

#include "StrokonUi.h"
#include "sdk/max/CUIFrame.h"
#include "testhosts/MessageBoxWatcher.h"
#include "testhosts/max/StandInMenuBar.h"
#include "vector3d/max/StrokonIds.h"
#include "vector3d/max/StyleRollup.h"
#include "vector3d/max/VectorRenderer.h"

#include <shellapi.h>

#include <cstring>
#include <string>

using strokon_test::StrokonUiTest;
using strokon_test::TestInterface;

namespace {

// Set only around the CreateWindowExA call in SetUp, so that TestMainWindowProc registers that one
// window. It is null again when a test makes another window of the same class, which is then
// neither recorded as the main window nor listed as a frame.
TestInterface* gCreatingHost = nullptr;

// The program's main window is its menu bar frame too; it is listed as such before it is made,
// as the program's frame manager knows its frames from the start.
LRESULT CALLBACK TestMainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_NCCREATE arrives while CreateWindowExA is still running, before WM_CREATE. A
    // WH_CALLWNDPROCRET hook is called after the window procedure has handled a message, so the
    // host and the frame manager already know the window when MaxWindowHook sees this message.
    if (message == WM_NCCREATE && gCreatingHost != nullptr) {
        gCreatingHost->mainWindow = hwnd;
        GetCUIFrameMgr()->AddFrame(hwnd, CUI_MENU);
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

std::string MenuText(HMENU menu, int position)
{
    // Zeroed so that a position without an item gives an empty string. Texts longer than 63
    // characters are cut.
    char text[64] = {};
    GetMenuStringA(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
    return text;
}

bool ItemChecked(int id)
{
    // Looking up by command also searches the popups, so ids from the options popups can be asked
    // of the top menu. The id must exist: for a missing one GetMenuState answers -1, which has all
    // bits set.
    return (GetMenuState(StrokonMenu(), UINT(id), MF_BYCOMMAND) & MF_CHECKED) != 0;
}

bool ItemGrayed(int id)
{
    return (GetMenuState(StrokonMenu(), UINT(id), MF_BYCOMMAND) & MF_GRAYED) != 0;
}

bool PositionGrayed(int position)
{
    // An item that opens a popup is asked for by position, as it is not found through a command
    // id. Its state flags are in the low byte, where MF_GRAYED lies; the high byte holds the
    // popup's item count.
    return (GetMenuState(StrokonMenu(), UINT(position), MF_BYPOSITION) & MF_GRAYED) != 0;
}

class MenuHookTest : public StrokonUiTest {
protected:
    void SetUp() override
    {
        StrokonUiTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so the failure has to be
        // checked for here.
        if (HasFatalFailure())
            return;
        // Installed before the window is made, or the hook would miss the creation messages the
        // tests depend on. It covers this thread only, which is why no module handle is needed.
        hook = SetWindowsHookExA(WH_CALLWNDPROCRET, MaxWindowHook, nullptr, GetCurrentThreadId());
        ASSERT_NE(hook, nullptr);
        WNDCLASSA wc;
        ZeroMemory(&wc, sizeof wc);
        wc.lpfnWndProc = TestMainWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "StrokonTestMain";
        // The class stays registered for the life of the process, so from the second test on this
        // call fails harmlessly and its result is not looked at.
        RegisterClassA(&wc);
        bar = standin_max::MakeMenuBar();
        gCreatingHost = &host;
        main = CreateWindowExA(0, "StrokonTestMain", "Stand-in 3D program", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                               nullptr, bar, GetModuleHandleA(nullptr), nullptr);
        gCreatingHost = nullptr;
        ASSERT_NE(main, nullptr);
    }

    void TearDown() override
    {
        // TearDown also runs after a SetUp that failed halfway, hence the null checks. The hook
        // goes first so that the messages of the cleanup below no longer pass through it, and
        // RestoreMenuFrame is called while the window still exists.
        if (hook != nullptr)
            UnhookWindowsHookEx(hook);
        host.DestroyPages();
        RestoreMenuFrame();
        if (main != nullptr)
            DestroyWindow(main);
        // The frame list and the pageAdded flag are not members of the fixture. They are reset
        // here so that the next test starts with no frames and its main window can add the page
        // again.
        GetCUIFrameMgr()->RemoveAllFrames();
        RollupState().pageAdded = false;
        StrokonUiTest::TearDown();
    }

    // The user opening the "Strokon&3D" menu of the bar, or a popup of that menu.
    void OpenStrokonMenu() { SendMessageA(main, WM_MENUSELECT, MAKEWPARAM(2, MF_POPUP), reinterpret_cast<LPARAM>(bar)); }
    // For an item that opens a popup, WM_MENUSELECT carries the item's index in the low word
    // instead of an id, and lParam is the menu holding it. Position 1 is the production options
    // and 4 the draft options.
    void OpenPopup(int position)
    {
        SendMessageA(main, WM_MENUSELECT, MAKEWPARAM(position, MF_POPUP | MF_MOUSESELECT),
                     reinterpret_cast<LPARAM>(StrokonMenu()));
    }
    // A zero high word and a zero lParam mark the command as coming from a menu. SendMessage
    // returns only after it has been handled, so a test can check the result on the next line.
    void Choose(int id) { SendMessageA(main, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

    HHOOK hook = nullptr;
    HMENU bar = nullptr;
    HWND main = nullptr;
};

// A renderer of the program's own.
class OtherRenderer : public Renderer {
public:
    // Differs from the class id of the vector renderer, which is how the tests give the menu a
    // renderer that is not ours.
    Class_ID ClassID() override { return Class_ID(1, 0); }
    int Open(INode*, INode*, ViewParams*, RendParams&, HWND, DefaultLight*, int) override { return 1; }
    int Render(TimeValue, Bitmap*, FrameRendParams&, HWND, RendProgressCallback*, ViewParams*) override { return 1; }
    void Close(HWND) override {}
    RendParamDlg* CreateParamDialog(IRendParams*, BOOL) override { return nullptr; }
    void ResetParams() override {}
    ReferenceTarget* Clone(RemapDir&) override { return new OtherRenderer; }
    void DeleteThis() override { delete this; }
};

}  // namespace

TEST_F(MenuHookTest, TheMainWindowsCreationAddsTheMenuToItsBarAndTheStylePage)
{
    ASSERT_NE(StrokonMenu(), nullptr);
    EXPECT_EQ(HostMenuBar(), bar);
    // The added menu is the third item, at position 2, the same index that OpenStrokonMenu sends.
    ASSERT_EQ(GetMenuItemCount(bar), 3);
    EXPECT_EQ(MenuText(bar, 2), "Strokon&3D");
    EXPECT_EQ(GetSubMenu(bar, 2), StrokonMenu());
    EXPECT_EQ(MenuText(StrokonMenu(), 0), "&Production Renderer");
    EXPECT_EQ(MenuText(StrokonMenu(), 9), "&About Strokon3D...");
    ASSERT_NE(MenuFrameSubclass(), nullptr);
    EXPECT_EQ(MenuFrameSubclass()->window, main);
    // The frame's window procedure has been replaced, so the messages sent by OpenStrokonMenu,
    // OpenPopup and Choose reach MenuFrameProc first.
    EXPECT_EQ(GetWindowLongPtrA(main, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(MenuFrameProc));
    ASSERT_EQ(host.pageTitles.size(), 1u);
    EXPECT_EQ(host.pageTitles[0], "Strokon3D Properties");
    EXPECT_TRUE(RollupState().pageAdded);

    // Another window's creation adds nothing more.
    HWND other = CreateWindowExA(0, "StrokonTestMain", "other", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    EXPECT_EQ(GetMenuItemCount(bar), 3);
    EXPECT_EQ(host.pageTitles.size(), 1u);
    DestroyWindow(other);
}

TEST_F(MenuHookTest, TheProductionRendererItemFollowsAndSwitchesTheRenderer)
{
    // Starts with a foreign production renderer, so the item must be unchecked and its options
    // popup grayed once the menu opens.
    host.AssignNewRenderer(new OtherRenderer);
    OpenStrokonMenu();
    EXPECT_FALSE(ItemChecked(IDM_PRODUCTION_RENDERER));
    EXPECT_TRUE(PositionGrayed(1)) << "Production &Options";
    EXPECT_TRUE(PositionGrayed(4)) << "Draft Op&tions";

    Choose(IDM_PRODUCTION_RENDERER);
    ASSERT_NE(host.production, nullptr);
    EXPECT_EQ(host.production->ClassID(), Class_ID(0x7CB917B8, 0x36021843));
    // Read without opening the menu again: the command itself has to bring the check mark and the
    // grayed state up to date. The draft popup stays grayed because only the production renderer
    // changed.
    EXPECT_TRUE(ItemChecked(IDM_PRODUCTION_RENDERER));
    EXPECT_FALSE(PositionGrayed(1));
    EXPECT_TRUE(PositionGrayed(4));

    // A renderer assigned elsewhere shows when the menu opens next.
    host.AssignNewRenderer(new OtherRenderer);
    // Now the two roles are reversed, foreign for production and ours for draft, which shows that
    // each item follows its own renderer.
    host.AssignDraftRenderer(new VectorRenderer);
    OpenStrokonMenu();
    EXPECT_FALSE(ItemChecked(IDM_PRODUCTION_RENDERER));
    EXPECT_TRUE(ItemChecked(IDM_DRAFT_RENDERER));
    EXPECT_TRUE(PositionGrayed(1));
    EXPECT_FALSE(PositionGrayed(4));
}

TEST_F(MenuHookTest, TurningFillsOffForcesOutlinesOnCheckedAndGrayed)
{
    // The host is given this same object and the test keeps the pointer, so the commands' effect
    // can be read straight from the fields. The mixed starting values let a popup that ignores
    // them be noticed.
    VectorRenderer* renderer = new VectorRenderer;
    renderer->fills = 1;
    renderer->outlines = 0;
    renderer->highlights = 0;
    renderer->intersections = 1;
    host.AssignNewRenderer(renderer);
    OpenStrokonMenu();
    OpenPopup(1);
    EXPECT_TRUE(ItemChecked(IDM_PRODUCTION_FILLS));
    EXPECT_FALSE(ItemChecked(IDM_PRODUCTION_OUTLINES));
    EXPECT_FALSE(ItemGrayed(IDM_PRODUCTION_OUTLINES));
    EXPECT_FALSE(ItemChecked(IDM_PRODUCTION_HIGHLIGHTS));
    EXPECT_TRUE(ItemChecked(IDM_PRODUCTION_INTERSECTIONS));

    // Fills go from 1 to 0 and outlines from 0 to 1 in one command. Graying the outline item then
    // keeps the user from turning both off, which would leave neither drawn.
    Choose(IDM_PRODUCTION_FILLS);
    EXPECT_EQ(renderer->fills, 0);
    EXPECT_EQ(renderer->outlines, 1);
    EXPECT_FALSE(ItemChecked(IDM_PRODUCTION_FILLS));
    EXPECT_TRUE(ItemChecked(IDM_PRODUCTION_OUTLINES));
    EXPECT_TRUE(ItemGrayed(IDM_PRODUCTION_OUTLINES));

    // With fills back on, the outline item can be chosen again. Whether outlines stay on is not
    // checked here.
    Choose(IDM_PRODUCTION_FILLS);
    EXPECT_EQ(renderer->fills, 1);
    EXPECT_TRUE(ItemChecked(IDM_PRODUCTION_FILLS));
    EXPECT_FALSE(ItemGrayed(IDM_PRODUCTION_OUTLINES));
    Choose(IDM_PRODUCTION_HIGHLIGHTS);
    EXPECT_EQ(renderer->highlights, 1);
    // The draft items leave the production renderer alone; there is no draft renderer of ours.
    Choose(IDM_DRAFT_FILLS);
    EXPECT_EQ(renderer->fills, 1);
}

TEST_F(MenuHookTest, TheAboutItemOpensDialog18001OwnedByTheMenuFrame)
{
    // The watcher must exist before the command is sent, because Choose does not return until the
    // dialog has closed.
    MessageBoxWatcher watcher("About Strokon3D", IDOK);
    Choose(IDM_ABOUT);
    ASSERT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.LastOwner(), main);
    // "#32770" is the window class Windows gives to dialogs; finding none with this title means
    // the dialog is gone.
    EXPECT_EQ(FindWindowA("#32770", "About Strokon3D"), nullptr) << "closed by its OK button";
}

namespace {

// The opener is a plain function without a context argument, so what it records and what it
// answers pass through these globals.
std::string gOpenedFile;
INT_PTR gShellAnswer = 0;
DWORD gShellError = 0;

HINSTANCE WINAPI RecordingOpener(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder, INT show)
{
    // Joins the arguments with bars so that one comparison covers them all. Only the parameters
    // may be null; the verb, file and folder must be real strings.
    gOpenedFile = std::string(verb) + "|" + file + "|" + (parameters == nullptr ? "null" : parameters) + "|" + folder +
                  "|" + std::to_string(show);
    // Set after the string work, which could itself change the thread's last error.
    SetLastError(gShellError);
    return reinterpret_cast<HINSTANCE>(gShellAnswer);
}

}  // namespace

TEST_F(MenuHookTest, TheHelpFolderIsFoundInItsThreePlacesWithinTheBuffer)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        const char* root;
        // The cases run in order of preference: the plug-in's own entry wins even when listed
        // second, an empty one falls through to the additional entry, and the program root comes
        // last. The result ends in exactly one backslash, whether or not the source had one.
        const char* folder;
    } cases[] = {
        {"own entry", {{"Plug-ins", "C:\\max\\plugins"}, {"Strokon3D", "D:\\s3d"}}, "C:\\max", "D:\\s3d\\"},
        {"own entry ending in a backslash", {{"Strokon3D", "D:\\s3d\\"}}, "C:\\max", "D:\\s3d\\"},
        {"own entry empty, additional entry",
         {{"Strokon3D", ""}, {"Additional 3D Studio MAX plug-ins", "E:\\more"}},
         "C:\\max",
         "E:\\more\\Strokon3D\\"},
        {"program root", {{"Plug-ins", "C:\\max\\plugins"}}, "C:\\3dsmax3", "C:\\3dsmax3\\Plugins\\Strokon3D\\"},
        {"program root with a backslash", {}, "C:\\3dsmax3\\", "C:\\3dsmax3\\Plugins\\Strokon3D\\"},
        {"no root", {}, "", "\\3DSMAX\\Plugins\\Strokon3D\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.pluginEntries = c.entries;
        host.rootDir = c.root;
        char folder[MAX_PATH];
        ASSERT_TRUE(ComposeHelpFolder(&host, folder, sizeof folder));
        EXPECT_STREQ(folder, c.folder);
    }
    // A folder that leaves no room in the buffer is refused, not cut or overrun: the buffer sits
    // inside a larger one whose bytes past it must stay as they were.
    char guarded[MAX_PATH + 16];
    std::memset(guarded, 0x5A, sizeof guarded);
    host.pluginEntries = {{"Strokon3D", std::string(258, 'x')}};
    // MAX_PATH is 260: 258 characters, the backslash and the terminator fill it exactly. One
    // character more needs 261 and must be refused.
    EXPECT_TRUE(ComposeHelpFolder(&host, guarded, MAX_PATH)) << "258 characters, a backslash and the end fit";
    EXPECT_EQ(std::strlen(guarded), 259u);
    host.pluginEntries = {{"Strokon3D", std::string(259, 'x')}};
    EXPECT_FALSE(ComposeHelpFolder(&host, guarded, MAX_PATH));
    // Checks the 16 bytes from index 260 on, which still hold the fill value if neither call wrote
    // past the size it was given.
    for (size_t i = MAX_PATH; i < sizeof guarded; ++i)
        EXPECT_EQ(guarded[i], 0x5A) << i;
}

TEST_F(MenuHookTest, HelpOpensTheIndexPageAndAFailingShellShowsTheHelpError)
{
    host.pluginEntries = {{"Additional 3D Studio MAX plug-ins", "E:\\more"}};
    SetShellOpener(RecordingOpener);
    struct Case {
        const char* name;
        INT_PTR answer;
        DWORD lastError;
        bool message;
    } cases[] = {
        {"opened", 42, 0, false},
        // The shell's answer decides, not a last error left over from its work.
        {"opened, a last error left", 33, ERROR_FILE_NOT_FOUND, false},
        {"file not found", SE_ERR_FNF, 0, true},
        {"no association", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gShellAnswer = c.answer;
        gShellError = c.lastError;
        // Cleared for each case, so that a path recorded by the case before can't satisfy the
        // comparison.
        gOpenedFile.clear();
        // A new watcher for each case starts its count afresh, and it is in place before the
        // command that may show the message.
        MessageBoxWatcher watcher("Strokon3D - Error", IDOK);
        Choose(IDM_HELP);
        EXPECT_EQ(gOpenedFile, "open|E:\\more\\Strokon3D\\html\\index.html|null||10");
        ASSERT_EQ(watcher.Count(), c.message ? 1 : 0);
        if (c.message) {
            EXPECT_EQ(watcher.LastText(), "Unable to open help file.\n\nCheck that Strokon3D has been properly installed.");
            EXPECT_EQ(watcher.LastOwner(), main);
        }
    }
    // A folder too long for the path shows the error without calling the shell.
    host.pluginEntries = {{"Strokon3D", std::string(250, 'x')}};
    gOpenedFile.clear();
    {
        MessageBoxWatcher watcher("Strokon3D - Error", IDOK);
        Choose(IDM_HELP);
        EXPECT_EQ(gOpenedFile, "");
        EXPECT_EQ(watcher.Count(), 1);
    }
    // Takes the recording function out again at the end of the test.
    SetShellOpener(nullptr);
}
