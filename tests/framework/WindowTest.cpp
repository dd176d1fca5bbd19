/*
 * Checks how framework windows are built from resource templates or plain data, placed, stacked,
 * disabled, closed, clicked and painted, using real system windows instead of mocks. The tests
 * drive an LWindow through its own methods or through messages, then compare what the system
 * reports for the native handle with what LWindow, LCommander and UDesktop report. Small
 * subclasses record commands, keys and clicks so that a test can see where an event ended up.
 * Several tests swap process-wide state, such as the registered window class, the class registrar,
 * the main window handle and the command target. Each of these puts it back or clears it before it
 * ends, because later tests share the process.
 */
#include "FrameworkFixture.h"
#include "framework/UDesktop.h"
#include "port/LException.h"
#include "port/WindowManager.h"
#include "tests/support/PostedClick.h"
#include <memory>
#include <vector>

namespace {

// Shared by the whole process and not emptied by the window, so a test has to clear it before it
// sends anything.
std::vector<CommandT> gObeyed;

// A window that records commands instead of obeying them, enables command 600, and throws
// for command 601.
class RecordingWindow : public LWindow {
public:
    // Carries the ID 'wind' so that, once registered, this class is built from a template in place
    // of LWindow. Registering LWindow again undoes that.
    enum : uint32_t { class_ID = 'wind' };
    explicit RecordingWindow(LStream* stream) : LWindow(stream) {}
    bool ObeyCommand(CommandT command, void*) override
    {
        // Recorded before the throw below, so command 601 still appears in the list although
        // obeying it fails.
        gObeyed.push_back(command);
        if (command == 601)
            throw LException(1234);
        return true;
    }
    void FindCommandStatus(CommandT command, Boolean& enabled, Boolean&, uint16_t&, unsigned char*) override
    {
        // Enables whatever command is asked about, since the command argument is not looked at.
        enabled = true;
    }
};

// Stands in as the program's main window for as long as it lives. A popup without a frame keeps
// the window rectangle at exactly the size given, which the centring arithmetic relies on.
class ParentWindow {
public:
    ParentWindow()
        : mWindow(CreateWindowExA(0, "STATIC", "parent", WS_POPUP, 100, 100, 400, 300, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr)),
          mSaved(MainWindowHandle)
    {
        MainWindowHandle = mWindow;
    }
    ~ParentWindow()
    {
        // Put back before the window is destroyed, so that the global does not name a dead window
        // in between.
        MainWindowHandle = mSaved;
        DestroyWindow(mWindow);
    }

private:
    HWND mWindow;
    HWND mSaved;
};

// A window that counts the clicks reaching its content.
class ClickCountingWindow : public LWindow {
public:
    explicit ClickCountingWindow(uint32_t attributes) : LWindow(DataWith(attributes), nullptr) {}
    // Does not pass the click on to LWindow, so the count is the only effect a click has here.
    void ClickSelf(const SMouseDownEvent&) override { ++clicks; }
    int clicks = 0;

private:
    // Static because it runs while the base class is still being constructed, before there is an
    // object to call it on.
    static SWindowData DataWith(uint32_t attributes)
    {
        // Starts from zeros, so a field not named below stays zero.
        SWindowData data = {};
        data.resourceId = 132;
        data.layer = 2;
        data.attributes = attributes;
        data.maxWidth = data.maxHeight = data.standardWidth = data.standardHeight = -1;
        return data;
    }
};

int gRegistrations = 0;
// Has the same signature as RegisterClassA so it can take its place. It still passes the call on,
// so the class really is registered and gets a usable atom.
ATOM WINAPI CountingRegistrar(const WNDCLASSA* windowClass)
{
    ++gRegistrations;
    return RegisterClassA(windowClass);
}

}  // namespace

TEST_F(FrameworkTest, WindowFromResourcesIsAHiddenDocumentWindowWithItsMenuBar)
{
    std::unique_ptr<LWindow> window(LWindow::CreateWindow(128, nullptr));
    HWND h = window->GetNativeWindow();
    ASSERT_TRUE(IsWindow(h));
    char name[64] = {};
    GetClassNameA(h, name, sizeof(name));
    EXPECT_STREQ(name, "ZFX:LWindow");
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_TRUE(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_TRUE(GetWindowLongA(h, GWL_STYLE) & WS_THICKFRAME);
    // Must stop the test on failure, since the menu is read through this handle next.
    ASSERT_NE(GetMenu(h), nullptr);
    char text[64] = {};
    GetMenuStringA(GetMenu(h), 0, text, sizeof(text), MF_BYPOSITION);
    EXPECT_STREQ(text, "&Track");
    // The template rectangle is the client area.
    RECT client = {};
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height. The
    // position has to come from ClientToScreen: here the client area covers 120..520 across and
    // 100..340 down.
    GetClientRect(h, &client);
    POINT origin = {0, 0};
    ClientToScreen(h, &origin);
    EXPECT_EQ(client.right, 400);
    EXPECT_EQ(client.bottom, 240);
    EXPECT_EQ(origin.x, 120);
    EXPECT_EQ(origin.y, 100);
    EXPECT_EQ(LWindow::FetchWindowObject(h), window.get());
    // The colour table set the port's colours.
    RGBColor fore, back;
    window->GetForeAndBackColors(&fore, &back);
    // Port colours have 16 bits a component, so an 8-bit 0x80 appears as 0x8080 and 0xFF as
    // 0xFFFF.
    EXPECT_EQ(fore.red, 0x8080);
    EXPECT_EQ(back.blue, 0xFFFF);
    // Deleting the object must take the native window with it and drop the handle from the lookup.
    // The saved handle is what allows both to be checked afterwards.
    window.reset();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(LWindow::FetchWindowObject(h), nullptr);
}

TEST_F(FrameworkTest, CentredWindowSitsOnTheMiddleOfItsParent)
{
    // Declared before the window so that it is destroyed after it.
    ParentWindow parent;
    std::unique_ptr<LWindow> window(LWindow::CreateWindow(130, nullptr));
    RECT r = {};
    // The sum of two opposite edges is twice the centre, which avoids a division. The tolerance of
    // 1 allows for odd sizes: a width of 201 can only sit at 199..400 or 200..401, giving sums of
    // 599 or 601.
    GetWindowRect(window->GetNativeWindow(), &r);
    // Parent 100..500 x 100..400: centre (300, 250).
    EXPECT_LE(std::abs((r.left + r.right) - 600), 1);
    EXPECT_LE(std::abs((r.top + r.bottom) - 500), 1);
    EXPECT_EQ(GetWindowLongA(window->GetNativeWindow(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
}

TEST_F(FrameworkTest, ClassIsRegisteredOncePerProcess)
{
    // The class has to be registered already, or the first call counted below would rightly reach
    // the registrar.
    const ATOM atom = GetWindowClassAtom(kWindowClassName);
    ASSERT_NE(atom, 0);
    gRegistrations = 0;
    // The previous registrar is kept, as it has to be put back at the end of the test.
    ClassRegistrar saved = SetClassRegistrar(CountingRegistrar);
    RegisterWindowClass(kWindowClassName, nullptr);
    EXPECT_EQ(gRegistrations, 0);
    EXPECT_EQ(GetWindowClassAtom(kWindowClassName), atom);
    // A name not registered before must reach the registrar. This also proves that the counter is
    // connected, without which the zero above would mean nothing.
    static const char other[] = "ZFX:TestOther";
    RegisterWindowClass(other, nullptr);
    EXPECT_EQ(gRegistrations, 1);
    EXPECT_NE(GetWindowClassAtom(other), 0);
    SetClassRegistrar(saved);
}

TEST_F(FrameworkTest, CloseMessageBecomesTheCloseCommand)
{
    // The class is looked up when the window is created, so this registration has to come first.
    // LWindow is registered again right after, and the window already built stays a
    // RecordingWindow.
    URegistrar::Register<RecordingWindow>();
    gObeyed.clear();
    std::unique_ptr<LWindow> recording(LWindow::CreateWindow(128, nullptr));
    URegistrar::Register<LWindow>();
    // SendMessageA returns only when the window has handled the message, so the command is already
    // in the list on the next line.
    SendMessageA(recording->GetNativeWindow(), WM_CLOSE, 0, 0);
    EXPECT_EQ(gObeyed, (std::vector<CommandT>{cmd_Close}));
    EXPECT_TRUE(IsWindow(recording->GetNativeWindow()));  // only the command chain closes it

    // A window with the close-box attribute closes itself.
    LWindow* plain = LWindow::CreateWindow(135, nullptr);
    // The handle is read before the close, because afterwards the test uses only the handle and
    // not the object.
    HWND h = plain->GetNativeWindow();
    SendMessageA(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(LWindow::FetchWindowObject(h), nullptr);
}

TEST_F(FrameworkTest, ResizingKeepsTheTopLeftCorner)
{
    std::unique_ptr<LWindow> window(LWindow::CreateWindow(128, nullptr));
    HWND h = window->GetNativeWindow();
    RECT before = {}, after = {};
    GetWindowRect(h, &before);
    window->ResizeWindowBy(30, 20);
    GetWindowRect(h, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right - after.left, before.right - before.left + 30);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top + 20);
    // The frame size is that of the whole window with its borders, so it is compared with the
    // window rectangle and not with the client area.
    SDimension16 frame;
    window->GetFrameSize(frame);
    EXPECT_EQ(frame.width, after.right - after.left);
    EXPECT_EQ(frame.height, after.bottom - after.top);
    // Horizontal distance first, then vertical. A negative vertical distance moves the window up.
    window->MoveWindowBy(5, -7);
    RECT moved = {};
    GetWindowRect(h, &moved);
    EXPECT_EQ(moved.left, after.left + 5);
    EXPECT_EQ(moved.top, after.top - 7);
    EXPECT_EQ(moved.right - moved.left, after.right - after.left);
}

namespace {

// Ends the chain of command: it answers true, so a key that reaches it counts as handled and goes
// no further.
class KeyRecorder : public LCommander {
public:
    explicit KeyRecorder(LCommander* super) : LCommander(super) {}
    std::vector<WPARAM> keys;
    bool HandleKeyPress(const EventRecord& event) override
    {
        keys.push_back(event.wParam);
        return true;
    }
};

}  // namespace

TEST_F(FrameworkTest, KeyDownGoesFromTheTargetWindowToItsSuperCommander)
{
    // Declared before the window, which holds it as its super commander, so that it outlives the
    // window.
    KeyRecorder application(nullptr);
    std::unique_ptr<LWindow> window(LWindow::CreateWindow(128, &application));
    EXPECT_EQ(window->GetSuperCommander(), &application);
    ASSERT_TRUE(LCommander::SwitchTarget(window.get()));
    // A letter's virtual key code equals its capital character, so 'Q' can be sent and compared as
    // it is.
    SendMessageA(window->GetNativeWindow(), WM_KEYDOWN, 'Q', 0);
    EXPECT_EQ(application.keys, (std::vector<WPARAM>{'Q'}));
    // Destroying the window that is the target must hand the target to its super commander, not
    // leave it pointing at a deleted object.
    window.reset();
    EXPECT_EQ(LCommander::GetTarget(), &application);
    // The recorder lives on this test's stack, so the target is cleared before it goes out of
    // scope.
    LCommander::SwitchTarget(nullptr);
}

TEST_F(FrameworkTest, RegularWindowSelectedUnderAFloaterLandsDirectlyBelowIt)
{
    std::unique_ptr<LWindow> floater(LWindow::CreateWindow(129, nullptr));
    std::unique_ptr<LWindow> first(LWindow::CreateWindow(128, nullptr));
    std::unique_ptr<LWindow> second(LWindow::CreateWindow(132, nullptr));
    floater->Show();
    first->Show();
    second->Show();
    // Restacking puts the floater above the regular windows, which stay as they were.
    UDesktop::Activate();
    EXPECT_EQ(FirstProgramWindow(), floater->GetNativeWindow());
    // The second window was shown last, so it is the front regular window until the first is
    // selected.
    EXPECT_EQ(UDesktop::FetchTopRegular(), second.get());
    first->Select();
    // Selecting brings a regular window to the front of its own layer only. The order is now
    // floater, first, second.
    EXPECT_EQ(GetNextProgramWindow(floater->GetNativeWindow()), first->GetNativeWindow());
    EXPECT_EQ(UDesktop::FetchTopRegular(), first.get());
    EXPECT_EQ(UDesktop::FetchTopFloater(), floater.get());
    EXPECT_TRUE(UDesktop::WindowIsSelected(first.get()));
    second->Select();
    EXPECT_EQ(GetNextProgramWindow(floater->GetNativeWindow()), second->GetNativeWindow());
    // The window that was in front drops by one place: floater, second, first.
    EXPECT_EQ(GetNextProgramWindow(second->GetNativeWindow()), first->GetNativeWindow());
}

TEST_F(FrameworkTest, ShownModalWindowDisablesTheOthersUntilHidden)
{
    std::unique_ptr<LWindow> floater(LWindow::CreateWindow(129, nullptr));
    std::unique_ptr<LWindow> regular(LWindow::CreateWindow(128, nullptr));
    floater->Show();
    regular->Show();
    EnableWindow(regular->GetNativeWindow(), FALSE);  // disabled for another reason
    std::unique_ptr<LWindow> modal(LWindow::CreateWindow(131, nullptr));
    modal->Show();
    EXPECT_TRUE(IsWindowVisible(modal->GetNativeWindow()));
    EXPECT_TRUE(IsWindowEnabled(modal->GetNativeWindow()));
    EXPECT_FALSE(IsWindowEnabled(floater->GetNativeWindow()));
    EXPECT_FALSE(IsWindowEnabled(regular->GetNativeWindow()));
    modal->Hide();
    EXPECT_FALSE(IsWindowVisible(modal->GetNativeWindow()));
    EXPECT_TRUE(IsWindowEnabled(floater->GetNativeWindow()));
    // This window was disabled before the modal one appeared, yet it ends up enabled. Hiding the
    // modal window enables the others outright and does not restore their earlier state.
    EXPECT_TRUE(IsWindowEnabled(regular->GetNativeWindow()));
    // Destroying a shown modal window re-enables the others too.
    modal->Show();
    modal.reset();
    EXPECT_TRUE(IsWindowEnabled(floater->GetNativeWindow()));
    // One show was balanced by the hide and the other by the destruction, so a further Resume has
    // nothing left to undo and must throw.
    EXPECT_THROW(UDesktop::Resume(), LException);
}

// A click in a window behind another selects it; only a window that asks for the selecting click
// also takes it as a click. In front, every enabled window takes it.
TEST_F(FrameworkTest, SelectingClickActsOnlyWhereTheWindowAsksForIt)
{
    // The casts give both list elements the same type, without which the list's type could not be
    // deduced.
    for (const uint32_t attributes : {uint32_t(windAttr_Enabled), uint32_t(windAttr_Enabled | windAttr_GetSelectClick)}) {
        SCOPED_TRACE(testing::Message() << std::hex << attributes);
        ClickCountingWindow clicked(attributes);
        ClickCountingWindow front(windAttr_Enabled);
        clicked.Show();
        front.Show();
        front.Select();
        // Without this starting position the first click would be an ordinary click in a front
        // window, and the test would prove nothing.
        ASSERT_FALSE(UDesktop::WindowIsSelected(&clicked));
        RECT r = {};
        GetWindowRect(clicked.GetNativeWindow(), &r);
        EventRecord event;
        // Point takes the vertical coordinate first. The position is the middle of the window in
        // screen coordinates.
        event.InitWithPoint(Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)});
        clicked.ClickInContent(event);
        EXPECT_TRUE(UDesktop::WindowIsSelected(&clicked));
        EXPECT_EQ(clicked.clicks, (attributes & windAttr_GetSelectClick) != 0 ? 1 : 0);
        // The window is now in front, so this click counts with either attribute set. The totals
        // are 2 where the selecting click counted too, and 1 where it did not.
        clicked.ClickInContent(event);
        EXPECT_EQ(clicked.clicks, (attributes & windAttr_GetSelectClick) != 0 ? 2 : 1);
        EXPECT_EQ(front.clicks, 0);
    }
}

// The window the system made active takes its click even when another window was left stacked
// above it (the search box's going can leave the stacking so): the click acts at once, through the
// window's own messages, and the window comes in front.
TEST_F(FrameworkTest, ClickInTheActiveWindowActsWhateverIsStackedAboveIt)
{
    ClickCountingWindow clicked(windAttr_Enabled);
    ClickCountingWindow above(windAttr_Enabled);
    above.Show();
    clicked.Show();
    clicked.Select();
    // Changes the stacking without changing the active window. The two assertions below confirm
    // that the two now disagree, which is the case being tested.
    BringToFront(above.GetNativeWindow());
    ASSERT_EQ(GetActiveWindow(), clicked.GetNativeWindow());
    ASSERT_FALSE(UDesktop::WindowIsSelected(&clicked));
    RECT r = {};
    GetClientRect(clicked.GetNativeWindow(), &r);
    // Posted in client coordinates and delivered by the pump below, so the click passes through
    // the window procedure and not straight into ClickInContent.
    PostClickAt(clicked.GetNativeWindow(), POINT{r.right / 2, r.bottom / 2});
    PumpPostedMessages();
    EXPECT_EQ(clicked.clicks, 1);
    EXPECT_EQ(above.clicks, 0);
    EXPECT_TRUE(UDesktop::WindowIsSelected(&clicked));
}

// The size box in a window's lower right corner stays drawn however often the window paints (a
// playing timeline repaints many times a second): the screen shows no black square there.
TEST_F(FrameworkTest, SizeBoxStaysDrawnThroughRepeatedPaints)
{
    std::unique_ptr<LWindow> window(LWindow::CreateWindow(128, nullptr));
    ASSERT_TRUE(window->HasAttribute(windAttr_GrowBox));
    HWND h = window->GetNativeWindow();
    window->Show();
    // The pixels are read from the screen itself, so no ordinary window may cover the corner.
    // Topmost placement sees to that.
    SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    UpdateWindow(h);
    for (int i = 0; i < 30; ++i) {
        // Invalidates without asking for the background to be erased, and UpdateWindow then paints
        // at once instead of waiting for the queue.
        InvalidateRect(h, nullptr, FALSE);
        UpdateWindow(h);
        MSG msg;
        // Handles whatever the paint left in the queue, so that later drawing by other windows
        // also gets its turn before the next round.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(5);
    }
    RECT w = {};
    GetWindowRect(h, &w);
    // The screen's own device context shows what is really displayed, including anything drawn
    // over the window after its paint.
    HDC screen = GetDC(nullptr);
    int black = 0, all = 0;
    // Samples a square of 14 by 14 pixels just inside the lower right corner, 196 in all, so fewer
    // than 98 may be black.
    for (int y = w.bottom - 18; y < w.bottom - 4; ++y)
        for (int x = w.right - 18; x < w.right - 4; ++x, ++all)
            black += GetPixel(screen, x, y) == RGB(0, 0, 0) ? 1 : 0;
    ReleaseDC(nullptr, screen);
    // The box's grip has dark marks of its own; a box not drawn is black all over.
    EXPECT_LT(black, all / 2) << black << " of " << all;
}
