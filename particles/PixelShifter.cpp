#include "particles/PixelShifter.h"

#include "base/Host.h"
#include "imaging/ReferenceRandom.h"
#include "particles/ParticleMath.h"

#include <cmath>

using namespace particle_math;

PixelShifter::PixelShifter(Host* host, Rect area) : HostDependent(host), bounds(area)
{
    centre = {0, 0};
}

PixelShifter::~PixelShifter() = default;

void PixelShifter::Shift(PixWorld& image, double fraction, double distance, double direction, Point c,
                         uint8_t m, int32_t seed)
{
    if (distance == 0.0 || fraction == 0.0)
        return;
    moveThreshold = TruncToInt32(32767.0 * fraction);
    minX = std::max<int32_t>(bounds.left, 0);
    minY = std::max<int32_t>(bounds.top, 0);
    maxX = std::min<int32_t>(int16_t(image.Width()), bounds.right) - 1;
    maxY = std::min<int32_t>(int16_t(image.Height()), bounds.bottom) - 1;
    width = maxX - minX + 1;
    height = maxY - minY + 1;
    mode = m;
    centre = c;
    reflectMinX = 2 * minX;
    reflectMinY = 2 * minY;
    reflectMaxX = 2 * maxX;
    reflectMaxY = 2 * maxY;
    SeedReferenceRandom(seed);
    const bool field = GetHost()->IsFieldRendering();
    fieldRendering = field;
    moveRange = TruncToInt32(double(width) * distance);
    halfRange = moveRange / 2;
    rangeScale = double(moveRange) * (1.0 / 32767.0);
    halfRangeY = halfRange;
    rangeScaleY = rangeScale;
    if (field) {
        halfRangeY = WrapAdd(halfRangeY, halfRangeY);
        rangeScaleY *= 2.0;
    }
    sine = std::sin(direction);
    cosine = std::cos(direction);
    if (field)
        sine *= 2.0;
    if (!image.HasPixels())
        return;
    ShiftInOrder(mode, image);
}

void PixelShifter::ShiftInOrder(uint8_t m, PixWorld& image)
{
    if (m == 0)
        WalkInOrder(minX, minY, maxX, maxY, centre,
                    [&](int32_t x, int32_t y) { SwapWithRandomNeighbour(x, y, image); });
    else if (m == 1)
        WalkInOrder(minX, minY, maxX, maxY, centre, [&](int32_t x, int32_t y) { ShiftAlongDirection(x, y, image); });
    else
        WalkInOrder(minX, minY, maxX, maxY, centre, [&](int32_t x, int32_t y) { ShiftRadially(x, y, image); });
}

void PixelShifter::Finish(int32_t x, int32_t y, int64_t nx, int64_t ny, PixWorld& image)
{
    nx = std::min<int64_t>(std::max<int64_t>(nx, minX), maxX);
    ny = std::min<int64_t>(std::max<int64_t>(ny, minY), maxY);
    uint32_t* a = image.PixelRow(y) + x;
    uint32_t* b = image.PixelRow(int32_t(ny)) + nx;
    const uint32_t t = *a;
    *a = *b;
    *b = t;
}

void PixelShifter::SwapWithRandomNeighbour(int32_t x, int32_t y, PixWorld& image)
{
    if (NextReferenceRandom() >= moveThreshold)
        return;
    const int64_t dx = int64_t(TruncToInt32(double(NextReferenceRandom()) * rangeScale)) - halfRange;
    const int64_t dy = int64_t(TruncToInt32(double(NextReferenceRandom()) * rangeScaleY)) - halfRangeY;
    int64_t nx = x + dx, ny = y + dy;
    if (nx > maxX)
        nx = int64_t(reflectMaxX) - nx;
    if (nx < minX)
        nx = int64_t(reflectMinX) - nx;
    if (ny > maxY)
        ny = int64_t(reflectMaxY) - ny;
    if (ny < minY)
        ny = int64_t(reflectMinY) - ny;
    Finish(x, y, nx, ny, image);
}

namespace {

// Modes 1 and 2 reflect both coordinates at once, in this order. A target beyond the left or right
// edge only comes back to the edge column, the two reflections cancelling; one beyond the top or
// bottom edge only comes back to the edge row the same way (the pair tests alone would throw it into
// a corner column, moving it sideways).
inline void ReflectPairs(int64_t& nx, int64_t& ny, const PixelShifter& s)
{
    if (nx >= s.minX && nx <= s.maxX && (ny < s.minY || ny > s.maxY))
        return;
    if (nx > s.maxX) {
        nx = int64_t(s.reflectMaxX) - nx;
        ny = int64_t(s.reflectMaxY) - ny;
    }
    if (nx < s.minX) {
        nx = int64_t(s.reflectMinX) - nx;
        ny = int64_t(s.reflectMinY) - ny;
    }
    if (ny > s.maxY) {
        nx = int64_t(s.reflectMaxX) - nx;
        ny = int64_t(s.reflectMaxY) - ny;
    }
    if (ny < s.minY) {
        nx = int64_t(s.reflectMinX) - nx;
        ny = int64_t(s.reflectMinY) - ny;
    }
}

}  // namespace

void PixelShifter::ShiftAlongDirection(int32_t x, int32_t y, PixWorld& image)
{
    if (NextReferenceRandom() >= moveThreshold)
        return;
    const double t = double(NextReferenceRandom()) * rangeScale - double(halfRange);
    int64_t nx = x + int64_t(TruncToInt32(t * cosine));
    int64_t ny = y + int64_t(TruncToInt32(t * sine));
    ReflectPairs(nx, ny, *this);
    Finish(x, y, nx, ny, image);
}

void PixelShifter::ShiftRadially(int32_t x, int32_t y, PixWorld& image)
{
    if (NextReferenceRandom() >= moveThreshold)
        return;
    const double t = double(NextReferenceRandom()) * rangeScale - double(halfRange);
    const double vx = double(x) - double(centre.h);
    double vy = double(y) - double(centre.v);
    if (fieldRendering)
        vy *= 2.0;
    double len = std::sqrt(vx * vx + vy * vy);
    if (len < 0.00001)
        len = 0.00001;
    int64_t nx = x + int64_t(TruncToInt32(t * vx / len));
    int64_t ny = y + int64_t(TruncToInt32(t * vy / len));
    ReflectPairs(nx, ny, *this);
    Finish(x, y, nx, ny, image);
}
