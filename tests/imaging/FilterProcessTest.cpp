/*
 * Runs a small row filter through FilterProcess and checks which threads ran it, how often the
 * host was polled and which pixels were written. ShiftProcess hands RunWorkers a set-up callback;
 * each ShiftWorker then moves the source one pixel down and right, adds the row number and may
 * blend a tint, while ExpectedPixel works out the untinted result on its own. Workers report to
 * the fixture's RunLog through the global gLog, which is set before each test and cleared after
 * it. The switches that make allocations or job posts fail are global too, so the fixture resets
 * them.
 */
#include "imaging/FilterProcess.h"

#include "port/LException.h"
#include "imaging/RowKernels.h"
#include "tests/support/BoundedRun.h"
#include "tests/support/PixWorldHelpers.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace {

// Milliseconds one render may take, so that a wait that never ends shows up as a failed
// expectation.
const DWORD kBoundMs = 20000;

// Gives each byte its own mix of x and y, so a wrong row, column or channel tends to show. For y =
// 2 and x = 3 the bytes are 27, 1, 10 and 5 from the lowest up: 0x050A011B.
uint32_t SourcePixel(int y, int x)
{
    return uint32_t((x * 7 + y * 3) & 0xFF) | (uint32_t((x ^ y) & 0xFF) << 8) | (uint32_t((y * 5) & 0xFF) << 16) |
           (uint32_t((x + y) & 0xFF) << 24);
}

// What the test worker writes before any tint: each byte of the source pixel one row up and
// one column left (transparent black outside), plus the row number.
uint32_t ExpectedPixel(int y, int x)
{
    uint32_t s = (y > 0 && x > 0) ? SourcePixel(y - 1, x - 1) : 0;
    uint32_t out = 0;
    // Each byte wraps on its own, with no carry into the next: at y = 3, x = 4 the source pixel
    // 0x050A011B becomes 0x080D041E. Column 0 has no source, so it holds the row number in all
    // four bytes.
    for (int shift = 0; shift < 32; shift += 8)
        out |= uint32_t(((s >> shift) + uint32_t(y)) & 0xFF) << shift;
    return out;
}

// What the workers of one test did. Pool threads write here at the same time, hence the atomics
// and the lock around the set; the tests read it once the render has returned.
struct RunLog {
    std::mutex lock;
    std::set<DWORD> threads;
    std::atomic<int> runs{0};
    std::atomic<int> aborted{0};
};

RunLog* gLog = nullptr;

// A row worker in the shape the concrete processes follow: positions in the point rows, the
// source read through the sampler record, the tint blended into each finished row, the abort
// poll between rows.
class ShiftWorker : public FilterLineSequence {
public:
    static bool failArray;

    // Lets a test make the allocation of the worker array fail. Because this form is noexcept, a
    // null return makes the new expression yield null without constructing a worker. Workers
    // declared as locals do not pass through here.
    static void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
    {
        return failArray ? nullptr : ::operator new[](size, tag);
    }
    static void operator delete[](void* p) noexcept { ::operator delete[](p); }

    void Run() override
    {
        if (gLog != nullptr) {
            ++gLog->runs;
            std::lock_guard<std::mutex> hold(gLog->lock);
            gLog->threads.insert(GetCurrentThreadId());
        }
        PixWorld* src = sampler->source;
        PixWorld* dst = process->destination;
        for (int32_t y = firstLine; y <= lastLine; ++y) {
            // Asked before the row is touched, so an abort leaves this row and the later ones of
            // the group as they were, and the finished rows complete.
            if (AbortRequested(y)) {
                if (gLog != nullptr)
                    ++gLog->aborted;
                return;
            }
            // Fills bufferLength entries, one more than the width, in 24.8: a source column of 2
            // is stored as 512. The loop below shifts the fraction away again.
            for (int32_t x = 0; x < bufferLength; ++x)
                rowBufferA[x] = MappedPoint{(y - 1) << 8, (x - 1) << 8};
            uint32_t* out = dst->PixelRow(y);
            for (int32_t x = 0; x < width; ++x) {
                int32_t sy = rowBufferA[x].v >> 8, sx = rowBufferA[x].h >> 8;
                bool inside = sy >= 0 && sy < sampler->rowCount && sx >= 0 && sx < sampler->endColumn;
                uint32_t s = inside ? src->PixelRow(sy)[sx] : 0;
                uint32_t p = 0;
                for (int shift = 0; shift < 32; shift += 8)
                    p |= uint32_t(((s >> shift) + uint32_t(y)) & 0xFF) << shift;
                out[x] = p;
            }
            if (tint) {
                // Weights run from 0 to 299 and depend on both coordinates, so a weight row mixed
                // up between workers would change the pixels. At y = 5, x = 9 the weight is (333 +
                // 55) % 300 = 88.
                for (int32_t x = 0; x < width; ++x)
                    tintWeights[x] = (x * 37 + y * 11) % 300;
                BlendColorRowWeighted(out, tintColour, width, tintWeights, tintMode, tintOpacity);
            }
        }
    }
};
bool ShiftWorker::failArray = false;

class ShiftProcess : public FilterProcess {
public:
    ShiftProcess(Host* host, PixWorld* destination, PixWorld* source, bool tintOn)
        : FilterProcess(host, destination, source), tintOn(tintOn)
    {
    }
    void Process() override
    {
        // The callback prepares one worker at a time, and returning false, when a buffer is
        // missing, stops the process before any row runs. Counting the calls lets a test tell a
        // failed worker array, where none is made, from a failed buffer.
        RunWorkers<ShiftWorker>([this](ShiftWorker& worker, int32_t) {
            ++setUps;
            InitProcessWorker(&worker, this, tintOn ? 1 : 0, 0xFF3080C0u, 4, 1, 200);
            return worker.ok != 0;
        });
    }
    bool tintOn;
    int setUps = 0;
};

Rect Bounds(int16_t width, int16_t height)
{
    // Rect takes top, left, bottom, right, so the height goes before the width.
    return Rect{0, 0, height, width};
}

void FillSource(PixWorld& world)
{
    for (int y = 0; y < world.Height(); ++y)
        for (int x = 0; x < world.Width(); ++x)
            world.PixelRow(y)[x] = SourcePixel(y, x);
}

using pixworld_test::Fill;
using pixworld_test::Pixels;

// Filled into destinations beforehand, so that pixels still holding it can be taken as not
// written.
const uint32_t kUntouched = 0x5A5A5A5Au;

class FilterProcessTest : public testing::Test {
protected:
    void SetUp() override { gLog = &log; }
    // Runs even after a fatal assertion, so no forced failure leaks into the next test. Here -1
    // and 0 turn the two injections off, and gLog is cleared before the log it points to goes
    // away.
    void TearDown() override
    {
        gLog = nullptr;
        ShiftWorker::failArray = false;
        SetWorkerAllocationFailureForTest(-1);
        SetJobPostFailuresForTest(0);
    }

    // Runs the process on a thread of its own with a bound; that thread is the calling thread.
    DWORD Render(ShiftProcess& process)
    {
        DWORD caller = 0;
        EXPECT_TRUE(bounded_run::FinishesWithin(kBoundMs, [&] {
            caller = GetCurrentThreadId();
            process.Process();
        }));
        return caller;
    }

    RunLog log;
};

TEST_F(FilterProcessTest, WorkersWriteTheirRowsOnTheCallingThreadWithoutAPool)
{
    TestHost host(1);
    Rect r = Bounds(23, 100);
    PixWorld source(&r), destination(&r);
    FillSource(source);
    Fill(destination, kUntouched);
    ShiftProcess process(&host, &destination, &source, false);
    EXPECT_EQ(process.multiprocessor, 0);
    EXPECT_EQ(process.groupCount, 1);
    EXPECT_EQ(process.ok, 1);

    DWORD caller = Render(process);
    EXPECT_EQ(log.runs.load(), 1);
    EXPECT_EQ(log.threads, std::set<DWORD>{caller});
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 23; ++x)
            ASSERT_EQ(destination.PixelRow(y)[x], ExpectedPixel(y, x)) << y << "," << x;
    // Rows 0 and 64 poll the host.
    EXPECT_EQ(host.abortPolls.load(), 2);
}

TEST_F(FilterProcessTest, PoolAndCallingThreadGiveIdenticalBytes)
{
    Rect r = Bounds(37, 480);
    PixWorld source(&r), single(&r), pooled(&r);
    FillSource(source);
    Fill(single, kUntouched);
    Fill(pooled, kUntouched);

    TestHost plain(1);
    ShiftProcess one(&plain, &single, &source, true);
    Render(one);

    // Four processors: one group for each of three pool threads and one for the calling thread.
    TestHost multi(4);
    ASSERT_NE(multi.GetWorkerPool(), nullptr);
    ShiftProcess many(&multi, &pooled, &source, true);
    EXPECT_EQ(many.multiprocessor, 1);
    EXPECT_EQ(many.groupCount, 4);
    DWORD caller = Render(many);

    // One run for the single group of the first render and four for the pooled one, whose 480 rows
    // split into groups of 120.
    EXPECT_EQ(log.runs.load(), 5);
    EXPECT_EQ(Pixels(single), Pixels(pooled));
    // The tint did something, so the comparison covers the weights too.
    EXPECT_NE(single.PixelRow(5)[9], ExpectedPixel(5, 9));
    // The calling thread ran the first group, rows 0-119, polling the host at rows 0 and 64; the
    // pool's threads ran the others and never called into the host.
    EXPECT_EQ(log.threads.count(caller), 1u);
    EXPECT_GE(log.threads.size(), 2u);
    EXPECT_EQ(multi.abortPolls.load(), 2);
}

TEST_F(FilterProcessTest, AbortStopsTheRowsOnTheCallingThread)
{
    TestHost host(1);
    // The poll at row 0 passes and the one at row 64 asks for the abort, so rows 0 to 63 are
    // finished.
    host.SetAbortAfter(1);
    Rect r = Bounds(8, 100);
    PixWorld source(&r), destination(&r);
    FillSource(source);
    Fill(destination, kUntouched);
    ShiftProcess process(&host, &destination, &source, false);
    Render(process);
    EXPECT_EQ(log.aborted.load(), 1);
    EXPECT_EQ(destination.PixelRow(63)[3], ExpectedPixel(63, 3));
    // Column 3 is a telling one to look at: in column 0, row 90 would hold 0x5A5A5A5A even if it
    // had been written, since 90 is 0x5A.
    for (int y = 64; y < 100; ++y)
        ASSERT_EQ(destination.PixelRow(y)[3], kUntouched) << y;
}

TEST_F(FilterProcessTest, WorkerArrayOutOfMemoryAlertsOnceAndLeavesTheDestination)
{
    for (int processors : {1, 4}) {
        TestHost host(processors);
        Rect r = Bounds(16, 48);
        PixWorld source(&r), destination(&r);
        FillSource(source);
        Fill(destination, kUntouched);
        ShiftWorker::failArray = true;
        ShiftProcess process(&host, &destination, &source, true);
        Render(process);
        // One alert in all, also with four processors, where several groups would have needed
        // workers.
        EXPECT_EQ(host.outOfMemoryAlerts.load(), 1) << processors;
        EXPECT_EQ(process.setUps, 0);
        EXPECT_EQ(Pixels(destination), std::vector<uint32_t>(16 * 48, kUntouched)) << processors;
    }
}

TEST_F(FilterProcessTest, AWorkerMissingAnyBufferStopsTheProcessBeforeAnyRow)
{
    // Per worker with tint: row buffer A, B, tint weights, sampler record, two flag buffers, two
    // column buffers; 8 + 3 is the second worker's sampler record.
    for (int failing : {0, 1, 2, 3, 4, 5, 6, 7, 8 + 3}) {
        TestHost host(4);
        Rect r = Bounds(16, 96);
        PixWorld source(&r), destination(&r);
        FillSource(source);
        Fill(destination, kUntouched);
        ShiftProcess process(&host, &destination, &source, true);
        // Set only once the process is built, so the count starts with the render. It is
        // zero-based and carries on from one worker to the next: 0 to 7 are the first worker's
        // buffers and 11 falls in the second's.
        SetWorkerAllocationFailureForTest(failing);
        Render(process);
        SetWorkerAllocationFailureForTest(-1);
        EXPECT_EQ(log.runs.load(), 0) << failing;
        // Unlike a failed worker array, a missing buffer raises no alert.
        EXPECT_EQ(host.outOfMemoryAlerts.load(), 0) << failing;
        EXPECT_EQ(Pixels(destination), std::vector<uint32_t>(16 * 96, kUntouched)) << failing;
    }
}

TEST_F(FilterProcessTest, InitProcessWorkerFillsTheWorkerAndItsSampler)
{
    TestHost host(1);
    Rect dr = Bounds(20, 10), sr = Bounds(7, 5);
    PixWorld source(&sr), destination(&dr);
    ShiftProcess process(&host, &destination, &source, false);

    ShiftWorker plain;
    EXPECT_EQ(plain.ok, 1);
    EXPECT_EQ(plain.tintColour, 0xFF000000u);
    InitProcessWorker(&plain, &process, 0, 0xFFFFFFFFu, 0, 1, 0);
    EXPECT_EQ(plain.ok, 1);
    EXPECT_EQ(plain.tintWeights, nullptr);

    ShiftWorker w;
    InitProcessWorker(&w, &process, 1, 0x80112233u, 7, 1, 128);
    ASSERT_EQ(w.ok, 1);
    EXPECT_EQ(w.process, &process);
    EXPECT_EQ(w.host, &host);
    EXPECT_EQ(w.width, 20);
    EXPECT_EQ(w.bufferLength, 21);
    EXPECT_EQ(w.tint, 1);
    EXPECT_EQ(w.rowOption, 1);
    EXPECT_EQ(w.tintColour, 0x80112233u);
    EXPECT_EQ(w.tintMode, 7);
    EXPECT_EQ(w.tintOpacity, 128);
    EXPECT_EQ(w.scratch, nullptr);
    ASSERT_NE(w.rowBufferA, nullptr);
    ASSERT_NE(w.rowBufferB, nullptr);
    ASSERT_NE(w.tintWeights, nullptr);
    // The buffers hold bufferLength entries.
    std::memset(w.rowBufferA, 0, 21 * sizeof(MappedPoint));
    std::memset(w.tintWeights, 0, 21 * sizeof(int32_t));

    const SamplerScratch& s = *w.sampler;
    EXPECT_EQ(s.ok, 1);
    EXPECT_EQ(s.firstColumn, 0);
    EXPECT_EQ(s.firstRow, 0);
    EXPECT_EQ(s.endColumn, 7);
    EXPECT_EQ(s.rowCount, 5);
    // The limits come from the 7 x 5 source in 24.8: 7 * 256 is 1792, its half 896, and the fold
    // limit their sum, 2688. Only rowWidth, 20, is taken from the destination.
    EXPECT_EQ(s.right, 7 * 256);
    EXPECT_EQ(s.bottom, 5 * 256);
    EXPECT_EQ(s.width24, 7 * 256);
    EXPECT_EQ(s.height24, 5 * 256);
    EXPECT_EQ(s.sourceWidth24, 1792);
    EXPECT_EQ(s.centreX24, 896);
    EXPECT_EQ(s.foldLimit24, 896 + 1792);
    EXPECT_EQ(s.width, 7);
    EXPECT_EQ(s.lastColumn, 6);
    EXPECT_EQ(s.halfWidth24, 896);
    EXPECT_EQ(s.height, 5);
    EXPECT_EQ(s.halfHeight24, 640);
    EXPECT_EQ(s.centreY24, 640);
    EXPECT_EQ(s.rowWidth, 20);
    EXPECT_EQ(s.source, &source);
    EXPECT_EQ(s.destination, &destination);
    ASSERT_NE(s.insideFlagsA, nullptr);
    ASSERT_NE(s.columnMax, nullptr);
    std::memset(s.insideFlagsB, 0, 21);
    std::memset(s.columnMin, 0, 21 * sizeof(int32_t));
}

TEST_F(FilterProcessTest, FailedPostsRunOnTheCallingThreadAndTheWaitEnds)
{
    Rect r = Bounds(12, 480);
    PixWorld source(&r), expected(&r), destination(&r);
    FillSource(source);
    Fill(expected, kUntouched);
    Fill(destination, kUntouched);
    TestHost plain(1);
    ShiftProcess reference(&plain, &expected, &source, true);
    Render(reference);
    // Drops what the reference render recorded, so the counts below belong to the render with
    // failing posts.
    log.threads.clear();
    log.runs = 0;

    TestHost host(4);
    ShiftProcess process(&host, &destination, &source, true);
    ASSERT_EQ(process.groupCount, 4);
    // Groups 1 and 2 (rows 120-359) cannot be posted: they run here with group 0.
    SetJobPostFailuresForTest(2);
    DWORD caller = Render(process);
    EXPECT_EQ(log.runs.load(), 4);
    EXPECT_EQ(log.threads.count(caller), 1u);
    EXPECT_EQ(Pixels(destination), Pixels(expected));
    // Only the groups run here poll the host: rows 0, 64, 128, 192, 256 and 320.
    EXPECT_EQ(host.abortPolls.load(), 6);

    // Every post failing still finishes.
    PixWorld again(&r);
    Fill(again, kUntouched);
    ShiftProcess all(&host, &again, &source, true);
    SetJobPostFailuresForTest(100);
    Render(all);
    EXPECT_EQ(Pixels(again), Pixels(expected));
}

TEST_F(FilterProcessTest, AParkedPoolRunsTheGroupsOnTheCallingThread)
{
    Rect r = Bounds(9, 200);
    PixWorld source(&r), destination(&r);
    FillSource(source);
    TestHost host(4);
    ShiftProcess process(&host, &destination, &source, false);
    ASSERT_EQ(process.multiprocessor, 1);
    // Parked after construction, when the process has already chosen to be multiprocessor, so the
    // render itself has to notice that the pool is gone and fall back to one group.
    host.SuspendWorkerPool();
    DWORD caller = Render(process);
    host.ResumeWorkerPool();
    // Without the pool the rows are one group, here.
    EXPECT_EQ(process.groupCount, 1);
    EXPECT_EQ(log.runs.load(), 1);
    EXPECT_EQ(log.threads, std::set<DWORD>{caller});
    for (int y = 0; y < 200; ++y)
        ASSERT_EQ(destination.PixelRow(y)[8], ExpectedPixel(y, 8)) << y;
    // Rows 0, 64, 128 and 192 start a poll.
    EXPECT_EQ(host.abortPolls.load(), 4);
}

TEST_F(FilterProcessTest, AnEmptyDestinationProducesNothing)
{
    TestHost host(4);
    Rect r = Bounds(8, 8);
    PixWorld source(&r), empty;
    ShiftProcess process(&host, &empty, &source, true);
    // No rows means no groups, and this is not an error: ok stays 1 and no worker is set up.
    EXPECT_EQ(process.groupCount, 0);
    EXPECT_EQ(process.ok, 1);
    Render(process);
    EXPECT_EQ(process.setUps, 0);
    EXPECT_EQ(log.runs.load(), 0);
    EXPECT_EQ(host.outOfMemoryAlerts.load(), 0);
}

TEST_F(FilterProcessTest, ANullHostThrowsNilP)
{
    Rect r = Bounds(4, 4);
    PixWorld world(&r);
    try {
        // The constructor itself must throw, as nothing else runs before FAIL.
        ShiftProcess process(nullptr, &world, &world, false);
        FAIL() << "no exception";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), int32_t('nilP'));
    }
}

}  // namespace
