// The about box and the splash window's timer, driven on the test's own thread.
#include "vector3d/max/SplashScreen.h"

#include "StrokonUi.h"
#include "testhosts/MessageBoxWatcher.h"
#include "vector3d/max/StrokonIds.h"

using strokon_test::StrokonUiTest;

TEST_F(StrokonUiTest, TheAboutBoxIsDialog18001AndItsOkButtonClosesIt)
{
    HWND owner = CreateWindowExA(0, "STATIC", "menu bar", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    {
        // The watcher must exist before ShowAboutBox, which returns only once the box is closed.
        // Its scope ends before the second box is created, so that one stays open for inspection.
        MessageBoxWatcher watcher("About Strokon3D", IDOK);
        ShowAboutBox(owner, module);
        ASSERT_EQ(watcher.Count(), 1);
        EXPECT_EQ(watcher.LastOwner(), owner);
    }
    EXPECT_EQ(FindWindowA("#32770", "About Strokon3D"), nullptr);
    // The dialog's link is underlined in a font of its own, given back when the box closes.
    HWND box = CreateDialogParamA(module, MAKEINTRESOURCEA(IDD_ABOUT), owner, AboutDlgProc, 0);
    ASSERT_NE(box, nullptr);
    // This box is modeless, so the test can query the link's font while the dialog is still up.
    HFONT font = reinterpret_cast<HFONT>(SendDlgItemMessageA(box, IDC_WEB_LINK, WM_GETFONT, 0, 0));
    LOGFONTA lf = {};
    ASSERT_NE(font, nullptr);
    ASSERT_NE(GetObjectA(font, sizeof lf, &lf), 0);
    EXPECT_TRUE(lf.lfUnderline);
    DestroyWindow(box);
    // The handle value outlives the window; GetObjectType returns 0 once it no longer names a GDI
    // object.
    EXPECT_EQ(GetObjectType(font), 0u) << "the underlined copy is deleted with the box";
    DestroyWindow(owner);
}

// SendMessage to a window of the same thread calls its procedure directly, so the ticks arrive at
// once and in order, with no real timer running.
TEST(SplashWindowTest, TheFirstTickOnlyCountsAndTheSecondEndsTheWindowAndItsLoop)
{
    WNDCLASSA wc;
    ZeroMemory(&wc, sizeof wc);
    wc.lpfnWndProc = SplashWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "SplashTicksTest";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND splash = CreateWindowExA(0, "SplashTicksTest", "", WS_POPUP, 50, 65, 252, 302, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(splash, nullptr);
    SendMessageA(splash, WM_TIMER, 1, 0);
    EXPECT_TRUE(IsWindow(splash)) << "still shown after one tick";
    MSG msg;
    // No quit message may be waiting after the first tick; PM_NOREMOVE only looks at the queue.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    SendMessageA(splash, WM_TIMER, 1, 0);
    EXPECT_FALSE(IsWindow(splash)) << "gone after the second";
    // Its thread's loop ends with the quit message.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // PM_REMOVE took the quit message off this thread's queue, where it would otherwise end a
    // later message loop. Its wParam is the exit code.
    EXPECT_EQ(msg.wParam, 0u);
    // A class can be unregistered only when no window of it is left, so this follows the second
    // tick.
    UnregisterClassA("SplashTicksTest", GetModuleHandleA(nullptr));
}
