#include "vector3d/PolygonList.h"

#include <algorithm>
#include <cstring>
#include <new>

bool PolygonList::Append(const ScreenPolygon* items, int32_t n)
{
    if (n <= 0)
        return true;
    if (int64_t(count) + n > capacity) {
        if (sealCount != 0)
            return false;
        const int64_t grown = int64_t(capacity) + (n > 128 ? n : 128);
        if (grown > int64_t(0x7FFFFFFF) / int64_t(sizeof(ScreenPolygon)))
            throw std::bad_alloc();
        ScreenPolygon* bigger = new ScreenPolygon[size_t(grown)];
        if (count > 0)
            std::memcpy(bigger, polygons, size_t(count) * sizeof(ScreenPolygon));
        delete[] polygons;
        polygons = bigger;
        capacity = int32_t(grown);
    }
    std::memcpy(polygons + count, items, size_t(n) * sizeof(ScreenPolygon));
    count += n;
    return true;
}

void PolygonList::Clear()
{
    delete[] polygons;
    polygons = nullptr;
    count = 0;
    edgeFlagCount = 0;
    capacity = 0;
    sealCount = 0;
}

void PolygonList::SortByDepth()
{
    if (count < 2)
        return;
    auto nearer = [](const ScreenPolygon& a, const ScreenPolygon& b) { return LessNanLast(a.boxMin.z, b.boxMin.z); };
    std::make_heap(polygons, polygons + count, nearer);
    std::sort_heap(polygons, polygons + count, nearer);
}
