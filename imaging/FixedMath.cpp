/*
 * Angle, division, ramp and easing helpers that work in floats, in 16.16 and in 24.8 fixed point.
 * The angle functions reduce a vector to a ratio between 0 and 1, look up its arc tangent with
 * linear interpolation, and then unfold the result into the right part of the circle by sign.
 * FixedVectorAngle relies on FixedDivide for that ratio and has the shared degree table built
 * before reading it.
 */
#include "imaging/FixedMath.h"

#include <climits>
#include <cmath>

#include "imaging/LookupTables.h"
#include "imaging/SineTable.h"

namespace {

const float kHalfPi = 1.5707963705062866f;
const float kPi = 3.1415927410125732f;
const int32_t kDeg90 = 90 * 65536;
const int32_t kDeg180 = 180 * 65536;
const int32_t kDeg360 = 360 * 65536;

// Arc tangent of t in [0, 1] from gArcTanTable, in radians.
inline float ArcTanLookup(float t)
{
    // The scaled position is split into an entry index and an 8-bit fraction that weights the two
    // neighbouring entries. The entries hold radians times 65536, hence the final scaling.
    const ArcTable& tab = gArcTanTable;
    float scaled = (t + tab.offset) * tab.inverseStep;
    int32_t q = int32_t(scaled * 65536.0f);
    int32_t i = q >> 16;
    int32_t f = (q & 65535) >> 8;
    int32_t v = (tab.value[i + 1] * f + tab.value[i] * (256 - f)) >> 8;
    return float(v) * (1.0f / 65536.0f);
}

// Arc tangent in degrees * 65536 of a 16.16 ratio in [0, 1], from gArcTanDegrees16.
inline int32_t ArcTanDegrees(int32_t q)
{
    // Steps of 1/256 select the entry and the low 8 bits blend towards the next. A ratio of
    // exactly 65536 gives i = 256 and still reads t[257], with weight 0, so that entry must exist.
    const int32_t* t = gArcTanDegrees16.items;
    int32_t i = q >> 8;
    int32_t f = q & 255;
    return t[i] + (((t[i + 1] - t[i]) * f) >> 8);
}

int32_t Saturate(int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return int32_t(v);
}

int16_t FloorToInt16(float v)
{
    // The cast truncates towards zero, so negative fractions are moved down first: -2.5 becomes
    // -3.5 and then -3, while -2.0 stays -2.
    if (v < 0.0f && std::fmod(v, 1.0f) != 0.0f)
        v -= 1.0f;
    return int16_t(int32_t(v));
}

int16_t CeilToInt16(float v)
{
    int32_t r = int32_t(v);
    if (v > 0.0f && std::fmod(v, 1.0f) != 0.0f)
        r += 1;
    return int16_t(r);
}

}  // namespace

// Angle in radians from the positive b axis towards positive a, between -pi and pi; 0 when both
// are 0. The smaller size is divided by the larger to stay within the table. For a = -1, b = -1
// the lookup gives pi/4, the sign of b makes it 3pi/4, and the sign of a makes it -3pi/4.
float VectorAngle(float a, float b)
{
    const bool sa = a >= 0.0f;
    const bool sb = b >= 0.0f;
    a = std::fabs(a);
    b = std::fabs(b);
    float r;
    if (a > b)
        r = kHalfPi - ArcTanLookup(b / a);
    else if (b > 0.0f)
        r = ArcTanLookup(a / b);
    else
        r = 0.0f;
    if (!sb)
        r = kPi - r;
    if (!sa)
        r = -r;
    return r;
}

int32_t FixedDivide(int32_t a, int32_t b)
{
    // The products are formed in 64 bits: the ranges below keep them small for |a| < b, and larger
    // quotients saturate instead of wrapping.
    if (b == 0)
        return a > 0 ? INT32_MAX : (a < 0 ? INT32_MIN : 0);
    if (b > 0 && b < 16384)
        return Saturate((int64_t(a) * 65536) / b);
    if (b >= 262144 || b < 0)
        return Saturate(int64_t(std::trunc(double(a) * 65536.0 / double(b))));
    // The divisor is cut to b/4 rounded up, so the quotient can fall slightly short but never
    // exceeds the exact one: 16385 / 16385 gives 65524, not 65536.
    if (b < 65536)
        return Saturate((int64_t(a) * 16384) / ((b + 3) >> 2));
    return Saturate((int64_t(a) * 4096) / ((b + 15) >> 4));
}

void FixedVectorAngle(FixedVector* v, int32_t a0, int32_t b0, int32_t a1, int32_t b1, float offsetDegrees)
{
    v->startA = a0;
    v->startB = b0;
    // ArcTanDegrees reads this table without a check, so this must come before the lookups.
    gArcTanDegrees16.BuildArcTanDegreeTable16();

    const int32_t d1 = a1 - a0;
    const int32_t d2 = b1 - b0;
    int32_t dir;
    // Each branch divides the smaller difference by the larger. The + 1 on the b side avoids a
    // zero divisor when both points coincide; the other divisions have a divisor above 0 by their
    // own test.
    if (d1 >= 0 && d2 >= 0) {
        dir = (d2 < d1) ? kDeg90 - ArcTanDegrees(FixedDivide(d2, d1)) : ArcTanDegrees(FixedDivide(d1, d2 + 1));
    } else if (d1 >= 0) {
        const int32_t b = -d2;
        dir = (b < d1) ? kDeg90 + ArcTanDegrees(FixedDivide(b, d1))
                       : kDeg180 - ArcTanDegrees(FixedDivide(d1, b + 1));
    } else if (d2 >= 0) {
        const int32_t a = -d1;
        dir = (a <= d2) ? -ArcTanDegrees(FixedDivide(a, d2 + 1)) : -kDeg90 + ArcTanDegrees(FixedDivide(d2, a));
    } else {
        const int32_t a = -d1;
        const int32_t b = -d2;
        dir = (a <= b) ? ArcTanDegrees(FixedDivide(a, b + 1)) - kDeg180 : -kDeg90 - ArcTanDegrees(FixedDivide(b, a));
    }
    // The sum is not wrapped: an offset of 90 on a direction of 135 gives 225.
    v->angle16 = int32_t(offsetDegrees * 65536.0f) + dir;
    v->angleDegrees = float(v->angle16) * (1.0f / 65536.0f);
    v->valid = 1;
}

// The angle is in radians and turns the first axis towards the second: a quarter turn about the
// origin takes (1, 0) to (0, 1).
void RotatePointAbout(float out[2], float p0, float p1, const float centre[2], float angle)
{
    const float c = float(std::cos(double(-angle)));
    const float s = float(std::sin(double(-angle)));
    const float d0 = p0 - centre[0];
    const float d1 = p1 - centre[1];
    out[0] = centre[0] + d0 * c + d1 * s;
    out[1] = centre[1] + d1 * c - d0 * s;
}

void QuadBounds(Rect* out, const float p1[2], const float p2[2], const float p3[2], const float p4[2])
{
    const float* p[4] = {p1, p2, p3, p4};
    float minV = p1[0], maxV = p1[0], minH = p1[1], maxH = p1[1];
    for (int k = 1; k < 4; ++k) {
        minV = std::fmin(minV, p[k][0]);
        maxV = std::fmax(maxV, p[k][0]);
        minH = std::fmin(minH, p[k][1]);
        maxH = std::fmax(maxH, p[k][1]);
    }
    // Rounding goes outwards so the rectangle holds the whole quad: 1.2 to 3.4 becomes 1 to 4.
    out->top = FloorToInt16(minV);
    out->left = FloorToInt16(minH);
    out->bottom = CeilToInt16(maxV);
    out->right = CeilToInt16(maxH);
}

void FloatRamp::Set(float pos1, float val1, float pos2, float val2)
{
    // Ordering the ends by position, values along with them, keeps length from being negative; it
    // can still be 0.
    if (pos1 > pos2) {
        float t = pos1;
        pos1 = pos2;
        pos2 = t;
        t = val1;
        val1 = val2;
        val2 = t;
    }
    startPos = int32_t(256.0f * pos1);
    endPos = int32_t(256.0f * pos2);
    startValue = int32_t(256.0f * val1);
    endValue = int32_t(256.0f * val2);
    // Taken from the unrounded values, so it can differ by one from endValue - startValue: 0.003
    // to 0.005 gives a rise of 0, though the ends are 0 and 1.
    rise = int32_t((val2 - val1) * 256.0f);
    length = endPos - startPos;
}

// Divides the tangent by the aspect but keeps the half turn that the arc tangent loses. For 135
// degrees and aspect 2, 135 + 45 keeps 180, and adding atan(-0.5) gives about 153.4.
void AdjustAngleForPixelAspect(float* angleDegrees, float aspect)
{
    // Worked in double so that aspect 1 gives back exactly the angle it was given.
    const double kDeg = 57.2957763671875;
    const double a = *angleDegrees;
    const double t = std::tan(a * double(0.017453292f));
    *angleDegrees = float(a - std::atan(t) * kDeg + std::atan(t / double(aspect)) * kDeg);
}

float WaveShapeValue(float degrees, const SineTable* table)
{
    return WaveShapeValue(degrees, table->value);
}

float WaveShapeValue(float degrees, const int32_t* entries)
{
    // Beyond +-32000 degrees the 16.16 angle would not fit: fold first, in double, a negative
    // angle landing a hundredth of a degree short of the full turn.
    if (std::fabs(degrees) > 32000.0f) {
        if (degrees >= 0.0f)
            degrees = float(std::fmod(double(degrees), 360.0));
        else
            degrees = float(360.0 - std::fmod(-double(degrees), 360.0) - double(0.01f));
    }
    int32_t a = int32_t(degrees * 65536.0f);
    // Folds into 0 to just under 360 without a negative remainder: -1 degree becomes exactly 359.
    if (a < 0)
        a = kDeg360 - 1 - (-(a + 1)) % kDeg360;
    a %= kDeg360;
    // The index reaches 359 and its successor is read, so entries needs 361 values. For 90.5
    // degrees, entries 90 and 91 count half each.
    const int32_t i = a >> 16;
    const int32_t f = (a & 65535) >> 8;
    const int32_t v = (entries[i + 1] * f + entries[i] * (256 - f)) >> 8;
    return float(v) * (1.0f / 65536.0f);
}

void EaseFraction(float* t)
{
    // The factor is the square root of t / 0.3, which reaches 1 at 0.3, so the curve joins without
    // a jump; 0.075 becomes 0.0375. t must not be negative.
    if (*t < 0.3f)
        *t = *t * std::sqrt(*t * 10.0f / 3.0f);
}

float EaseBlend(float a, float t, float b)
{
    // t is the weight of a, eased in a local copy: a = 10, b = 20 and t = 0.075 give 19.625.
    EaseFraction(&t);
    return a * t + b * (1.0f - t);
}
