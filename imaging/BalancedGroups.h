// Moves a line group's boundaries so that each group gets about an equal part of its rows' total
// cost: rows of uneven cost, as those across a disc, would otherwise leave one group with most of
// the work while the others wait for it.
#pragma once
#include "imaging/LineGroup.h"

#include <cstdint>

// Keeps the groups' count; weight(row) >= 0 is what a row costs. Every group keeps at least one
// row. Nothing changes when the rows weigh nothing.
template <class Weight>
void BalanceGroups(LineGroup& groups, Weight weight)
{
    const int32_t count = groups.groupCount, rows = groups.lineCount;
    if (count <= 1 || rows < count)
        return;
    int64_t total = 0;
    for (int32_t row = 0; row < rows; ++row) {
        const int64_t w = weight(row);
        total += w > 0 ? w : 0;
    }
    if (total <= 0)
        return;
    int32_t row = 0;
    int64_t sum = 0;
    for (int32_t k = 0; k < count; ++k) {
        groups.firstLine[k] = row;
        if (k + 1 == count) {
            groups.lastLine[k] = rows - 1;
            break;
        }
        const int64_t target = total * (k + 1) / count;
        // One row at least, and one left for each later group.
        do {
            const int64_t w = weight(row);
            sum += w > 0 ? w : 0;
            ++row;
        } while (row < rows - (count - 1 - k) && sum < target);
        groups.lastLine[k] = row - 1;
    }
}
