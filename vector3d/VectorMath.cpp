/*
 * Projects points to the screen, cuts segments with planes and converts floats to bounded
 * integers, without shared state.
 */
#include "vector3d/VectorMath.h"

#include <cmath>

Vec3 ProjectPoint(const Vec3& point, const float matrix[16], float scale, float projection, float distance)
{
    Vec3 p = RotateByMatrix(point, matrix);
    p.z = p.z + distance;
    if (projection >= 0.5f) {
        const float factor = scale / p.z;
        p.x = p.x * factor;
        p.y = p.y * factor;
        // The depth still grows with distance: z = 1 gives 1000 and z = 10 gives 1900.
        p.z = 2000.0f - 1000.0f / p.z;
    } else {
        const float d = distance <= 0.0f ? 1.0f : distance;
        const float factor = scale / d;
        p.x = p.x * factor;
        p.y = p.y * factor;
    }
    return p;
}

bool IntersectSegmentPlane(const Vec3& planePoint, const Vec3& planeNormal, const Vec3& start, const Vec3& dir,
                           bool clamp, Vec3* result)
{
    const float den = Dot(dir, planeNormal);
    // A segment nearly parallel to the plane has no usable crossing, and this also keeps the
    // division below away from zero.
    if (std::fabs(den) < 0.0001f)
        return false;
    const float t = static_cast<float>(Dot(Subtract(planePoint, start), planeNormal) / den);
    if (t < 0.0f) {
        if (!clamp)
            return false;
        *result = start;
    } else if (t <= 1.0f) {
        *result = Add(start, Scale(dir, t));
    } else {
        if (!clamp)
            return false;
        *result = Add(start, dir);
    }
    return true;
}

int32_t TruncateToInt(float value)
{
    const float limit = 1073741824.0f;  // 2^30
    // The negated test also catches not-a-number, which fails every ordering comparison and then
    // becomes 0.
    if (!(value > -limit))
        return value != value ? 0 : -1073741823;
    if (value >= limit)
        return 1073741823;
    return static_cast<int32_t>(value);
}
