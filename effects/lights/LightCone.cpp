/*
 * Computes the ellipse that a tilted cone of light throws onto a plane, and tabulates which
 * columns of each row it covers. The cone's near and far edges are followed to the plane along the
 * line from foot to aim, which yields the long axis and centre; the short axis follows from the
 * cone's opening at that centre. The row spans are then solved from these values, so the geometry
 * must be finished before the tables are filled.
 */
#include "effects/lights/LightCone.h"

#include "effects/shared/EffectAllocation.h"
#include "effects/shared/FixedPoint.h"
#include "imaging/LookupTables.h"
#include "imaging/SineTable.h"

#include <algorithm>
#include <cmath>

namespace {

const float kHalfPi = 1.57079637f;
const float kDegreesPerRadian = 57.2957763671875f;
// The cone's edges stop just short of the horizon, so that the pool stays finite.
const float kLowestEdge = -1.5697963f;
// The tangent here is about 100, so the far edge lies at most about 100 heights from the foot.
const float kHighestEdge = 1.5607964f;

void FillSpans(EllipseClass* e)
{
    const float s = std::sin(e->directionRadians);
    const float c = std::cos(e->directionRadians);
    const float a2 = e->majorSquared;
    const float b2 = e->minorSquared;
    // The rotated ellipse's equation in the second coordinate x at a first coordinate y, multiplied
    // through by a^2 b^2: A x^2 + B x + C = 0.
    const float A = b2 * c * c + a2 * s * s;
    // Only the row distance is doubled for a field; the solved spans remain in plain columns.
    const float rowScale = e->fieldFlag ? 2.0f : 1.0f;
    for (int32_t i = 0; i <= e->firstCount; ++i) {
        const float y = (float(i) - e->centreFirst) * rowScale;
        const float B = 2.0f * y * s * c * (b2 - a2);
        const float C = y * y * (b2 * s * s + a2 * c * c) - a2 * b2;
        const float D = B * B - 4.0f * A * C;
        // Cleared before the tests, so that rows skipped below still hold an empty span.
        e->spanFirst[i] = 0;
        e->spanLast[i] = 0;
        e->spanFlag[i] = 0;
        // Written as negated comparisons so that NaN is skipped too, along with an ellipse without
        // area (A = 0) and rows that miss it (D < 0).
        if (!(A > 0.0f) || !(D >= 0.0f))
            continue;
        const float root = std::sqrt(D);
        const float lower = e->centreSecond + (-B - root) / (2.0f * A);
        const float upper = e->centreSecond + (-B + root) / (2.0f * A);
        if (lower >= float(e->secondCount) || upper < 0.0f)
            continue;
        // Rounds outwards to keep partly covered columns: 2.3 to 5.2 gives first 2 and last 6,
        // hence columns 2 to 5.
        e->spanFirst[i] = std::max(0, SaturatingTrunc(lower));
        e->spanLast[i] = std::min(e->secondCount, SaturatingTrunc(upper + 0.999f));
        e->spanFlag[i] = 1;
    }
    for (int32_t j = 0; j <= e->secondCount; ++j) {
        const float d = float(j) - e->centreSecond;
        e->secondSquared[j] = d * d;
    }
}

}  // namespace

EllipseClass::~EllipseClass()
{
    FreeTables();
}

// Nulling the pointers makes repeated calls harmless, which InitLightCone relies on when it
// refills an ellipse and the destructor follows.
void EllipseClass::FreeTables()
{
    delete[] spanFirst;
    delete[] spanLast;
    delete[] spanFlag;
    delete[] secondSquared;
    spanFirst = nullptr;
    spanLast = nullptr;
    spanFlag = nullptr;
    secondSquared = nullptr;
}

void InitLightCone(EllipseClass* e, int32_t firstCount, int32_t secondCount, uint8_t fieldFlag, float footFirst,
                   float footSecond, float aimFirst, float aimSecond, float height, float coneAngle,
                   uint8_t skipTables)
{
    e->FreeTables();
    e->ok = 1;
    e->fieldFlag = fieldFlag;
    e->firstCount = firstCount;
    e->secondCount = secondCount;

    const float d1 = aimFirst - footFirst;
    const float d2 = aimSecond - footSecond;
    const float direction = d2 == 0.0f ? (d1 < 0.0f ? -kHalfPi : kHalfPi) : std::atan2(d1, d2);
    const float dist = std::sqrt(d1 * d1 + d2 * d2);
    // Measured from the vertical: 0 points straight down, and equal height and distance give 45
    // degrees.
    const float tilt = dist == 0.0f ? 0.0f : kHalfPi - std::atan2(height, dist);
    const float half = coneAngle / kDegreesPerRadian / 2.0f;
    // Both parts are measured from the aim point, not the foot. Height 100, distance 100 and a 30
    // degree cone put the edges at 57.7 and 173.2, so the parts are 42.3 and 73.2, and the middle
    // lies at 115.5, beyond the aim point.
    const float nearPart = dist - height * std::tan(std::max(tilt - half, kLowestEdge));
    const float farPart = height * std::tan(std::min(tilt + half, kHighestEdge)) - dist;
    const float middle = dist + (farPart - nearPart) / 2.0f;

    e->directionRadians = direction;
    e->directionDegrees = direction * kDegreesPerRadian;
    e->direction24 = SaturatingTrunc(e->directionDegrees * 256.0f);
    e->length = nearPart + farPart;
    e->width = 2.0f * std::tan(half) * std::sqrt(height * height + middle * middle);
    if (dist == 0.0f) {
        e->centreFirst = footFirst;
        e->centreSecond = footSecond;
    } else {
        e->centreFirst = footFirst + middle * std::sin(direction);
        e->centreSecond = footSecond + middle * std::cos(direction);
    }
    const float a = e->length / 2.0f;
    const float b = e->width / 2.0f;
    e->majorSquared = a * a;
    e->minorSquared = b * b;
    e->axesProduct = a * b;
    e->aspect = e->length > 0.0f ? e->width / e->length : 0.0f;

    // The ellipse's values are complete here, but the table pointers stay null and ok stays 1.
    if (skipTables)
        return;
    e->spanFirst = NewEffectArray<int32_t>(int64_t(firstCount) + 1);
    e->spanLast = NewEffectArray<int32_t>(int64_t(firstCount) + 1);
    e->spanFlag = NewEffectArray<uint8_t>(int64_t(firstCount) + 1);
    e->secondSquared = NewEffectArray<float>(int64_t(secondCount) + 1);
    // One failure releases all four tables, so a caller finds either the full set or none.
    if (firstCount < 0 || secondCount < 0 || !e->spanFirst || !e->spanLast || !e->spanFlag || !e->secondSquared) {
        e->FreeTables();
        e->ok = 0;
        return;
    }
    FillSpans(e);
    BuildSineTable(gSineTable, false);
    gArcTanDegrees8.BuildArcTanDegreeTable8();
}
