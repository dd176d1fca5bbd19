/*
 * Grows a stroke's point array on demand and copies strokes point by point, so that each stroke
 * owns its own array.
 */
#include "vector3d/Stroke.h"

#include <cstring>
#include <new>

ZFX_POOLED_RECORD_DEFINITIONS(Stroke, 1 << 15)

void Stroke::Reserve(int32_t n)
{
    if (n <= capacity)
        return;
    // Keeps the array's size in bytes, and so the capacity, within a signed 32-bit integer.
    const int64_t limit = int64_t(0x7FFFFFFF) / int64_t(sizeof(Vec3));
    int64_t wanted = int64_t(n) + (slack > 0 ? slack : 0);
    if (wanted > limit)
        throw std::bad_alloc();
    // A long stroke built a point at a time would otherwise be copied again every slack points.
    const int64_t byHalf = int64_t(capacity) + capacity / 2;
    // With capacity 200 and slack 50, one more point asks for 251 and gets 300.
    if (wanted < byHalf)
        wanted = byHalf < limit ? byHalf : limit;
    Vec3* bigger = new Vec3[size_t(wanted)];
    if (count > 0)
        std::memcpy(bigger, points, size_t(count) * sizeof(Vec3));
    delete[] points;
    points = bigger;
    capacity = int32_t(wanted);
}

void Stroke::AppendPoint(const Vec3& p)
{
    Reserve(count + 1);
    points[count++] = p;
}

void Stroke::CopyFrom(const Stroke& other)
{
    // With count at 0, a Reserve that grows has no old points to carry over.
    count = 0;
    Reserve(other.count);
    if (other.count > 0)
        std::memcpy(points, other.points, size_t(other.count) * sizeof(Vec3));
    count = other.count;
    width = other.width;
    colour = other.colour;
}

void AppendStrokeCopies(StrokeList& to, const StrokeList& from)
{
    to.Reserve(from.count);
    for (int32_t i = 0; i < from.count; ++i) {
        const int32_t k = to.Append();
        to[k].CopyFrom(from[i]);
    }
}
