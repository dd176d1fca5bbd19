/*
 * Checks how MonitorOutput turns images to the row order the host's monitor takes, keeps rendered
 * frames for a preview, decides whether a frame is wanted and sets the sleep time during playback.
 * The host here records what it is shown. In the cache tests a frame is rendered by filling the
 * host's frame image with its number, so the rows of a picture tell which frame it came from. A
 * range is announced with CacheRangeStarted before FrameCached stores frames into it.
 */
#include "editor/player/MonitorOutput.h"
#include "tests/support/EditorTestHost.h"
#include "tests/editor/MemoryRows.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

class MonitorHost : public EditorTestHost {
public:
    bool CanShowFrame() override { return canShow; }
    bool ShowFrame(PixWorld& frame) override
    {
        // Rows are copied during the call, so later checks still hold after the next render
        // overwrites the image.
        shownRows.push_back(MemoryRows(frame));
        shownBottomUp.push_back(frame.bottomUp != 0);
        // Kept only as an address to compare, which tells an image passed straight through from a
        // copy.
        shownPixels.push_back(frame.pixels);
        return true;
    }
    bool canShow = true;
    std::vector<std::vector<uint32_t>> shownRows;
    std::vector<bool> shownBottomUp;
    std::vector<const uint8_t*> shownPixels;
};

// A 2 x 3 image over caller rows 0x11, 0x22, 0x33 (in memory order); bottomUp as asked.
struct ThreeRows {
    uint32_t pixels[6] = {0x11, 0x11, 0x22, 0x22, 0x33, 0x33};
    // A negative height marks the image as bottom-up over the same memory; the pixels themselves
    // stay where they are.
    PixWorld World(bool bottomUp) { return PixWorld(2, bottomUp ? -3 : 3, pixels, 0); }
};

TEST(MonitorOutput, ImageInTheOtherRowOrderGoesAsAReversedCopy)
{
    MonitorHost host;
    MonitorOutput monitor(host);
    ThreeRows rows;
    PixWorld topDown = rows.World(false);
    monitor.ShowWorld(topDown);
    ASSERT_EQ(host.shownRows.size(), 1u);
    EXPECT_EQ(host.shownRows[0], (std::vector<uint32_t>{0x33, 0x22, 0x11}));
    EXPECT_TRUE(host.shownBottomUp[0]);
    // The monitor got a separate buffer, not the caller's rows turned over in place.
    EXPECT_NE(host.shownPixels[0], reinterpret_cast<const uint8_t*>(rows.pixels));

    PixWorld bottomUp = rows.World(true);
    monitor.ShowWorld(bottomUp);
    ASSERT_EQ(host.shownRows.size(), 2u);
    EXPECT_EQ(host.shownPixels[1], reinterpret_cast<const uint8_t*>(rows.pixels));  // as it is
}

struct CacheFixture : ::testing::Test {
    void SetUp() override
    {
        // Rect runs top, left, bottom, right, so this is 3 rows of 2 pixels and each picture
        // yields three row values.
        Rect bounds = {0, 0, 3, 2};
        host.GetFrameWorld()->AllocatePixels(&bounds);
    }
    // Renders a frame: its number in every pixel of the host's frame image.
    void Render(int32_t frame) { host.GetFrameWorld()->FillColor(uint32_t(frame)); }
    std::vector<int32_t> Frames() const
    {
        std::vector<int32_t> frames;
        for (size_t i = 0; i < monitor.CacheCount(); ++i)
            frames.push_back(monitor.CacheAt(i)->frame);
        return frames;
    }
    // Must stay declared before monitor, which is built on it and has to be destroyed first.
    MonitorHost host;
    MonitorOutput monitor{host};
};

TEST_F(CacheFixture, OverlappingRangeKeepsSharedImagesFirst)
{
    const int32_t first[] = {4, 5, 6};
    ASSERT_EQ(monitor.CacheRangeStarted(3, first), 3u);
    for (int32_t f : first) {
        Render(f);
        monitor.FrameCached(f);
    }
    EXPECT_EQ(Frames(), (std::vector<int32_t>{4, 5, 6}));
    const PixFrame* five = monitor.CacheAt(1);
    const PixFrame* six = monitor.CacheAt(2);

    const int32_t second[] = {6, 7, 8, 5};
    ASSERT_EQ(monitor.CacheRangeStarted(4, second), 4u);
    // Frame 4 is dropped. 5 and 6 move to the front in their old cache order, not in the order
    // asked for (6 came first, 5 last), and the two remaining images are free, marked -1.
    EXPECT_EQ(Frames(), (std::vector<int32_t>{5, 6, -1, -1}));
    // The same image objects are reused, only at new positions, so the kept pictures need no new
    // render.
    EXPECT_EQ(monitor.CacheAt(0), five);
    EXPECT_EQ(monitor.CacheAt(1), six);
    EXPECT_EQ(MemoryRows(*monitor.CacheAt(0)), (std::vector<uint32_t>{5, 5, 5}));

    // A frame already cached is shown from the cache and copies nothing.
    Render(99);
    const size_t shownBefore = host.shownRows.size();
    monitor.FrameCached(5);
    ASSERT_EQ(host.shownRows.size(), shownBefore + 1);
    EXPECT_EQ(host.shownRows.back(), (std::vector<uint32_t>{5, 5, 5}));
    EXPECT_EQ(Frames(), (std::vector<int32_t>{5, 6, -1, -1}));

    // The free images fill in order; once full, nothing more is taken.
    monitor.FrameCached(7);
    monitor.FrameCached(8);
    // 7 and 8 took the last two free images, so 9 finds no room and leaves the cache unchanged.
    monitor.FrameCached(9);
    EXPECT_EQ(Frames(), (std::vector<int32_t>{5, 6, 7, 8}));
}

TEST_F(CacheFixture, WhetherTheMonitorNeedsAFrame)
{
    struct Case {
        bool canShow, updateMonitor, caching;
        int32_t frame;
        bool needs;
    };
    // Without a monitor nothing is needed, whatever else is set. With one, either the setting or
    // running caching is enough, unless the frame is already in the cache.
    const Case cases[] = {
        {false, true, true, 9, false},
        {true, false, false, 9, false},
        {true, true, false, 9, true},
        {true, false, true, 9, true},
        {true, false, true, 3, false},  // already cached
    };
    for (const Case& c : cases) {
        host.canShow = c.canShow;
        host.GetUserPrefs().updateMonitor = c.updateMonitor;
        const int32_t frames[] = {3};
        // The monitor is shared by all cases, so each one starts caching anew and stores frame 3
        // before the state it wants is set.
        monitor.CacheRangeStarted(1, frames);
        monitor.FrameCached(3);
        if (!c.caching)
            monitor.CacheFinished();
        EXPECT_EQ(monitor.NeedsFrame(c.frame), c.needs)
            << c.canShow << c.updateMonitor << c.caching << " frame " << c.frame;
    }
}

TEST_F(CacheFixture, CurrentFrameReachesTheMonitorOnlyWhenAsked)
{
    host.GetUserPrefs().updateMonitor = 0;
    Render(2);
    monitor.ShowFrame(2);
    EXPECT_TRUE(host.shownRows.empty());
    host.GetUserPrefs().updateMonitor = 1;
    monitor.ShowFrame(2);
    ASSERT_EQ(host.shownRows.size(), 1u);
    EXPECT_EQ(host.shownRows[0], (std::vector<uint32_t>{2, 2, 2}));
}

TEST(MonitorOutput, SleepTimeWhilePlaying)
{
    MonitorHost host;
    MonitorOutput monitor(host);
    // The 6 passed in is the time to restore: 2 applies while playing, and stopping hands the 6
    // back.
    EXPECT_EQ(monitor.PlayStarted(6), 2);
    EXPECT_EQ(monitor.PlayStopped(), 6);
}

}  // namespace
