/*
 * Tests the modifier mask built from key states, and the mouse tracking that hands events to one
 * tracker at a time. The mask is read through a replaceable key reader, fed here from a global set
 * of keys. The tracking tests follow the window capture: BeginTracking takes it for the owner's
 * window, the static dispatch calls reach the current tracker, and ending or cancelling gives the
 * capture up. The current tracker is shared by all trackers, so each test must finish with none.
 */
#include "port/EventRecord.h"
#include "port/XTrackable.h"
#include "tests/support/MainWindowStandIn.h"
#include <gtest/gtest.h>
#include <set>

namespace {

std::set<int> gDownKeys;
SHORT WINAPI FakeKeyState(int key)
{
    // As with GetKeyState, the high bit means the key is down; the low toggle bit is never set
    // here.
    return gDownKeys.count(key) ? SHORT(0x8000) : 0;
}

}  // namespace

TEST(ModifierKeys, MaskFromTheKeyboardState)
{
    // The general key code gives one bit and the right-hand code adds another: VK_SHIFT 0x0200
    // with VK_RSHIFT 0x2000 makes 0x2200.
    const struct {
        std::set<int> keys;
        uint16_t mask;
    } cases[] = {
        {{}, 0},
        {{VK_SHIFT}, 0x0200},
        {{VK_CONTROL}, 0x0100},
        {{VK_MENU}, 0x0800},
        {{VK_SHIFT, VK_RSHIFT}, 0x2200},
        {{VK_CONTROL, VK_RCONTROL}, 0x8100},
        {{VK_MENU, VK_RMENU}, 0x4800},
        {{VK_CAPITAL, VK_LBUTTON}, 0},  // never reported
    };
    KeyStateReader saved = SetKeyStateReader(FakeKeyState);
    for (const auto& c : cases) {
        gDownKeys = c.keys;
        EXPECT_EQ(ModifierKeyState(), c.mask) << c.mask;
    }
    // The loop uses EXPECT, not ASSERT, so a failed case still gets here and later tests do not go
    // on reading the fake keys.
    SetKeyStateReader(saved);
}

namespace {

class Owner : public XTrackOwner {
public:
    explicit Owner(HWND window) : mWindow(window) {}
    HWND GetTrackWindow() const override { return mWindow; }

private:
    HWND mWindow;
};

class Tracker : public XTrackable {
public:
    int downs = 0, moves = 0, cursors = 0, ups = 0, lost = 0;
    Boolean TrackMouseDown(const EventRecord&) override { return ++downs, true; }
    void TrackMouseMove(const EventRecord&) override { ++moves; }
    Boolean TrackSetCursor(const EventRecord&) override { return ++cursors, true; }
    void TrackMouseUp(const EventRecord&) override
    {
        // Tracking ends from inside the callback, so DispatchMouseUp must cope with the tracker
        // leaving while its call is still running.
        ++ups;
        EndTracking();
    }
    void TrackCaptureLost() override { ++lost; }
};

EventRecord At(int x, int y)
{
    EventRecord e;
    // Point takes the vertical value first, hence y before x.
    e.InitWithPoint(Point{int16_t(y), int16_t(x)});
    return e;
}

}  // namespace

TEST(Tracking, OneTrackerAtATimeHoldsTheCapture)
{
    MainWindowStandIn window;
    Owner owner(window.Get());
    Tracker first, second;
    EXPECT_FALSE(XTrackable::IsAnyTracking());
    first.BeginTracking(&owner);
    EXPECT_EQ(GetCapture(), window.Get());
    EXPECT_TRUE(XTrackable::IsAnyTracking());
    // The second tracker takes over although the first never ended; both use the same window, so
    // the capture alone does not show which one is current.
    second.BeginTracking(&owner);
    EXPECT_FALSE(first.IsTracking());
    first.EndTracking();  // not its capture any more
    EXPECT_EQ(GetCapture(), window.Get());
    EXPECT_TRUE(second.IsTracking());

    EXPECT_TRUE(XTrackable::DispatchMouseDown(At(5, 5)));
    EXPECT_TRUE(XTrackable::DispatchMouseMove(At(6, 5)));
    EXPECT_FALSE(XTrackable::DispatchMouseMove(At(6, 5)));  // same point: still given, answers false
    EXPECT_EQ(second.moves, 2);
    EXPECT_EQ(second.cursors, 2);
    EXPECT_TRUE(XTrackable::DispatchMouseUp(At(6, 5)));
    EXPECT_EQ(second.ups, 1);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(XTrackable::IsAnyTracking());
    EXPECT_FALSE(XTrackable::DispatchMouseUp(At(6, 5)));
    EXPECT_EQ(first.downs + first.moves, 0);
}

TEST(Tracking, CancelCallsCaptureLostOnceAndLeavesNoTracker)
{
    MainWindowStandIn window;
    Owner owner(window.Get());
    Tracker tracker;
    tracker.BeginTracking(&owner);
    XTrackable::CancelTracking();
    // The repeat finds no tracker to tell, so the count stays at 1.
    XTrackable::CancelTracking();
    EXPECT_EQ(tracker.lost, 1);
    EXPECT_FALSE(XTrackable::IsAnyTracking());
    EXPECT_FALSE(tracker.IsTracking());
    EXPECT_EQ(GetCapture(), nullptr);
    tracker.BeginTracking(nullptr);  // nothing happens
    EXPECT_FALSE(XTrackable::IsAnyTracking());
}
