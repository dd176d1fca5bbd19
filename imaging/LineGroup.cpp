/*
 * Cuts rows 0 to lineCount - 1 into consecutive inclusive ranges of equal length, the last one
 * possibly shorter. Both setters end in Split, which replaces any earlier cut.
 */
#include "imaging/LineGroup.h"

#include <algorithm>

LineGroup::~LineGroup() = default;

void LineGroup::SetLineCount(int32_t rows)
{
    Split(rows, std::min<int32_t>(rows, kMaxGroups));
}

void LineGroup::SetLineCountAndGroups(int32_t rows, int32_t groups)
{
    int32_t count = std::min(groups, rows);
    if (count < 1)
        count = 1;
    Split(rows, count);
}

void LineGroup::Split(int32_t rows, int32_t groups)
{
    ready = 1;
    // Nothing to cut: no group rather than a division by zero.
    if (rows <= 0) {
        lineCount = 0;
        groupCount = 0;
        return;
    }
    lineCount = rows;
    // The tables hold 16 groups; more would write past them.
    groupCount = std::min(std::max<int32_t>(groups, 1), kMaxGroups);
    int64_t step = (int64_t(groupCount) + lineCount - 1) / groupCount;
    // Ten rows asked for as ten groups give step 1, raised to 4: three groups, 0-3, 4-7 and 8-9.
    if (step < kMinGroupRows) {
        step = std::min<int32_t>(lineCount, kMinGroupRows);
        groupCount = int32_t((lineCount + step - 1) / step);
    }
    int64_t first = 0;
    for (int32_t k = 0; k < groupCount; ++k) {
        // Rounding step up can use the rows early: 100 rows in 16 groups give step 7, and 15
        // groups suffice.
        if (first >= lineCount) {
            groupCount = k;
            break;
        }
        int64_t end = std::min<int64_t>(first + step, lineCount);
        firstLine[k] = int32_t(first);
        lastLine[k] = int32_t(end - 1);
        first = end;
    }
}

LineSequence::~LineSequence() = default;
