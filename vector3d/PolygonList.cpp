#include "vector3d/PolygonList.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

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
    // The heap sort moves depths and places only, then every polygon once: moved whole through the
    // heap, 100 bytes a step, they took most of the stage. The comparisons are the same ones in the
    // same order, so equal depths end in the same order as when the polygons themselves were sorted.
    struct Place {
        float depth;
        int32_t index;
    };
    std::vector<Place> places(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        places[size_t(i)] = Place{polygons[i].boxMin.z, i};
    auto nearer = [](const Place& a, const Place& b) { return LessNanLast(a.depth, b.depth); };
    std::make_heap(places.begin(), places.end(), nearer);
    std::sort_heap(places.begin(), places.end(), nearer);
    ScreenPolygon* sorted = new ScreenPolygon[size_t(capacity > count ? capacity : count)];
    for (int32_t i = 0; i < count; ++i)
        sorted[i] = polygons[places[size_t(i)].index];
    delete[] polygons;
    polygons = sorted;
}
