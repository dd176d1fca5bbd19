// An axis-aligned box; an empty box has its minimum above its maximum.
#pragma once
#include "sdk/max/Point3.h"

// Grows to enclose points: Init sets the corners inverted at 1e30 and -1e30, so the first point
// added replaces both.
class Box3 {
public:
    Box3() { Init(); }
    void Init()
    {
        pmin = Point3(1e30f, 1e30f, 1e30f);
        pmax = Point3(-1e30f, -1e30f, -1e30f);
    }
    bool IsEmpty() const { return pmin.x > pmax.x; }
    Box3& operator+=(const Point3& p)
    {
        for (int i = 0; i < 3; ++i) {
            if (p[i] < pmin[i])
                pmin[i] = p[i];
            // Not an else: adding (2, 3, 4) to an empty box must move both corners there.
            if (p[i] > pmax[i])
                pmax[i] = p[i];
        }
        return *this;
    }
    Point3 Min() const { return pmin; }
    Point3 Max() const { return pmax; }
    Point3 Center() const { return (pmin + pmax) * 0.5f; }
    Point3 pmin, pmax;
};
