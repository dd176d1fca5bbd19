/*
 * Checks that an image composited in horizontal bands, shared between a worker pool and the
 * calling thread, gives the same pixels as one plain CompositeLit call. The images are filled from
 * formulas of row and column, so source, frame and expected result can be rebuilt at will. An
 * observer installed in MPComposite notes each band with its thread in a list under a lock, and
 * the tests read that list to check how the rows were cut and who ran them. The observer, the
 * processor count and the forced post failures are global switches, so the fixture resets them
 * after each test. Composites run under a time limit, so a wait that never ends becomes a failed
 * test.
 */
#include "imaging/MPComposite.h"
#include "imaging/PixWorldCompositor.h"

#include "imaging/JobBatch.h"
#include "imaging/WorkerPool.h"
#include "shapes/BaseLight.h"
#include "tests/support/BoundedRun.h"
#include "tests/support/PixWorldHelpers.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

namespace {

// Well above the 3 seconds that StallPoolThreads waits at most, so a stalled pool thread gives up
// before this limit is reached.
const DWORD kBoundMs = 20000;

// One band as the observer saw it: the destination rows it covers, the source rectangle it was
// given and the thread that ran it.
struct BandRun {
    Rect band;
    Rect source;
    DWORD thread;
};

// Guards gRuns, which pool threads and the calling thread append to at the same time.
std::mutex gRunsLock;
std::vector<BandRun> gRuns;

// Called on the thread that runs the band, so the current thread id is the band's own.
void RecordRun(const MPComposite& job)
{
    std::lock_guard<std::mutex> hold(gRunsLock);
    gRuns.push_back({job.bandRect, job.sourceRect, GetCurrentThreadId()});
}

// Shades from the position alone, so it may run on any thread.
class RampLight : public BaseLight {
public:
    RampLight() { effectFlags[1] = 1; }
    void ShadePixel(uint32_t* pixel, float row, float column) override
    {
        // Adds 0 to 63 to each colour channel: row 10, column 4 gives 34, that is 0x22 three times
        // over. A carry may run from one channel into the next, but the masks put the pixel's own
        // alpha back. The position must therefore be the one in the whole frame, not in the band,
        // for the bands to match.
        uint32_t add = uint32_t(int(row) * 3 + int(column)) & 0x3F;
        *pixel = (*pixel & 0xFF000000u) | ((*pixel + add * 0x010101u) & 0x00FFFFFFu);
    }
};

// Takes ints in the order top, left, bottom, right and narrows them to the 16 bits of Rect.
Rect MakeRect(int top, int left, int bottom, int right)
{
    return Rect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

// Takes a plain function pointer, so a lambda passed here cannot capture anything.
void Fill(PixWorld& world, uint32_t (*f)(int y, int x))
{
    for (int y = 0; y < world.Height(); ++y)
        for (int x = 0; x < world.Width(); ++x)
            world.PixelRow(y)[x] = f(y, x);
}

uint32_t SourceAt(int y, int x)
{
    // Alphas 0, 255 and in between, so every branch of the over blend is used.
    uint32_t a = (x % 5 == 0) ? 0u : (x % 5 == 1) ? 255u : uint32_t((x * 31 + y * 17) & 0xFF);
    // Packed as alpha, red, green, blue from the top byte down. Row 2, column 3 gives alpha 127,
    // red 18, green 15, blue 1: 0x7F120F01. Neighbouring rows differ, so a band that reads the
    // wrong source row shows up.
    return (a << 24) | (uint32_t((y * 9) & 0xFF) << 16) | (uint32_t((x * 5) & 0xFF) << 8) | uint32_t((x ^ y) & 0xFF);
}

uint32_t FrameAt(int y, int x)
{
    // Alpha goes by row here and by column in SourceAt, so clear, opaque and partial source pixels
    // each meet clear, opaque and partial frame pixels.
    uint32_t a = (y % 4 == 0) ? 0u : (y % 4 == 1) ? 255u : uint32_t((y * 13 + x) & 0xFF);
    return (a << 24) | (uint32_t((x * 3) & 0xFF) << 16) | (uint32_t((y * 7) & 0xFF) << 8) | uint32_t((x + y) & 0xFF);
}

// The whole source laid over the whole frame at full opacity, on one thread: the frame a banded
// composite must give.
void PaintWholeFrameCase(PixWorld& source, PixWorld& expected, PixWorld& frame)
{
    Fill(source, SourceAt);
    Fill(expected, FrameAt);
    Fill(frame, FrameAt);
    Rect bounds;
    source.GetBounds(&bounds);
    // The reference is painted by the same compositor code in a single call, so a difference can
    // only come from the cutting into bands.
    source.CompositeLit(&expected, nullptr, bounds, bounds, 255, nullptr);
}

// Only the top byte carries the mask. Every third column is fully open; elsewhere the value
// varies, as at row 1, column 1, where it is 12.
uint32_t MaskAt(int y, int x)
{
    return uint32_t(((x * 7 + y * 3) % 3 == 0) ? 255 : (x * 11 + y) & 0xFF) << 24;
}

using pixworld_test::Pixels;

// Installs the recording observer for each test and puts the global switches back afterwards, also
// when an assertion ended the test early.
class BandCompositeTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::lock_guard<std::mutex> hold(gRunsLock);
        gRuns.clear();
        MPComposite::SetRunObserverForTest(RecordRun);
    }
    void TearDown() override
    {
        MPComposite::SetRunObserverForTest(nullptr);
        SetProcessorCountOverride(0);
        SetJobPostFailuresForTest(0);
    }

    // The banded composite on a thread of its own, bounded, with the machine claiming 4 processors.
    DWORD InBands(Host* host, PixWorld* source, PixWorld* destination, PixWorld* mask, Rect sourceRect,
                  Rect destinationRect, uint16_t opacity, BaseLight* light)
    {
        // Set inside the lambda, since the composite runs on the bounded thread and not on the
        // test's own; tests compare it with the threads in gRuns.
        DWORD caller = 0;
        SetProcessorCountOverride(4);
        EXPECT_TRUE(bounded_run::FinishesWithin(kBoundMs, [&] {
            caller = GetCurrentThreadId();
            PixWorldCompositor compositor(host);
            compositor.CompositeInBands(source, destination, mask, sourceRect, destinationRect, opacity, light);
        }));
        SetProcessorCountOverride(0);
        return caller;
    }

    // Bands finish in no fixed order, so the copy is sorted by top row; index k is then the k-th
    // band from the top.
    std::vector<BandRun> Runs()
    {
        std::lock_guard<std::mutex> hold(gRunsLock);
        std::vector<BandRun> runs = gRuns;
        std::sort(runs.begin(), runs.end(), [](const BandRun& a, const BandRun& b) { return a.band.top < b.band.top; });
        return runs;
    }
};

TEST_F(BandCompositeTest, BandsGiveTheSamePixelsAsThePlainComposite)
{
    struct Case {
        const char* name;
        Rect destinationRect;
        Rect sourceRect;
        uint16_t opacity;
        bool withMask;
        bool withLight;
    };
    // The rectangles that stick out above or to the left force the source to move along with the
    // clipped destination: a top of -13 means that the first visible row shows source row 13. The
    // last case has 3 rows, too few to be cut.
    const Case cases[] = {
        {"whole frame", MakeRect(0, 0, 120, 90), MakeRect(0, 0, 120, 90), 255, false, false},
        {"inside, half opacity", MakeRect(7, 5, 107, 60), MakeRect(3, 2, 103, 57), 128, false, false},
        {"above and left of the frame", MakeRect(-13, -9, 87, 41), MakeRect(0, 0, 100, 50), 255, false, true},
        {"below and right of the frame", MakeRect(50, 60, 150, 110), MakeRect(0, 0, 100, 50), 200, true, false},
        {"mask and light", MakeRect(-2, 3, 118, 88), MakeRect(1, 1, 121, 86), 255, true, true},
        {"under 4 rows", MakeRect(40, 0, 43, 90), MakeRect(5, 0, 8, 90), 255, true, true},
    };
    Rect frameBounds = MakeRect(0, 0, 120, 90), sourceBounds = MakeRect(0, 0, 125, 95);
    PixWorld source(&sourceBounds), mask(&frameBounds);
    Fill(source, SourceAt);
    Fill(mask, MaskAt);
    RampLight light;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PixWorld* m = c.withMask ? &mask : nullptr;
        BaseLight* l = c.withLight ? &light : nullptr;
        PixWorld expected(&frameBounds);
        Fill(expected, FrameAt);
        source.CompositeLit(&expected, m, c.sourceRect, c.destinationRect, c.opacity, l);
        // One processor means a host without a pool, four a host with one; both paths must give
        // the expected frame.
        for (int processors : {1, 4}) {
            TestHost host(processors);
            ASSERT_EQ(host.GetWorkerPool() != nullptr, processors > 1);
            PixWorld frame(&frameBounds);
            Fill(frame, FrameAt);
            InBands(&host, &source, &frame, m, c.sourceRect, c.destinationRect, c.opacity, l);
            EXPECT_EQ(Pixels(frame), Pixels(expected)) << processors << " processors";
        }
    }
    // A worked pixel: half-transparent red over opaque black gives R = (255 x 128) >> 8.
    Rect one = MakeRect(0, 0, 8, 8);
    PixWorld red(&one), black(&one);
    Fill(red, [](int, int) { return 0x80FF0000u; });
    Fill(black, [](int, int) { return 0xFF000000u; });
    TestHost host(4);
    InBands(&host, &red, &black, nullptr, one, one, 255, nullptr);
    EXPECT_EQ(black.PixelRow(5)[3], 0xFF7F0000u);
}

TEST_F(BandCompositeTest, AHundredRowClipOnFourProcessorsIsFourBandsAShare)
{
    // Source and destination start at different rows, 10 and 50, so mixing up the two offsets
    // cannot go unnoticed.
    Rect frameBounds = MakeRect(0, 0, 200, 30), sourceBounds = MakeRect(0, 0, 110, 30);
    PixWorld source(&sourceBounds), frame(&frameBounds);
    Fill(source, SourceAt);
    Fill(frame, FrameAt);
    // Four processors: four shares, three for the pool's threads and one for the calling thread,
    // and 16 bands of 100 / 16 = 6 rows, the last taking the 10 left.
    TestHost host(4);
    ASSERT_EQ(host.GetWorkerPool()->ShareCount(), 4);
    DWORD caller = InBands(&host, &source, &frame, nullptr, MakeRect(10, 0, 110, 30), MakeRect(50, 0, 150, 30), 255,
                           nullptr);
    std::vector<BandRun> runs = Runs();
    ASSERT_EQ(runs.size(), 16u);
    for (size_t k = 0; k < runs.size(); ++k) {
        SCOPED_TRACE(k);
        // Band 2, for example, covers rows 62 to 68 and starts at source row 22. Only the last
        // band differs in height, from 140 to 150.
        EXPECT_EQ(runs[k].band.top, 50 + int(k) * 6);
        EXPECT_EQ(runs[k].band.bottom, k == 15 ? 150 : 50 + int(k + 1) * 6);
        EXPECT_EQ(runs[k].band.left, 0);
        EXPECT_EQ(runs[k].band.right, 30);
        // The source follows the band; its bottom-right stays the caller's.
        EXPECT_EQ(runs[k].source.top, 10 + int(k) * 6);
        EXPECT_EQ(runs[k].source.bottom, 110);
    }
    // The first band is the calling thread's, whichever thread wakes first.
    EXPECT_EQ(runs[0].thread, caller);
}

namespace {

// Pool threads that stall on their first band until the calling thread has run the rest.
volatile LONG gStallCaller = 0;
// Counts the bands run by the calling thread; the pool threads poll it.
volatile LONG gCallerRuns = 0;
LONG gCallerRunsAwaited = 0;

// Records the band before any waiting, so a stalled band is still counted. The wait ends after 3
// seconds even if the caller never reaches its count; the test then fails on that count instead of
// hanging. The unsigned difference of tick counts stays right when the counter wraps.
void StallPoolThreads(const MPComposite& job)
{
    RecordRun(job);
    if (LONG(GetCurrentThreadId()) == gStallCaller) {
        InterlockedIncrement(&gCallerRuns);
        return;
    }
    const DWORD start = GetTickCount();
    while (gCallerRuns < gCallerRunsAwaited && GetTickCount() - start < 3000)
        Sleep(1);
}

}  // namespace

TEST_F(BandCompositeTest, BandsOfAStalledPoolThreadAreTakenByTheCallingThread)
{
    Rect frameBounds = MakeRect(0, 0, 160, 40);
    PixWorld source(&frameBounds), expected(&frameBounds), frame(&frameBounds);
    PaintWholeFrameCase(source, expected, frame);
    // 16 bands; each of the 3 pool threads holds at most one, so the caller runs at least 13.
    gCallerRuns = 0;
    // 16 bands less one held by each of 3 pool threads.
    gCallerRunsAwaited = 13;
    MPComposite::SetRunObserverForTest(StallPoolThreads);
    TestHost host(4);
    // InBands is not used here, because the thread's id has to be published from inside the
    // bounded call.
    SetProcessorCountOverride(4);
    EXPECT_TRUE(bounded_run::FinishesWithin(kBoundMs, [&] {
        // This must come before the composite starts: until the id is known, the calling thread
        // would be taken for a pool thread and wait for itself.
        InterlockedExchange(&gStallCaller, LONG(GetCurrentThreadId()));
        PixWorldCompositor compositor(&host);
        compositor.CompositeInBands(&source, &frame, nullptr, frameBounds, frameBounds, 255, nullptr);
    }));
    SetProcessorCountOverride(0);
    EXPECT_EQ(Runs().size(), 16u);
    EXPECT_GE(gCallerRuns, 13);
    EXPECT_EQ(Pixels(frame), Pixels(expected));
}

TEST_F(BandCompositeTest, BandEdgesFollowTheBandCount)
{
    // Lists the top of each band and then the clip's bottom, so n bands give n + 1 edges and the
    // last band takes the remainder.
    auto evenEdges = [](int top, int bands, int height, int bottom) {
        std::vector<int32_t> e;
        for (int k = 0; k < bands; ++k)
            e.push_back(top + k * height);
        e.push_back(bottom);
        return e;
    };
    EXPECT_EQ(PixWorldCompositor::BandEdges(0, 480, 12), evenEdges(0, 12, 40, 480));
    EXPECT_EQ(PixWorldCompositor::BandEdges(0, 100, 12), evenEdges(0, 12, 8, 100));
    // 30 rows in 12 bands would be 2 rows each, so the height is raised to 4 and the count falls
    // to 30 / 4 = 7.
    EXPECT_EQ(PixWorldCompositor::BandEdges(20, 50, 12), evenEdges(20, 7, 4, 50));  // the last 6 rows
    EXPECT_EQ(PixWorldCompositor::BandEdges(0, 486, 5), evenEdges(0, 5, 97, 486));  // the last 98 rows
    EXPECT_EQ(PixWorldCompositor::BandEdges(0, 7, 4), evenEdges(0, 1, 7, 7));
    // Too few rows to cut: one band, never a division by zero.
    EXPECT_EQ(PixWorldCompositor::BandEdges(5, 8, 4), (std::vector<int32_t>{5, 8}));
    EXPECT_EQ(PixWorldCompositor::BandEdges(5, 6, 4), (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(PixWorldCompositor::BandEdges(0, 480, 0), (std::vector<int32_t>{0, 480}));
    // No rows at all give an empty list rather than one empty band.
    EXPECT_TRUE(PixWorldCompositor::BandEdges(5, 5, 4).empty());
    EXPECT_TRUE(PixWorldCompositor::BandEdges(9, 5, 4).empty());
}

TEST_F(BandCompositeTest, AShortOrEmptyClipIsHarmless)
{
    Rect frameBounds = MakeRect(0, 0, 40, 40);
    PixWorld source(&frameBounds), frame(&frameBounds);
    Fill(source, SourceAt);
    Fill(frame, FrameAt);
    const std::vector<uint32_t> before = Pixels(frame);
    TestHost host(4);
    // Wholly outside, and empty: nothing runs and nothing changes.
    for (Rect outside : {MakeRect(-30, 0, -1, 40), MakeRect(0, 41, 40, 80), MakeRect(60, 0, 90, 40),
                         MakeRect(10, 10, 10, 30)})
        InBands(&host, &source, &frame, nullptr, MakeRect(0, 0, 40, 40), outside, 255, nullptr);
    EXPECT_TRUE(Runs().empty());
    EXPECT_EQ(Pixels(frame), before);

    // A clip of 2 rows with a pool is one band on the calling thread.
    DWORD caller = InBands(&host, &source, &frame, nullptr, MakeRect(0, 0, 40, 40), MakeRect(38, 0, 60, 40), 255,
                           nullptr);
    std::vector<BandRun> runs = Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].thread, caller);
    // Rows 38 to 60 are clipped to the frame's last two.
    EXPECT_EQ(runs[0].band.top, 38);
    EXPECT_EQ(runs[0].band.bottom, 40);
}

TEST_F(BandCompositeTest, BandsThePoolCannotTakeRunHereAndTheWaitEnds)
{
    Rect frameBounds = MakeRect(0, 0, 96, 50);
    PixWorld source(&frameBounds), expected(&frameBounds), frame(&frameBounds);
    PaintWholeFrameCase(source, expected, frame);
    TestHost host(4);
    // Posts that fail leave their bands to the threads that were posted, or all to the calling
    // thread when none was.
    for (int failures : {2, 3}) {
        SCOPED_TRACE(failures);
        {
            std::lock_guard<std::mutex> hold(gRunsLock);
            // SetUp cleared the list only once, and each round counts its own 16 bands.
            gRuns.clear();
        }
        // The composite changes the frame in place, so it is repainted for each round.
        Fill(frame, FrameAt);
        SetJobPostFailuresForTest(failures);
        DWORD caller = InBands(&host, &source, &frame, nullptr, frameBounds, frameBounds, 255, nullptr);
        SetJobPostFailuresForTest(0);
        std::vector<BandRun> runs = Runs();
        ASSERT_EQ(runs.size(), 16u);
        std::set<DWORD> threads;
        for (size_t k = 0; k < runs.size(); ++k) {
            EXPECT_EQ(runs[k].band.top, int(k) * 6);
            threads.insert(runs[k].thread);
        }
        EXPECT_EQ(runs[0].thread, caller);
        // Of three posts to the pool, two failures leave one pool thread beside the caller, and
        // three leave the caller alone. The count may be lower, since a posted thread can wake
        // after the bands are gone.
        EXPECT_LE(threads.size(), size_t(4 - failures));
        EXPECT_EQ(Pixels(frame), Pixels(expected));
    }
}

TEST(MPComposite, StartsEmptyAndSharesTheImagesItIsGiven)
{
    MPComposite job;
    EXPECT_FALSE(job.destination.HasPixels());
    EXPECT_FALSE(job.source.HasPixels());
    EXPECT_EQ(job.bandRect.bottom, 0);
    EXPECT_EQ(job.mask, nullptr);
    EXPECT_EQ(job.light, nullptr);

    Rect bounds = MakeRect(0, 0, 4, 4);
    PixWorld source(&bounds), destination(&bounds);
    // Init takes the destination first, whereas CompositeInBands takes the source first; two
    // images of equal size would not reveal a swap by themselves, so the pixel pointers are
    // compared.
    job.Init(&destination, &source, nullptr, MakeRect(1, 1, 4, 4), MakeRect(2, 0, 4, 4), 77, nullptr);
    EXPECT_EQ(job.destination.pixels, destination.pixels);
    EXPECT_EQ(job.source.pixels, source.pixels);
    // The job only borrows the pixels; the two images above stay their owners and must outlive it.
    EXPECT_EQ(job.destination.ownsPixels, 0);
    EXPECT_EQ(job.source.ownsPixels, 0);
    EXPECT_EQ(job.opacity, 77);
    EXPECT_EQ(job.sourceRect.top, 1);
    EXPECT_EQ(job.bandRect.top, 2);
}

}  // namespace
