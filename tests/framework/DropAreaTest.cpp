/*
 * Exercises drop areas from registration to a complete drag between two windows. A logging area
 * writes each call it gets to a global string, which the tests compare with the expected order of
 * enter, inside, leave and receive. Some tests call the tracking and receive handlers directly
 * with made-up drags, and the last one plays a scripted mouse drag through a drag task. Handlers,
 * window registrations and OLE are shared by the whole process, so each test that makes areas
 * expects no OLE users at its start and ends the run before it returns.
 */
#include "FrameworkFixture.h"
#include "framework/FrameworkStatics.h"
#include "framework/LDragAndDrop.h"
#include "framework/LDragTask.h"
#include "framework/LDropArea.h"
#include "framework/UEnvironment.h"
#include "port/LException.h"
#include "port/ProcedureGuard.h"
#include "port/XDataObject.h"
#include "port/XDragDataHandler.h"
#include "port/XDropTarget.h"
#include "port/XOleManager.h"
#include "tests/support/DragScript.h"
#include <memory>
#include <string>

namespace {

// Each entry ends with a space, so entries can be joined and compared as one string. It is not
// emptied automatically: a test that reads it clears it first.
std::string gLog;

// Does nothing when called. Trying to install it shows whether the tracking handler's place is
// taken (duplicateHandlerErr) or free (noErr).
OSErr OtherTracking(int16_t, HWND, void*, DragReference)
{
    return noErr;
}

// A drop area over part of a window's client area (left, top, right, bottom in client
// coordinates) that logs what the framework asks of it.
class Area : public LDropArea {
public:
    Area(HWND window, const char* name, RECT part) : LDropArea(window), mName(name), mPart(part) {}

    Boolean PointInDropArea(Point globalPoint) override
    {
        POINT p = {globalPoint.h, globalPoint.v};
        // The framework asks in screen coordinates while the part is kept in client coordinates.
        // PtInRect leaves out the right and bottom edges, so a part of 0 to 100 takes 99 but not
        // 100.
        ScreenToClient(mDragWindow, &p);
        return PtInRect(&mPart, p);
    }
    Boolean ItemIsAcceptable(DragReference drag, ItemReference item) override
    {
        if (throws)
            throw LException('oops');
        return accepts;
    }
    void EnterDropArea(DragReference drag, Boolean left) override
    {
        // Logged before the base class runs, so the entry stands ahead of anything the base class
        // call may cause.
        gLog += mName + (left ? ":enter(left) " : ":enter ");
        LDropArea::EnterDropArea(drag, left);
    }
    void LeaveDropArea(DragReference drag) override
    {
        gLog += mName + ":leave ";
        LDropArea::LeaveDropArea(drag);
    }
    void InsideDropArea(DragReference) override { gLog += mName + ":inside "; }
    void ReceiveDragItem(DragReference drag, DragAttributes, ItemReference item, Rect&) override
    {
        gLog += mName + ":receive" + std::to_string(item) + " ";
        XDragDataHandler handler(drag, item);
        char bytes[16];
        // Goes in as the room in the buffer and comes back as the number of bytes delivered. When
        // the flavor can't be read, the text received earlier stays as it was.
        int32_t size = sizeof(bytes);
        if (handler.GetFlavorData('ZEkf', bytes, &size, 0) == noErr)
            received.assign(bytes, size_t(size));
    }

    bool accepts = true;
    bool throws = false;
    std::string received;

private:
    std::string mName;
    RECT mPart;
};

// Windows are 200 wide, so popups at 100 and 400 cover 100 to 300 and 400 to 600 and never
// overlap. A screen point then belongs to one of them at most.
HWND Popup(int left)
{
    return DragScript::MakeWindow(left, 100, 200, 200);
}

Point Global(HWND window, int x, int y)
{
    POINT p = {x, y};
    ClientToScreen(window, &p);
    // Point takes v first, so y comes before x.
    return Point{int16_t(p.y), int16_t(p.x)};
}

// The run's end as the editor makes it; OLE must be down afterwards.
void EndOfRun()
{
    // The framework has to let go first; only then can the OLE count be expected to reach zero.
    DisposeFrameworkStatics();
    EXPECT_EQ(CountOleUsers(), 0);
    EXPECT_FALSE(OleIsInitialized());
}

}  // namespace

TEST(DropAreas, FirstAreaInstallsTheHandlersAndEveryWindowIsRegisteredOnce)
{
    ASSERT_EQ(CountOleUsers(), 0);
    HWND window = Popup(100);
    auto first = std::make_unique<Area>(window, "first", RECT{0, 0, 200, 200});
    EXPECT_TRUE(UEnvironment::HasFeature(env_HasDragAndDrop));
    EXPECT_TRUE(first->IsRegistered());
    // The refusal shows that making the first area has already installed a tracking handler.
    EXPECT_EQ(InstallTrackingHandler(OtherTracking, nullptr, nullptr), duplicateHandlerErr);
    auto second = std::make_unique<Area>(window, "second", RECT{0, 0, 200, 200});
    EXPECT_FALSE(second->IsRegistered());
    // The window's registration passes to the area that stays.
    first.reset();
    EXPECT_TRUE(second->IsRegistered());
    // Asks OLE itself instead of the area's own flag: a second target is refused only while the
    // window is really registered. The test then drops its own reference to the unused target.
    XDropTarget* other = new XDropTarget(window);
    EXPECT_EQ(RegisterDragDrop(window, other), DRAGDROP_E_ALREADYREGISTERED);
    other->Release();

    // The end of the run lets go of everything, even an area that outlives it.
    EndOfRun();
    EXPECT_FALSE(second->IsRegistered());
    EXPECT_FALSE(UEnvironment::HasFeature(env_HasDragAndDrop));
    // Succeeds because the end of the run has removed the framework's handler. It is taken out
    // again at once, so that the next area can install its own.
    EXPECT_EQ(InstallTrackingHandler(OtherTracking, nullptr, nullptr), noErr);
    RemoveTrackingHandler(nullptr, nullptr);
    // The area is destroyed after the framework has been taken down, so its destructor must cope
    // with a registration that is already gone.
    second.reset();

    // The next run starts as the first did.
    auto again = std::make_unique<Area>(window, "again", RECT{0, 0, 200, 200});
    EXPECT_TRUE(again->IsRegistered());
    again.reset();
    EndOfRun();
    DestroyWindow(window);
}

TEST(DropAreas, TrackingEntersTheAreaUnderTheMouseThatTakesTheDrag)
{
    ASSERT_EQ(CountOleUsers(), 0);
    HWND window = Popup(100);
    Area outer(window, "outer", RECT{0, 0, 200, 200});
    Area inner(window, "inner", RECT{50, 50, 100, 100});  // made last: asked first
    XDataObject* data = new XDataObject;
    gLog.clear();

    // Makes a new drag for each message from the same data object, so nothing carries over in the
    // drag itself; what persists between calls is the current area. The action has to be read
    // before the drag is disposed of.
    auto track = [&](int16_t message, int x, int y, DragActions* action) {
        DragReference drag = NewReceivingDrag(data, Global(window, x, y), window);
        drag->allowableActions = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        const OSErr result = LDropArea::HandleDragTracking(message, window, nullptr, drag);
        *action = GetDragDropAction(drag);
        DisposeDrag(drag);
        return result;
    };
    DragActions action = 0;
    EXPECT_EQ(track(kDragTrackingEnterHandler, 60, 60, &action), noErr);
    EXPECT_EQ(track(kDragTrackingEnterWindow, 60, 60, &action), noErr);
    // (60, 60) lies in both areas, as inner covers 50 to 100 and outer 0 to 200; the one made last
    // wins.
    EXPECT_EQ(LDropArea::GetCurrentDropArea(), &inner);
    EXPECT_EQ(action, kDragActionCopy);  // from no sender window: a copy
    // (150, 150) is in outer only. The log shows inner left before outer is entered.
    EXPECT_EQ(track(kDragTrackingInWindow, 150, 150, &action), noErr);
    EXPECT_EQ(action, kDragActionCopy);
    outer.accepts = false;
    // An area that stops accepting is left, and the action becomes nothing, yet the tracking call
    // itself still succeeds.
    EXPECT_EQ(track(kDragTrackingInWindow, 150, 150, &action), noErr);
    EXPECT_EQ(action, kDragActionNothing);
    EXPECT_EQ(LDropArea::GetCurrentDropArea(), nullptr);
    outer.accepts = true;
    track(kDragTrackingInWindow, 150, 150, &action);
    track(kDragTrackingLeaveWindow, 150, 150, &action);
    track(kDragTrackingLeaveHandler, 150, 150, &action);
    EXPECT_EQ(gLog,
              "inner:enter(left) inner:inside inner:leave outer:enter(left) outer:inside outer:leave "
              "outer:enter(left) outer:inside outer:leave ");

    // A failure inside an area's answer refuses the drag and waits for the message loop.
    gLog.clear();
    inner.throws = true;
    EXPECT_EQ(track(kDragTrackingInWindow, 60, 60, &action), dragNotAcceptedErr);
    // True means the exception was caught and kept rather than lost. Taking it out here keeps it
    // from surfacing later.
    EXPECT_TRUE(DiscardProcedureException());
    inner.throws = false;

    data->Release();
    EndOfRun();
    DestroyWindow(window);
}

TEST(DropAreas, TheDropGoesToTheAreaUnderTheMouse)
{
    ASSERT_EQ(CountOleUsers(), 0);
    HWND window = Popup(100);
    Area area(window, "area", RECT{0, 0, 100, 100});
    DragReference source = nullptr;
    // This drag only supplies the data object; each drop makes its own receiving drag around it.
    ASSERT_EQ(NewDrag(&source), noErr);
    ASSERT_EQ(AddDragItemFlavor(source, 1, 'ZEkf', "keys", 4, 0), noErr);
    gLog.clear();

    auto drop = [&](int x, int y) {
        DragReference drag = NewReceivingDrag(source->dataObject, Global(window, x, y), window);
        drag->allowableActions = DROPEFFECT_COPY;
        const OSErr result = LDropArea::HandleDragReceive(window, nullptr, drag);
        DisposeDrag(drag);
        return result;
    };
    // The area ends at 100, so (150, 150) finds no taker and leaves nothing in the log.
    EXPECT_EQ(drop(150, 150), dragNotAcceptedErr);
    EXPECT_EQ(drop(10, 10), noErr);
    EXPECT_EQ(gLog, "area:receive1 ");
    EXPECT_EQ(area.received, "keys");

    DisposeDrag(source);
    EndOfRun();
    DestroyWindow(window);
}

TEST_F(FrameworkTest, PaneDropAreaTakesThePanesFrame)
{
    ASSERT_EQ(CountOleUsers(), 0);
    std::unique_ptr<LWindow> window(LWindow::CreateWindow(128, nullptr));
    ASSERT_NE(window, nullptr);
    LPane* view = window->FindPaneByID(10);  // port frame: left 20, top 10, 200 x 100
    ASSERT_NE(view, nullptr);
    {
        // The block ends the area's life before its window and pane are destroyed below.
        LDragAndDrop area(window->GetNativeWindow(), view);
        EXPECT_TRUE(area.PointInDropArea(Global(window->GetNativeWindow(), 20, 10)));
        // The frame starts at (20, 10) and is 200 x 100, so its last point is (219, 109). Column
        // 19 and row 110 are the first ones outside.
        EXPECT_TRUE(area.PointInDropArea(Global(window->GetNativeWindow(), 219, 109)));
        EXPECT_FALSE(area.PointInDropArea(Global(window->GetNativeWindow(), 19, 50)));
        EXPECT_FALSE(area.PointInDropArea(Global(window->GetNativeWindow(), 100, 110)));
    }
    window.reset();
    EndOfRun();
}

namespace {

class FlavorTask : public LDragTask {
public:
    using LDragTask::LDragTask;
    void AddFlavors(DragReference drag) override
    {
        gLog += "flavors ";
        // The 7 is the number of letters in "dragged", without a NUL, so the received text
        // compares equal without trimming.
        AddDragItemFlavor(drag, 1, 'ZEkf', "dragged", 7, 0);
    }
    void MakeDragRegion(DragReference, HRGN) override
    {
        gLog += "region ";
        // Rect lists top, left, bottom, right: this one runs from 10 to 50 across, which the test
        // reads back from the region's box.
        AddRectDragItem(1, Rect{10, 10, 30, 50});
    }
};

}  // namespace

TEST(DragTask, ADragFromOneWindowIsReceivedByTheAreaOfAnother)
{
    ASSERT_EQ(CountOleUsers(), 0);
    HWND source = Popup(100), target = Popup(400);
    gLog.clear();
    {
        Area sourceArea(source, "source", RECT{0, 0, 200, 200});
        Area targetArea(target, "target", RECT{0, 0, 200, 200});
        // Screen points: (150, 150) lies in the source window, the other two in the target window,
        // where the button is let go.
        DragScript script({{150, 150}, {450, 150}, {460, 170}}, DragScript::kDrop);
        EventRecord press;
        // The task is built from the press event, so the press has to happen before the task is
        // made and before the script starts moving.
        ASSERT_TRUE(script.Press(&press));
        FlavorTask task(press);
        script.Start();
        EXPECT_EQ(task.DoDrag(), noErr);
        EXPECT_EQ(task.GetDropAction(), kDragActionCopy);
        RECT box;
        EXPECT_EQ(GetRgnBox(task.GetDragRegion(), &box), COMPLEXREGION);  // a hollow outline
        EXPECT_EQ(box.left, 10);
        EXPECT_EQ(box.right, 50);
        EXPECT_EQ(targetArea.received, "dragged");
    }
    // The drag starts over its own window, which it can move into, then crosses to the other.
    EXPECT_EQ(gLog.substr(0, 15), "flavors region ");
    // Entered without the "(left)" mark, because the drag has not yet been outside its source
    // window; the target's entry carries the mark.
    EXPECT_NE(gLog.find("source:enter source:inside"), std::string::npos) << gLog;
    EXPECT_NE(gLog.find("target:enter(left) target:inside"), std::string::npos) << gLog;
    // On a drop the area is left first and then receives the item.
    EXPECT_NE(gLog.find("target:leave target:receive1 "), std::string::npos) << gLog;
    EndOfRun();
    DestroyWindow(source);
    DestroyWindow(target);
}
