#include "vector3d/PolygonList.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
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

namespace {

// A depth as an unsigned key in LessNanLast's order: equal keys for equal depths (both zeros
// alike), every NaN one key after all numbers.
uint32_t DepthKey(float depth)
{
    if (depth != depth)
        return 0xFFFFFFFFu;
    if (depth == 0.0f)
        depth = 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &depth, sizeof bits);
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

// A place in the heap: the key above, the polygon's index below. Only keys are compared.
inline bool Nearer(uint64_t a, uint64_t b) { return (a >> 32) < (b >> 32); }

// The standard library's hole sift of its heap, step for step, so that the same comparisons fall
// the same way and equal depths end where they always did; the child is chosen without a branch,
// which the sort's unpredictable comparisons made costly.
void SiftDown(uint64_t* heap, ptrdiff_t hole, ptrdiff_t length, uint64_t value)
{
    const ptrdiff_t top = hole;
    ptrdiff_t child = hole;
    while (child < (length - 1) / 2) {
        child = 2 * (child + 1);
        child -= ptrdiff_t(Nearer(heap[child], heap[child - 1]));
        heap[hole] = heap[child];
        hole = child;
    }
    if ((length & 1) == 0 && child == (length - 2) / 2) {
        child = 2 * (child + 1);
        heap[hole] = heap[child - 1];
        hole = child - 1;
    }
    ptrdiff_t parent = (hole - 1) / 2;
    while (hole > top && Nearer(heap[parent], value)) {
        heap[hole] = heap[parent];
        hole = parent;
        parent = (hole - 1) / 2;
    }
    heap[hole] = value;
}

}  // namespace

void PolygonList::SortByDepth()
{
    if (count < 2)
        return;
    // The heap sort moves keys and places only, then every polygon once: moved whole through the
    // heap, 100 bytes a step, they took most of the stage. The comparisons are the same ones in the
    // same order, so equal depths end in the same order as when the polygons themselves were sorted.
    places.resize(static_cast<size_t>(count));
    uint64_t* heap = places.data();
    for (int32_t i = 0; i < count; ++i)
        heap[i] = (uint64_t(DepthKey(polygons[i].boxMin.z)) << 32) | uint32_t(i);
    const ptrdiff_t length = count;
    for (ptrdiff_t parent = (length - 2) / 2;; --parent) {
        SiftDown(heap, parent, length, heap[parent]);
        if (parent == 0)
            break;
    }
    for (ptrdiff_t last = length - 1; last > 0; --last) {
        const uint64_t value = heap[last];
        heap[last] = heap[0];
        SiftDown(heap, 0, last, value);
    }
    int32_t sortedRoom = 0;
    ScreenPolygon* sorted = TakeArray(room, &sortedRoom);
    // The polygons are read in depth order, scattered over the list: fetched a few ahead.
    const int32_t kAhead = 8;
    for (int32_t i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            const char* ahead = reinterpret_cast<const char*>(polygons + uint32_t(heap[i + kAhead]));
            _mm_prefetch(ahead, _MM_HINT_T0);
            _mm_prefetch(ahead + sizeof(ScreenPolygon) - 1, _MM_HINT_T0);
        }
        sorted[i] = polygons[uint32_t(heap[i])];
    }
    KeepAsSpare(polygons, room);
    polygons = sorted;
    room = sortedRoom;
}
