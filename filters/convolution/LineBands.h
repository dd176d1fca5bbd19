// The lines of a pass cut into the contiguous groups of a LineGroup, one job per group on the
// host's worker pool: a job per line would spend more on the pool's queue than on the line.
#pragma once
#include "imaging/LineGroup.h"

#include <cstdint>

class Host;

class LineBands : public LineGroup {
public:
    // Lines first .. end - 1 in at most 16 groups, firstLine and lastLine counted from first.
    LineBands(Host* host, int32_t first, int32_t end) : LineGroup(host)
    {
        SetLineCount(end > first ? end - first : 0);
    }
};
