#include "vector3d/PolygonList.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

void PolygonList::KeepAsSpare(ScreenPolygon* array, int32_t arrayRoom)
{
    if (array == nullptr)
        return;
    if (arrayRoom >= spareRoom) {
        delete[] spare;
        spare = array;
        spareRoom = arrayRoom;
    } else {
        delete[] array;
    }
}

ScreenPolygon* PolygonList::AppendSpace(int32_t n)
{
    if (n <= 0)
        return polygons + count;
    if (int64_t(count) + n > capacity) {
        if (sealCount != 0)
            return nullptr;
        const int64_t grown = int64_t(capacity) + (n > 128 ? n : 128);
        if (grown > int64_t(0x7FFFFFFF) / int64_t(sizeof(ScreenPolygon)))
            throw std::bad_alloc();
        if (grown > room) {
            ScreenPolygon* bigger = nullptr;
            int32_t biggerRoom = int32_t(grown);
            if (spare != nullptr && spareRoom >= grown) {
                bigger = spare;
                biggerRoom = spareRoom;
                spare = nullptr;
                spareRoom = 0;
            } else {
                bigger = new ScreenPolygon[size_t(grown)];
            }
            if (count > 0)
                std::memcpy(bigger, polygons, size_t(count) * sizeof(ScreenPolygon));
            KeepAsSpare(polygons, room);
            polygons = bigger;
            room = biggerRoom;
        }
        capacity = int32_t(grown);
    }
    ScreenPolygon* first = polygons + count;
    count += n;
    return first;
}

bool PolygonList::Append(const ScreenPolygon* items, int32_t n)
{
    if (n <= 0)
        return true;
    ScreenPolygon* space = AppendSpace(n);
    if (space == nullptr)
        return false;
    std::memcpy(space, items, size_t(n) * sizeof(ScreenPolygon));
    return true;
}

void PolygonList::Clear()
{
    KeepAsSpare(polygons, room);
    polygons = nullptr;
    room = 0;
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
    ScreenPolygon* sorted = spare;
    int32_t sortedRoom = spareRoom;
    if (sorted == nullptr || sortedRoom < room) {
        sorted = new ScreenPolygon[size_t(room)];
        sortedRoom = room;
    } else {
        spare = nullptr;
        spareRoom = 0;
    }
    for (int32_t i = 0; i < count; ++i)
        sorted[i] = polygons[places[size_t(i)].index];
    KeepAsSpare(polygons, room);
    polygons = sorted;
    room = sortedRoom;
}
