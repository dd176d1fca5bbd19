// The screen polygons of a frame: one per visible triangle, sorted nearest first.
#pragma once
#include "vector3d/ColourWord.h"
#include "vector3d/VectorMath.h"

#include <cstdint>
#include <vector>

struct ScreenPolygon {
    Vec3 p0, p1, p2;
    Vec3 boxMin, boxMax;
    float boxWidth, boxHeight;
    // In view space; a back face that is rendered is turned to face the viewer.
    Vec3 normal;
    // The face's flags, 0x400 toggled when the polygon was turned round.
    uint32_t polygonFlags;
    Vec3 centre;
    ColourWord colour;
};

static_assert(sizeof(ScreenPolygon) == 100, "a screen polygon is 100 bytes");

class PolygonList {
public:
    PolygonList() {}
    ~PolygonList()
    {
        delete[] polygons;
        for (ScreenPolygon* array : spares)
            delete[] array;
    }

    PolygonList(const PolygonList&) = delete;
    PolygonList& operator=(const PolygonList&) = delete;

    // Appends n polygons; grows by the larger of n and 128. While sealed it refuses to grow and
    // returns false, the list unchanged.
    bool Append(const ScreenPolygon* items, int32_t n);
    // Append's growth for n polygons left to the caller to fill: the first of them, or null when
    // sealed (the list unchanged).
    ScreenPolygon* AppendSpace(int32_t n);
    // Deletes the array and zeroes count, edge flag count, capacity and seal count.
    void Clear();
    // Ascending nearest depth (boxMin.z), by an in-place heap sort: equal depths in no set order.
    void SortByDepth();

    int32_t count = 0;
    int32_t edgeFlagCount = 0;
    ScreenPolygon* polygons = nullptr;
    float minX = 1e10f, minY = 1e10f, maxX = -1e10f, maxY = -1e10f;
    int32_t capacity = 0;
    int32_t sealCount = 0;

private:
    // The array's true size, at least capacity. The list is cleared and built again every frame:
    // an array as large as the polygons' came back as fresh pages, dear to touch, so two are kept,
    // the one the list is built in and the one the sort gathers into.
    int32_t room = 0;
    ScreenPolygon* spares[2] = {nullptr, nullptr};
    int32_t spareRooms[2] = {0, 0};
    // The sort's keys and places, kept for the next frame's sort for the same reason.
    std::vector<uint64_t> places;
    void KeepAsSpare(ScreenPolygon* array, int32_t arrayRoom);
    // The smallest kept array of at least `least` polygons, or a new one of that size.
    ScreenPolygon* TakeArray(int32_t least, int32_t* arrayRoom);
};
