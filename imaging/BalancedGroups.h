// Moves a line group's boundaries so that each group gets about an equal part of its rows' total
// cost: rows of uneven cost, as those across a disc, would otherwise leave one group with most of
// the work while the others wait for it.
#pragma once
#include "imaging/LineGroup.h"

#include <cstdint>

// Rows 0 .. rows - 1 cut into `pieces` runs of about equal cost, weight(row) what a row costs
// (below 0 counts as 0), each run at least one row long: run k is rows start[k] .. start[k + 1] - 1,
// start holding pieces + 1 entries. rows >= pieces >= 1.
template <class Weight>
void CutRowsByCost(int32_t rows, int32_t pieces, Weight weight, int32_t* start)
{
    int64_t total = 0;
    for (int32_t row = 0; row < rows; ++row) {
        const int64_t w = weight(row);
        total += w > 0 ? w : 0;
    }
    int32_t row = 0;
    int64_t sum = 0;
    for (int32_t k = 0; k < pieces; ++k) {
        start[k] = row;
        const int64_t target = total * (k + 1) / pieces;
        // One row at least, and one left for each later run.
        do {
            const int64_t w = weight(row);
            sum += w > 0 ? w : 0;
            ++row;
        } while (row < rows - (pieces - 1 - k) && sum < target);
    }
    start[pieces] = rows;
}

// Keeps the groups' count; weight(row) >= 0 is what a row costs. Every group keeps at least one
// row. Nothing changes when the rows weigh nothing.
template <class Weight>
void BalanceGroups(LineGroup& groups, Weight weight)
{
    const int32_t count = groups.groupCount, rows = groups.lineCount;
    if (count <= 1 || rows < count || count > LineGroup::kMaxGroups)
        return;
    bool weighs = false;
    for (int32_t row = 0; row < rows && !weighs; ++row)
        weighs = weight(row) > 0;
    if (!weighs)
        return;
    int32_t start[LineGroup::kMaxGroups + 1];
    CutRowsByCost(rows, count, weight, start);
    for (int32_t k = 0; k < count; ++k) {
        groups.firstLine[k] = start[k];
        groups.lastLine[k] = start[k + 1] - 1;
    }
}
