// The depth sort against the heap sort of whole polygons it replaced, kept here as a slow
// reference: equal depths must end in the same order, so the lists must match byte for byte.
#include "vector3d/PolygonList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

void SlowSortByDepth(std::vector<ScreenPolygon>& polygons)
{
    if (polygons.size() < 2)
        return;
    auto nearer = [](const ScreenPolygon& a, const ScreenPolygon& b) { return LessNanLast(a.boxMin.z, b.boxMin.z); };
    std::make_heap(polygons.begin(), polygons.end(), nearer);
    std::sort_heap(polygons.begin(), polygons.end(), nearer);
}

// Polygons told apart by their corners, with depths drawn from a few values (many ties), a NaN
// now and then, and signed zeros; `withSigns` adds negative depths, both infinities and the
// smallest numbers either side of zero.
std::vector<ScreenPolygon> RandomPolygons(std::mt19937& random, int n, int depths, bool withSigns)
{
    const float kOdd[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
                          -std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    std::uniform_int_distribution<int> pick(0, depths);
    std::vector<ScreenPolygon> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        ScreenPolygon& p = out[size_t(i)];
        std::memset(&p, 0, sizeof p);
        p.p0 = Vec3{float(i), float(random() % 1000), 0.0f};
        p.colour = ColourWord(random());
        const int d = pick(random);
        if (d == depths)
            p.boxMin.z = std::numeric_limits<float>::quiet_NaN();
        else if (d == 0)
            p.boxMin.z = (random() & 1) ? 0.0f : -0.0f;
        else
            p.boxMin.z = float(d) * 0.25f;
        if (withSigns && (random() & 1))
            p.boxMin.z = (random() % 8 == 0) ? kOdd[random() % 6] : -p.boxMin.z;
    }
    return out;
}

}  // namespace

TEST(DepthSortReference, SameOrderAsTheWholePolygonHeapSort)
{
    std::mt19937 random(20261215u);
    const int sizes[] = {0, 1, 2, 3, 5, 127, 128, 129, 1000, 6000, 200, 7000};
    // One list serves every case, cleared between them, as the engine's does from frame to frame:
    // the arrays it keeps must not show.
    PolygonList list;
    for (int n : sizes) {
        for (int depths : {1, 4, 50, 100000, -1, -4, -50, -100000}) {
            // A negative count: the same with signed depths.
            std::vector<ScreenPolygon> expected = RandomPolygons(random, n, std::abs(depths), depths < 0);
            list.Clear();
            ASSERT_TRUE(list.Append(expected.data(), n));
            PolygonList fresh;
            ASSERT_TRUE(fresh.Append(expected.data(), n));
            const int32_t capacity = fresh.capacity;
            EXPECT_EQ(capacity, list.capacity);
            SlowSortByDepth(expected);
            list.SortByDepth();
            ASSERT_EQ(n, list.count);
            EXPECT_EQ(capacity, list.capacity);
            if (n > 0) {
                EXPECT_EQ(0, std::memcmp(expected.data(), list.polygons, size_t(n) * sizeof(ScreenPolygon)))
                    << n << " polygons, " << depths << " depths";
            }
        }
    }
}
