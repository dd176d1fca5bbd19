/*
 * Checks the per-row weight table of a pixel chooser, both its layout and the mixes made from it.
 * A test makes a chooser over a small world and calls BuildSpanTable; ApplyWeightsToRow, MixRow
 * and MixPixWorlds then work from weights of 0 to 256. A mix writes into the filtered world, so
 * each run gets its own copy, and a mix made without a prebuilt table supplies the expected
 * pixels.
 */
#include "imaging/SpanTable.h"

#include "imaging/JobBatch.h"
#include "imaging/PixWorld.h"
#include "imaging/PixelChooser.h"
#include "tests/support/BoundedRun.h"
#include "tests/support/ChooserSettings.h"
#include "tests/support/PixWorldHelpers.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using chooser_settings::Colour;

uint32_t Grey(int v, int a = 255) { return uint32_t(a) << 24 | uint32_t(v) * 0x010101u; }

// A world whose pixels run through every grey level and several alphas.
std::unique_ptr<PixWorld> Gradient(int width, int height, int salt)
{
    Rect r{0, 0, int16_t(height), int16_t(width)};
    auto w = std::make_unique<PixWorld>(&r);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            w->PixelRow(y)[x] = Grey((x * 7 + y * 13 + salt) & 255, (x * 3 + y * 5 + salt) & 255);
    return w;
}

std::unique_ptr<PixWorld> Copy(const PixWorld& from)
{
    Rect r{0, 0, int16_t(from.Height()), int16_t(from.Width())};
    auto w = std::make_unique<PixWorld>(&r);
    for (int y = 0; y < from.Height(); ++y)
        for (int x = 0; x < from.Width(); ++x)
            w->PixelRow(y)[x] = from.PixelRow(y)[x];
    return w;
}

using pixworld_test::SamePixels;

// Mixes rows first to last - 1 and writes only those rows of the filtered world, so jobs with
// disjoint ranges need no lock among themselves. It owns none of its pointers, which must stay
// valid until the batch has ended.
class MixRowsJob : public Job {
public:
    MixRowsJob(PixelChooser* chooser, PixWorld* unfiltered, PixWorld* filtered, int first, int last)
        : mChooser(chooser), mUnfiltered(unfiltered), mFiltered(filtered), mFirst(first), mLast(last)
    {
    }
    void Run() override
    {
        for (int r = mFirst; r < mLast; ++r)
            mChooser->MixRow(mUnfiltered->PixelRow(r), mFiltered->PixelRow(r), mChooser->source->PixelRow(r), r);
    }

private:
    PixelChooser* mChooser;
    PixWorld* mUnfiltered;
    PixWorld* mFiltered;
    int mFirst, mLast;
};

TEST(SpanTableTest, ConstructorSetsRowSpans)
{
    SpanTable filled(3, 5, 1, 1);
    ASSERT_TRUE(filled.ok);
    EXPECT_EQ(5, filled.stride);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(1, filled.rowFlags[r]);
        EXPECT_EQ(0, filled.rowStart[r]);
        EXPECT_EQ(5, filled.rowEnd[r]);
    }
    SpanTable empty(2, 4, 0, 0);
    ASSERT_TRUE(empty.ok);
    EXPECT_EQ(0, empty.rowFlags[0]);
    EXPECT_EQ(0, empty.rowFlags[1]);
}

TEST(SpanTableTest, NoTableForAllOrNothing)
{
    auto world = Gradient(4, 2, 0);
    PixelChooser all(false, Colour(kChooseAll, 0, 0, 0), world.get());
    PixelChooser none(false, Colour(kChooseNone, 0, 0, 0), world.get());
    for (PixelChooser* c : {&all, &none}) {
        c->BuildSpanTable(0);
        EXPECT_FALSE(c->tableValid);
        EXPECT_EQ(nullptr, c->weightTable);
    }
    // A missing table has two meanings: a chooser of everything leaves the row as it was, a
    // chooser of nothing zeroes it. One array serves both calls because the first changes nothing.
    int32_t values[4] = {5, -3, 7, 9};
    all.ApplyWeightsToRow(values, 1);
    EXPECT_EQ(-3, values[1]);
    none.ApplyWeightsToRow(values, 1);
    for (int32_t v : values)
        EXPECT_EQ(0, v);
}

TEST(SpanTableTest, ApplyWeightsToRowShiftsArithmetically)
{
    // Red 100..200 softness 20: red 110 weighs 128, 150 weighs 256, 50 weighs 0.
    Rect r{0, 0, 1, 3};
    PixWorld world(&r);
    world.PixelRow(0)[0] = 0xFF000000u | 110u << 16;
    world.PixelRow(0)[1] = 0xFF000000u | 150u << 16;
    world.PixelRow(0)[2] = 0xFF000000u | 50u << 16;
    PixelChooser chooser(false, Colour(kChooseRed, 100, 200, 20), &world);

    // Before the table is built the row counts as weight 0, not as a read of a missing table.
    int32_t early[3] = {-3, 5, 7};
    chooser.ApplyWeightsToRow(early, 0);
    EXPECT_EQ(0, early[0]);
    EXPECT_EQ(0, early[1]);

    chooser.BuildSpanTable(0);
    ASSERT_TRUE(chooser.tableValid);
    // -3 * 128 is -384, and the shift gives -2 where a division by 256 would give -1, so the
    // negative value tells the two apart.
    int32_t values[3] = {-3, 5, 7};
    chooser.ApplyWeightsToRow(values, 0);
    EXPECT_EQ(-2, values[0]);   // (-3 * 128) >> 8 floors
    EXPECT_EQ(5, values[1]);
    EXPECT_EQ(0, values[2]);
    ASSERT_NE(nullptr, chooser.weightTable);
    EXPECT_EQ(128, chooser.weightTable->Row(0)[0]);
}

TEST(SpanTableTest, HardChooserTableMixesLikeItsMask)
{
    auto source = Gradient(16, 6, 3);
    auto filtered = Gradient(16, 6, 101);
    auto byMask = Copy(*filtered);
    auto byTable = Copy(*filtered);

    PixelChooser masked(false, Colour(kChooseLuminance, 40, 180, 0), source.get());
    ASSERT_FALSE(masked.soft);
    masked.MixPixWorlds(*source, *byMask);

    // A fresh chooser over the same source carries nothing over from the first mix. Softness 0
    // makes each weight 0 or 256, so the table must reproduce a plain pick between the two
    // pictures.
    PixelChooser tabled(false, Colour(kChooseLuminance, 40, 180, 0), source.get());
    tabled.BuildSpanTable(0);
    ASSERT_TRUE(tabled.tableValid);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 16; ++c) {
            const int32_t w = tabled.weightTable->Row(r)[c];
            EXPECT_TRUE(w == 0 || w == 256) << w;
        }
    tabled.MixPixWorlds(*source, *byTable);
    EXPECT_TRUE(SamePixels(*byMask, *byTable));
}

// The table is built once on this thread; pool jobs then mix disjoint rows from it at once.
TEST(SpanTableTest, PoolJobsReadingTheTableMatchTheSerialMix)
{
    TestHost host(4);
    WorkerPool* pool = host.GetWorkerPool();
    ASSERT_NE(nullptr, pool);

    const int width = 37, height = 29;
    auto source = Gradient(width, height, 5);
    auto filtered = Gradient(width, height, 77);
    const FilterGeneralSettings cases[] = {
        Colour(kChooseLuminance, 30, 200, 25),
        [] {
            FilterGeneralSettings p = Colour(kChoosePoint, 0, 12, 3);
            p.x = 18.0f;
            p.y = 14.5f;
            return p;
        }(),
    };
    for (const FilterGeneralSettings& s : cases) {
        SCOPED_TRACE(int(s.criterion));
        auto serial = Copy(*filtered);
        PixelChooser measuring(false, s, source.get());
        measuring.MixPixWorlds(*source, *serial);

        auto parallel = Copy(*filtered);
        PixelChooser tabled(false, s, source.get());
        // Built before a job is posted: the jobs share this chooser, and building in them would
        // have several threads writing one table.
        tabled.BuildSpanTable(0);
        ASSERT_TRUE(tabled.tableValid);
        std::vector<std::unique_ptr<MixRowsJob>> jobs;
        const int bands = 4;
        // 29 rows in 4 bands give rows 0-6, 7-13, 14-20 and 21-28. One band's end is computed just
        // like the next one's start, so no row is skipped or mixed twice.
        for (int b = 0; b < bands; ++b)
            jobs.push_back(std::make_unique<MixRowsJob>(&tabled, source.get(), parallel.get(), height * b / bands,
                                                        height * (b + 1) / bands));
        // A batch that never finishes fails here instead of hanging the run. A job that Post
        // refuses is run on the posting thread, or its rows would stay unmixed, and Wait must come
        // before the comparison since the pool may still be writing.
        ASSERT_TRUE(bounded_run::FinishesWithin(10000, [&] {
            JobBatch batch(pool);
            for (auto& job : jobs)
                if (!batch.Post(job.get()))
                    job->Run();
            batch.Wait();
        }));
        EXPECT_TRUE(SamePixels(*serial, *parallel));
        // Guards against a chooser that changes nothing, in which case both copies would agree
        // without any mixing.
        EXPECT_FALSE(SamePixels(*filtered, *parallel));
    }
}

}  // namespace
