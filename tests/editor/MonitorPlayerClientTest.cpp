/*
 * Runs MonitorPlayerClient against a real document, player and application, with a host that
 * records the pictures it is shown. The tests cover a RAM preview from caching to playback, the
 * row order of the current frame's picture, and the application's sleep time around playback. The
 * player's clock is replaced by one that moves on at each reading, so playback does not depend on
 * real time.
 */
#include "EditorFixture.h"
#include "editor/player/CPlayer.h"
#include "editor/player/CPlayerTimer.h"
#include "editor/player/MonitorPlayerClient.h"
#include "framework/LApplication.h"
#include "tests/editor/MemoryRows.h"
#include <memory>
#include <vector>

namespace {

class MonitorHost : public EditorTestHost {
public:
    bool CanShowFrame() override { return true; }
    bool IsMonitorBottomUp() override { return monitorBottomUp; }
    bool ShowFrame(PixWorld& frame) override
    {
        shown.push_back(MemoryRows(frame));
        return true;
    }
    bool monitorBottomUp = true;
    std::vector<std::vector<uint32_t>> shown;
};

uint32_t g_ticks = 0;
// Each reading is 50 later than the last, so code waiting for time to pass gets there after a few
// calls. The count runs on from test to test.
uint32_t SteppingTicks() { return g_ticks += 50; }

class MonitorClientTest : public OwnResourcesTest {
protected:
    void SetUp() override
    {
        OwnResourcesTest::SetUp();
        // The tick source is static and outlives the fixture, so it is saved here and put back in
        // TearDown; otherwise later tests would run on the stepping clock.
        savedTicks = CPlayerTimer::tickSource;
        CPlayerTimer::tickSource = SteppingTicks;
        host.SetFrameCountForTest(5);
        host.frameRate = 10.0f;
        context.reset(new EffectContext(host, false));
        document.reset(new RenderTree(context.get()));
        player.reset(new CPlayer(*document));
        application.reset(new LApplication);
        client.reset(new MonitorPlayerClient(host, application.get()));
    }
    void TearDown() override
    {
        // Torn down in reverse order of creation: the client holds a pointer to the application,
        // the player refers to the document, and the document was built on the context.
        client.reset();
        application.reset();
        player.reset();
        document.reset();
        context.reset();
        CPlayerTimer::tickSource = savedTicks;
        OwnResourcesTest::TearDown();
    }
    MonitorHost host;
    std::unique_ptr<EffectContext> context;
    std::unique_ptr<RenderTree> document;
    std::unique_ptr<CPlayer> player;
    std::unique_ptr<LApplication> application;
    std::unique_ptr<MonitorPlayerClient> client;
    CPlayerTimer::TickSource savedTicks = nullptr;
};

TEST_F(MonitorClientTest, RamPreviewFillsTheMonitorCacheAndPlaysFromIt)
{
    host.GetUserPrefs().updateMonitor = 0;  // caching asks for frames all the same
    // In mode 0 the preview plays once and ends by itself.
    host.GetUserPrefs().playbackMode = 0;
    document->SetCurrentFrame(2, false);
    client->StartRamPreview();
    // From current frame 2 the range runs up to and including frame 5, which makes 2, 3, 4 and 5.
    ASSERT_EQ(client->monitor.CacheCount(), 4u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(client->monitor.CacheAt(i)->frame, int32_t(2 + i));
    // Each frame once as it is stored and once as it plays.
    EXPECT_EQ(host.shown.size(), 8u);
    EXPECT_FALSE(client->monitor.IsCaching());
    // Cached frames need no render; with the preview over and the setting off, none does.
    EXPECT_FALSE(client->ShowOnMonitor(3));
    // Unlike frame 3, frame 0 is outside the cached range, so here only the setting and the
    // finished preview decide.
    EXPECT_FALSE(client->ShowOnMonitor(0));
}

TEST_F(MonitorClientTest, FrameInTheOtherRowOrderReachesTheMonitorReversed)
{
    host.GetUserPrefs().updateMonitor = 1;
    PixWorld& frame = *host.GetFrameWorld();
    Rect bounds = {0, 0, 3, 2};
    frame.AllocatePixels(&bounds);
    for (int y = 0; y < 3; ++y)
        frame.PixelRow(y)[0] = frame.PixelRow(y)[1] = 0x11u * uint32_t(y + 1);
    const std::vector<uint32_t> asIs = MemoryRows(frame);
    // Asks for the opposite of whatever order the frame was allocated in, so a reversal is needed
    // either way.
    host.monitorBottomUp = frame.bottomUp == 0;
    client->CurrentFrameChanged(0);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0], std::vector<uint32_t>(asIs.rbegin(), asIs.rend()));
}

TEST_F(MonitorClientTest, IdleTimerRunsEveryTwoTicksWhilePlaying)
{
    application->SetSleepTime(6);
    player->StartPlayback();
    player->SpendTime(EventRecord());
    EXPECT_EQ(application->GetSleepTime(), 2);
    // A second pass must not take the 2 now in force as the time to restore; the 6 after stopping
    // shows that it did not.
    player->SpendTime(EventRecord());
    EXPECT_EQ(application->GetSleepTime(), 2);
    player->StopPlayback();
    EXPECT_EQ(application->GetSleepTime(), 6);
}

}  // namespace
