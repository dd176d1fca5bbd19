#include "imaging/BalancedGroups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct Groups : LineGroup {
};

}  // namespace

TEST(BalancedGroups, GroupsTakeAboutEqualPartsOfUnevenRowsAndKeepEveryRow)
{
    // A disc's chords (the sphere's rows), a single heavy row, a ramp, rows that all weigh nothing,
    // and as many rows as groups with the weight all on the last.
    const auto disc = [](int32_t row) -> int64_t {
        const double y = row - 243.5, r = 200.0;
        return y * y < r * r ? int64_t(2.0 * std::sqrt(r * r - y * y)) : 0;
    };
    const struct Case {
        int32_t rows, groups;
        std::vector<int64_t> weights;
    } cases[] = {
        {486, 5, {}},
        {100, 4, std::vector<int64_t>(100, 0)},
        {8, 4, {0, 0, 0, 0, 0, 0, 0, 90}},
        {300, 5, {}},
    };
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
        Case k = cases[c];
        if (c == 0) {
            for (int32_t row = 0; row < k.rows; ++row)
                k.weights.push_back(disc(row));
        } else if (c == 3) {
            for (int32_t row = 0; row < k.rows; ++row)
                k.weights.push_back(row == 150 ? 1000 : row);
        }
        Groups g;
        g.SetLineCountAndGroups(k.rows, k.groups);
        const int32_t count = g.groupCount;
        const Groups even = g;
        BalanceGroups(g, [&k](int32_t row) { return k.weights[size_t(row)]; });
        ASSERT_EQ(count, g.groupCount) << c;
        int64_t total = 0, heaviest = 0;
        for (int64_t w : k.weights) {
            total += w;
            heaviest = w > heaviest ? w : heaviest;
        }
        int32_t next = 0;
        for (int32_t i = 0; i < g.groupCount; ++i) {
            ASSERT_EQ(next, g.firstLine[i]) << c << " " << i;
            ASSERT_LE(g.firstLine[i], g.lastLine[i]) << c << " " << i;
            next = g.lastLine[i] + 1;
            int64_t part = 0;
            for (int32_t row = g.firstLine[i]; row <= g.lastLine[i]; ++row)
                part += k.weights[size_t(row)];
            // Each part ends at most one row past its equal share.
            if (total > 0) {
                EXPECT_LE(part, total / count + heaviest) << c << " " << i;
            }
        }
        EXPECT_EQ(k.rows, next) << c;
        if (total == 0) {
            for (int32_t i = 0; i < g.groupCount; ++i) {
                EXPECT_TRUE(g.firstLine[i] == even.firstLine[i] && g.lastLine[i] == even.lastLine[i]) << i;
            }
        }
    }
}

TEST(BalancedGroups, RowsCutByCostCoverEveryRowOnceInRunsOfOneRowAtLeast)
{
    // More runs than line groups hold; weights that are all 0 (one row a run, the rest in the
    // last); weights below 0, which count as 0; as many runs as rows.
    const struct Case {
        int32_t rows, pieces;
        int64_t (*weight)(int32_t);
        std::vector<int32_t> expected;  // the runs' first rows, when worked out by hand
    } cases[] = {
        {100, 40, [](int32_t row) -> int64_t { return row % 7; }, {}},
        {10, 4, [](int32_t) -> int64_t { return 0; }, {0, 1, 2, 3, 10}},
        {6, 2, [](int32_t row) -> int64_t { return row < 3 ? -50 : 10; }, {0, 5, 6}},
        {5, 5, [](int32_t) -> int64_t { return 3; }, {0, 1, 2, 3, 4, 5}},
    };
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
        const Case& k = cases[c];
        std::vector<int32_t> start(size_t(k.pieces) + 1, -1);
        CutRowsByCost(k.rows, k.pieces, k.weight, start.data());
        EXPECT_EQ(0, start[0]) << c;
        EXPECT_EQ(k.rows, start[size_t(k.pieces)]) << c;
        for (int32_t i = 0; i < k.pieces; ++i) {
            EXPECT_LT(start[size_t(i)], start[size_t(i) + 1]) << c << " " << i;
        }
        if (!k.expected.empty()) {
            EXPECT_EQ(k.expected, start) << c;
        }
    }
}
