/*
 * Checks how a count of image rows is cut into consecutive groups of lines. Groups reads the
 * tables of first and last lines back as pairs, so a whole split compares in one step with a
 * literal list or with the ranges Even computes. One test holds worked splits, one feeds counts of
 * zero and below, and one sweeps many sizes for gaps, overlaps and groups that are too short.
 */
#include "imaging/LineGroup.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct Groups : LineGroup {
    std::vector<std::pair<int32_t, int32_t>> Ranges() const
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int32_t k = 0; k < groupCount; ++k)
            out.emplace_back(firstLine[k], lastLine[k]);
        return out;
    }
};

// Inclusive ranges of step rows, the last one clipped to the image. Even(16, 63, 1000) ends with
// 945 to 999, which is 55 rows instead of 63.
std::vector<std::pair<int32_t, int32_t>> Even(int32_t count, int32_t step, int32_t rows)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t k = 0; k < count; ++k)
        out.emplace_back(k * step, std::min((k + 1) * step, rows) - 1);
    return out;
}

struct SplitCase {
    int32_t rows;
    int32_t groups;  // 0 and below: SetLineCount
    bool viaSetLineCount;
    std::vector<std::pair<int32_t, int32_t>> expected;
};

TEST(LineGroup, SplitsRowsIntoTheDocumentedGroups)
{
    const SplitCase cases[] = {
        {480, 0, true, Even(16, 30, 480)},
        {100, 0, true, Even(15, 7, 100)},  // the last group is rows 98-99
        {10, 0, true, {{0, 3}, {4, 7}, {8, 9}}},
        {3, 0, true, {{0, 2}}},
        {1, 0, true, {{0, 0}}},
        {5, 0, true, {{0, 3}, {4, 4}}},
        {480, 1, false, {{0, 479}}},
        {480, 0, false, {{0, 479}}},
        {480, -7, false, {{0, 479}}},
        {12, 16, false, {{0, 3}, {4, 7}, {8, 11}}},
        {100, 3, false, {{0, 33}, {34, 67}, {68, 99}}},
        // More than 16 groups asked for: the tables hold 16.
        {1000, 40, false, Even(16, 63, 1000)},
    };
    for (const SplitCase& c : cases) {
        Groups g;
        if (c.viaSetLineCount)
            g.SetLineCount(c.rows);
        else
            g.SetLineCountAndGroups(c.rows, c.groups);
        SCOPED_TRACE(testing::Message() << c.rows << " rows, groups " << c.groups);
        EXPECT_EQ(g.ready, 1);
        EXPECT_EQ(g.lineCount, c.rows);
        EXPECT_EQ(g.groupCount, int32_t(c.expected.size()));
        EXPECT_EQ(g.Ranges(), c.expected);
    }
    Groups last;
    last.SetLineCount(100);
    ASSERT_EQ(last.groupCount, 15);
    EXPECT_EQ(last.firstLine[14], 98);
    EXPECT_EQ(last.lastLine[14], 99);
}

TEST(LineGroup, NoRowsMakeNoGroup)
{
    // A negative count is stored as 0, and ready still becomes 1: an empty split is a finished
    // one.
    for (int32_t rows : {0, -1, -480}) {
        Groups a;
        a.SetLineCount(rows);
        EXPECT_EQ(a.groupCount, 0) << rows;
        EXPECT_EQ(a.lineCount, 0) << rows;
        EXPECT_EQ(a.ready, 1) << rows;
        Groups b;
        b.SetLineCountAndGroups(rows, 16);
        EXPECT_EQ(b.groupCount, 0) << rows;
    }
}

TEST(LineGroup, GroupsCoverEveryRowOnceInOrder)
{
    // Steps of 1 up to 80 rows cover the sizes where the minimum of 4 rows decides; above that,
    // steps of 37 keep the sweep short.
    for (int32_t rows = 1; rows <= 1100; rows += (rows < 80 ? 1 : 37)) {
        for (int32_t groups = 1; groups <= 20; ++groups) {
            Groups g;
            g.SetLineCountAndGroups(rows, groups);
            SCOPED_TRACE(testing::Message() << rows << " rows, " << groups << " groups");
            ASSERT_GE(g.groupCount, 1);
            // This has to hold before the loop indexes the tables, hence ASSERT.
            ASSERT_LE(g.groupCount, std::min(groups, 16));
            // The row the next group must start at. A gap or an overlap breaks the first check in
            // the loop, and the comparison with rows after it catches a tail left out.
            int32_t next = 0;
            for (int32_t k = 0; k < g.groupCount; ++k) {
                ASSERT_EQ(g.firstLine[k], next);
                ASSERT_GE(g.lastLine[k], g.firstLine[k]);
                // Only the last group, or an image under 4 rows, may be shorter than 4 rows.
                if (k + 1 < g.groupCount) {
                    ASSERT_GE(g.lastLine[k] - g.firstLine[k] + 1, 4);
                }
                next = g.lastLine[k] + 1;
            }
            ASSERT_EQ(next, rows);
        }
    }
}

}  // namespace
