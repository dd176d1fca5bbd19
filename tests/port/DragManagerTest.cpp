/*
 * Exercises the drag manager both by direct calls and through real OLE drags. The direct tests
 * build a receiving drag on a null window, set its allowed actions and call the functions one by
 * one. The fixture tests play a scripted mouse drag between two registered windows, while the
 * tracking and receive handlers write what they saw into globals that the test reads afterwards.
 * The installed handlers and the key-state reader outlive a single test, so a test that sets them
 * has to put them back.
 */
#include "port/DragManager.h"
#include "port/XDragDataHandler.h"
#include "port/XDropTarget.h"
#include "tests/support/DragScript.h"
#include "tests/support/OleTestFixture.h"
#include <set>
#include <string>
#include <vector>

namespace {

// Keys that FakeKeyState reports as held. Each table row replaces the whole set, so no key carries
// over from the row before.
std::set<int> gDownKeys;
SHORT WINAPI FakeKeyState(int key)
{
    // The high bit of the SHORT marks a key as down, as in GetKeyState.
    return gDownKeys.count(key) ? SHORT(0x8000) : 0;
}

// This handler and OtherTracking differ only in their result, so the code that comes back tells
// which of them was called.
OSErr NoTracking(int16_t, HWND, void*, DragReference)
{
    return noErr;
}

OSErr OtherTracking(int16_t, HWND, void*, DragReference)
{
    return paramErr;
}

// A target-side drag over `window` allowing `allowed`, as the drop target builds one.
struct TargetDrag {
    TargetDrag(HWND window, DragActions allowed) : drag(NewReceivingDrag(nullptr, Point{0, 0}, window))
    {
        drag->allowableActions = allowed;
    }
    ~TargetDrag() { DisposeDrag(drag); }
    DragReference drag;
};

}  // namespace

TEST(DragManager, HandlersInstallOnceAndNullClears)
{
    TargetDrag target(nullptr, DROPEFFECT_COPY);
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(InstallTrackingHandler(NoTracking, nullptr, nullptr), noErr);
    // An occupied slot refuses a second handler instead of replacing it; it has to be cleared
    // first.
    EXPECT_EQ(InstallTrackingHandler(OtherTracking, nullptr, nullptr), duplicateHandlerErr);
    EXPECT_EQ(CallDragTrackingHandler(target.drag, kDragTrackingInWindow, &effect), noErr);  // the first stays
    // Installing null empties the slot, which is why the next install succeeds instead of
    // reporting a duplicate.
    EXPECT_EQ(InstallTrackingHandler(nullptr, nullptr, nullptr), noErr);
    EXPECT_EQ(InstallTrackingHandler(OtherTracking, nullptr, nullptr), noErr);
    EXPECT_EQ(CallDragTrackingHandler(target.drag, kDragTrackingInWindow, &effect), paramErr);
    EXPECT_EQ(RemoveTrackingHandler(nullptr, nullptr), noErr);

    // With no handler in place the call reports unimpErr. The receive check below also relies on
    // no earlier test having left a receive handler behind.
    EXPECT_EQ(CallDragTrackingHandler(target.drag, kDragTrackingInWindow, &effect), unimpErr);
    EXPECT_EQ(CallDragReceiveHandler(target.drag), unimpErr);
}

TEST(DragManager, DropActionMustBeAllowed)
{
    TargetDrag target(nullptr, DROPEFFECT_COPY);
    EXPECT_EQ(SetDragDropAction(target.drag, kDragActionCopy), noErr);
    // Move is outside the copy-only mask. The refusal leaves the earlier choice standing, as the
    // next line shows.
    EXPECT_EQ(SetDragDropAction(target.drag, kDragActionMove), paramErr);
    EXPECT_EQ(GetDragDropAction(target.drag), kDragActionCopy);
    // Nothing is accepted although the mask does not name it, so a target can always refuse the
    // drop.
    EXPECT_EQ(SetDragDropAction(target.drag, kDragActionNothing), noErr);
    EXPECT_EQ(GetDragDropAction(target.drag), kDragActionNothing);

    // 77 is a marker: still finding it after the failed call proves that the output was not
    // written.
    DragActions actions = 77;
    Point mouse = {1, 1};
    EXPECT_EQ(SetDragDropAction(nullptr, kDragActionCopy), badDragRefErr);
    EXPECT_EQ(GetDragAllowableActions(nullptr, &actions), badDragRefErr);
    EXPECT_EQ(actions, 77u);
    EXPECT_EQ(GetDragDropAction(nullptr), kDragActionNothing);
    EXPECT_EQ(GetDragMouse(target.drag, &mouse, nullptr), badDragRefErr);  // no live window
    EXPECT_EQ(DisposeDrag(nullptr), noErr);
}

TEST(DragManager, ChosenActionFollowsTheKeysAndTheSender)
{
    // Outside a drag there is no sender window, so every drag has left it.
    const struct {
        std::set<int> keys;
        DragActions allowed;
        DragActions chosen;
    } cases[] = {
        {{}, 3, kDragActionCopy},
        {{VK_SHIFT}, 3, kDragActionMove},
        {{VK_MENU}, 3, kDragActionCopy},
        {{VK_SHIFT, VK_MENU}, 3, kDragActionMove},
        {{VK_SHIFT}, 1, kDragActionCopy},  // move not allowed: it has left the sender, so copy
        {{}, 2, kDragActionMove},
        {{VK_MENU}, 2, kDragActionMove},
        {{}, 0, kDragActionNothing},
    };
    // The setter returns the reader it replaces, which is put back after the loop so that later
    // tests do not read gDownKeys.
    KeyStateReader saved = SetKeyStateReader(FakeKeyState);
    for (const auto& c : cases) {
        gDownKeys = c.keys;
        TargetDrag target(nullptr, c.allowed);
        // 99 is not an action, so a row passes only if the call really stores its choice.
        DragActions action = 99;
        EXPECT_EQ(ChooseDragDropAction(target.drag, &action), noErr);
        EXPECT_EQ(action, c.chosen) << "allowed " << c.allowed << ", keys " << c.keys.size();
    }
    SetKeyStateReader(saved);
    DragActions action = 99;
    EXPECT_EQ(ChooseDragDropAction(nullptr, &action), badDragRefErr);
    // Unlike GetDragAllowableActions above, a null drag here still writes the output: 99 has
    // become kDragActionNothing.
    EXPECT_EQ(action, kDragActionNothing);
}

TEST(DragManager, WaitMouseMovedTellsAMoveFromAClick)
{
    HWND window = CreateWindowExA(0, "STATIC", "w", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    MSG message;
    // Mouse messages already waiting would answer WaitMouseMoved before the posted ones, so the
    // queue is emptied first.
    while (PeekMessageA(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
    PostMessageA(window, WM_MOUSEMOVE, 0, 0);
    EXPECT_TRUE(WaitMouseMoved(Point{0, 0}));
    EXPECT_TRUE(PeekMessageA(&message, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));  // still queued
    PostMessageA(window, WM_LBUTTONUP, 0, 0);
    // A button release ends the wait with false, meaning a click. Like the move, it stays queued
    // for the normal message handling, which the next line checks.
    EXPECT_FALSE(WaitMouseMoved(Point{0, 0}));
    EXPECT_TRUE(PeekMessageA(&message, nullptr, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE));
    DestroyWindow(window);
}

TEST(DragManager, OleResultsBecomeToolboxResults)
{
    // Several OLE results share one error: both DV_E_FORMATETC and DV_E_LINDEX give -1852, and
    // DV_E_TYMED gets the same -1850 as the general E_FAIL.
    const struct {
        HRESULT result;
        OSErr error;
    } cases[] = {
        {S_OK, 0},           {DRAGDROP_S_DROP, 0},   {DRAGDROP_S_CANCEL, -128}, {E_OUTOFMEMORY, -108},
        {DV_E_FORMATETC, -1852}, {DV_E_LINDEX, -1852}, {STG_E_MEDIUMFULL, -1854}, {E_FAIL, -1850},
        {DV_E_TYMED, -1850},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DropResultToOSErr(c.result), c.error) << std::hex << c.result;
}

namespace {

struct Seen {
    int16_t message;
    HWND window;
    DragAttributes attributes;
    // Stays kDragActionNothing for messages other than entering or moving inside a window, since
    // no choice is made for those.
    DragActions chosen;
};
std::vector<Seen> gSeen;
HWND gDropWindow = nullptr;
std::string gDropped;

OSErr WatchTracking(int16_t message, HWND window, void*, DragReference drag)
{
    DragAttributes attributes = 0;
    GetDragAttributes(drag, &attributes);
    DragActions action = kDragActionNothing;
    if (message == kDragTrackingEnterWindow || message == kDragTrackingInWindow) {
        ChooseDragDropAction(drag, &action);
        // Storing the choice in the drag is what carries it back through OLE to the source, where
        // the drop test reads it from mDrag.
        SetDragDropAction(drag, action);
    }
    gSeen.push_back({message, window, attributes, action});
    return noErr;
}

OSErr WatchReceive(HWND window, void*, DragReference drag)
{
    gDropWindow = window;
    XDragDataHandler handler(drag, 1);
    char buffer[16];
    // Goes in as the room in the buffer and comes back as the number of bytes received, which then
    // sets the length of gDropped.
    int32_t size = sizeof(buffer);
    if (handler.GetFlavorData('Kyfe', buffer, &size, 0) == noErr)
        gDropped.assign(buffer, size_t(size));
    return noErr;
}

// Keeps keys held on the real keyboard from changing the chosen action.
SHORT WINAPI NoKeys(int)
{
    return 0;
}

// Two windows of the program side by side, each registered as a drop target.
class RealDrag : public OleTest {
protected:
    void SetUp() override
    {
        OleTest::SetUp();
        gSeen.clear();
        gDropWindow = nullptr;
        gDropped.clear();
        mSavedKeys = SetKeyStateReader(NoKeys);
        for (int i = 0; i < 2; ++i) {
            // The windows span x 100 to 300 and 400 to 600, so script points at x 150 fall in the
            // first and those at 450 in the second.
            mWindows[i] = DragScript::MakeWindow(100 + 300 * i, 100, 200, 200);
            XDropTarget* target = new XDropTarget(mWindows[i]);
            ASSERT_EQ(RegisterDragDrop(mWindows[i], target), S_OK);
            // RegisterDragDrop holds its own reference, so giving up this one leaves the
            // registration as the owner until RevokeDragDrop.
            target->Release();
        }
        InstallTrackingHandler(WatchTracking, nullptr, nullptr);
        InstallReceiveHandler(WatchReceive, nullptr, nullptr);
        ASSERT_EQ(NewDrag(&mDrag), noErr);
        // Seven bytes are the letters without the NUL. Item 1 is also the item WatchReceive asks
        // for.
        ASSERT_EQ(AddDragItemFlavor(mDrag, 1, 'Kyfe', "dragged", 7, 0), noErr);
    }
    void TearDown() override
    {
        DisposeDrag(mDrag);
        RemoveTrackingHandler(nullptr, nullptr);
        RemoveReceiveHandler(nullptr, nullptr);
        for (HWND window : mWindows) {
            // The registration has to be revoked while the window still exists.
            RevokeDragDrop(window);
            DestroyWindow(window);
        }
        SetKeyStateReader(mSavedKeys);
        OleTest::TearDown();
    }

    bool SawOver(HWND window, DragAttributes attributes, DragActions chosen) const
    {
        for (const Seen& s : gSeen)
            if (s.window == window && s.message == kDragTrackingInWindow && s.attributes == attributes &&
                s.chosen == chosen)
                return true;
        return false;
    }

    // These start as null because TearDown also runs when an ASSERT stops SetUp halfway.
    HWND mWindows[2] = {};
    DragReference mDrag = nullptr;
    KeyStateReader mSavedKeys = nullptr;
};

}  // namespace

TEST_F(RealDrag, AttributesTellTheSenderWindowFromAnotherAndTheDropCopies)
{
    DragScript script({{150, 150}, {170, 160}, {450, 150}, {460, 170}}, DragScript::kDrop);
    EventRecord press;
    ASSERT_TRUE(script.Press(&press));
    EXPECT_EQ(press.hwnd, mWindows[0]);
    // TrackDrag returns only when the drag is over, so the script has to be started before it.
    script.Start();
    EXPECT_EQ(TrackDrag(mDrag, &press, nullptr), noErr);

    // Over the sender window the drag moves; over another it copies.
    EXPECT_TRUE(SawOver(mWindows[0], kDragInsideSenderApplication | kDragInsideSenderWindow, kDragActionMove));
    EXPECT_TRUE(SawOver(mWindows[1], kDragInsideSenderApplication | kDragHasLeftSenderWindow, kDragActionCopy));
    EXPECT_EQ(gDropWindow, mWindows[1]);
    EXPECT_EQ(gDropped.substr(0, 7), "dragged");
    // The source hears the last choice from OLE.
    EXPECT_EQ(GetDragDropAction(mDrag), kDragActionCopy);
    // Outside the drag there is no sender any more.
    DragAttributes attributes = 0;
    GetDragAttributes(mDrag, &attributes);
    // The same drag reported sender bits during tracking; after TrackDrag only the has-left bit
    // remains.
    EXPECT_EQ(attributes, kDragHasLeftSenderWindow);
}

TEST_F(RealDrag, EscapeCancels)
{
    DragScript script({{150, 150}, {450, 150}}, DragScript::kEscape);
    EventRecord press;
    ASSERT_TRUE(script.Press(&press));
    script.Start();
    EXPECT_EQ(TrackDrag(mDrag, &press, nullptr), userCanceledErr);
    // The drag was over the second window when cancelled, yet the receive handler was not called.
    EXPECT_EQ(gDropWindow, nullptr);
}
