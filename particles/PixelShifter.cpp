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

namespace {

// The generator's state one, two and three draws ahead, each straight from the present state: a
// visit's draws do not wait for one another.
constexpr uint32_t kA1 = 1103515245u, kC1 = 12345u;
constexpr uint32_t kA2 = kA1 * kA1, kC2 = kC1 * kA1 + kC1;
constexpr uint32_t kA3 = kA2 * kA1, kC3 = kC2 * kA1 + kC1;

inline int32_t DrawOf(uint32_t state)
{
    return int32_t((state >> 16) & 0x7FFFu);
}

// The picture's rows by address arithmetic, without a look at the orientation per pixel.
struct PixelGrid {
    explicit PixelGrid(const PixWorld& image) : row0(image.RowBase(0)), step(image.RowStep()) {}
    uint32_t* At(ptrdiff_t x, ptrdiff_t y) const { return reinterpret_cast<uint32_t*>(row0 + y * step) + x; }
    uint8_t* row0;
    ptrdiff_t step;
};

}  // namespace

// The offset of mode 0 from its two draws, reflected at the edge each coordinate crosses.
template <class Coordinate>
inline void PixelShifter::NeighbourOf(int32_t x, int32_t y, int32_t drawX, int32_t drawY, Coordinate* nx,
                                      Coordinate* ny) const
{
    const Coordinate dx = Coordinate(TruncToInt32(double(drawX) * rangeScale)) - halfRange;
    const Coordinate dy = Coordinate(TruncToInt32(double(drawY) * rangeScaleY)) - halfRangeY;
    Coordinate tx = x + dx, ty = y + dy;
    if (tx > maxX)
        tx = Coordinate(reflectMaxX) - tx;
    if (tx < minX)
        tx = Coordinate(reflectMinX) - tx;
    if (ty > maxY)
        ty = Coordinate(reflectMaxY) - ty;
    if (ty < minY)
        ty = Coordinate(reflectMinY) - ty;
    *nx = tx;
    *ny = ty;
}

void PixelShifter::ShiftInOrder(uint8_t m, PixWorld& image)
{
    // The thread's generator is walked here in a local copy and handed back at the end.
    ReferenceRandom& generator = ThreadReferenceRandom();
    uint32_t state = generator.state;
    const PixelGrid grid(image);
    const int32_t threshold = moveThreshold;
    auto swap = [&](int32_t x, int32_t y, auto nx, auto ny) {
        using Coordinate = decltype(nx);
        nx = std::min<Coordinate>(std::max<Coordinate>(nx, minX), maxX);
        ny = std::min<Coordinate>(std::max<Coordinate>(ny, minY), maxY);
        uint32_t* a = grid.At(x, y);
        uint32_t* b = grid.At(ptrdiff_t(nx), ptrdiff_t(ny));
        const uint32_t t = *a;
        *a = *b;
        *b = t;
    };
    // A visit's first draw: at or above the threshold the pixel stays, and the visit draws no more.
    auto stays = [&]() {
        const uint32_t s1 = state * kA1 + kC1;
        if (DrawOf(s1) < threshold)
            return false;
        state = s1;
        return true;
    };
    if (m == 0) {
        // Within the narrow range an offset is at most 2^29 + 2^28 (twice the range for one field,
        // less half of it) and a coordinate below 2^15, so the sums, reflections and clamps are the
        // same in 32 bits as in 64: the 32-bit build spares its register pairs.
        auto neighbours = [&](auto zero) {
            using Coordinate = decltype(zero);
            WalkInOrder(minX, minY, maxX, maxY, centre, [&](int32_t x, int32_t y) {
                if (stays())
                    return;
                const uint32_t s2 = state * kA2 + kC2;
                const uint32_t s3 = state * kA3 + kC3;
                state = s3;
                Coordinate nx, ny;
                NeighbourOf(x, y, DrawOf(s2), DrawOf(s3), &nx, &ny);
                swap(x, y, nx, ny);
            });
        };
        if (moveRange >= -kNarrowMoveRange && moveRange <= kNarrowMoveRange)
            neighbours(int32_t(0));
        else
            neighbours(int64_t(0));
    } else {
        const bool radial = m != 1;
        WalkInOrder(minX, minY, maxX, maxY, centre, [&](int32_t x, int32_t y) {
            if (stays())
                return;
            const uint32_t s2 = state * kA2 + kC2;
            state = s2;
            int64_t nx, ny;
            if (radial)
                RadialTargetOf(x, y, DrawOf(s2), &nx, &ny);
            else
                DirectionalTargetOf(x, y, DrawOf(s2), &nx, &ny);
            swap(x, y, nx, ny);
        });
    }
    generator.state = state;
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
    const int32_t drawX = NextReferenceRandom();
    const int32_t drawY = NextReferenceRandom();
    int64_t nx, ny;
    NeighbourOf(x, y, drawX, drawY, &nx, &ny);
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

inline void PixelShifter::DirectionalTargetOf(int32_t x, int32_t y, int32_t draw, int64_t* nx, int64_t* ny) const
{
    const double t = double(draw) * rangeScale - double(halfRange);
    *nx = x + int64_t(TruncToInt32(t * cosine));
    *ny = y + int64_t(TruncToInt32(t * sine));
    ReflectPairs(*nx, *ny, *this);
}

inline void PixelShifter::RadialTargetOf(int32_t x, int32_t y, int32_t draw, int64_t* nx, int64_t* ny) const
{
    const double t = double(draw) * rangeScale - double(halfRange);
    const double vx = double(x) - double(centre.h);
    double vy = double(y) - double(centre.v);
    if (fieldRendering)
        vy *= 2.0;
    double len = std::sqrt(vx * vx + vy * vy);
    if (len < 0.00001)
        len = 0.00001;
    *nx = x + int64_t(TruncToInt32(t * vx / len));
    *ny = y + int64_t(TruncToInt32(t * vy / len));
    ReflectPairs(*nx, *ny, *this);
}

void PixelShifter::ShiftAlongDirection(int32_t x, int32_t y, PixWorld& image)
{
    if (NextReferenceRandom() >= moveThreshold)
        return;
    int64_t nx, ny;
    DirectionalTargetOf(x, y, NextReferenceRandom(), &nx, &ny);
    Finish(x, y, nx, ny, image);
}

void PixelShifter::ShiftRadially(int32_t x, int32_t y, PixWorld& image)
{
    if (NextReferenceRandom() >= moveThreshold)
        return;
    int64_t nx, ny;
    RadialTargetOf(x, y, NextReferenceRandom(), &nx, &ny);
    Finish(x, y, nx, ny, image);
}
