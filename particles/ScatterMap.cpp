/*
 * Prepares the particles of one frame: sizes the grid, takes the particle array, stores the motion
 * settings and works out the rectangle to draw into. ResetParticles must run before InitParticles,
 * which needs its array, cell count and job count. Each either does its pass at once or, when
 * set-up is deferred, only records what SetUpParticlesNow later uses to do both in one pass. The
 * passes split the cells into jobs for the worker pool or run on the calling thread, and a failure
 * in either of the first two clears ok, which makes later calls to them return at once.
 */
#include "particles/ScatterMap.h"

#include "base/Host.h"
#include "imaging/RecycledBlocks.h"
#include "imaging/JobBatch.h"
#include "imaging/LookupTables.h"
#include "imaging/ReferenceRandom.h"
#include "imaging/SineTable.h"
#include "imaging/WorkerPool.h"
#include "particles/ParticleJobs.h"
#include "particles/ParticleMath.h"
#include "particles/ParticleStageClock.h"
#include "particles/RandomUnitVector.h"
#include "particles/SweepOrder.h"
#include "port/LException.h"
#include "port/MacTypes.h"
#include "port/TryAllocate.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

using namespace particle_math;

namespace {

// A job that ran out of memory or met a bad map fails the pass.
template <class J>
void ThrowIfAnyFailed(const J* jobs, int32_t count)
{
    // Jobs report failure by a flag; this turns it into an exception on the calling thread, so it
    // belongs after the batch has run.
    for (int32_t j = 0; j < count; ++j)
        if (jobs[j].failed)
            throw LException(1);
}

// The particle array of a frame comes from the kept blocks: forty thousand particles are two
// megabytes, and fresh pages for them every frame cost more than the frame's drawing. With `make`
// false the elements are left to the deferred set-up, which makes each particle where it places it.
ScatterParticle* NewParticles(int32_t count, bool make)
{
    ScatterParticle* p = static_cast<ScatterParticle*>(TakeRecycledBlock(size_t(count) * sizeof(ScatterParticle)));
    if (p == nullptr || !make)
        return p;
    // The block is raw memory, so each element is constructed in place. When this is skipped, no
    // element may be read before the deferred set-up has made it.
    for (int32_t i = 0; i < count; ++i)
        new (p + i) ScatterParticle();
    return p;
}

// The particles' destructors do nothing: the block goes back as it is, made or not.
void FreeParticles(ScatterParticle* p)
{
    if (p != nullptr)
        GiveBackRecycledBlock(p);
}

}  // namespace

ScatterMap::ScatterMap(Host* host, const PixWorld& frame, int32_t count, float aspect, int16_t margin,
                       float densityFactor, float zoomFactor)
    : ParticleMap(host, frame, count, aspect, margin, zoomFactor)
{
    zoom = zoomFactor;
    fieldRendering = host->IsFieldRendering() ? 1 : 0;
    sweepOrder = nullptr;
    particles = nullptr;
    // Half the frame in whole pixels, rounded down: 641 gives 320.
    zoomOriginX = frameWidth >> 1;
    zoomOriginY = frameHeight >> 1;
    density = densityFactor;
}

ScatterMap::~ScatterMap()
{
    delete sweepOrder;
    FreeParticles(particles);
}

bool ScatterMap::PoolPassWanted() const
{
    // Callers hand the batch a null pool when this is false, which keeps the pass on their own
    // thread.
    return multiprocessor && GetHost()->GetWorkerPool() != nullptr;
}

void ScatterMap::ResetParticles()
{
    if (!ok)
        return;
    const int32_t w = int16_t(frameBounds.right - frameBounds.left);
    const int32_t h = int16_t(frameBounds.bottom - frameBounds.top);
    const float d = density;
    // Below 1 the density scales both sides, so the cell count falls with its square; above 1 its
    // root is used, so the count grows in step with it. From 40 x 30 = 1200 cells, 0.5 gives 20 x
    // 15 = 300 and 4 gives 80 x 60 = 4800. Neither side drops below 1.
    if (d < 1.0f) {
        columns = std::max(TruncToInt32(float(columns) * d), 1);
        rows = std::max(TruncToInt32(float(rows) * d), 1);
    } else if (d > 1.0f) {
        const float s = float(std::sqrt(double(d)));
        columns = std::max(TruncToInt32(float(columns) * s), 1);
        rows = std::max(TruncToInt32(float(rows) * s), 1);
    }
    jobCount = 1;
    try {
        // Tested in 64 bits because the 32-bit product below could wrap, as 70000 x 70000 would.
        if (int64_t(columns) * int64_t(rows) > 16 * 1024 * 1024)
            throw LException(memFullErr);
        cellCount = columns * rows;
        // A repeated call gives back the earlier array before taking a new one.
        FreeParticles(particles);
        particleCount = std::max(cellCount, 1);
        particles = NewParticles(particleCount, setUpDeferred == 0);
        if (particles == nullptr)
            throw LException(memFullErr);
        // Cell size in 1/256 pixel: 640 pixels over 40 columns give 4096, which is 16 pixels. The
        // floor of 1 keeps the step from reaching zero.
        const float columnStep = std::max(float(w * 256) / float(columns), 1.0f);
        const float rowStep = std::max(float(h * 256) / float(rows), 1.0f);
        placeColumnStep = columnStep;
        placeRowStep = rowStep;
        if (PoolPassWanted()) {
            // One job per share of the pool for every pass of the frame, each pass still going to
            // the pool only when it pays.
            jobCount = std::max(std::min(GetHost()->GetWorkerPool()->ShareCount(), cellCount), 1);
        }
        // The steps, the job count and the unmade array are stored by now, which is what
        // SetUpParticlesNow works from.
        if (setUpDeferred)
            return;
        // Static, so one record serves every call of this pass, while the other passes keep their
        // own.
        static WorkCost cost;
        JobBatch batch(PoolPassWanted() ? GetHost()->GetWorkerPool() : nullptr, cost, cellCount);
        if (batch.HasPool()) {
            // Whole rows go to each job, and no more jobs than rows, so each gets at least one.
            // The last takes the remainder: 30 rows in 8 groups give seven of 3 and a last one of
            // 9.
            const int32_t groups = std::min(jobCount, rows);
            std::unique_ptr<ResetParticleList[]> jobs(TryNewArray<ResetParticleList>(size_t(groups)));
            if (!jobs)
                throw LException(memFullErr);
            const int32_t rowsPerGroup = rows / groups;
            for (int32_t g = 0; g < groups; ++g) {
                const int32_t r0 = g * rowsPerGroup;
                const int32_t r1 = g == groups - 1 ? rows : r0 + rowsPerGroup;
                // Particles lie row by row, so row r0 starts at element r0 * columns.
                jobs[g].Set(0, r0, columns, r1, columnStep, rowStep, particles->ListElement(r0 * columns), this);
            }
            batch.RunShares(jobs.get(), groups);
        } else {
            ResetParticleList job;
            job.Set(0, 0, columns, rows, columnStep, rowStep, particles, this);
            batch.RunHere(&job);
        }
    } catch (...) {
        // The pointer is cleared so that the destructor does not give the block back twice.
        FreeParticles(particles);
        particles = nullptr;
        ok = 0;
        GetHost()->ShowOutOfMemoryAlert();
    }
}

void ScatterMap::InitParticles(int32_t seedValue, int32_t variance, int32_t step, uint8_t motion, int32_t cx,
                               int32_t cy, double angle, uint8_t gravity, int32_t gx, int32_t gy, double gStep,
                               double gAngle, float orbitRadius, float orbitPath)
{
    if (!ok)
        return;
    speedVariance = variance;
    speedStep = step;
    motionMode = motion;
    centreX = cx;
    centreY = cy;
    motionAngle = angle;
    gravityMode = gravity;
    gravityCentreX = gx;
    gravityCentreY = gy;
    // Tiny, negative and NaN steps all become exactly 0, the value ComputeFixedGravity tests for
    // no gravity.
    gravityStep = gStep > 0.00001 ? gStep : 0.0;
    gravityAngle = gAngle;
    // Fixed point with 12 fraction bits: a radius of 1 is 4096. ComputeTargetQuad multiplies by 1
    // / 4096 to undo it.
    orbitRadiusScale = TruncToInt32(4096.0 * double(orbitRadius));
    orbitPathScale = 256.0f * orbitPath;
    // Built here, on the render thread, before any job reads them.
    BuildSineTable(gSineTable, false);
    gArcSinDegrees.BuildArcSinDegreeTable();
    // Reads gravityStep and gravityAngle, so it has to follow their assignment above.
    if (gravityMode == 1)
        ComputeFixedGravity();
    seed = seedValue;
    SeedReferenceRandom(seed);
    if (particles == nullptr)
        return;
    // Only the mark is set here; SetUpParticlesNow clears it when it does the work.
    if (setUpDeferred) {
        setUpPending = 1;
        return;
    }
    try {
        static WorkCost cost;
        JobBatch batch(PoolPassWanted() ? GetHost()->GetWorkerPool() : nullptr, cost, cellCount);
        const int32_t n = batch.HasPool() ? jobCount : 1;
        std::unique_ptr<InitScatterList[]> jobs(TryNewArray<InitScatterList>(size_t(n)));
        if (!jobs)
            throw LException(memFullErr);
        {
            for (int32_t j = 0; j < n; ++j) {
                int32_t first, end;
                // The ranges are disjoint and cover every cell: 1200 cells in 7 jobs give 171
                // each, and the last runs from 1026 to 1200.
                PassRange(cellCount, n, j, &first, &end);
                jobs[j].Set(first, end, this, seed, motionMode, gravityMode);
            }
            batch.RunShares(jobs.get(), n);
        }
        ThrowIfAnyFailed(jobs.get(), n);
    } catch (...) {
        // Unlike in ResetParticles the array is kept, and the destructor gives it back; ok alone
        // marks the failure.
        GetHost()->ShowOutOfMemoryAlert();
        ok = 0;
    }
}

void ScatterMap::SetUpParticlesNow(WorkerPool* pool)
{
    // Cleared before the work, so a pass that throws is not left pending. Failures leave here as
    // exceptions without an alert, so the caller has to catch them.
    setUpPending = 0;
    static WorkCost cost;
    JobBatch batch(pool, cost, cellCount);
    if (!batch.HasPool()) {
        // Made, placed and set in motion in one pass here.
        ParticleStageTimer timer(kParticleStageSetUp);
        // A single job on the stack needs no allocation.
        SetUpScatterList job;
        job.Set(0, cellCount, placeColumnStep, placeRowStep, this, seed, motionMode, gravityMode);
        job.Run();
        if (job.failed)
            throw LException(1);
        return;
    }
    ParticleStageTimer timer(kParticleStageSetUp);
    // Never more jobs than cells, and at least one, because PassRange divides by this number.
    const int32_t n = std::max(std::min(jobCount, cellCount), 1);
    std::unique_ptr<SetUpScatterList[]> jobs(TryNewArray<SetUpScatterList>(size_t(n)));
    if (!jobs)
        throw LException(memFullErr);
    for (int32_t j = 0; j < n; ++j) {
        int32_t first, end;
        PassRange(cellCount, n, j, &first, &end);
        jobs[j].Set(first, end, placeColumnStep, placeRowStep, this, seed, motionMode, gravityMode);
        jobs[j].claimLines = 1;
    }
    batch.RunShares(jobs.get(), n);
    ThrowIfAnyFailed(jobs.get(), n);
}

bool ScatterMap::ComputeTargetQuad(Rect frame)
{
    const bool orbit = motionMode == 4 || motionMode == 5;
    // The product is stored back into zoom, so in the orbit modes this must run once per frame: a
    // radius of 0.5 halves zoom, and a second call would halve it again.
    if (orbit)
        zoom = float(double(orbitRadiusScale) * 0.000244140625 * double(zoom));
    // alpha starts at 0 and has to be set before this call, or there is nothing to draw.
    if (alpha <= 0 || cellCount <= 0 || tileScale < 1e-17f)
        return false;
    const int32_t w = int16_t(frame.right - frame.left);
    const int32_t h = int16_t(frame.bottom - frame.top);
    if (zoom == 1.0f) {
        // Corners run top left, top right, bottom right, bottom left, each with the vertical
        // coordinate first.
        targetQuad[0] = {float(frame.top), float(frame.left)};
        targetQuad[1] = {float(frame.top), float(frame.right)};
        targetQuad[2] = {float(frame.bottom), float(frame.right)};
        targetQuad[3] = {float(frame.bottom), float(frame.left)};
    } else {
        // An empty target has nothing to draw into (and nothing to divide by).
        if (w <= 0 || h <= 0)
            return false;
        const int32_t sw = TruncToInt32(double(float(w) * zoom));
        const int32_t sh = TruncToInt32(double(float(h) * zoom));
        // Offset from the middle of the frame to the motion centre, whose 8 fraction bits are
        // dropped: with a width of 640 and a centre at pixel 480, dx is 160.
        int32_t dx = (centreX >> 8) - (w >> 1);
        int32_t dy = (centreY >> 8) - (h >> 1);
        if (orbit) {
            // Orbits take the zoomed share of the offset back: at zoom 0.5, sw is 320 and dx goes
            // from 160 to 80. The product is formed in 64 bits so it cannot overflow.
            dx = dx - int32_t((int64_t(sw) * dx) / w);
            dy = dy - int32_t((int64_t(sh) * dy) / h);
        }
        Rect moved = frame;
        moved.left = int16_t(moved.left + dx);
        moved.right = int16_t(moved.right + dx);
        moved.top = int16_t(moved.top + dy);
        moved.bottom = int16_t(moved.bottom + dy);
        // Half the size lost to the zoom comes off each side: 640 zoomed to 320 gives 160. A zoom
        // above 1 makes it negative and widens the quad, and the cap at half the size keeps
        // opposite edges from crossing.
        const int32_t insetX = std::min(WrapSub(w, sw) >> 1, w >> 1);
        const int32_t insetY = std::min(WrapSub(h, sh) >> 1, h >> 1);
        targetQuad[0] = {float(moved.top + insetY), float(moved.left + insetX)};
        targetQuad[1] = {float(moved.top + insetY), float(moved.right - insetX)};
        targetQuad[2] = {float(moved.bottom - insetY), float(moved.right - insetX)};
        targetQuad[3] = {float(moved.bottom - insetY), float(moved.left + insetX)};
    }
    // Middle of the quad in 1/256 pixel, as the sum of two edges times 128: edges 0 and 640 give
    // 81920, which is pixel 320.
    zoomTargetX = TruncToInt32((double(targetQuad[1].h) + double(targetQuad[0].h)) * 128.0);
    zoomTargetY = TruncToInt32((double(targetQuad[2].v) + double(targetQuad[0].v)) * 128.0);
    return true;
}

void ScatterMap::ComputeFixedGravity()
{
    gravityStepX = gravityStepY = 0;
    if (gravityStep == 0.0)
        return;
    const double s = -std::sin(gravityAngle);
    const double c = -std::cos(gravityAngle);
    // Gives twice the truncated quotient, so 3.7 becomes 6 and -3.7 becomes -6, while a fraction
    // below 1 becomes 1 and not 0. Beyond 80000 either way, or for a NaN, the answer is 0, the
    // same as for an axis without gravity; the range test also keeps the cast within 32 bits.
    auto divisor = [this](double q) {
        if (!(std::fabs(q) <= 80000.0))
            return 0;
        const int32_t t = int32_t(q);
        return t == 0 ? 1 : 2 * t;
    };
    // The test avoids only an exact zero. A cosine that rounding leaves barely off zero gives a
    // huge quotient, which the divisor turns into 0.
    if (c != 0.0)
        gravityStepX = divisor(gravityStep / c);
    if (s != 0.0)
        gravityStepY = divisor(gravityStep / s);
}

int32_t ScatterMap::RandomSpeedStep() const
{
    return RandomSpeedStep(ThreadReferenceRandom());
}

double ScatterMap::RandomGravityStep() const
{
    return RandomGravityStep(ThreadReferenceRandom());
}

void ScatterMap::RandomDirection(double* sine, double* cosine, double minimum) const
{
    RandomDirection(ThreadReferenceRandom(), sine, cosine, minimum);
}

void ScatterMap::RandomDirectionFixed(int32_t* sine, int32_t* cosine, int32_t minimum) const
{
    RandomDirectionFixed(ThreadReferenceRandom(), sine, cosine, minimum);
}

double ScatterMap::RandomGravityStep(ReferenceRandom& random) const
{
    const int32_t r = random.Next();
    // The factor is 1 / 32767, so the result runs from half the step to one and a half times it: a
    // step of 1000 gives 500 to 1500.
    return double(r) * 3.051850947599719e-05 * gravityStep + double(TruncToInt32(gravityStep) >> 1);
}

void ScatterMap::RandomDirection(ReferenceRandom& random, double* sine, double* cosine, double minimum) const
{
    RandomUnitVector(random, sine, cosine);
    // A component too close to zero is replaced by the positive minimum whatever its sign: with a
    // minimum of 0.05, -0.01 becomes 0.05. With a positive minimum neither result is zero, but the
    // pair may no longer have unit length.
    if (std::fabs(*sine) < minimum)
        *sine = minimum;
    if (std::fabs(*cosine) < minimum)
        *cosine = minimum;
}
