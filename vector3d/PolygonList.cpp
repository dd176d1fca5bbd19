#include "vector3d/PolygonList.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

void PolygonList::KeepAsSpare(ScreenPolygon* array, int32_t arrayRoom)
{
    if (array == nullptr)
        return;
    // Into an empty place, else in place of the smaller kept one when this one is larger.
    int smaller = spareRooms[0] <= spareRooms[1] ? 0 : 1;
    if (spares[0] == nullptr)
        smaller = 0;
    else if (spares[1] == nullptr)
        smaller = 1;
    if (spares[smaller] != nullptr && spareRooms[smaller] >= arrayRoom) {
        delete[] array;
        return;
    }
    delete[] spares[smaller];
    spares[smaller] = array;
    spareRooms[smaller] = arrayRoom;
}

ScreenPolygon* PolygonList::TakeArray(int32_t least, int32_t* arrayRoom)
{
    int best = -1;
    for (int i = 0; i < 2; ++i)
        if (spares[i] != nullptr && spareRooms[i] >= least && (best < 0 || spareRooms[i] < spareRooms[best]))
            best = i;
    if (best < 0) {
        *arrayRoom = least;
        return new ScreenPolygon[size_t(least)];
    }
    ScreenPolygon* array = spares[best];
    *arrayRoom = spareRooms[best];
    spares[best] = nullptr;
    spareRooms[best] = 0;
    return array;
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
            int32_t biggerRoom = 0;
            ScreenPolygon* bigger = TakeArray(int32_t(grown), &biggerRoom);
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
    int32_t sortedRoom = 0;
    ScreenPolygon* sorted = TakeArray(room, &sortedRoom);
    for (int32_t i = 0; i < count; ++i)
        sorted[i] = polygons[places[size_t(i)].index];
    KeepAsSpare(polygons, room);
    polygons = sorted;
    room = sortedRoom;
}
