// Points of the vector engine and the small operations on them. Screen space: x right, y up, in
// output pixels at scale 1 from the image centre; z a depth that grows away from the viewer.
#pragma once
#include <cstdint>

struct Vec3 {
    float x, y, z;
};

struct Vec2 {
    float x, y;
};

inline Vec3 MakeVec3(float x, float y, float z) { return Vec3{x, y, z}; }
inline Vec3 Add(const Vec3& a, const Vec3& b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 Subtract(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 Negate(const Vec3& a) { return Vec3{-a.x, -a.y, -a.z}; }
inline Vec3 Scale(const Vec3& a, float s) { return Vec3{a.x * s, a.y * s, a.z * s}; }
inline float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline Vec2 Subtract(const Vec2& a, const Vec2& b) { return Vec2{a.x - b.x, a.y - b.y}; }
inline float SquaredLength(const Vec2& a) { return a.x * a.x + a.y * a.y; }
inline bool SamePoint(const Vec2& a, const Vec2& b) { return a.x == b.x && a.y == b.y; }

// An ordering that sorts not-a-number values last, so that sorting garbage input stays safe.
inline bool LessNanLast(float a, float b) { return a < b || (a == a && b != b); }

// Rotation by the upper-left 3x3 part of a 4x4 matrix in row-vector convention (p x M).
inline Vec3 RotateByMatrix(const Vec3& p, const float m[16])
{
    return Vec3{p.x * m[0] + p.y * m[4] + p.z * m[8], p.x * m[1] + p.y * m[5] + p.z * m[9],
                p.x * m[2] + p.y * m[6] + p.z * m[10]};
}

// Rotates, offsets z by distance and projects: perspective when projection >= 0.5 (depth
// 2000 - 1000 / z), else orthographic (a distance of 0 or less counts as 1).
Vec3 ProjectPoint(const Vec3& point, const float matrix[16], float scale, float projection, float distance);

// The point where the segment start + t * dir meets the plane, or false. With clamp a crossing
// before the start gives the start and one beyond the end gives the end.
bool IntersectSegmentPlane(const Vec3& planePoint, const Vec3& planeNormal, const Vec3& start, const Vec3& dir,
                           bool clamp, Vec3* result);

// Float to int toward zero, held inside +-2^30 so that huge or undefined values cannot overflow.
int32_t TruncateToInt(float value);
