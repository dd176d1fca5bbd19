/*
 * Prepares a ripple frame: the constructor settles the geometry, takes the tables and fills them,
 * so a caller only tests ok and aborted afterwards. A circular ripple gets polar cells that can be
 * shared between renders and takes its shifts from the radial profiles; a stretched one computes
 * shift and light for its own cells. Table rows may be cut into shares for pool threads, which
 * meet only in one stop flag, while the calling thread alone polls the host. Each early return
 * leaves ok at 0, and the destructor copes with such a half-built object.
 */
#include "effects/ripple/FixedRippleSupport.h"

#include "base/Host.h"
#include "effects/ripple/CircularRippleCells.h"
#include "effects/shared/EffectAllocation.h"
#include "imaging/RecycledBlocks.h"
#include "effects/shared/FixedPoint.h"
#include "effects/ripple/RippleParams.h"
#include "effects/shared/WaveTable.h"
#include "imaging/FixedMath.h"
#include "imaging/JobBatch.h"
#include "imaging/PixWorld.h"
#include "imaging/SampledPixWorld.h"
#include "imaging/SineTable.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

// 180 / pi cut to single precision, so a little below the exact value; changing its last digits
// can move stored angles by a 24.8 step.
const double kRadiansToDegrees = 57.2957763671875;
// Profiles never need to reach beyond the largest image's diagonal.
const int32_t kLongestProfile = 65536;

// Light profiles are indexed by the wave angle folded into one turn, 24.8.
int32_t WrapToLightIndex(float t)
{
    // fmod keeps the sign of its argument, so negative angles are folded from the positive side:
    // -30 gives 360 - 30 = 330, index 84480. Exactly -360 gives 360, not 0, which is why the end
    // index below is accepted.
    const double folded = t >= 0.0f ? std::fmod(double(t), 360.0) : 360.0 - std::fmod(-double(t), 360.0);
    const int32_t p = To24(double(float(folded)));
    // 92160 is 360 * 256, the last index allowed; anything outside the turn reads entry 0 instead
    // of running off the profile.
    return (p < 0 || p > 92160) ? 0 : p;
}

inline int32_t InterpolateProfile(const int32_t* p, int32_t v)
{
    return InterpolateDegrees(p, v);
}

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3. Zero takes the second branch, where
// -0.5 truncates back to 0.
inline int32_t RoundHalfAway(float v)
{
    return SaturatingTrunc(v > 0.0f ? double(v) + 0.5 : double(v) - 0.5);
}

inline float Sine(float degrees)
{
    return WaveShapeValue(degrees, &gSineTable);
}

// One share of the cell tables' rows, on a pool thread: it never calls the host.
class CellRowsJob : public Job {
public:
    // The null host keeps the pool thread from polling; it leaves early only through the shared
    // stop flag. The return value can be dropped because the flag carries the same news.
    void Run() override { support->BuildCellRows(first, end, nullptr, *stop); }

    // Borrowed, like stop: both must outlive the run, which BuildCellTables ensures by waiting for
    // the batch.
    FixedRippleSupport* support = nullptr;
    std::atomic<bool>* stop = nullptr;
    int32_t first = 0, end = 0;
};

}  // namespace

// The cells are not cleared here. A reader must stay within the cells BuildCellRows has written,
// which for an oblique stretch are those of the ring's spans.
DisplacementTable::DisplacementTable(int32_t rows_, int32_t cols_) : rows(rows_), cols(cols_)
{
    cells = TakeRecycledArray<RippleCell>(rows, cols);
    ok = cells != nullptr ? 1 : 0;
}

DisplacementTable::~DisplacementTable()
{
    GiveBackRecycledBlock(cells);
}

PolarTable::PolarTable(int32_t rows_, int32_t cols_) : rows(rows_), cols(cols_)
{
    rowLength = NewEffectArray<int32_t>(rows);
    cells = TakeRecycledArray<RippleCell>(rows, cols);
    ok = (rowLength != nullptr && cells != nullptr) ? 1 : 0;
    // A row not built yet then reads as empty. Oblique tables keep these zeros, since their rows
    // are bounded by the ring's spans and not by a length.
    if (rowLength != nullptr)
        std::fill(rowLength, rowLength + rows, 0);
}

// ok is set without a test because the constructor below hands over only sets that were allocated:
// a kept one, or a new one whose ok it has just checked.
PolarTable::PolarTable(int32_t rows_, int32_t cols_, int32_t* rowLength_, RippleCell* cells_)
    : rowLength(rowLength_), cells(cells_), rows(rows_), cols(cols_), ok(1), owned(0)
{
}

PolarTable::~PolarTable()
{
    // Borrowed arrays belong to the CircularRippleCells and are released by its destructor;
    // freeing them here would free them twice.
    if (!owned)
        return;
    delete[] rowLength;
    GiveBackRecycledBlock(cells);
}

LightCellTable::LightCellTable(int32_t rows_, int32_t cols_) : rows(rows_), cols(cols_)
{
    first = TakeRecycledArray<int32_t>(rows, cols);
    second = TakeRecycledArray<int32_t>(rows, cols);
    ok = (first != nullptr && second != nullptr) ? 1 : 0;
}

LightCellTable::~LightCellTable()
{
    GiveBackRecycledBlock(first);
    GiveBackRecycledBlock(second);
}

FixedRippleSupport::FixedRippleSupport(Host* host, const SampledPixWorld* sampler, float centreRow,
                                       float centreColumn, const PixWorld* source_, const RippleParams& p,
                                       const WaveTable& table, float dpp)
    : HostDependent(host), source(source_), insideRadius(p.insideRadius), falloff(p.falloff), height(p.height),
      angularHeight(p.angularHeight), degreesPerPixel(dpp), radius(p.radius), stretch(p.stretch), phase(p.phase),
      twirl(p.twirl), waveTable(table)
{
    fieldMode = sampler->edgeMode != 0 ? 1 : 0;
    hasDisplacement = (height != 0.0f || angularHeight != 0.0f) ? 1 : 0;
    hasLight = (p.lightLevel != 0 || p.mix < 256) ? 1 : 0;
    W = source->Width();
    H = source->Height();
    // An angular displacement of half the image width makes a half turn: with W = 1000 the scale
    // is 0.36, and 500 pixels give 180 degrees.
    twirlScale = 180.0f / (float(W) * 0.5f);
    twirlGrowth = 3.0f / (float(W) * 0.5f);
    // The remainder keeps its sign, so -30 must still be wrapped, to 330. Whole degrees let the
    // axis tests below compare exactly.
    angle = WrapModulo(RoundHalfAway(p.angle) % 360, 360);

    // The row jobs mirror about the centre pixel: it must lie inside the image, whatever was stored.
    centerColumn = int16_t(std::min(std::max(RoundHalfAway(centreColumn), 0), std::max(W - 1, 0)));
    centerRow = int16_t(std::min(std::max(RoundHalfAway(centreRow), 0), std::max(H - 1, 0)));
    widthMinusCentre = W - centerColumn;
    widthPlusCentre = W + centerColumn;
    // In field mode a row counts as two units of height: centre row 10 becomes 21.0 (5376) there
    // and 10.5 (2688) otherwise.
    centerRow24 = To24(fieldMode ? 2.0 * (double(centerRow) + 0.5) : double(centerRow) + 0.5);
    centerColumn24 = To24(double(centerColumn) + 0.5);

    // Beyond radius the ripple fades out up to this distance: twice the radius for a falloff of 0,
    // 2.9 times for 1.
    effectiveRadius = radius * (0.9f * falloff + 2.0f);
    // A stretch within about 0.01 of 1 is treated as circular, which opens the way to the shared
    // cells.
    stretched = std::fabs(double(stretch) - 1.0) > double(0.01f) ? 1 : 0;
    if (stretched && hasLight)
        gArcCosTable.BuildArcCosTable();
    // With the stretch axis along a row or column, the four quadrants mirror each other and one
    // table quadrant serves them all.
    symmetric = (!stretched || angle % 90 == 0) ? 1 : 0;

    // The farther edge decides. With H = 100 and centre row 30 this gives 70 rows, and the last
    // one, i = 69, maps down to row 31 + 69 = 100, the final row of a grid of H + 1.
    const int32_t rowReach = std::max<int32_t>(centerRow, H - centerRow - 1) + 1;
    const int32_t columnReach = std::max<int32_t>(centerColumn, W - centerColumn - 1) + 1;
    if (symmetric) {
        const int32_t reach = SaturatingTrunc(double(effectiveRadius));
        rows = cols = reach;
        if (stretched && stretch > 1.0f) {
            const int32_t longer = SaturatingTrunc(double(effectiveRadius) * double(stretch));
            if (angle == 90 || angle == 270)
                rows = longer;
            else
                cols = longer;
        }
        // Table rows lie two units apart in field mode, so half as many cover the same reach.
        if (fieldMode)
            rows /= 2;
        // The lower bound turns a negative reach into an empty table.
        rows = std::max(std::min(rows, rowReach), 0);
        cols = std::max(std::min(cols, columnReach), 0);
    } else {
        ring.reset(new RippleRing());
        const Point centre = {centerRow, centerColumn};
        // The ring's stretch is held to at least 1, although the cells themselves use the
        // unbounded value.
        InitRippleRing(ring.get(), &centre, fieldMode, source, effectiveRadius, std::max(stretch, 1.0f), float(angle));
        if (!ring->ok)
            return;
        BuildRippleRingProfile(ring.get());
        rows = ring->count;
        // Column j stands for x = j - W - 0.5, so the table spans the full width on both sides of
        // the centre: for W = 100, 202 columns from -100.5 to 100.5.
        cols = 2 * (W + 1);
    }

    // A circular ripple's map pass reads its shifts from the profiles: only the stretched cases
    // have a cell's shift of their own.
    if (stretched)
        displacementTable.reset(new DisplacementTable(rows, cols));
    if (!stretched) {
        const CircularRippleCells::Key key{rows, cols, effectiveRadius, fieldMode};
        circularCells = CircularRippleCells::Find(key);
        // A hit is shared with other renders and must stay read-only; buildingCells then stays
        // null, which is what stops BuildCellRows from writing to it.
        if (!circularCells) {
            buildingCells.reset(new CircularRippleCells(key));
            if (!buildingCells->ok)
                return;
            circularCells = buildingCells;
        }
        // Only a set this support builds is written through the table.
        polarTable.reset(new PolarTable(rows, cols, circularCells->rowLength, circularCells->polar));
        // Points into the set that circularCells holds, so it is valid only as long as that
        // reference.
        cellSines = circularCells->sines;
    } else {
        polarTable.reset(new PolarTable(rows, cols));
    }
    if (hasLight && stretched)
        lightCells.reset(new LightCellTable(rows, cols));
    if ((displacementTable && !displacementTable->ok) || !polarTable->ok || (lightCells && !lightCells->ok))
        return;

    coordinateMap.reset(new CoordinateMap(*source, fieldMode));
    if (!coordinateMap->ok)
        return;

    ok = 1;
    if (hasLight)
        waveLight.reset(new WaveLight(p.lightLevel, phase + p.lightPhaseOffset, p.lightOffset, p.lightWidth,
                                      p.lightWidth2, p.lightAngle, p.lightElevation, p.lightFocus, p.lightConstant1,
                                      p.lightConstant2, table, phase, 1.5f));

    // One entry per whole pixel from distance 0, with a few to spare: an effective radius of 200.7
    // gives 205 entries.
    profileLength = std::min(std::max(SaturatingTrunc(double(effectiveRadius)), 0), kLongestProfile) + 5;
    IntBuffer* profiles[4] = {&radialShift, &angularShift, &frontLight, &backLight};
    for (IntBuffer* b : profiles) {
        b->Allocate(profileLength);
        if (!b->ok)
            ok = 0;
    }
    if (ok)
        BuildRadialProfiles();
    if (ok)
        BuildCellTables();
    // Only a completed set may be published: Find hands it to other renders, which could not tell
    // an aborted, partly filled one from a finished one.
    if (ok && !aborted && buildingCells)
        CircularRippleCells::Keep(buildingCells);
    // Gives up the writable handle; circularCells keeps the set alive for the map pass.
    buildingCells.reset();
}

FixedRippleSupport::~FixedRippleSupport()
{
    displacementTable.reset();
    polarTable.reset();
    lightCells.reset();
    coordinateMap.reset();
    // Also reached when the ring's set-up failed and the constructor returned early.
    if (ring)
        FreeRippleRing(ring.get());
    radialShift.Free();
    angularShift.Free();
    frontLight.Free();
    backLight.Free();
    lightMap.reset();
    waveLight.reset();
}

// With W = 1000 and 10 pixels, case 1 gives 3.6 degrees at any distance; at r = 500 the growth is
// 3, so case 2 gives 10.8 and case 3 gives 32.4.
float FixedRippleSupport::TwirlDegrees(float angular, float r) const
{
    switch (twirl) {
    case 1:
        return angular * twirlScale;
    case 2:
        return angular * twirlScale * (r * twirlGrowth);
    case 3: {
        const float g = r * twirlGrowth;
        return angular * twirlScale * (g * g);
    }
    default:
        // Here the displacement is an arc length, so the angle is arc over radius: 10 pixels at r
        // = 100 are 0.1 radian, about 5.73 degrees. Near the centre the quotient would blow up,
        // hence the zero.
        return r > 0.1f ? float(double(angular) * kRadiansToDegrees / double(r)) : 0.0f;
    }
}

// Needs the four buffers allocated and, with light, waveLight already made, as the constructor's
// order guarantees.
void FixedRippleSupport::BuildRadialProfiles()
{
    // The ripple starts here and reaches full strength at insideRadius: for an inside radius of
    // 100 the edge is 50 with falloff 0 and 5 with falloff 1.
    const float innerEdge = (0.5f - 0.45f * falloff) * insideRadius;
    for (int32_t i = 0; i < profileLength; ++i) {
        const float r = float(i);
        const float t = degreesPerPixel * r;
        const float w = WaveShapeValue(t + phase, waveTable.entries);
        float front = 0.0f, back = 0.0f;
        if (hasLight) {
            // The phase is left out of the light index, unlike the wave above, because WaveLight
            // was given the phase when it was constructed.
            const int32_t v = WrapToLightIndex(t);
            front = float(InterpolateProfile(waveLight->frontProfile, v));
            back = float(InterpolateProfile(waveLight->backProfile, v));
        }
        float radial, angular;
        if (r < innerEdge || innerEdge > effectiveRadius) {
            radial = angular = front = back = 0.0f;
        } else {
            radial = height * w;
            angular = -angularHeight * w;
        }
        // Strength rises from 0 to 1 between the inner edge and insideRadius and falls back to 0
        // between radius and effectiveRadius. With radius 200 and effective radius 400, r = 300
        // gives 0.5.
        float factor = 1.0f;
        bool faded = true;
        if (r < insideRadius)
            factor = (r - innerEdge) / (insideRadius - innerEdge);
        else if (r > radius)
            factor = (effectiveRadius - r) / (effectiveRadius - radius);
        else
            faded = false;
        if (faded) {
            // Written as a negation so that a NaN from an empty ramp also becomes 0, along with
            // the entries past the effective radius.
            if (!(factor > 0.0f))
                factor = 0.0f;
            radial *= factor;
            front *= factor;
            back *= factor;
            // A higher twirl mode fades faster: a factor of 0.5 gives 0.5 for mode 0 and 0.125 for
            // mode 2.
            angular *= float(std::pow(double(factor), double(twirl) + 1.0));
        }
        angular = TwirlDegrees(angular, r);
        radialShift.items[i] = To24(double(radial));
        angularShift.items[i] = To24(double(angular));
        frontLight.items[i] = SaturatingTrunc(double(front));
        backLight.items[i] = SaturatingTrunc(double(back));
    }
    // Two guard entries so interpolation at the last index stays inside.
    for (IntBuffer* b : {&radialShift, &angularShift, &frontLight, &backLight}) {
        b->items[profileLength] = b->items[profileLength - 1];
        b->items[profileLength + 1] = b->items[profileLength - 1];
        b->built = 1;
    }
    // Tests the stored fixed-point values, so a twirl too small to leave a nonzero entry counts as
    // flat too.
    angularFlat = std::all_of(angularShift.items, angularShift.items + profileLength + 2,
                              [](int32_t v) { return v == 0; })
                      ? 1
                      : 0;
}

void FixedRippleSupport::ComputeStretchedCell(int32_t i, int32_t k, float x, float y, bool oblique)
{
    const ptrdiff_t at = ptrdiff_t(i) * cols + k;
    RippleCell& polar = polarTable->cells[at];
    RippleCell& shift = displacementTable->cells[at];
    const float d = float(std::sqrt(double(x) * x + double(y) * y));
    const float theta = float(VectorAngle(y, x) * kRadiansToDegrees);
    polar.first = To24(double(d));
    polar.second = To24(double(theta));

    const float s = Sine(theta - float(angle));
    const float c = Sine(theta - float(angle) + 90.0f);
    const float S = stretch;
    // The radius, in this direction, of an ellipse with half axes S along the stretch angle and 1
    // across it. For S = 2 it is sqrt(4 / 1) = 2 along the axis and sqrt(4 / 4) = 1 across.
    const float scale = float(std::sqrt(double(S) * S / (double(S) * S * s * s + double(c) * c)));
    if (!(d * scale < effectiveRadius * scale)) {
        // Zeros are written out because the recycled cell may hold an older table's values; the
        // distance and angle above are already stored.
        shift.first = shift.second = 0;
        if (lightCells) {
            lightCells->first[at] = 0;
            lightCells->second[at] = 0;
        }
        return;
    }
    // Dividing by scale lengthens the wave along the stretch: at scale 2, distance 100 reads the
    // wave where a circular ripple has 50. A zero scale cannot get here, as it fails the test
    // above.
    const float t = degreesPerPixel * d / scale;
    const float w = WaveShapeValue(t + phase, waveTable.entries);
    float light1 = 0.0f, light2 = 0.0f;
    if (lightCells) {
        const int32_t v = WrapToLightIndex(t);
        light1 = float(InterpolateProfile(waveLight->frontProfile, v));
        light2 = float(InterpolateProfile(waveLight->backProfile, v));
    }
    float radial = height * w * scale;
    float angular = angularHeight * w;
    if (d * scale > radius * scale) {
        float n = (effectiveRadius * scale - d * scale) / (effectiveRadius * scale - radius * scale);
        if (oblique && n < 0.0f)
            n = 0.0f;
        radial *= n;
        angular *= float(std::pow(double(n), double(twirl) + 1.0));
        light1 = float(SaturatingTrunc(double(light1 * n)));
        light2 = float(SaturatingTrunc(double(light2 * n)));
    }
    angular = TwirlDegrees(angular, d);
    shift.first = To24(double(radial));
    shift.second = To24(double(angular));
    if (lightCells) {
        lightCells->first[at] = SaturatingTrunc(double(light1));
        lightCells->second[at] = SaturatingTrunc(double(light2));
    }
}

void FixedRippleSupport::BuildCellTables()
{
    Host* host = GetHost();
    std::atomic<bool> stop{false};
    // Kept circular cells leave nothing to build: the rows only poll the host.
    if (!stretched && !buildingCells) {
        if (!BuildCellRows(0, rows, host, stop))
            aborted = 1;
        return;
    }
    static WorkCost cost;
    JobBatch batch(host->GetWorkerPool(), cost, int64_t(rows) * cols);
    const int32_t kMostShares = 16;
    // Fewer rows than shares, or just as many, are not worth cutting and run as one piece. The cap
    // matches the size of the refused array.
    int32_t shares = batch.Shares() < rows ? batch.Shares() : 1;
    if (shares > kMostShares)
        shares = kMostShares;
    // With one share, or no memory for the jobs, the pointer is null and the whole table is built
    // on this thread.
    std::unique_ptr<CellRowsJob[]> jobs(shares > 1 ? new (std::nothrow) CellRowsJob[shares] : nullptr);
    if (!jobs) {
        batch.DoHere([&] { BuildCellRows(0, rows, host, stop); });
    } else {
        for (int32_t k = 0; k < shares; ++k) {
            jobs[k].support = this;
            jobs[k].stop = &stop;
            // Neighbouring shares meet without gap or overlap: 10 rows in 3 shares are cut at 0,
            // 3, 6 and 10. The product is taken in 64 bits so it cannot overflow.
            jobs[k].first = int32_t(int64_t(rows) * k / shares);
            jobs[k].end = int32_t(int64_t(rows) * (k + 1) / shares);
        }
        bool refused[kMostShares] = {};
        for (int32_t k = 1; k < shares; ++k)
            refused[k] = !batch.Post(&jobs[k]);
        // The first share here, polling the host for all of them.
        batch.DoHere([&] { BuildCellRows(jobs[0].first, jobs[0].end, host, stop); });
        // Shares the batch would not take are built here; skipping them would leave their rows
        // unfilled.
        for (int32_t k = 1; k < shares; ++k)
            if (refused[k])
                batch.DoHere([&] { BuildCellRows(jobs[k].first, jobs[k].end, host, stop); });
        // The posted jobs use jobs, stop and this object, so nothing may go out of scope before
        // they have finished.
        batch.Wait();
    }
    if (stop.load(std::memory_order_relaxed))
        aborted = 1;
}

bool FixedRippleSupport::BuildCellRows(int32_t first, int32_t end, Host* poll, std::atomic<bool>& stop)
{
    for (int32_t i = first; i < end; ++i) {
        // Counting from first means a share polls at its very first row, then after each 64.
        if (poll != nullptr && ((i - first) & 63) == 0 && poll->CheckAbort(0, 0) != 0)
            stop.store(true, std::memory_order_relaxed);
        // Read on each row, so a stop seen by the polling thread ends the other shares within a
        // row.
        if (stop.load(std::memory_order_relaxed))
            return false;
        float y = float(i) + 0.5f;
        if (fieldMode)
            y *= 2.0f;
        if (!stretched) {
            RippleCell* polar = polarTable->Row(i);
            if (buildingCells) {
                int32_t len = 0;
                // The half chord of the circle at height y: radius 10 and y = 6.5 give
                // sqrt(57.75), cut to 7 cells. The test keeps the root's argument from going
                // negative.
                if (y < effectiveRadius)
                    len = SaturatingTrunc(std::sqrt(double(effectiveRadius) * effectiveRadius - double(y) * y));
                len = std::min(std::max(len, 0), cols);
                polarTable->rowLength[i] = len;
                RippleCellSines* sines = buildingCells->Sines(i);
                for (int32_t k = 0; k < len; ++k) {
                    const float x = float(k) + 0.5f;
                    const float d = float(std::sqrt(double(x) * x + double(y) * y));
                    const float theta = float(VectorAngle(y, x) * kRadiansToDegrees);
                    polar[k].first = To24(double(d));
                    polar[k].second = To24(double(theta));
                    // Taken from the stored 24.8 angle, not from theta, so the sines agree with
                    // the angle a reader finds in the polar cell.
                    sines[k] = CellSines(polar[k].second);
                }
            }
        } else if (symmetric) {
            // The full width counts as filled, since ComputeStretchedCell writes zero shifts for
            // cells beyond the ripple.
            polarTable->rowLength[i] = cols;
            for (int32_t k = 0; k < cols; ++k)
                ComputeStretchedCell(i, k, float(k) + 0.5f, y, false);
        } else if (ring->spanValid[i]) {
            // The ring's span can pass the table's sides, so it is clipped to 0..cols - 1; cells
            // outside it stay unwritten.
            const int32_t last = std::min(ring->spanHigh[i], cols - 1);
            for (int32_t j = std::max(ring->spanLow[i], 0); j <= last; ++j)
                ComputeStretchedCell(i, j, float(j - W) - 0.5f, y, true);
        }
    }
    return true;
}

void FixedRippleSupport::CreateLightMap()
{
    // Replaces any earlier map, so pointers into the old one do not survive a second call.
    lightMap.reset(new LightMap(H + 1, W + 1));
}
