/*
 * Runs a CPlayer against the editor fixture's document and checks what it tells its clients, what
 * it renders and which frame it leaves the host on. The fixture puts a stepping clock and a
 * settable memory budget in place of the player's own sources, then builds the player and a client
 * that registers with it on construction. Tests move playback along with SpendTime, bring out
 * pending updates with UpdateIdle, and run a whole preview inside one call to RunRamPreview or
 * StartRamPreview. The thread's message queue is shared state too: a queued press ends a preview,
 * so the fixture empties the queue before and after a test.
 */
#include "EditorFixture.h"
#include "editor/player/CPlayer.h"
#include "editor/player/CPlayerClient.h"
#include "editor/player/CPlayerTimer.h"
#include "port/XTrackable.h"
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A frame of -1 marks a notice that carries no frame, so started, stopped and finished can be
// compared in the same list as played and changed.
struct Call {
    std::string what;
    int32_t frame;
    bool operator==(const Call& o) const { return what == o.what && frame == o.frame; }
};
// GoogleTest prints failed comparisons through this operator, so a mismatch reads as played(3) and
// not as raw bytes.
std::ostream& operator<<(std::ostream& out, const Call& c) { return out << c.what << "(" << c.frame << ")"; }

// A client that records what the player tells it and keeps a cache of frame numbers. While
// caching, a frame it lacks is stored; one it holds is shown.
class RecordingClient : public CPlayerClient {
public:
    explicit RecordingClient(Host& host) : host(host) {}
    void PlayStarted() override { calls.push_back({"started", -1}); }
    void FramePlayed(int32_t frame) override { calls.push_back({"played", frame}); }
    void PlayStopped() override { calls.push_back({"stopped", -1}); }
    void CurrentFrameChanged(int32_t frame) override { calls.push_back({"changed", frame}); }
    // The answer is how many of the offered frames the client takes. With the default capacity an
    // offer of 4 is taken whole; a capacity of 0 refuses the preview.
    uint32_t CacheRangeStarted(uint32_t count, const int32_t* frames) override
    {
        offered.assign(frames, frames + count);
        return std::min(count, capacity);
    }
    void FrameCached(int32_t frame) override
    {
        if (std::find(cache.begin(), cache.end(), frame) != cache.end()) {
            shown.push_back(frame);
            return;
        }
        cache.push_back(frame);
        // Noted for stored frames and not for shown ones, so the list tells how many frames were
        // rendered for the cache and where the host stood at each.
        renderedAt.push_back(host.GetCurrentFrame());
        // Runs once the frame is in the cache, so the callback gets 1 for the first stored frame.
        // A test uses it to post messages in the middle of caching.
        if (onStore)
            onStore(cache.size());
    }
    void CacheFinished() override { calls.push_back({"finished", -1}); }
    void CacheProgressRange(int32_t first, int32_t last) override { ranges.push_back({first, last}); }
    void CacheCleared() override { ++cleared; }
    bool ShowOnMonitor(int32_t frame) override
    {
        // True asks the player for a render. A frame already in the cache needs none, and with
        // wantsRender off the client asks for nothing.
        return wantsRender && std::find(cache.begin(), cache.end(), frame) == cache.end();
    }

    Host& host;
    std::vector<Call> calls;
    std::vector<int32_t> offered, cache, shown, renderedAt;
    std::vector<std::pair<int32_t, int32_t>> ranges;
    std::function<void(size_t)> onStore;
    // More frames than the previews in these tests offer, so it limits nothing until a test lowers
    // it.
    uint32_t capacity = 1000;
    int cleared = 0;
    bool wantsRender = false;
};

// Runs on from test to test without a reset; only the difference between two readings matters.
uint32_t g_ticks = 0;
// Each look at the clock is 50 ms later.
uint32_t SteppingTicks() { return g_ticks += 50; }
// Counted in bytes. Tests that care set it as a multiple of FrameBytes().
uint64_t g_budget = 0;
uint64_t TestBudget() { return g_budget; }

// Everything waiting in the thread's queue, taken off it.
std::vector<UINT> TakeQueue()
{
    std::vector<UINT> taken;
    MSG msg;
    // The count bounds the loop because PeekMessage does not take a WM_PAINT off the queue while
    // its window still has an area to redraw.
    for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
        taken.push_back(msg.message);
    return taken;
}

class PlayerTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // Both sources are static, so the old values are saved here and put back in TearDown;
        // otherwise later tests would run on the stepping clock.
        savedTicks = CPlayerTimer::tickSource;
        savedBudget = CPlayer::memoryBudget;
        CPlayerTimer::tickSource = SteppingTicks;
        CPlayer::memoryBudget = TestBudget;
        // One tebibyte, so memory sets no limit unless a test lowers it.
        g_budget = uint64_t(1) << 40;
        // A key press or click left in the queue would count as an abort in the test's first
        // preview.
        TakeQueue();
        // The player has to exist first: the client registers with it while being built, without a
        // call to AddClient here.
        player.reset(new CPlayer(Doc()));
        client.reset(new RecordingClient(host));
    }
    void TearDown() override
    {
        // Reverse of the set-up: the client signs off from the player as it is destroyed, so it
        // goes while the player is still there.
        client.reset();
        player.reset();
        CPlayerTimer::tickSource = savedTicks;
        CPlayer::memoryBudget = savedBudget;
        TakeQueue();
        EditorFixture::TearDown();
    }
    std::vector<int32_t> Played() const
    {
        // Keeps the frames in the order they were played and drops the other notices.
        std::vector<int32_t> frames;
        for (const Call& c : client->calls)
            if (c.what == "played")
                frames.push_back(c.frame);
        return frames;
    }
    // The host frame's size in memory, with the height widened to 64 bits before the
    // multiplication. Tests multiply it to state a budget in frames.
    uint64_t FrameBytes() { return uint64_t(host.GetFrameWorld()->Height()) * host.GetFrameWorld()->rowBytes; }

    std::unique_ptr<CPlayer> player;
    std::unique_ptr<RecordingClient> client;
    CPlayerTimer::TickSource savedTicks = nullptr;
    uint64_t (*savedBudget)() = nullptr;
};

// The client counts from its construction, and adding it again changes nothing. Destroying it must
// also clear the progress role, or the player would keep a pointer to a dead client.
TEST_F(PlayerTest, ClientsRegisterOnceAndLeaveWithTheirProgressRole)
{
    EXPECT_EQ(CPlayer::Current(), player.get());
    EXPECT_EQ(player->CountClients(), 1u);
    player->AddClient(client.get());
    EXPECT_EQ(player->CountClients(), 1u);
    client->SetPlayerOption();
    EXPECT_EQ(player->GetProgressClient(), client.get());
    client.reset();
    EXPECT_EQ(player->CountClients(), 0u);
    EXPECT_EQ(player->GetProgressClient(), nullptr);
    player.reset();
    EXPECT_EQ(CPlayer::Current(), nullptr);
}

TEST_F(PlayerTest, PlaybackShowsEachFrameAfterTheStartAndLeavesTheHostFrameAlone)
{
    // ticks is the number of SpendTime calls, and played lists one frame for each. In the last row
    // a loop from frame 1 shows 2 and 3, then wraps to 0.
    struct Case {
        int32_t lastFrame, start;
        uint8_t mode;
        int ticks;
        std::vector<int32_t> played;
    };
    const Case cases[] = {
        {3, 0, 1, 7, {1, 2, 3, 2, 1, 0, 1}},  // ping-pong: each end once per pass
        {10, 5, 1, 1, {6}},
        {3, 3, 1, 1, {1}},  // from the last frame it goes on from the beginning
        {3, 1, 2, 5, {2, 3, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        // The value passed is the last frame's number: with 3 the frames run from 0 to 3.
        host.SetFrameCountForTest(c.lastFrame);
        host.SetCurrentFrame(c.start, false);
        host.GetUserPrefs().playbackMode = c.mode;
        // Emptied so that front() below is this run's first notice and not one from the case
        // before.
        client->calls.clear();
        player->StartPlayback();
        ASSERT_TRUE(player->IsPlaying());
        for (int i = 0; i < c.ticks; ++i)
            player->SpendTime(EventRecord());
        EXPECT_EQ(Played(), c.played) << "from " << c.start << " of " << c.lastFrame;
        EXPECT_EQ(client->calls.front(), (Call{"started", -1}));
        EXPECT_EQ(host.GetCurrentFrame(), c.start);  // each tick puts the frame back
        player->StopPlayback();
        // The stop moves the document's frame, which shows at once.
        ASSERT_GE(client->calls.size(), 2u);
        EXPECT_EQ(client->calls[client->calls.size() - 2], (Call{"stopped", -1}));
        EXPECT_EQ(client->calls.back(), (Call{"changed", c.played.back()}));
        EXPECT_EQ(host.GetCurrentFrame(), c.played.back());
        EXPECT_FALSE(client->started);
    }
}

// Of the three ticks from frame 1, one shows frame 2, the last. The others show nothing more and
// must leave the player stopped, with the document on frame 2 although playback itself does not
// move it.
TEST_F(PlayerTest, PlayOnceStopsAfterTheLastFrame)
{
    host.SetFrameCountForTest(2);
    host.SetCurrentFrame(1, false);
    host.GetUserPrefs().playbackMode = 0;
    player->TogglePlayback();
    for (int i = 0; i < 3; ++i)
        player->SpendTime(EventRecord());
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(Played(), (std::vector<int32_t>{2}));
    EXPECT_EQ(host.GetCurrentFrame(), 2);
}

TEST_F(PlayerTest, RamPreviewCachesWhatTheBudgetHoldsAndPlaysItOnce)
{
    host.SetFrameCountForTest(9);
    host.frameRate = 10.0f;
    host.GetUserPrefs().playbackMode = 0;
    Doc().SetCurrentFrame(2, false);
    // Room for four and a half frames. The half is dropped, so four frames from the current one
    // are offered, 2, 3, 4 and 5, though the document runs to 9.
    g_budget = 4 * FrameBytes() + FrameBytes() / 2;
    client->wantsRender = true;
    client->SetPlayerOption();
    // Registers with the player as well but does not hold the progress role. Its cache is cleared
    // for the preview, while the target keeps its own.
    RecordingClient other(host);

    client->StartRamPreview();

    EXPECT_EQ(client->offered, (std::vector<int32_t>{2, 3, 4, 5}));
    EXPECT_EQ(client->cache, (std::vector<int32_t>{2, 3, 4, 5}));
    EXPECT_EQ(client->renderedAt, client->cache);  // each frame rendered at its own time
    // Caching stores the frames, then playback passes over them once; a frame already held lands
    // in shown.
    EXPECT_EQ(client->shown, (std::vector<int32_t>{2, 3, 4, 5}));
    // The progress range spans the first to the last cached frame and is set to 0, 0 at the end.
    EXPECT_EQ(client->ranges, (std::vector<std::pair<int32_t, int32_t>>{{2, 5}, {0, 0}}));
    ASSERT_GE(client->calls.size(), 2u);
    EXPECT_EQ(client->calls[client->calls.size() - 2], (Call{"finished", -1}));
    EXPECT_EQ(client->calls.back(), (Call{"changed", 2}));  // back where it started
    EXPECT_EQ(client->cleared, 0);
    EXPECT_EQ(other.cleared, 1);
    EXPECT_EQ(host.GetCurrentFrame(), 2);
    EXPECT_FALSE(player->IsCaching());

    // A second preview renders only what the cache lacks.
    client->renderedAt.clear();
    client->shown.clear();
    // Room for six frames makes the range 2 to 7. Four are held, which leaves two renders, 6 and
    // 7. If caching handed the held ones to the client again, they would appear twice in shown.
    g_budget = 6 * FrameBytes();
    client->StartRamPreview();
    EXPECT_EQ(client->renderedAt, (std::vector<int32_t>{6, 7}));
    EXPECT_EQ(client->shown, (std::vector<int32_t>{2, 3, 4, 5, 6, 7}));
}

// With no frame after the current one, or no room for a single frame, the target hears of no end.
// A target that takes 0 frames has already had CacheRangeStarted, so it gets CacheFinished to
// match.
TEST_F(PlayerTest, RamPreviewThatCannotStartTellsOnlyARefusingTarget)
{
    struct Case {
        const char* name;
        int32_t current;
        uint64_t budgetFrames;
        uint32_t capacity;
        bool finished;
    };
    const Case cases[] = {
        {"at the last frame", 9, 100, 100, false},
        {"no memory for a frame", 0, 0, 100, false},
        {"target holds nothing", 0, 100, 0, true},
    };
    host.SetFrameCountForTest(9);
    for (const Case& c : cases) {
        // Done before calls is emptied, so a notice of this move cannot pass for one of the
        // preview's.
        host.SetCurrentFrame(c.current, false);
        g_budget = c.budgetFrames * FrameBytes();
        client->capacity = c.capacity;
        client->calls.clear();
        client->wantsRender = true;
        player->RunRamPreview(client.get());
        EXPECT_TRUE(client->cache.empty()) << c.name;
        EXPECT_EQ(!client->calls.empty() && client->calls.back().what == "finished", c.finished) << c.name;
    }
}

TEST_F(PlayerTest, KeyDuringCachingEndsItAndLeavesOtherMessagesQueued)
{
    host.SetFrameCountForTest(9);
    host.GetUserPrefs().playbackMode = 2;  // a loop would play until a key
    client->wantsRender = true;
    // The first store queues an application message and a quit request, which the player must
    // leave alone; the second queues a key press. The cache then ends with frames 0 and 1, so the
    // queue is looked at between renders.
    client->onStore = [](size_t stored) {
        if (stored == 1) {
            PostThreadMessageA(GetCurrentThreadId(), WM_APP + 7, 0, 0);
            PostQuitMessage(3);
        }
        if (stored == 2)
            PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, VK_SPACE, 0);
    };
    player->RunRamPreview(client.get());
    EXPECT_EQ(client->cache, (std::vector<int32_t>{0, 1}));
    // An abort while caching also cancels the playback that would have followed.
    EXPECT_TRUE(client->shown.empty());
    EXPECT_NE(std::find(client->calls.begin(), client->calls.end(), Call{"finished", -1}), client->calls.end());

    // The key press was used up by the abort. The quit request must outlive the preview, or the
    // application's loop would not learn that it should end.
    const std::vector<UINT> left = TakeQueue();
    EXPECT_NE(std::find(left.begin(), left.end(), UINT(WM_APP + 7)), left.end());
    EXPECT_NE(std::find(left.begin(), left.end(), UINT(WM_QUIT)), left.end());
    EXPECT_EQ(std::find(left.begin(), left.end(), UINT(WM_KEYDOWN)), left.end());
}

// UserAborted takes a press off the queue and answers true; for other messages it answers false
// and leaves them. So 0 messages remain after a press and 1 after the rest. The release
// WM_RBUTTONUP counts as a press here, while WM_KEYUP does not.
TEST_F(PlayerTest, OnlyPressesCountAsAnAbort)
{
    struct Case {
        UINT message;
        bool aborts;
    };
    const Case cases[] = {
        {WM_KEYDOWN, true},        {WM_SYSKEYDOWN, true},  {WM_SYSCHAR, true},     {WM_LBUTTONDOWN, true},
        {WM_RBUTTONUP, true},      {WM_MBUTTONDBLCLK, true}, {WM_NCLBUTTONDOWN, true}, {WM_NCMBUTTONDBLCLK, true},
        {WM_KEYUP, false},         {WM_CHAR, false},       {WM_MOUSEMOVE, false},  {WM_TIMER, false},
        {WM_SYSKEYUP, false},      {WM_MOUSEWHEEL, false},
    };
    for (const Case& c : cases) {
        PostThreadMessageA(GetCurrentThreadId(), c.message, 0, 0);
        EXPECT_EQ(player->UserAborted(), c.aborts) << std::hex << c.message;
        const std::vector<UINT> left = TakeQueue();
        EXPECT_EQ(left.size(), c.aborts ? 0u : 1u) << std::hex << c.message;
    }
    // An empty queue is no abort either.
    EXPECT_FALSE(player->UserAborted());
}

TEST_F(PlayerTest, BroadcastsInvalidateCachesAndAskForAnUpdate)
{
    struct Case {
        MessageT message;
        int32_t item;  // for 'Prfs'
        bool clears, updates;
    };
    const Case cases[] = {
        {msg_KeyFrameCreated, 0, true, true},
        {msg_DurationChanged, 0, true, true},
        {msg_ValueChanged, 0, true, true},
        {msg_CurrentFrameChanged, 0, false, true},
        {msg_NodeSelectionChanged, 0, false, false},
        {msg_KeyFrameSelectionChanged, 0, false, false},
        {msg_TrackRenamed, 0, false, false},
        {UserPrefs::ChangedMessage, 18, true, true},
        {UserPrefs::ChangedMessage, 19, true, true},
        {UserPrefs::ChangedMessage, 20, true, true},
        {UserPrefs::ChangedMessage, 2, false, true},
        {UserPrefs::ChangedMessage, 10, false, true},
        {UserPrefs::ChangedMessage, 40, false, false},
    };
    for (const Case& c : cases) {
        // Uses up an update still pending from the case before, so what calls holds afterwards
        // comes from this message alone.
        player->UpdateIdle();
        client->calls.clear();
        client->cleared = 0;
        // A preference change reaches the player through the preferences' own broadcast, which
        // carries the item number; the other messages are handed over directly. Items 18 to 20
        // make cached frames stale, 2 and 10 need just a new picture, and 40 needs neither.
        if (c.message == UserPrefs::ChangedMessage)
            host.GetUserPrefs().MarkChanged(true, c.item);
        else
            player->ListenToMessage(c.message, nullptr);
        // Value and frame changes update at once (Alt is not held here); the rest wait for idle.
        player->UpdateIdle();
        EXPECT_EQ(client->cleared > 0, c.clears) << c.message << " item " << c.item;
        EXPECT_EQ(!client->calls.empty(), c.updates) << c.message << " item " << c.item;
    }
}

TEST_F(PlayerTest, IdleUpdateRendersOnceWhenAClientAsksAndRestoresTheQuality)
{
    RecordingClient second(host);
    client->wantsRender = true;
    second.wantsRender = true;
    // The recording filter notes its renders in a static list, so the list's size counts how often
    // the tree was rendered.
    Tracks().CreateTrack('filt', RecordingFilter::kNumber, 1);
    RecordingFilter::renderOrder.clear();
    host.GetUserPrefs().previewQuality = 2;
    Doc().SetCurrentFrame(4, false);
    player->UpdateIdle();
    // Both clients lack frame 4 and ask for it, yet one render serves the two: each hears of the
    // change once and the filter runs once.
    EXPECT_EQ(client->calls, (std::vector<Call>{{"changed", 4}}));
    EXPECT_EQ(second.calls, (std::vector<Call>{{"changed", 4}}));
    EXPECT_FALSE(player->NeedsUpdate());
    EXPECT_EQ(RecordingFilter::renderOrder.size(), 1u);
    // The preference must read as it did before the update, whatever quality the render used.
    EXPECT_EQ(host.GetUserPrefs().previewQuality, 2);
    player->UpdateIdle();
    EXPECT_EQ(client->calls.size(), 1u);  // nothing new to show
    EXPECT_EQ(RecordingFilter::renderOrder.size(), 1u);
}

// A mouse drag in progress, as a pane's tracker would hold it.
class Drag : public XTrackable, public XTrackOwner {
public:
    Drag()
        : mWindow(CreateWindowExA(0, "STATIC", "drag", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr))
    {
        // The member initializer has already made the window, so GetTrackWindow has a handle to
        // give from here on.
        BeginTracking(this);
    }
    ~Drag() override
    {
        // Tracking ends before the window goes, so it does not outlast the handle it refers to.
        EndTracking();
        DestroyWindow(mWindow);
    }
    HWND GetTrackWindow() const override { return mWindow; }

private:
    HWND mWindow;
};

TEST_F(PlayerTest, RenderDuringADragIsDraftAndIsRedoneAfterIt)
{
    Tracks().CreateTrack('filt', RecordingFilter::kNumber, 1);
    client->wantsRender = true;
    struct Case {
        int16_t quality;
        size_t rendersAfterDrag;
    };
    // With quality 2 the draft made during the drag is followed by one render in full quality.
    // With 1 the draft is already what the user asked for, so the count is 0.
    const Case cases[] = {{2, 1}, {1, 0}};  // a draft preference needs no second render
    for (const Case& c : cases) {
        host.GetUserPrefs().previewQuality = c.quality;
        player->UpdateIdle();
        RecordingFilter::renderOrder.clear();
        {
            // The drag lasts as long as this block. Its destructor ends the tracking, which lets
            // the next UpdateIdle redo the picture.
            Drag drag;
            ASSERT_TRUE(XTrackable::IsAnyTracking());
            // A value change renders at once, without waiting for UpdateIdle, so the count is
            // checked straight after it.
            player->ListenToMessage(msg_ValueChanged, nullptr);
            EXPECT_EQ(RecordingFilter::renderOrder.size(), 1u);
            EXPECT_EQ(host.GetUserPrefs().previewQuality, c.quality);
            player->UpdateIdle();  // still dragging: nothing more
            EXPECT_EQ(RecordingFilter::renderOrder.size(), 1u);
        }
        RecordingFilter::renderOrder.clear();
        player->UpdateIdle();
        EXPECT_EQ(RecordingFilter::renderOrder.size(), c.rendersAfterDrag) << c.quality;
        // The redo happens once; a further idle call must not add another.
        player->UpdateIdle();
        EXPECT_EQ(RecordingFilter::renderOrder.size(), c.rendersAfterDrag) << c.quality;
    }
}

}  // namespace

namespace {

std::vector<bool> gWaitCursorAtRender;

// Stands in for the video-level clamp, which each render calls while it draws.
void NoteWaitCursor(PixWorld*, Host*)
{
    // LoadCursor returns the shared system cursor, so comparing the handles is enough to tell
    // whether the wait cursor is set.
    gWaitCursorAtRender.push_back(GetCursor() == LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
}

}  // namespace

// Of a playback's renders only the first, which may take long, shows the wait cursor; each new
// playback's first does again.
TEST_F(PlayerTest, OnlyThePlaybacksFirstRenderShowsTheWaitCursor)
{
    host.callKind = TestHost::kSetupCall;
    host.SetFrameCountForTest(10);
    host.SetCurrentFrame(0, false);
    host.GetUserPrefs().playbackMode = 2;
    host.GetUserPrefs().colorSafeOutput = 1;
    client->wantsRender = true;
    EffectContext::SetVideoLevelClamp(NoteWaitCursor);
    gWaitCursorAtRender.clear();
    // Two runs of four renders give eight entries; the second shows that the first-render rule
    // starts afresh with a new playback.
    for (int run = 0; run < 2; ++run) {
        player->StartPlayback();
        for (int i = 0; i < 3; ++i)
            player->SpendTime(EventRecord());
        player->StopPlayback();
    }
    // The hook is static and would otherwise go on adding to the list in later tests.
    EffectContext::SetVideoLevelClamp(nullptr);
    // Each run: its first frame, two more, then the render of the stop's current frame, which is
    // no playback's and shows the cursor as any update does.
    EXPECT_EQ(gWaitCursorAtRender, (std::vector<bool>{true, false, false, true, true, false, false, true}));
}
