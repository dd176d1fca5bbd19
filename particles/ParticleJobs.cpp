#include "particles/ParticleJobs.h"

#include "imaging/LookupTables.h"
#include "imaging/ReferenceRandom.h"
#include "imaging/WorkCost.h"
#include "particles/ParticleMath.h"
#include "particles/RandomOrder.h"
#include "particles/ScatterMap.h"
#include "particles/SweepOrder.h"

#include <windows.h>
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

using namespace particle_math;

namespace {

// A job's wait for another job's step: the pause instruction at first, then the processor given
// away (the job waited for may need it); the time waited is added to `ticks` when the wait ends.
class IdleWait {
public:
    explicit IdleWait(LONGLONG& ticks) : mTicks(ticks) {}
    ~IdleWait() { End(); }
    void Pause()
    {
        if (mRounds == 0)
            mSince = CounterNow();
        if (++mRounds < 2000)
            _mm_pause();
        else
            SwitchToThread();
    }
    void End()
    {
        if (mRounds != 0)
            mTicks += CounterNow() - mSince;
        mRounds = 0;
    }

    IdleWait(const IdleWait&) = delete;
    IdleWait& operator=(const IdleWait&) = delete;

private:
    LONGLONG& mTicks;
    int32_t mRounds = 0;
    LONGLONG mSince = 0;
};

}  // namespace

// Placing.

void ResetParticleList::Set(int32_t c0, int32_t r0, int32_t c1, int32_t r1, float cs, float rs, Particle* p,
                            ParticleMap* m)
{
    firstColumn = c0;
    firstRow = r0;
    endColumn = c1;
    endRow = r1;
    columnStep = cs;
    rowStep = rs;
    first = p;
    map = m;
}

void ResetParticleList::Run()
{
    Particle* p = first;
    for (int32_t row = firstRow; row < endRow; ++row) {
        const int32_t y = int32_t(float(row) * rowStep);
        for (int32_t column = firstColumn; column < endColumn; ++column) {
            const int32_t x = int32_t(float(column) * columnStep);
            p->Place(x, y, map);
            p = p->NextInList();
        }
    }
}

// Motion set-up.

void InitScatterList::Set(int32_t f, int32_t e, ScatterMap* m, int32_t s, uint8_t motionMode, uint8_t gravityMode)
{
    first = f;
    end = e;
    seed = s;
    drawsPerParticle = 1 + (motionMode == 0 ? 1 : 0) + (gravityMode == 0 ? 2 : 0);
    map = m;
}

namespace {

constexpr int32_t kNoTravel = 2560000;

// |v| < bound and |v| <= bound (false for a NaN) as two comparisons: the 32-bit build takes a
// double's magnitude on the x87 stack, through memory.
inline bool Below(double v, double bound)
{
    return v > -bound && v < bound;
}
inline bool AtMost(double v, double bound)
{
    return v >= -bound && v <= bound;
}

// A quotient held at the largest magnitude a period has; the bounds are whole numbers, so holding
// before truncating is holding after it.
inline int32_t HeldPeriod(double q)
{
    return int32_t(std::max(std::min(q, double(INT32_MAX)), -double(INT32_MAX)));
}

// The random motion's periods, (r x 4096) / dy and / dx, without wrapping: a very slow speed keeps
// its direction and a held period. Worked in doubles, not by a 64-bit division: r x 4096 is below
// 2^43, and the truncation of a correctly rounded quotient n / d equals the integer quotient
// whenever |n| < 2^53 (a quotient short of an integer is short by at least 1 / |d|, more than its
// rounding error). Both in one packed division, whose lanes round as a scalar division does.
// Drawn in one step, set in another, so that a loop can draw the next particle's numbers while
// this division runs.
inline __m128d RandomPeriodQuotients(const ScatterMap& m, ReferenceRandom& random)
{
    int32_t s, c;
    m.RandomDirectionFixed(random, &s, &c, 32);
    const int32_t r = m.RandomSpeedStep(random);
    const int32_t dy = m.fieldRendering != 0 ? (s >> 5) : (s >> 4);
    return _mm_div_pd(_mm_set1_pd(double(r) * 4096.0), _mm_set_pd(double(c >> 4), double(dy)));
}

inline void SetRandomPeriods(ScatterParticle& p, __m128d q)
{
    p.stepY = HeldPeriod(_mm_cvtsd_f64(q));
    p.stepX = HeldPeriod(_mm_cvtsd_f64(_mm_unpackhi_pd(q, q)));
}

// Period from the travel d along a centre-based axis of extent delta.
int32_t CentrePeriod(double d, double delta)
{
    if (Below(delta, 1e-33))
        return kNoTravel;
    const double v = d / delta;
    return AtMost(v, 2.56e8) ? TruncToInt32(v) : kNoTravel;
}

void SetVelocity(const ScatterMap& m, ScatterParticle& p, ReferenceRandom& random)
{
    const bool field = m.fieldRendering != 0;
    switch (m.motionMode) {
    case 0:
        SetRandomPeriods(p, RandomPeriodQuotients(m, random));
        break;
    case 1: {
        const int32_t r = m.RandomSpeedStep(random);
        const double s = std::sin(m.motionAngle);
        const double c = std::cos(m.motionAngle);
        p.stepY = Below(s, 1e-33) ? kNoTravel : TruncToInt32(double(r) / s);
        p.stepX = Below(c, 1e-33) ? kNoTravel : TruncToInt32(double(r) / c);
        break;
    }
    case 2:
    case 3: {
        const int32_t r = m.RandomSpeedStep(random);
        double dx = (double(m.centreX) - double(p.homeX)) / 256.0;
        double dy = (double(m.centreY) - double(p.homeY)) / (field ? 128.0 : 256.0);
        if (m.motionMode == 3) {
            dx = -dx;
            dy = -dy;
        }
        double d = std::sqrt(dx * dx + dy * dy) * double(r);
        p.stepX = CentrePeriod(d, dx);
        if (field)
            d *= 2.0;
        p.stepY = CentrePeriod(d, dy);
        break;
    }
    default: {
        const int32_t r = m.RandomSpeedStep(random);
        p.stepX = m.motionMode == 5 ? WrapSub(0, r) : r;
        const double dx = double(m.centreX) - double(p.homeX);
        double dy = double(m.centreY) - double(p.homeY);
        if (field)
            dy *= 2.0;
        double dist = std::sqrt(dx * dx + dy * dy);
        if (dist < 1.0) {
            dist = 1.0;
            p.orbitRadius = 1;
        } else {
            p.orbitRadius = TruncToInt32(dist);
        }
        const int32_t u = std::max(-65536, std::min(65536, TruncToInt32(-dy / dist * 65536.0)));
        int32_t a = ArcSinDegreesAt(gArcSinDegrees.items, u) >> 8;
        if (dx > 0.0)
            a = 46080 - a;
        p.stepY = a;
        break;
    }
    }
}

void SetDrift(const ScatterMap& m, ScatterParticle& p, ReferenceRandom& random)
{
    const bool field = m.fieldRendering != 0;
    switch (m.gravityMode) {
    case 0: {
        double s, c;
        m.RandomDirection(random, &s, &c, 0.001);
        double g = m.RandomGravityStep(random) * 2.0;
        p.driftStepX = TruncToInt32(g / c);
        if (field)
            g *= 2.0;
        p.driftStepY = TruncToInt32(g / s);
        break;
    }
    case 1:
        p.driftStepX = m.gravityStepX;
        p.driftStepY = m.gravityStepY;
        break;
    default: {
        double dx = (double(m.gravityCentreX) - double(p.homeX)) / 256.0;
        double dy = (double(m.gravityCentreY) - double(p.homeY)) / (field ? 128.0 : 256.0);
        if (m.gravityMode == 3) {
            dx = -dx;
            dy = -dy;
        }
        double d = std::sqrt(dx * dx + dy * dy) * m.gravityStep;
        if (Below(d, 1e-33))
            d = 1e-33;
        p.driftStepX = Below(dx, 1e-33) ? 0 : TruncToInt32(2.0 * d / dx);
        p.driftStepY = Below(dy, 1e-33) ? 0 : TruncToInt32((field ? 4.0 : 2.0) * d / dy);
        break;
    }
    }
}

// The generator's state after `steps` draws from `state`, by squaring the step: the draws a job
// skips cost a few dozen multiplications, not one step each.
uint32_t StateAfter(uint32_t state, uint64_t steps)
{
    uint32_t a = 1103515245u, c = 12345u;
    uint32_t mul = 1u, add = 0u;
    while (steps != 0) {
        if (steps & 1u) {
            mul *= a;
            add = add * a + c;
        }
        c = c * a + c;
        a *= a;
        steps >>= 1;
    }
    return state * mul + add;
}

}  // namespace

namespace {

// A store into every cache line of [from, to), each to a byte of the range: storage about to be
// written whole, whose lines are then owned here before the writes that need them.
void ClaimLines(void* from, void* to)
{
    char* const begin = static_cast<char*>(from);
    char* const end = static_cast<char*>(to);
    if (begin >= end)
        return;
    *static_cast<volatile char*>(begin) = 0;
    const uintptr_t second = (reinterpret_cast<uintptr_t>(begin) | 63u) + 1u;
    for (char* line = begin + (second - reinterpret_cast<uintptr_t>(begin)); line < end; line += 64)
        *reinterpret_cast<volatile char*>(line) = 0;
}

// A step of 0 would stop the particle's division: it travels as the slowest.
inline void KeepStepsMoving(ScatterParticle& p)
{
    if (p.stepX == 0)
        p.stepX = 1;
    if (p.stepY == 0)
        p.stepY = 1;
}

// The velocity and drift of one particle: the draws of SetVelocity, then SetDrift's.
inline void SetMotion(const ScatterMap& m, ScatterParticle& p, ReferenceRandom& random)
{
    SetVelocity(m, p, random);
    KeepStepsMoving(p);
    SetDrift(m, p, random);
}

}  // namespace

void InitScatterList::Run()
{
    // A local copy of the thread's generator, handed back at the end: the thread ends where it
    // would have drawing one number after another.
    ReferenceRandom& thread = ThreadReferenceRandom();
    ReferenceRandom random(StateAfter(uint32_t(seed), uint64_t(first) * uint64_t(drawsPerParticle)));
    thread.state = random.state;
    if (map == nullptr || map->particles == nullptr) {
        failed = 1;
        return;
    }
    for (int32_t i = first; i < end; ++i)
        SetMotion(*map, map->particles[i], random);
    thread.state = random.state;
}

// Placing and motion set-up in one pass.

void SetUpScatterList::Set(int32_t f, int32_t e, float cs, float rs, ScatterMap* m, int32_t s, uint8_t motionMode,
                           uint8_t gravityMode)
{
    first = f;
    end = e;
    columnStep = cs;
    rowStep = rs;
    map = m;
    motion.Set(f, e, m, s, motionMode, gravityMode);
    move = 0;
    moveTime = 0;
    claimLines = 0;
    failed = 0;
    done.store(0);
}

void SetUpScatterList::MoveTo(float time)
{
    move = 1;
    moveTime = TruncToInt32(double(time) * 65535.0);
}

void SetUpScatterList::NoteBands(const DrawBandRows* rows, uint8_t* pairs)
{
    bandRows = rows;
    bandPairs = pairs;
}

namespace {
// Particles set up before they are moved: a block's worth stays in the first-level cache.
constexpr int32_t kSetUpMoveBlock = 256;

// Particles first .. last - 1 moved to time t, round their orbits or along their lines.
void MoveRun(ScatterParticle* particles, int32_t first, int32_t last, bool orbit, int32_t t)
{
    if (orbit) {
        for (int32_t i = first; i < last; ++i)
            particles[i].MoveOrbit(t);
    } else {
        for (int32_t i = first; i < last; ++i)
            particles[i].MoveLinear(t);
    }
}

// The first and last band of each particle first .. last - 1, at 2 x its index.
void NoteBandPairs(const ScatterParticle* particles, int32_t first, int32_t last, const DrawBandRows& rows,
                   uint8_t* pairs)
{
    for (int32_t i = first; i < last; ++i) {
        int32_t b0 = 1, b1 = 0;
        if (!rows.BandsOf(particles[i].y, &b0, &b1)) {
            b0 = 1;
            b1 = 0;
        }
        pairs[2 * size_t(i)] = uint8_t(b0);
        pairs[2 * size_t(i) + 1] = uint8_t(b1);
    }
}
}  // namespace

void SetUpScatterList::Run()
{
    ReferenceRandom& thread = ThreadReferenceRandom();
    ReferenceRandom random(StateAfter(uint32_t(motion.seed), uint64_t(first) * uint64_t(motion.drawsPerParticle)));
    thread.state = random.state;
    if (map == nullptr || map->particles == nullptr || map->columns <= 0) {
        failed = 1;
        return;
    }
    if (claimLines && first < end)
        ClaimLines(map->particles + first, map->particles + end);
    // Each particle made, put on its place (ResetParticleList's, row by row from the run's first
    // cell) and set in motion in one visit: the array is met once, not three times.
    const int32_t columns = map->columns;
    int32_t row = first / columns;
    int32_t column = first % columns;
    int32_t y = int32_t(float(row) * rowStep);
    auto place = [&](int32_t i) {
        ScatterParticle* p = new (map->particles + i) ScatterParticle();
        p->Place(int32_t(float(column) * columnStep), y, map);
        if (++column == columns) {
            column = 0;
            ++row;
            y = int32_t(float(row) * rowStep);
        }
        return p;
    };
    auto setUp = [&](int32_t from, int32_t to) {
        if (map->motionMode == 0 && map->gravityMode != 0 && from < to) {
            // Random motion with a drift that draws nothing: a particle's periods are set once the
            // next one's numbers are drawn, so that its division runs beside that work. The draws
            // keep their order, one particle after another.
            ScatterParticle* last = place(from);
            __m128d quotients = RandomPeriodQuotients(*map, random);
            for (int32_t i = from + 1; i < to; ++i) {
                ScatterParticle* p = place(i);
                const __m128d next = RandomPeriodQuotients(*map, random);
                SetRandomPeriods(*last, quotients);
                KeepStepsMoving(*last);
                SetDrift(*map, *last, random);
                last = p;
                quotients = next;
            }
            SetRandomPeriods(*last, quotients);
            KeepStepsMoving(*last);
            SetDrift(*map, *last, random);
        } else {
            for (int32_t i = from; i < to; ++i)
                SetMotion(*map, *place(i), random);
        }
    };
    if (!move) {
        setUp(first, end);
    } else {
        const bool orbit = map->motionMode >= 4;
        for (int32_t from = first; from < end;) {
            const int32_t to = end - from > kSetUpMoveBlock ? from + kSetUpMoveBlock : end;
            setUp(from, to);
            MoveRun(map->particles, from, to, orbit, moveTime);
            if (bandPairs != nullptr)
                NoteBandPairs(map->particles, from, to, *bandRows, bandPairs);
            from = to;
        }
    }
    thread.state = random.state;
}

// Moving.

void MoveScatterList::Set(int32_t f, int32_t l, int32_t offset, ScatterMap* m, uint8_t mode, float ramp, float t)
{
    first = f;
    last = l;
    particleOffset = offset;
    map = m;
    emissionMode = mode;
    emissionRamp = ramp;
    time = t;
    ok = 1;
}

void MoveScatterList::Run()
{
    try {
        const int32_t t = TruncToInt32(double(time) * 65535.0);
        ScatterParticle* particles = map->particles + particleOffset;
        const bool orbit = map->motionMode >= 4;
        if ((emissionMode == 1 || emissionMode == 2) && map->sweepOrder != nullptr) {
            // A walk of its own: jobs never share the order's position.
            SweepOrder walk = *map->sweepOrder;
            const float r = emissionRamp / float(map->cellCount);
            int32_t index = walk.Seek(first);
            for (int32_t p = first; p < last && index >= 0; ++p, index = walk.Next()) {
                const double late = std::trunc(double(float(p) * r));
                const int32_t d = late < 32000.0 ? int32_t(std::max(late, -32000.0)) : 32000;
                int32_t tp = WrapSub(t, int32_t(uint32_t(d) << 16));
                if (emissionMode == 1 && tp < 0)
                    tp = 0;
                particles[index].Move(tp);
            }
            return;
        }
        MoveRun(particles, first, last, orbit, t);
    } catch (...) {
        ok = 0;
    }
}

// Sorting into bands.

void BandScatterList::Set(int32_t f, int32_t l, ScatterMap* m, uint8_t order, const DrawBandRows* r, bool moving,
                          float t, int32_t* space)
{
    first = f;
    last = l;
    map = m;
    drawingOrder = order;
    rows = r;
    move = moving;
    time = t;
    room = space;
    indices = space;
    walk = 0;
    ok = 1;
}

void BandScatterList::Run()
{
    try {
        const int32_t n = last - first;
        const int32_t bandCount = rows->bandCount;
        std::fill(start, start + LineGroup::kMaxGroups + 1, 0);
        if (n <= 0)
            return;
        // First the bands of each position and the size of each list: the bands the set-up noted,
        // or else worked here and kept past the lists' room.
        const int64_t capacity = 2 * int64_t(n) + kSpareRoom;
        const uint8_t* noted = move ? nullptr : notedPairs;
        uint8_t* pairs = reinterpret_cast<uint8_t*>(room + capacity);
        int64_t sizes[LineGroup::kMaxGroups] = {};
        const int32_t t = TruncToInt32(double(time) * 65535.0);
        const bool orbit = map->motionMode >= 4;
        ScatterParticle* particles = map->particles;
        for (int32_t p = first; noted != nullptr && p < last; ++p) {
            const int32_t index = map->DrawnAt(p, drawingOrder);
            if (index < 0)
                continue;
            for (int32_t b = noted[2 * size_t(index)]; b <= noted[2 * size_t(index) + 1]; ++b)
                ++sizes[b];
        }
        for (int32_t p = first; noted == nullptr && p < last; ++p) {
            // In random order the particles lie all over their array: each is asked for ahead.
            if (p + 16 < last) {
                const int32_t later = map->DrawnAt(p + 16, drawingOrder);
                if (later >= 0)
                    _mm_prefetch(reinterpret_cast<const char*>(particles + later), _MM_HINT_T0);
            }
            const int32_t index = map->DrawnAt(p, drawingOrder);
            int32_t b0 = 1, b1 = 0;
            if (index >= 0) {
                ScatterParticle& particle = particles[index];
                if (move) {
                    if (orbit)
                        particle.MoveOrbit(t);
                    else
                        particle.MoveLinear(t);
                }
                if (!rows->BandsOf(particle.y, &b0, &b1)) {
                    b0 = 1;
                    b1 = 0;
                }
                for (int32_t b = b0; b <= b1; ++b)
                    ++sizes[b];
            }
            uint8_t* pair = pairs + 2 * size_t(p - first);
            pair[0] = uint8_t(b0);
            pair[1] = uint8_t(b1);
        }
        int64_t total = 0;
        for (int32_t b = 0; b < bandCount; ++b)
            total += sizes[b];
        // Particles so large that most reach many bands: each band walks them all instead.
        if (total > capacity) {
            walk = 1;
            return;
        }
        int32_t fill[LineGroup::kMaxGroups];
        for (int32_t b = 0; b < bandCount; ++b) {
            fill[b] = start[b];
            start[b + 1] = start[b] + int32_t(sizes[b]);
        }
        for (int32_t b = bandCount; b < LineGroup::kMaxGroups; ++b)
            start[b + 1] = start[bandCount];
        for (int32_t p = first; p < last; ++p) {
            const int32_t index = map->DrawnAt(p, drawingOrder);
            if (index < 0)
                continue;
            const uint8_t* pair = noted != nullptr ? noted + 2 * size_t(index) : pairs + 2 * size_t(p - first);
            if (pair[0] > pair[1])
                continue;
            for (int32_t b = pair[0]; b <= pair[1]; ++b)
                room[fill[b]++] = index;
        }
    } catch (...) {
        ok = 0;
    }
}

// Drawing.

ResampleDrawScatterList::~ResampleDrawScatterList() = default;

void ResampleDrawScatterList::Set(int32_t f, int32_t l, uint32_t* scratch, const PixWorld& dest,
                                  const PixWorld& src, ScatterMap* m, uint8_t order, int32_t opacity88, float scale)
{
    first = f;
    last = l;
    scratchImage = scratch;
    destination = dest;
    source = src;
    map = m;
    drawingOrder = order;
    particleOpacity = opacity88;
    tileScale = scale;
}

void ResampleDrawScatterList::DrawOne(int32_t index)
{
    ScatterParticle& p = map->particles[index];
    const RowClip clip = {firstLine, lastLine + 1};
    // Particles that cannot reach the band are left out; what they would draw lies elsewhere.
    const int32_t py = p.y >> 8;
    const int32_t reach = std::max(map->imageHeight, (map->tileHeight >> 8) + 2) + 1;
    if (py > clip.bottom || py + reach < clip.top)
        return;
    if (tileScale != 1.0f) {
        map->ResampleDrawParticle(p, scratchImage, map->imageWidth, map->imageHeight, source, destination, clip);
    } else if (map->quality == 2) {
        p.DrawBlock(destination, source, map->opacity, scratchImage, clip);
    } else if (map->alphaMap.ready) {
        p.CopyTileMasked(destination, source, map->alphaMap, clip);
    } else {
        p.CopyTile(destination, source, clip);
    }
}

void ResampleDrawScatterList::PrefetchRows(const ScatterParticle& p) const
{
    const int32_t width = destination.Width();
    if (width <= 0)
        return;
    const int32_t px = std::min(std::max(p.x >> 8, 0), width - 1);
    const int32_t py = p.y >> 8;
    const int32_t top = std::max(py, firstLine);
    const int32_t bottom = std::min(py + map->imageHeight - 1, lastLine);
    for (int32_t y = top; y <= bottom; ++y)
        _mm_prefetch(reinterpret_cast<const char*>(destination.PixelRow(y) + px), _MM_HINT_T0);
    const int32_t sw = source.Width(), sh = source.Height();
    if (sw <= 0 || sh <= 0)
        return;
    const int32_t sx = std::min(std::max(p.homeX >> 8, 0), sw - 1);
    const int32_t sy = std::min(std::max(p.homeY >> 8, 0), sh - 1);
    for (int32_t y = sy, end = std::min(sy + map->imageHeight - 1, sh); y < end; ++y)
        _mm_prefetch(reinterpret_cast<const char*>(source.PixelRow(y) + sx), _MM_HINT_T0);
}

void ResampleDrawScatterList::DrawPositions(int32_t from, int32_t to)
{
    // In random order every particle and the rows it lands on are somewhere else in memory, and
    // in the other orders the rows are: the particle is asked for eight draws ahead, its rows two
    // draws ahead.
    for (int32_t position = from; position < to; ++position) {
        const int32_t index = map->DrawnAt(position, drawingOrder);
        if (index < 0)
            break;
        const int32_t later = map->DrawnAt(position + 8, drawingOrder);
        if (later >= 0 && position + 8 < to)
            _mm_prefetch(reinterpret_cast<const char*>(map->particles + later), _MM_HINT_T0);
        const int32_t soon = map->DrawnAt(position + 2, drawingOrder);
        if (soon >= 0 && position + 2 < to)
            PrefetchRows(map->particles[soon]);
        DrawOne(index);
    }
}

void ResampleDrawScatterList::DrawInOrder()
{
    // first .. last are particles; in reverse order they are the positions from the other end.
    if (drawingOrder == 1)
        DrawPositions(map->cellCount - last, map->cellCount - first);
    else
        DrawPositions(first, last);
}

void ResampleDrawScatterList::DrawRun(int32_t band, const BandScatterList& list)
{
    if (list.walk) {
        DrawPositions(list.first, list.last);
        return;
    }
    const int32_t* index = list.indices + list.start[band];
    const int32_t count = list.start[band + 1] - list.start[band];
    for (int32_t k = 0; k < count; ++k) {
        if (k + 8 < count)
            _mm_prefetch(reinterpret_cast<const char*>(map->particles + index[k + 8]), _MM_HINT_T0);
        if (k + 2 < count)
            PrefetchRows(map->particles[index[k + 2]]);
        DrawOne(index[k]);
    }
}

void ResampleDrawScatterList::SetUpParticles()
{
    DrawBandQueue& q = *queue;
    if (q.setUps == nullptr)
        return;
    for (int32_t j = q.nextSetUp.fetch_add(1); j < q.setUpCount; j = q.nextSetUp.fetch_add(1)) {
        SetUpScatterList& s = q.setUps[j];
        s.Run();
        if (s.failed)
            q.failed.store(1);
        s.done.store(1);
    }
}

bool ResampleDrawScatterList::WaitForSetUp(const BandScatterList& list)
{
    DrawBandQueue& q = *queue;
    // Every run of particles waited for has been taken by a job already running (the set-ups are
    // all taken before any run is sorted), and the render thread builds the order before its own
    // share: the wait ends.
    IdleWait idle(waitTicks);
    auto wait = [&]() {
        idle.Pause();
        return q.failed.load() == 0;
    };
    while (q.orderReady.load() == 0)
        if (!wait())
            return false;
    if (q.setUps == nullptr)
        return true;
    const int32_t count = map->cellCount;
    int32_t lo = list.first, hi = list.last;
    if (list.drawingOrder == 2 && map->randomOrder != nullptr) {
        lo = 0;
        hi = count;
    } else if (list.drawingOrder == 1) {
        lo = count - list.last;
        hi = count - list.first;
    }
    lo = std::max(lo, 0);
    hi = std::min(hi, count);
    if (lo >= hi)
        return true;
    const int32_t c0 = std::min(lo / q.setUpChunk, q.setUpCount - 1);
    const int32_t c1 = std::min((hi - 1) / q.setUpChunk, q.setUpCount - 1);
    for (int32_t c = c0; c <= c1; ++c)
        while (q.setUps[c].done.load() == 0)
            if (!wait())
                return false;
    return true;
}

void ResampleDrawScatterList::SortRuns()
{
    DrawBandQueue& q = *queue;
    for (int32_t j = q.nextList.fetch_add(1); j < q.listCount; j = q.nextList.fetch_add(1)) {
        BandScatterList& list = q.lists[j];
        if (!WaitForSetUp(list))
            return;
        list.Run();
        if (!list.ok)
            q.failed.store(1);
        list.sorted.store(1);
    }
}

int32_t ResampleDrawScatterList::TakeWaitingBand(bool* anyWaiting)
{
    DrawBandQueue& q = *queue;
    *anyWaiting = false;
    for (int32_t band = 0; band < q.bandCount; ++band) {
        DrawBandQueue::Band& b = q.bands[band];
        if (b.state.load() != DrawBandQueue::kBandWaiting)
            continue;
        *anyWaiting = true;
        // Another job may take the band and finish it between these loads.
        const int32_t run = b.runsDrawn.load();
        if (run >= q.listCount || q.lists[run].sorted.load() == 0)
            continue;
        int32_t waiting = DrawBandQueue::kBandWaiting;
        if (b.state.compare_exchange_strong(waiting, DrawBandQueue::kBandHeld))
            return band;
    }
    return -1;
}

void ResampleDrawScatterList::DrawSortedBands()
{
    DrawBandQueue& q = *queue;
    IdleWait idle(waitTicks);
    while (q.failed.load() == 0) {
        int32_t band = q.next.load() < q.bandCount ? q.next.fetch_add(1) : q.bandCount;
        if (band < q.bandCount) {
            q.bands[band].state.store(DrawBandQueue::kBandHeld);
        } else {
            // With no band fresh or waiting, every band left is held by a job that will finish it
            // or stay to take it back: this job is not needed any more.
            bool anyWaiting = false;
            band = TakeWaitingBand(&anyWaiting);
            if (band < 0 && !anyWaiting)
                return;
        }
        if (band < 0) {
            // Every band waits for a run still being sorted: the run's thread may be waiting for
            // this processor.
            idle.Pause();
            continue;
        }
        idle.End();
        DrawBandQueue::Band& b = q.bands[band];
        firstLine = q.firstLine[band];
        lastLine = q.lastLine[band];
        int32_t run = b.runsDrawn.load();
        for (; run < q.listCount && q.lists[run].sorted.load() != 0; ++run)
            DrawRun(band, q.lists[run]);
        b.runsDrawn.store(run);
        b.state.store(run < q.listCount ? DrawBandQueue::kBandWaiting : DrawBandQueue::kBandDone);
    }
}

void ResampleDrawScatterList::Run()
{
    try {
        if (queue == nullptr) {
            DrawInOrder();
            return;
        }
        if (queue->lists == nullptr) {
            for (int32_t band = queue->next.fetch_add(1); band < queue->bandCount;
                 band = queue->next.fetch_add(1)) {
                firstLine = queue->firstLine[band];
                lastLine = queue->lastLine[band];
                DrawInOrder();
            }
            return;
        }
        if (!timed) {
            SetUpParticles();
            SortRuns();
            DrawSortedBands();
            return;
        }
        const LONGLONG t0 = CounterNow();
        startTick = t0;
        SetUpParticles();
        const LONGLONG t1 = CounterNow();
        SortRuns();
        const LONGLONG t2 = CounterNow();
        DrawSortedBands();
        const LONGLONG t3 = CounterNow();
        setUpTicks += t1 - t0;
        sortTicks += t2 - t1;
        drawTicks += t3 - t2;
    } catch (...) {
        ok = 0;
        // The others must not wait for a band this job will not finish.
        if (queue != nullptr)
            queue->failed.store(1);
    }
}

// The runs of a pooled draw.

namespace {
std::atomic<int32_t> gDrawRunsForTest{0};
constexpr int32_t kDrawRunsPerJob = 4;
}  // namespace

void SetDrawRunCountForTest(int32_t runs)
{
    gDrawRunsForTest.store(runs > 0 ? runs : 0);
}

int32_t DrawRunCount(int32_t jobs, int32_t positions)
{
    const int32_t forced = gDrawRunsForTest.load();
    const int32_t runs = forced > 0 ? forced : kDrawRunsPerJob * std::max(jobs, 1);
    return std::max(std::min(runs, positions), 1);
}
