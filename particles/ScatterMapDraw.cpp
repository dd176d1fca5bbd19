// The frame of particles: moving them to the time and drawing them into the target, and the
// resampled drawing of particles shown at a size other than their cell's.
#include "particles/ScatterMap.h"

#include "base/Host.h"
#include "imaging/JobBatch.h"
#include "imaging/LineGroup.h"
#include "imaging/PolygonServices.h"
#include "imaging/RecycledBlocks.h"
#include "imaging/WorkCost.h"
#include "imaging/WorkerPool.h"
#include "particles/ParticleJobs.h"
#include "particles/ParticleMath.h"
#include "particles/ParticleStageClock.h"
#include "particles/RandomOrder.h"
#include "particles/SweepOrder.h"
#include "port/LException.h"
#include "port/MacTypes.h"
#include "port/TryAllocate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

using namespace particle_math;

namespace {

// The host's pool parked from construction until destruction, on every way out.
class ParkedPool {
public:
    explicit ParkedPool(Host* host) : mHost(host) { mHost->SuspendWorkerPool(); }
    ~ParkedPool() { mHost->ResumeWorkerPool(); }
    ParkedPool(const ParkedPool&) = delete;
    ParkedPool& operator=(const ParkedPool&) = delete;

private:
    Host* mHost;
};

constexpr int32_t kSetUpRunsPerDrawRun = 8;
// Bands a draw job, and the fewest bands of a draw: enough to even out the jobs' ends (and a share
// left by a thread that starts late), few enough that not many particles reach two bands and are
// visited by both (four bands a job drew slower than two on four processors).
constexpr int32_t kBandsPerJob = 2;
constexpr int32_t kFewestBands = 8;

// The target's rows cut into the bands of the draw jobs.
class DrawBands : public LineGroup {
public:
    explicit DrawBands(Host* host) : LineGroup(host) {}
};

}  // namespace

bool ScatterMap::CompositeParticles(PixWorld& target, const PixWorld& source, float time, int32_t particleOpacity,
                                    uint8_t drawingOrder, bool hideGathered, uint8_t emissionMode, float sweepAngle,
                                    float emissionRamp, bool bounceAtEdges, bool copySourceFirst)
{
    // The kept source shows also when nothing else is drawn.
    if (copySourceFirst)
        source.CopyInto(target);
    if (!ok)
        return false;
    const int32_t level = particleOpacity / 255;
    alpha = level >= 255 ? 255 : level;
    Rect frame;
    target.GetBounds(&frame);
    if (!ComputeTargetQuad(frame))
        return false;
    drift = TruncToInt32(double(time * time));
    bounce = bounceAtEdges ? 1 : 0;
    if (particleOpacity >= 65280) {
        opacity = 1;
    } else {
        opacity = level;
        if (level == 1)
            return false;
    }
    if (emissionMode != 0) {
        delete sweepOrder;
        sweepOrder = TryNew<SweepOrder>(columns, rows, sweepAngle);
        if (sweepOrder == nullptr)
            GetHost()->ShowOutOfMemoryAlert();
    }
    // With the particles' set-up deferred, the random order is built after it: on the pool, while
    // the pool's threads start on it.
    bool orderPending = drawingOrder == 2 && randomOrder == nullptr;
    if (orderPending && !(setUpPending && particles != nullptr)) {
        BuildRandomOrder();
        orderPending = false;
    }
    gatherTest = (motionMode == 2 && hideGathered) ? 1 : 0;
    if (particles == nullptr)
        return false;

    WorkerPool* pool = multiprocessor ? GetHost()->GetWorkerPool() : nullptr;
    int32_t* room = nullptr;
    try {
        const int32_t height = target.Height();
        const bool drawn = height > 0 && target.Width() > 0;
        const bool swept = (emissionMode == 1 || emissionMode == 2) && sweepOrder != nullptr;
        // The deferred set-up and order, before any pass but the pooled draw's own batch.
        auto finishSetUp = [&](WorkerPool* setUpPool) {
            if (setUpPending)
                SetUpParticlesNow(setUpPool);
            if (orderPending)
                BuildRandomOrder();
            orderPending = false;
        };
        // Move pass: runs of particle positions, one job each.
        auto moveAll = [&](WorkerPool* movePool) {
            ParticleStageTimer timer(kParticleStageMove);
            static WorkCost cost;
            JobBatch batch(movePool, cost, cellCount);
            const int32_t n = batch.HasPool() ? std::max(std::min(jobCount, cellCount), 1) : 1;
            std::unique_ptr<MoveScatterList[]> jobs(TryNewArray<MoveScatterList>(size_t(n)));
            if (!jobs)
                throw LException(memFullErr);
            for (int32_t i = 0; i < n; ++i) {
                int32_t first, last;
                PassRange(cellCount, n, i, &first, &last);
                jobs[i].Set(first, last, 0, this, emissionMode, emissionRamp, time);
            }
            batch.RunShares(jobs.get(), n);
            for (int32_t i = 0; i < n; ++i) {
                if (!jobs[i].ok)
                    throw LException(1);
            }
        };
        // The move along a sweep order is a pass of its own.
        if (swept || !drawn) {
            finishSetUp(pool);
            moveAll(pool);
        }
        if (!drawn)
            return true;

        // Draw pass: every band of the target's rows gets every particle that reaches it, in the
        // drawing order, so the stacking is the one of a single pass for every order. The draws
        // cost very differently a particle (a block fill and blend, a tile copy, a resized cell
        // cut out or through the polygon mapper when one is installed), and in random order each
        // particle and its rows are somewhere else in memory, so each kind learns its own cost.
        static WorkCost drawCosts[2][5];
        const bool mapped = quality != 0 && GetPolygonServices().distortPolygon != nullptr;
        const int32_t kind = tileScale != 1.0f ? (mapped ? 4 : 0) : quality == 2 ? 1 : alphaMap.ready ? 2 : 3;
        WorkCost& drawCost = drawCosts[drawingOrder == 2 ? 1 : 0][kind];
        JobBatch batch(pool, drawCost, int64_t(cellCount) + int64_t(height) * target.Width());
        const int32_t n = batch.HasPool() ? std::max(std::min(jobCount, height), 1) : 1;
        if (ParticleStageClock* clock = InstalledParticleStageClock()) {
            ++clock->draws;
            clock->pooledDraws += n > 1 ? 1 : 0;
        }
        // The pool judged not to pay for the frame's draw does not pay for its set-up and move
        // either. They are timed with the draw: on the pool its jobs do them, so the time here is
        // of the same work as the pooled batch's.
        if (n == 1) {
            batch.DoHere([&] {
                finishSetUp(nullptr);
                if (!swept)
                    moveAll(nullptr);
            });
        }
        ParticleStageTimer drawTimer(kParticleStageDraw);
        // Each job's image starts a cache line of its own past the one before: jobs on several
        // processors writing small images into one line would pass it to and fro per particle.
        const size_t scratch = ((size_t(std::max(imagePixelCount, 1)) + 15) & ~size_t(15)) + 16;
        // One image per job; a total beyond the address space is memory that cannot be had.
        if (uint64_t(scratch) * uint64_t(n) > uint64_t(SIZE_MAX / sizeof(uint32_t)))
            throw LException(memFullErr);
        std::unique_ptr<uint32_t[]> images(TryNewArray<uint32_t>(scratch * size_t(n)));
        std::unique_ptr<ResampleDrawScatterList[]> jobs(TryNewArray<ResampleDrawScatterList>(size_t(n)));
        if (!images || !jobs)
            throw LException(memFullErr);
        std::fill(images.get(), images.get() + scratch * size_t(n), 0xFF000000u);
        for (int32_t i = 0; i < n; ++i) {
            jobs[i].Set(0, cellCount, images.get() + scratch * size_t(i), target, source, this, drawingOrder,
                        particleOpacity, tileScale);
            jobs[i].firstLine = 0;
            jobs[i].lastLine = height - 1;
        }
        // On the pool the rows are cut into more bands than jobs, taken by the jobs as they come,
        // and the jobs first sort the particles into the bands (moving them on the way unless
        // they moved along a sweep order), a run of drawing positions each: a band then draws only
        // the particles that reach its rows, in the order of a single pass.
        DrawBands bands(GetHost());
        DrawBandRows bandRows;
        std::vector<uint8_t> bandOfRow;
        DrawBandQueue queue;
        std::unique_ptr<BandScatterList[]> lists;
        std::unique_ptr<SetUpScatterList[]> setUps;
        if (n > 1) {
            bands.SetLineCountAndGroups(
                height, std::min(std::max(n * kBandsPerJob, kFewestBands), int32_t(LineGroup::kMaxGroups)));
            bandOfRow.assign(size_t(height), 0);
            for (int32_t b = 0; b < bands.groupCount; ++b)
                for (int32_t r = bands.firstLine[b]; r <= bands.lastLine[b]; ++r)
                    bandOfRow[size_t(r)] = uint8_t(b);
            bandRows.bandCount = bands.groupCount;
            bandRows.height = height;
            bandRows.reach = std::max(imageHeight, (tileHeight >> 8) + 2) + 1;
            bandRows.firstLine = bands.firstLine;
            bandRows.lastLine = bands.lastLine;
            bandRows.bandOfRow = bandOfRow.data();
            const int32_t runs = DrawRunCount(n, cellCount);
            // Particles set up and moved by the draw jobs have their bands noted by the set-up,
            // two bytes a particle past the lists' room, for the sorts to read.
            const bool noteBands = setUpPending && !swept;
            const int64_t listRoom = 3 * int64_t(cellCount) + int64_t(runs) * BandScatterList::kSpareRoom;
            room = TakeRecycledArray<int32_t>(listRoom + (noteBands ? (int64_t(cellCount) + 1) / 2 : 0));
            lists.reset(TryNewArray<BandScatterList>(size_t(runs)));
            if (room == nullptr || !lists)
                throw LException(memFullErr);
            int32_t* at = room;
            for (int32_t i = 0; i < runs; ++i) {
                int32_t first, last;
                PassRange(cellCount, runs, i, &first, &last);
                // Particles still to be set up are moved with their set-up (below).
                lists[i].Set(first, last, this, drawingOrder, &bandRows, !swept && !setUpPending, time, at);
                at += BandScatterList::RoomFor(last - first);
            }
            uint8_t* bandPairs = noteBands ? reinterpret_cast<uint8_t*>(room + listRoom) : nullptr;
            if (noteBands) {
                for (int32_t i = 0; i < runs; ++i)
                    lists[i].ReadBands(bandPairs);
            }
            queue.bandCount = bands.groupCount;
            queue.firstLine = bands.firstLine;
            queue.lastLine = bands.lastLine;
            queue.lists = lists.get();
            queue.listCount = runs;
            // The particles' places and motion in runs of the array, taken by the draw jobs first:
            // no batch of their own. Several to a run of positions, so that the jobs finish them
            // close together: a sort waits for the last run of particles it reaches, and in random
            // order for all of them.
            if (setUpPending) {
                const int32_t setUpRuns = std::min(runs * kSetUpRunsPerDrawRun, cellCount);
                setUps.reset(TryNewArray<SetUpScatterList>(size_t(setUpRuns)));
                if (!setUps)
                    throw LException(memFullErr);
                for (int32_t i = 0; i < setUpRuns; ++i) {
                    int32_t first, last;
                    PassRange(cellCount, setUpRuns, i, &first, &last);
                    setUps[i].Set(first, last, placeColumnStep, placeRowStep, this, seed, motionMode, gravityMode);
                    setUps[i].claimLines = 1;
                    if (!swept)
                        setUps[i].MoveTo(time);
                    if (noteBands)
                        setUps[i].NoteBands(&bandRows, bandPairs);
                }
                queue.setUps = setUps.get();
                queue.setUpCount = setUpRuns;
                queue.setUpChunk = cellCount / setUpRuns;
                setUpPending = 0;
            }
            queue.orderReady.store(orderPending ? 0 : 1);
            const bool timed = InstalledParticleStageClock() != nullptr;
            for (int32_t i = 0; i < n; ++i) {
                jobs[i].queue = &queue;
                jobs[i].timed = timed ? 1 : 0;
            }
        }
        {
            // Code reached from a draw job finds no pool and works on the job's own thread; the
            // first job is this thread's share.
            ParkedPool parked(GetHost());
            const LONGLONG postTick = jobs[0].timed ? CounterNow() : 0;
            int32_t posted = 1;
            while (posted < n && batch.Post(&jobs[posted]))
                ++posted;
            // The jobs wait for the order: it is built (and never throws) before any job runs
            // here, a job the pool did not take included.
            if (orderPending) {
                batch.DoHere([this] { BuildRandomOrder(); });
                orderPending = false;
                queue.orderReady.store(1);
            }
            for (int32_t i = posted; i < n; ++i)
                batch.RunHere(&jobs[i]);
            batch.RunHere(&jobs[0]);
            batch.Wait();
            if (ParticleStageClock* clock = InstalledParticleStageClock()) {
                for (int32_t i = 0; i < n && jobs[i].timed; ++i)
                    clock->ticks[kParticleStageJobStart] += jobs[i].startTick - postTick;
            }
        }
        GiveBackRecycledBlock(room);
        room = nullptr;
        if (ParticleStageClock* clock = InstalledParticleStageClock()) {
            for (int32_t i = 0; i < n; ++i) {
                clock->ticks[kParticleStageWait] += jobs[i].waitTicks;
                clock->ticks[kParticleStageJobSetUp] += jobs[i].setUpTicks;
                clock->ticks[kParticleStageJobSort] += jobs[i].sortTicks;
                clock->ticks[kParticleStageJobDraw] += jobs[i].drawTicks;
            }
        }
        for (int32_t i = 0; i < n; ++i) {
            if (!jobs[i].ok)
                throw LException(1);
        }
        for (int32_t j = 0; lists && j < queue.listCount; ++j) {
            if (!lists[j].ok)
                throw LException(1);
        }
        for (int32_t j = 0; setUps && j < queue.setUpCount; ++j) {
            if (setUps[j].failed)
                throw LException(1);
        }
    } catch (...) {
        GiveBackRecycledBlock(room);
        GetHost()->ShowOutOfMemoryAlert();
        return false;
    }
    return true;
}

void ScatterMap::BuildRandomOrder()
{
    ParticleStageTimer timer(kParticleStageOrder);
    try {
        randomOrder = new RandomOrder(rows, columns, seed);
    } catch (...) {
        randomOrder = nullptr;
        GetHost()->ShowOutOfMemoryAlert();
    }
}

namespace {

inline void RectQuad(FloatPoint* q, float left, float top, float right, float bottom)
{
    q[0] = {top, left};
    q[1] = {top, right};
    q[2] = {bottom, right};
    q[3] = {bottom, left};
}

// A top-down picture over the caller's pixels, owning nothing.
inline void WrapBlock(PixWorld& world, uint32_t* block, int32_t w, int32_t h)
{
    world.SetPixels(w, h, w * 4, block);
}

}  // namespace

bool ScatterMap::ResampleDrawParticle(const ScatterParticle& p, uint32_t* block, int32_t blockWidth,
                                      int32_t blockHeight, const PixWorld& source, PixWorld& destination,
                                      RowClip clip) const
{
    const float k = 1.0f / 256.0f;
    const double pw = double(tileWidth) / 256.0;
    const double ph = double(tileHeight) / 256.0;
    const int32_t fx = p.x & 255;
    const int32_t fy = p.y & 255;
    Host* host = GetHost();
    // The mapping kinds draw nothing without a mapper: an empty image laid over the target, or
    // no polygon at all. Nothing is cut out or filled for them then.
    const bool mapperDraws = quality == 0 || GetPolygonServices().distortPolygon != nullptr;
    FloatPoint from[4];
    FloatPoint to[4];
    if (imageMode == 1) {
        if (p.x < -256 * blockWidth || p.y < -256 * blockHeight || p.x > frameWidth || p.y > frameHeight ||
            !p.IsVisible())
            return false;
        if (!mapperDraws)
            return true;
        PixWorld picture;
        WrapBlock(picture, block, blockWidth, blockHeight);
        const Rect all = {0, 0, int16_t(blockHeight), int16_t(blockWidth)};
        picture.FillRect(all, 0);
        if (sampleAtCurrent)
            RectQuad(from, float(p.x) * k, float(p.y) * k, float(p.x + tileWidth) * k, float(p.y + tileHeight) * k);
        else
            RectQuad(from, float(p.homeX) * k, float(p.homeY) * k, float(p.homeX + cellWidth) * k,
                     float(p.homeY + cellHeight) * k);
        const float left = float(fx) * k, top = float(fy) * k;
        RectQuad(to, left, top, float(double(left) + pw), float(double(top) + ph));
        picture.DrawPolygon(host, &source, from, to, int16_t(alpha), 1, 0, false, 0xFF000000u, nullptr, nullptr,
                            quality);
        if (alphaMap.ready) {
            const int32_t gx = 256 - fx, gy = 256 - fy;
            alphaMap.ApplyAlpha(block, blockWidth, blockHeight, int16_t((gy * gx) >> 8), int16_t((gy * fx) >> 8),
                                int16_t((fy * gx) >> 8), int16_t((fy * fx) >> 8));
        }
        p.CompositeImage(destination, block, clip);
        return true;
    }

    if (p.x < -tileWidth || p.y < -tileHeight || p.x > frameWidth || p.y > frameHeight || !p.IsVisible())
        return false;
    const int32_t cw = cellWidth >> 8;
    const int32_t ch = cellHeight >> 8;
    if (cw < 1 || ch < 1 || cw * ch > blockWidth * blockHeight)
        return false;
    if (!mapperDraws)
        return true;
    RectQuad(from, 0.0f, 0.0f, float(cw), float(ch));
    const float left = float(p.x) * k, top = float(p.y) * k;
    RectQuad(to, left, top, float(double(left) + pw), float(double(top) + ph));
    PixWorld picture;
    WrapBlock(picture, block, cw, ch);
    // The draft outline reads no source: the cell is cut out for the mapper only.
    if (quality != 0)
        alphaMap.CopyMaskedBlock(source, p, block, cw, ch);
    if (clip.top <= 0 && clip.bottom >= destination.Height()) {
        destination.DrawPolygon(host, &picture, from, to, int16_t(alpha), 1, 0, false, 0xFF000000u, nullptr, nullptr,
                                quality);
        return true;
    }
    // A band: the same polygon over a view of the band's rows, moved up by the band's first row.
    const int32_t top0 = std::max(clip.top, 0);
    const int32_t bottom0 = std::min(clip.bottom, destination.Height());
    if (top0 >= bottom0)
        return true;
    PixWorld band;
    const int32_t rows = bottom0 - top0;
    uint8_t* base = destination.bottomUp ? destination.RowBase(bottom0 - 1) : destination.RowBase(top0);
    band.SetPixels(destination.Width(), destination.bottomUp ? -rows : rows, destination.rowBytes, base);
    // The draft outline falls on the rows its points truncate to: a point above the band is
    // truncated where the whole frame would truncate it, then moved.
    for (FloatPoint& q : to)
        q.v = quality == 0 ? float(std::trunc(q.v)) - float(top0) : q.v - float(top0);
    band.DrawPolygon(host, &picture, from, to, int16_t(alpha), 1, 0, false, 0xFF000000u, nullptr, nullptr, quality);
    return true;
}
