/*
 * Orders the stages by a rising counter instead of clock time: Touch never gives two stages the
 * same nonzero stamp, so IsStale can compare strictly.
 */
#include "vector3d/StageStamps.h"

StageStamps::StageStamps()
{
    for (uint32_t& s : stamps)
        s = 0;
}

bool StageStamps::IsStale(int32_t stage, std::initializer_list<int32_t> dependencies) const
{
    if (stamps[stage] == 0)
        return true;
    for (int32_t d : dependencies)
        if (stamps[d] > stamps[stage])
            return true;
    return false;
}

void StageStamps::Touch(int32_t stage)
{
    stamps[stage] = counter++;
    if (counter == 0) {
        for (uint32_t& s : stamps)
            s = 0;
        counter = 1;
    }
}
