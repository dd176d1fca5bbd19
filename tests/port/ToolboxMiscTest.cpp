/*
 * Checks the tick clock, pointer position, event peek, delay and two stock message boxes against
 * what Windows itself reports. The tests run on live state, such as the thread's message queue and
 * the shared pointer, so they set that state up first or bracket it with readings. The alert test
 * needs its main window to exist before a box is raised, because the box's owner is compared with
 * it.
 */
#include "port/ToolboxMisc.h"
#include "port/ErrorBox.h"
#include "tests/support/MainWindowStandIn.h"
#include "testhosts/MessageBoxWatcher.h"
#include <gtest/gtest.h>

TEST(TickCount, SixtiethsFromMilliseconds)
{
    // The factor is the float just below 0.06 (0.0599999986588955): whole seconds come out one short.
    const struct {
        uint32_t ms;
        uint32_t ticks;
    } cases[] = {{0, 0}, {16, 0}, {17, 1}, {50, 2}, {1000, 59}, {2000, 119}, {60000, 3599},
                 {0xFFFFFFFFu, 257698031}};
    // Fractions are dropped: 16 ms gives 0.96 and so 0, 17 ms gives 1.02 and so 1. At the largest
    // count an exact 0.06 would give 257698037, six more than expected here.
    for (const auto& c : cases)
        EXPECT_EQ(TicksFromMilliseconds(c.ms), c.ticks) << c.ms;
}

TEST(TickCount, FollowsTheMillisecondCounter)
{
    // The clock moves between calls, so the result is bounded by a reading on either side instead
    // of being compared for equality.
    const uint32_t before = TicksFromMilliseconds(GetTickCount());
    const uint32_t ticks = TickCount();
    const uint32_t after = TicksFromMilliseconds(GetTickCount());
    EXPECT_LE(before, ticks);
    EXPECT_LE(ticks, after);
}

TEST(ToolboxMisc, MouseIsInScreenCoordinates)
{
    // The suite's other programs share the display and its pointer, which they may set back: the
    // move is made again until it holds.
    Point where = {-1, -1};
    for (int attempt = 0; attempt < 20; ++attempt) {
        ASSERT_TRUE(SetCursorPos(123, 45));
        GetMouse(&where);
        if (where.h == 123 && where.v == 45)
            break;
        Sleep(50);
    }
    EXPECT_EQ(where.h, 123);
    EXPECT_EQ(where.v, 45);
}

TEST(ToolboxMisc, EventAvailLooksWithoutRemoving)
{
    // A message left in this thread's queue would make the first EventAvail answer true, so the
    // queue is emptied first.
    MSG drain;
    while (PeekMessageA(&drain, nullptr, 0, 0, PM_REMOVE)) {
    }
    MSG event = {};
    EXPECT_FALSE(EventAvail(0, &event));

    ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_APP + 7, 11, 22));
    EXPECT_TRUE(EventAvail(0, &event));
    EXPECT_EQ(event.message, UINT(WM_APP + 7));
    EXPECT_EQ(event.wParam, WPARAM(11));
    // This second look, and the removal below, still find the message, so the earlier EventAvail
    // did not take it.
    EXPECT_TRUE(EventAvail(0xFFFF, &event));
    MSG taken = {};
    ASSERT_TRUE(PeekMessageA(&taken, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(taken.message, UINT(WM_APP + 7));
}

TEST(ToolboxMisc, DelayWritesNothing)
{
    uint32_t finalTicks = 0xABCD;
    Delay(30, &finalTicks);
    EXPECT_EQ(finalTicks, 0xABCDu);
}

TEST(StockAlerts, FixedTextAndCaptionOwnedByTheMainWindow)
{
    MainWindowStandIn mainWindow;
    const HWND owner = mainWindow.Get();
    ASSERT_NE(owner, nullptr);
    {
        // Each watcher has its own scope, so its count of 1 covers a single alert.
        MessageBoxWatcher watcher("Alert Box", IDOK);
        EXPECT_EQ(Alert(128, nullptr), IDOK);
        ASSERT_EQ(watcher.Count(), 1);
        EXPECT_EQ(watcher.LastText(), "Something");
        EXPECT_EQ(watcher.LastOwner(), owner);
    }
    {
        MessageBoxWatcher watcher("Caution Box", IDOK);
        EXPECT_EQ(CautionAlert(129, nullptr), IDOK);
        ASSERT_EQ(watcher.Count(), 1);
        EXPECT_EQ(watcher.LastText(), "Something");
        EXPECT_EQ(watcher.LastOwner(), owner);
    }
}
