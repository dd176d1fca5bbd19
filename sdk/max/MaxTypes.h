// The small value types every part of the 3D program's interface uses: times, class ids,
// validity intervals, save results and the super-class numbers.
#pragma once
#include <windows.h>

// Times, results and super-class numbers are plain integers that convert into one another
// implicitly, while Class_ID and Interval are small classes compared or tested by value.
typedef int TimeValue;
typedef ULONG SClass_ID;
typedef ULONG IOResult;
typedef int RefResult;

// The smallest and largest int, so subtracting from the one or adding to the other overflows.
const TimeValue TIME_NegInfinity = TimeValue(0x80000000);
const TimeValue TIME_PosInfinity = TimeValue(0x7FFFFFFF);

const IOResult IO_OK = 0;
const IOResult IO_END = 1;
const IOResult IO_ERROR = 2;

const RefResult REF_FAIL = 0;
const RefResult REF_SUCCEED = 1;

const SClass_ID BASENODE_CLASS_ID = 0x1;
const SClass_ID GEOMOBJECT_CLASS_ID = 0x10;
const SClass_ID CAMERA_CLASS_ID = 0x20;
const SClass_ID LIGHT_CLASS_ID = 0x30;
const SClass_ID ATMOSPHERIC_CLASS_ID = 0x900;
const SClass_ID MATERIAL_CLASS_ID = 0xC00;
const SClass_ID TEXMAP_CLASS_ID = 0xC10;
const SClass_ID RENDERER_CLASS_ID = 0xF00;

class Class_ID {
public:
    // Sets all bits in both halves, which equals none of the ids defined below.
    Class_ID() : a(0xFFFFFFFF), b(0xFFFFFFFF) {}
    Class_ID(ULONG partA, ULONG partB) : a(partA), b(partB) {}
    ULONG PartA() const { return a; }
    ULONG PartB() const { return b; }
    bool operator==(const Class_ID& o) const { return a == o.a && b == o.b; }
    bool operator!=(const Class_ID& o) const { return !(*this == o); }

private:
    ULONG a, b;
};

// The standard material, the multi-material and the scanline renderer of the host.
const Class_ID STANDARD_MTL_CLASS_ID(2, 0);
const Class_ID MULTI_MTL_CLASS_ID(0x200, 0);
const Class_ID SCANLINE_RENDERER_CLASS_ID(1, 0);

class Interval {
public:
    // Covers all time by default, rather than none.
    Interval() : start(TIME_NegInfinity), end(TIME_PosInfinity) {}
    Interval(TimeValue s, TimeValue e) : start(s), end(e) {}
    TimeValue Start() const { return start; }
    TimeValue End() const { return end; }
    void SetInfinite()
    {
        start = TIME_NegInfinity;
        end = TIME_PosInfinity;
    }
    // Both ends belong to the interval: Interval(0, 160) contains 160 but not 161. With start
    // after end it contains no time.
    bool InInterval(TimeValue t) const { return t >= start && t <= end; }

private:
    TimeValue start, end;
};

// Builds a new temporary at each use, so changing one use does not affect another.
#define FOREVER Interval(TIME_NegInfinity, TIME_PosInfinity)
