#include "vector3d/ProgressState.h"

ProgressState::ProgressState() : abort(0), total(0.0f)
{
    for (int i = 0; i < 10; ++i) {
        progress[i].store(0);
        weight[i].store(0.0f);
    }
}

void ProgressState::Reset(bool geometry, bool outlines, bool highlights, bool intersections, bool fills)
{
    for (int i = 0; i < 10; ++i) {
        progress[i].store(0);
        weight[i].store(0.0f);
    }
    if (geometry) {
        weight[kSlotPolygons].store(4.0f);
        weight[kSlotSpaceTree].store(4.0f);
    }
    if (outlines)
        weight[kSlotOutlineHiding].store(7.0f);
    if (highlights)
        weight[kSlotHighlightHiding].store(4.0f);
    if (intersections) {
        weight[kSlotFindIntersections].store(18.0f);
        weight[kSlotIntersectionHiding].store(3.0f);
    }
    if (fills) {
        weight[kSlotMapSegments].store(1.0f);
        weight[kSlotColourCells].store(2.0f);
        weight[kSlotMergeCells].store(36.0f);
    }
    float sum = 0.0f;
    for (int i = 1; i < 10; ++i)
        sum += weight[i].load();
    total.store(100.0f * sum);
}

int32_t ProgressState::Percentage() const
{
    const float t = total.load();
    if (t < 1e-5f)
        return 0;
    float sum = 0.0f;
    for (int i = 1; i < 10; ++i)
        sum += float(progress[i].load(std::memory_order_relaxed)) * weight[i].load(std::memory_order_relaxed);
    return int32_t(sum / t * 100.0f);
}
