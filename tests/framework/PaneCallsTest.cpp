/*
 * Checks panes, views, windows and their attachments through direct calls, from the order of
 * attachments to scrolling, repainting and the handling of failures. Small helper classes override
 * hooks and note what happened in a vector or counter, which the test compares with the expected
 * sequence. The vectors at namespace scope outlive a test, so a test clears the one it uses before
 * it acts. The plain TEST cases work without a native window, while the TEST_F cases create one
 * from a resource and look at the outcome through Win32 calls as well. Loops over a table reuse
 * one host object and undo their change before the next row.
 */
#include "FrameworkFixture.h"
#include "framework/LApplication.h"
#include "framework/LCommander.h"
#include "framework/LPaneAttachments.h"
#include "framework/LPeriodical.h"
#include "port/LException.h"
#include "port/QuickDraw.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/support/BoundedRun.h"
#include "tests/support/DibSurface.h"
#include "tests/support/ViewStreamWriter.h"
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gOrder;

// Leaves its name in gOrder each time it is executed, so the vector shows both which attachments
// ran and in what order. With the default msg_AnyMessage it answers whatever message the host
// passes on.
class Named : public LAttachment {
public:
    Named(std::string name, MessageT message = msg_AnyMessage) : LAttachment(message, true), mName(std::move(name)) {}

protected:
    void ExecuteSelf(MessageT, void*) override { gOrder.push_back(mName); }

private:
    std::string mName;
};

// A pane that notes its state hooks and whether it drew.
class HookPane : public LPane {
public:
    explicit HookPane(const SPaneInfo& info) : LPane(info) {}
    std::vector<std::string> hooks;
    // Counts calls of DrawSelf. A test may set it back to 0 to leave earlier drawing out of the
    // count.
    int draws = 0;

protected:
    void EnableSelf() override { hooks.push_back("enable"); }
    void DisableSelf() override { hooks.push_back("disable"); }
    void DrawSelf() override { ++draws; }
};

// Fills only the fields the tests vary and leaves the rest of SPaneInfo at its defaults. A null
// super makes a pane that stands alone; otherwise the pane starts inside that view.
SPaneInfo Info(int32_t id, int16_t width, int16_t height, int32_t left, int32_t top, LView* super)
{
    SPaneInfo info;
    info.paneID = id;
    info.width = width;
    info.height = height;
    info.left = left;
    info.top = top;
    info.superView = super;
    return info;
}

}  // namespace

TEST(Attachables, AnAttachmentAddedBeforeAnotherRunsBeforeIt)
{
    gOrder.clear();
    LAttachable host;
    auto* second = new Named("second");
    host.AddAttachment(second);
    // A second argument names the attachment to go in front of, and null puts the new one at the
    // end. The list grows from {second} to {first, second}, then {first, second, last}, and "kept"
    // joins the end.
    host.AddAttachment(new Named("first"), second);
    host.AddAttachment(new Named("last"), nullptr);
    Named stack("kept");
    host.AddAttachment(&stack, nullptr, false);  // not owned: survives the host
    host.ExecuteAttachments(7, nullptr);
    EXPECT_EQ(gOrder, (std::vector<std::string>{"first", "second", "last", "kept"}));
}

TEST(Panes, PlainPanesHaveNoTextOrValue)
{
    LPane pane;
    Str255 text = {3, 'a', 'b', 'c'};
    pane.SetDescriptor(text);
    pane.SetValue(9);
    // The buffer still holds the length byte 3 here, so reading 0 shows that GetDescriptor wrote
    // an empty string into it and did not merely leave it alone.
    EXPECT_EQ(pane.GetDescriptor(text)[0], 0);
    EXPECT_EQ(pane.GetValue(), 0);
}

// A watch tells the deletion of its own pane only, also when watches on the same pane nest, as a
// dialog's loop inside a menu's loop makes them.
TEST(Panes, DeletionWatchTellsOnlyItsOwnPaneGone)
{
    auto* watched = new LPane;
    LPane other;
    StPaneDeletionWatch outer(watched);
    StPaneDeletionWatch onOther(&other);
    {
        // The inner watch is made last and ends first, while the outer one on the same pane lives
        // on. The deletion has to reach both, because the outer one is asked only after the inner
        // one has ended.
        StPaneDeletionWatch inner(watched);
        EXPECT_FALSE(inner.PaneIsGone());
        delete watched;
        EXPECT_TRUE(inner.PaneIsGone());
    }
    EXPECT_TRUE(outer.PaneIsGone());
    EXPECT_FALSE(onOther.PaneIsGone());
    // A watch that ended is no longer told: a pane made later at the same place is watched anew.
    auto* later = new LPane;
    StPaneDeletionWatch again(later);
    EXPECT_FALSE(again.PaneIsGone());
    delete later;
    EXPECT_TRUE(again.PaneIsGone());
}

TEST(Panes, EnableAndDisableReachSubpanesThroughTheirHooks)
{
    LView view(Info(1, 100, 100, 0, 0, nullptr), SViewInfo{});
    view.Enable();
    // The view is enabled before the pane is made inside it, and the pane reports enabled without
    // a call of its own. A hook called while the LPane base is being constructed can't reach
    // HookPane's override, so the list of hooks starts with the first "disable".
    auto* sub = new HookPane(Info(2, 10, 10, 0, 0, &view));
    EXPECT_TRUE(sub->IsEnabled());
    view.Disable();
    EXPECT_FALSE(sub->IsEnabled());
    view.Enable();
    EXPECT_TRUE(sub->IsEnabled());
    // This call adds the third and last hook entry. The view's Disable and Enable that follow must
    // add none: the pane is off already, and its own switch outlasts the superview's return.
    sub->Disable();
    view.Disable();
    view.Enable();  // a pane disabled on its own stays so
    EXPECT_FALSE(sub->IsEnabled());
    EXPECT_EQ(sub->hooks, (std::vector<std::string>{"disable", "enable", "disable"}));
}


// A view made, with its subpanes, before it has a place waits latent; put into an enabled, active
// and shown view with orientation it takes those states, and its subpanes with it. Without
// orientation, or into a view that is off, it stays as it was; a pane switched off stays off.
TEST(Panes, PutInsideWithOrientationTakesOnTheNewSuperviewsStates)
{
    // All three states are set on the host once, and the loop changes only the enabled one, so the
    // host stays active and shown for each row.
    LView host(Info(1, 200, 200, 0, 0, nullptr), SViewInfo{});
    host.Enable();
    host.Activate();
    host.Show();
    const struct {
        bool orient, hostOn, switchedOff, on;
    } cases[] = {
        {true, true, false, true},
        {false, true, false, false},
        {true, false, false, false},
        {true, true, true, false},
    };
    // The expected state is on only if the row is put in with orientation, the host is on and the
    // row was not switched off. Each of the last three rows of the table breaks just one of these
    // conditions.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "orient " << c.orient << ", host on " << c.hostOn << ", off "
                                        << c.switchedOff);
        if (c.hostOn) {
            host.Enable();
        } else {
            host.Disable();
        }
        auto row = std::make_unique<LView>(Info(2, 100, 20, 0, 0, nullptr), SViewInfo{});
        // The pane goes into the row while the row has no superview, so both must report disabled
        // before the move. Whatever state it shows later has come down through the row.
        auto* mark = new HookPane(Info(3, 16, 16, 10, 2, row.get()));
        EXPECT_FALSE(row->IsEnabled());
        EXPECT_FALSE(mark->IsEnabled());
        if (c.switchedOff)
            row->Disable();
        row->PutInside(&host, c.orient);
        EXPECT_EQ(row->IsEnabled(), c.on);
        EXPECT_EQ(mark->IsEnabled(), c.on);
        // Exactly one "enable" is expected where the states are taken on, and no hook at all
        // otherwise, not even a "disable" for a pane that was never enabled.
        EXPECT_EQ(mark->hooks, c.on ? std::vector<std::string>{"enable"} : std::vector<std::string>{});
        if (c.hostOn && !c.switchedOff) {
            EXPECT_EQ(mark->IsActive(), c.orient);
            EXPECT_EQ(mark->IsVisible(), c.orient);
        }
        // Takes the row out again before the unique_ptr deletes it, so the next case meets an
        // empty host.
        row->PutInside(nullptr);
    }
}
TEST(Panes, BindingsDecideWhatFollowsTheSuperviewsNewSize)
{
    // The frame is 200 x 100 and the image has the same size, unscrolled, so port coordinates of
    // the subpane equal its place in the view.
    LView view(Info(1, 200, 100, 0, 0, nullptr), SViewInfo{{200, 100}, {0, 0}, {1, 1}, false});
    struct Case {
        uint8_t bindings[4];  // left, top, right, bottom
        // Rect lists top, left, bottom, right, unlike the bindings. The pane starts at {10, 10,
        // 30, 50}. Bound on the right only, it moves: left 10 + 30 = 40, right 50 + 30 = 80. Bound
        // on left and right it stretches instead: left stays 10, right becomes 80. Bound on the
        // bottom only, it moves down by 20. With no binding it stays where it was.
        Rect expected;        // port frame after the view grows by (30, 20)
    } cases[] = {
        {{0, 0, 0, 0}, {10, 10, 30, 50}},
        {{1, 1, 1, 1}, {10, 10, 50, 80}},
        {{0, 0, 1, 0}, {10, 40, 30, 80}},
        {{0, 0, 0, 1}, {30, 10, 50, 50}},
        {{1, 0, 1, 0}, {10, 10, 30, 80}},
    };
    for (const Case& c : cases) {
        auto* sub = new LPane(Info(2, 40, 20, 10, 10, &view));
        sub->SetBindings(c.bindings);
        view.ResizeFrameBy(30, 20, false);
        Rect frame;
        sub->CalcPortFrameRect(frame);
        EXPECT_TRUE(EqualRect(&frame, &c.expected))
            << frame.top << " " << frame.left << " " << frame.bottom << " " << frame.right;
        // The view shrinks back to 200 x 100 and the pane is deleted, so the next case starts from
        // the same sizes with no other subpane.
        view.ResizeFrameBy(-30, -20, false);
        delete sub;
    }
}

TEST(Panes, PinnedScrollingStaysInsideTheImageAndScrollingMovesSubpanes)
{
    // With an image of 300 x 80 in a frame of 100 x 50, the farthest scroll position is 300 - 100
    // = 200 across and 80 - 50 = 30 down.
    LView view(Info(1, 100, 50, 0, 0, nullptr), SViewInfo{{300, 80}, {0, 0}, {4, 2}, false});
    auto* sub = new LPane(Info(2, 10, 10, 20, 20, &view));
    SPoint32 unit;
    view.GetScrollUnit(unit);
    EXPECT_EQ(unit.h, 4);
    EXPECT_EQ(unit.v, 2);
    const struct {
        int32_t toH, toV;
        bool moved;
        int32_t atH, atV;
    } cases[] = {
        {50, 10, true, 50, 10},       // inside
        {500, 500, true, 200, 30},    // pinned to image - frame
        {-10, -10, true, 0, 0},       // pinned to the top-left corner
        {0, 0, false, 0, 0},          // already there
    };
    // The rows build on each other, since the position carries over: the last one reports no
    // movement only because the row before it ended at 0, 0. The scroll unit doesn't round the
    // target, as 50 is reached although it is no multiple of 4.
    for (const auto& c : cases) {
        EXPECT_EQ(view.ScrollPinnedImageTo(c.toH, c.toV, false), c.moved) << c.toH;
        SPoint32 pos;
        view.GetScrollPosition(pos);
        EXPECT_EQ(pos.h, c.atH) << c.toH;
        EXPECT_EQ(pos.v, c.atV) << c.toH;
        Rect frame;
        sub->CalcPortFrameRect(frame);
        // Scrolling shifts the subpane against the image movement. At position 200, 30 its frame
        // starts at left 20 - 200 = -180 and top 20 - 30 = -10.
        EXPECT_EQ(frame.left, 20 - c.atH);
        EXPECT_EQ(frame.top, 20 - c.atV);
    }
    EXPECT_TRUE(view.ScrollPinnedImageBy(30, 0, false));
    // A pinned scroll still returns true when the position changed, here from 30 to 0 instead of
    // the -10 asked for.
    EXPECT_TRUE(view.ScrollPinnedImageBy(-40, 0, false));
    SPoint32 pos;
    view.GetScrollPosition(pos);
    EXPECT_EQ(pos.h, 0);  // 30 - 40 pinned at 0
    // A view's local frame is in its own image; a plain pane's in its superview's.
    Rect local;
    view.CalcLocalFrameRect(local);
    EXPECT_EQ(local.left, 0);
    view.ScrollImageTo(7, 3, false);
    view.CalcLocalFrameRect(local);
    EXPECT_EQ(local.left, 7);
    EXPECT_EQ(local.top, 3);
    // The subpane keeps 20 although the view has scrolled to 7: its place in the image hasn't
    // changed.
    sub->CalcLocalFrameRect(local);
    EXPECT_EQ(local.left, 20);
}

TEST(Panes, DrawAttachmentsSeeTheLocalFrameAndMayKeepThePaneFromDrawing)
{
    // A pane in no window never focuses: the attachments run only where the pane draws.
    DibSurface surface(40, 40);
    std::unique_ptr<XGrafPort> port(new XGrafPort);
    // The current port is noted before the offscreen one comes into use and is put back at the
    // end, because the offscreen port is destroyed with this test and must not stay current.
    XGrafPort* saved = nullptr;
    GetPort(&saved);
    port->OpenOffscreenDC(surface.Bitmap());
    {
        const RGBColor red = {0xFFFF, 0, 0};
        LColorEraseAttachment erase(red, false);
        // In the order top, left, bottom, right this covers x from 5 to 24 and y from 5 to 14. The
        // right and bottom edges lie outside, so pixel 24, 14 turns red and pixel 25, 14 keeps the
        // colour of the surface.
        Rect frame = {5, 5, 15, 25};
        erase.Execute(msg_DrawOrPrint, &frame);
        EXPECT_EQ(surface.Pixel(5, 5), RGB(0xFF, 0, 0));
        EXPECT_EQ(surface.Pixel(24, 14), RGB(0xFF, 0, 0));
        EXPECT_EQ(surface.Pixel(25, 14), RGB(0x11, 0x22, 0x33));
        EXPECT_FALSE(erase.Execute(msg_DrawOrPrint, &frame));  // the host does not draw
        EXPECT_TRUE(erase.Execute(msg_Click, &frame));         // other messages are not its
    }
    port->CloseOffscreenDC();
    SetPort(saved);
}

TEST_F(FrameworkTest, WindowTitleColoursAndRepaintNow)
{
    std::unique_ptr<LWindow> window(LWindow::CreateWindow(128, nullptr));
    Str255 title;
    window->GetDescriptor(title);
    // The title is a Pascal string: byte 0 holds the length and the characters start at byte 1,
    // without a closing zero to rely on.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Timeline");
    Str255 renamed = {7, 'E', 'f', 'f', 'e', 'c', 't', 's'};
    window->SetDescriptor(renamed);
    char text[32] = {};
    GetWindowTextA(window->GetNativeWindow(), text, sizeof(text));
    EXPECT_STREQ(text, "Effects");
    // The window's colour table (red text on white) becomes the port's, also for its panes.
    auto* pane = new HookPane(Info(3, 30, 30, 10, 10, window.get()));
    // Colours belong to the current port, so the window's port is made current before the pane
    // applies them and GetForeColor reads them back.
    SetPort(window->GetWindowPort());
    pane->ApplyForeAndBackColors();
    RGBColor fore;
    GetForeColor(&fore);
    EXPECT_EQ(fore.red, 0x8080);
    // UpdatePort draws what is invalid at once.
    window->Show();
    window->UpdatePort();
    // Showing and updating the window may already have drawn the pane. The count starts again at
    // 0, so the 1 below comes from Refresh followed by UpdatePort alone.
    pane->draws = 0;
    pane->Refresh();
    pane->UpdatePort();
    EXPECT_EQ(pane->draws, 1);
}

TEST_F(FrameworkTest, CloseIsTheWindowsOwnOnlyWithTheCloseBoxAttribute)
{
    const struct {
        int16_t resource;
        bool closes;
    } cases[] = {{128, false}, {135, true}};
    for (const auto& c : cases) {
        // A plain pointer, because WM_CLOSE may end the window itself. The native handle is taken
        // beforehand, and the test deletes the window only if that handle is still alive.
        LWindow* window = LWindow::CreateWindow(c.resource, nullptr);
        HWND h = window->GetNativeWindow();
        // Starts as true, so for resource 128 the call has to clear it actively.
        Boolean enabled = true, usesMark = false;
        uint16_t mark = 0;
        Str255 name = {0};
        window->ProcessCommandStatus(cmd_Close, enabled, usesMark, mark, name);
        EXPECT_EQ(bool(enabled), c.closes) << c.resource;
        SendMessageA(h, WM_CLOSE, 0, 0);
        EXPECT_EQ(!IsWindow(h), c.closes) << c.resource;
        if (IsWindow(h))
            delete window;
    }
}

namespace {

class ThrowingApp : public LApplication {
public:
    int32_t code = 0;
    // Command 601 throws an LException carrying code, which must be set beforehand, and 602 a
    // std::bad_alloc. Other commands take the normal path of the base class.
    bool ObeyCommand(CommandT command, void* parameter) override
    {
        if (command == 601)
            throw LException(code);
        if (command == 602)
            throw std::bad_alloc();
        return LApplication::ObeyCommand(command, parameter);
    }
    // Answers enabled for any command without asking the base class, so a status query can't be
    // what holds back 601 or 602.
    void FindCommandStatus(CommandT, Boolean& enabled, Boolean&, uint16_t&, unsigned char*) override { enabled = true; }
};

std::vector<std::string> gDebugLines;
void KeepLine(const char* text)
{
    gDebugLines.push_back(text);
}

class QuitWhenIdle : public LPeriodical {
public:
    explicit QuitWhenIdle(LApplication& app) : mApp(app) {}
    // Ends the run only once the message queue is empty. PM_NOREMOVE leaves a waiting message in
    // place for the application's own loop, so the posted commands are handled before the quit.
    void SpendTime(const EventRecord&) override
    {
        MSG m;
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE))
            mApp.DoQuit(0);
    }

private:
    LApplication& mApp;
};

}  // namespace

TEST_F(FrameworkTest, EditorRunDropsFailuresQuietlyButShowsMemoryOnce)
{
    HMODULE self = GetModuleHandleA(nullptr);
    // The time limit keeps a Run that never quits from blocking the whole test program.
    ASSERT_TRUE(bounded_run::FinishesWithin(15000, [self] {
        SetResourceModule(self);
        SetModuleInstance(self);
        MessageBoxWatcher watcher("", IDOK);
        gDebugLines.clear();
        LApplication::DebugWriter saved = LApplication::SetDebugWriter(KeepLine);
        ThrowingApp application;
        application.code = int32_t('nilP');
        application.SetDropsFailures(true);
        application.SetSleepTime(0);
        std::unique_ptr<LWindow> window(LWindow::CreateWindow(128, &application));
        MSG m;
        // Drains what creating the window has queued, so the commands posted below are not mixed
        // with older messages.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        HWND h = window->GetNativeWindow();
        PostMessageA(h, WM_COMMAND, 601, 0);
        PostMessageA(h, WM_COMMAND, 602, 0);
        PostMessageA(h, WM_COMMAND, 602, 0);
        QuitWhenIdle quitter(application);
        quitter.StartIdling();
        application.Run();
        // Put back before the checks, because a failing ASSERT leaves this function at once and
        // KeepLine would stay installed.
        LApplication::SetDebugWriter(saved);
        EXPECT_EQ(watcher.Count(), 1);  // one memory alert for two memory failures
        EXPECT_EQ(watcher.LastText(), "Memory Allocation Failed!!!");
        // One line per failure: 601 first, then both 602s. The second memory failure is thus still
        // written to the debug output, though it shows no further alert.
        ASSERT_EQ(gDebugLines.size(), 3u);
        EXPECT_NE(gDebugLines[0].find(std::to_string(int32_t('nilP'))), std::string::npos) << gDebugLines[0];
        EXPECT_NE(gDebugLines[1].find("-108"), std::string::npos) << gDebugLines[1];
        // The window was created with the application as its commander, so it goes first. Clearing
        // the target then keeps it from naming an object that ends with this function.
        window.reset();
        LCommander::SwitchTarget(nullptr);
    }));
}

TEST_F(FrameworkTest, WhatNoPaneCoversShowsTheWindowsBackground)
{
    std::unique_ptr<LWindow> window(LWindow::CreateWindow(128, nullptr));
    window->Show();
    HWND h = window->GetNativeWindow();
    // Something else on the screen first, then the window's own update.
    HDC dc = GetDC(h);
    RECT client;
    GetClientRect(h, &client);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    FillRect(dc, &client, black);
    // FALSE requests no background erase along with the invalidation. The black fill makes sure
    // that white pixels found afterwards were painted after it and are not left from Show.
    InvalidateRect(h, nullptr, FALSE);
    window->UpdatePort();
    EXPECT_EQ(GetPixel(dc, 5, 5) & 0xFFFFFF, RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, client.right - 20, client.bottom - 20) & 0xFFFFFF, RGB(255, 255, 255));
    ReleaseDC(h, dc);
}
