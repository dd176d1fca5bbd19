// The lines of a pass cut into the contiguous groups of a LineGroup, one job per group on the
// host's worker pool: a job per line would spend more on the pool's queue than on the line. There
// is one group per share of the pool (a batch's Shares(): one per pool thread and one for the
// calling thread, which runs its group once it has posted the others); each group but the last
// holds a multiple of `unit` lines.
#pragma once
#include "imaging/LineGroup.h"

#include <algorithm>
#include <cstdint>

class LineBands : public LineGroup {
public:
    // Lines first .. end - 1 in `shares` groups at most, firstLine and lastLine counted from first.
    LineBands(Host* host, int32_t first, int32_t end, int32_t shares, int32_t unit = 1) : LineGroup(host)
    {
        const int32_t lines = end > first ? end - first : 0;
        const int32_t groups = std::min<int32_t>(kMaxGroups, std::max<int32_t>(shares, 1));
        SetLineCountAndGroups(lines, groups);
        if (groupCount <= 1 || unit <= 1)
            return;
        // Whole units per group, as even as they come.
        const int32_t units = (lines + unit - 1) / unit;
        const int32_t perGroup = (units + groupCount - 1) / groupCount;
        int32_t at = 0;
        int32_t count = 0;
        while (at < lines && count < kMaxGroups) {
            firstLine[count] = at;
            at = std::min(lines, at + perGroup * unit);
            lastLine[count] = at - 1;
            ++count;
        }
        groupCount = count;
    }

    // The order in which the groups are handed out: every one but the first to the pool, then
    // the first, which the calling thread runs itself.
    int32_t GroupAt(int32_t turn) const { return (turn + 1) % groupCount; }
};
