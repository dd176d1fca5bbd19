#include "imaging/LookupTables.h"

#include <cmath>
#include <new>

ArcTable gArcCosTable;
ArcTable gArcSinTable;
ArcTable gArcTanTable;
FixedIntBuffer<257> gArcTanDegrees8;
FixedIntBuffer<257> gArcTanDegrees16;
FixedIntBuffer<514> gArcCosDegrees;
FixedIntBuffer<514> gArcSinDegrees;
FixedIntBuffer<514> gArcSinRadians;

namespace {

const float kRadToDeg = 57.2957763671875f;   // 180 / pi as a float

// The angle is rounded to float, converted to degrees in float when asked, then scaled and
// truncated.
int32_t TableEntry(double angle, bool degrees, float scale)
{
    float a = float(angle);
    if (degrees)
        a = a * kRadToDeg;
    return int32_t(a * scale);
}

typedef double (*ArcFunction)(double);

// The argument i * step is formed from the float step without rounding the product back to float:
// that is what puts entry 400 of the arc cosine at 13 rather than 0.
void FillArcTable(ArcTable* t, ArcFunction fn, int bias, float step, float offset)
{
    if (t->built)
        return;
    for (int i = 0; i <= 400; ++i) {
        double x = double(i - bias) * double(step);
        if (x > 1.0)
            x = 1.0;
        t->value[i] = TableEntry(fn(x), false, 65536.0f);
    }
    t->value[401] = t->value[400];
    t->step = step;
    t->inverseStep = 1.0f / step;
    t->offset = offset;
    t->built = 1;
}

// Unsigned kind: x = i / (count - 1) over [0, 1]. Signed kind: x = (i - h) / h over [-1, 1].
void FillIntTable(IntBuffer* t, ArcFunction fn, bool signedRange, bool degrees, float scale)
{
    if (t->built || t->count < 2)
        return;
    const int32_t n = t->count;
    const int32_t h = signedRange ? (n - 1) / 2 : n - 1;
    for (int32_t i = 0; i < n; ++i) {
        double x = signedRange ? double(i - h) / double(h) : double(i) / double(h);
        if (x > 1.0)
            x = 1.0;
        t->items[i] = TableEntry(fn(x), degrees, scale);
    }
    t->items[n] = t->items[n - 1];
    t->scale = int32_t(scale);
    t->built = 1;
}

double ArcCos(double x) { return std::acos(x); }
double ArcSin(double x) { return std::asin(x); }
double ArcTan(double x) { return std::atan(x); }

}  // namespace

void ArcTable::BuildArcCosTable() { FillArcTable(this, ArcCos, 200, 0.005f, 1.0f); }
void ArcTable::BuildArcSinTable() { FillArcTable(this, ArcSin, 200, 0.005f, 1.0f); }
void ArcTable::BuildArcTanTable() { FillArcTable(this, ArcTan, 0, 0.0025f, 0.0f); }

void IntBuffer::Allocate(int32_t n)
{
    count = n;
    capacity = n + 2;
    built = 0;
    storage = (n >= 0) ? new (std::nothrow) int32_t[size_t(n) + 2] : nullptr;
    items = storage;
    ok = storage != nullptr;
}

void IntBuffer::Free()
{
    if (storage && items == storage)
        items = nullptr;
    delete[] storage;
    storage = nullptr;
    ok = 0;
}

void IntBuffer::BuildArcTanDegreeTable8() { FillIntTable(this, ArcTan, false, true, 256.0f); }
void IntBuffer::BuildArcTanDegreeTable16() { FillIntTable(this, ArcTan, false, true, 65536.0f); }
void IntBuffer::BuildArcCosDegreeTable() { FillIntTable(this, ArcCos, true, true, 65536.0f); }
void IntBuffer::BuildArcSinDegreeTable() { FillIntTable(this, ArcSin, true, true, 65536.0f); }
void IntBuffer::BuildArcSinRadianTable() { FillIntTable(this, ArcSin, true, false, 65536.0f); }
