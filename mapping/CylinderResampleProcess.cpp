#include "mapping/CylinderResampleProcess.h"

#include "base/Host.h"
#include "filters/RotateResample.h"
#include "effects/shared/CoordinateMap.h"
#include "effects/shared/EffectAllocation.h"
#include "effects/lights/RowShading.h"
#include "imaging/BalancedGroups.h"
#include "imaging/BlendPixelOver.h"
#include "imaging/JobBatch.h"
#include "imaging/NudgePixWorld.h"
#include "imaging/SampledPixWorld.h"
#include "mapping/CylinderGeometryProcess.h"
#include "mapping/CylinderShadeRow.h"
#include "mapping/CylinderSupport.h"
#include "mapping/MeshResampler.h"
#include "mapping/MeshResamplerLanes.h"
#include "port/TryAllocate.h"
#include "port/XSpinWait.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

const uint32_t kClear = 0;
const uint32_t kOpaqueBlack = 0xFF000000u;

MeshRowRoutine gFirstRowRoutine = nullptr;
MeshRowRoutine gLaterRowRoutine = nullptr;

// The alpha of p scaled by the coverage byte; colour kept.
inline uint32_t Soften(uint32_t p, uint32_t coverage)
{
    return (p & 0x00FFFFFFu) | (((p >> 24) * coverage) >> 8) << 24;
}

// The source pixel under a 24.8 position, rounded half up and truncated toward zero.
inline int32_t NearestIndex(int32_t position)
{
    return int32_t((int64_t(position) + 128) / 256);
}

}  // namespace

// The shifter's rows in the batch that draws its scratch. Row r reads scratch rows r and r + 1
// (r - 1 and r when shifting down), held to the image. A thread that has drawn a run of rows
// shifts every row whose two reads lie in the run; a row reading a row of another run is shifted
// by whichever of the two runs is counted second.
class NudgeFollower {
public:
    NudgeFollower(NudgePixWorld& nudge, const CylinderResampleProcess& process, int32_t shares)
        : mNudge(nudge), mProcess(process), mHeight(nudge.scratch->Height()),
          mReads(TryAllocationAllowed() ? new (std::nothrow) LONG[size_t(mHeight > 0 ? mHeight : 1)]() : nullptr),
          mJobs(TryAllocationAllowed() ? new (std::nothrow) NudgeLineSequence[size_t(shares)] : nullptr)
    {
        if (mJobs)
            for (int32_t k = 0; k < shares; ++k)
                mJobs[k].owner = &nudge;
    }

    bool Ok() const { return mReads && mJobs; }

    // Scratch rows first .. last are drawn, as `share`.
    void Drawn(int32_t share, int32_t first, int32_t last)
    {
        if (last < first || Stopped())
            return;
        const bool down = mNudge.shiftDown != 0;
        const int32_t from = std::max(down ? first : first - 1, int32_t(0));
        const int32_t to = std::min(down ? last + 1 : last, mHeight - 1);
        int32_t run = -1;  // first row of the run of rows ready to shift
        for (int32_t r = from; r <= to; ++r) {
            const int32_t a = down ? std::max(r - 1, int32_t(0)) : r;
            const int32_t b = down ? r : std::min(r + 1, mHeight - 1);
            const bool ready = (a >= first && b <= last) || InterlockedIncrement(&mReads[r]) == 2;
            if (ready && run < 0)
                run = r;
            if (!ready && run >= 0) {
                Shift(share, run, r - 1);
                run = -1;
            }
        }
        if (run >= 0)
            Shift(share, run, to);
    }

private:
    bool Stopped() const
    {
        const CylinderSupport& s = *mProcess.support;
        return s.aborted.load(std::memory_order_relaxed) || mProcess.mesh->aborted.load(std::memory_order_relaxed);
    }

    void Shift(int32_t share, int32_t first, int32_t last)
    {
        // No row is written once the host has asked to stop.
        if (Stopped())
            return;
        NudgeLineSequence& job = mJobs[share];
        job.firstLine = first;
        job.lastLine = last;
        job.Run();
    }

    NudgePixWorld& mNudge;
    const CylinderResampleProcess& mProcess;
    const int32_t mHeight;
    std::unique_ptr<volatile LONG[]> mReads;  // per row, its reads counted from other runs
    std::unique_ptr<NudgeLineSequence[]> mJobs;
};

void SetCylinderMeshRoutinesForTest(MeshRowRoutine first, MeshRowRoutine later)
{
    gFirstRowRoutine = first;
    gLaterRowRoutine = later;
}

// ---------------------------------------------------------------------------------------------
// CylinderSupport's part of the stage

void CylinderSupport::ClearSpan(uint32_t* row, int32_t count) const
{
    // Composited over, the destination keeps what lies outside the cylinder.
    if (!compositeOver && count > 0)
        std::fill_n(row, count, kClear);
}

bool CylinderSupport::RunCylinderResample(PixWorld* destination, CylinderGeometryProcess* geometry)
{
    // The geometry stage saw the host's abort: the mesh is incomplete.
    if (aborted.load(std::memory_order_relaxed))
        return false;
    if (!ok || mesh == nullptr || destination == nullptr)
        return false;
    SampledPixWorld standIn;  // the sampler of a support that was given none: never read
    CylinderResampleProcess process(GetHost(), destination, &source, mesh, sampler ? sampler : &standIn,
                                    meshSampling, this);
    process.geometry = geometry;
    process.Process();
    return process.drawn && mesh->aborted.load() == 0 && !aborted.load();
}

bool RunCylinderResampleTurned(CylinderSupport& s, const std::function<RotateResample*()>& makeTurn,
                               int64_t turnPixels, CylinderGeometryProcess* geometry, bool* turned)
{
    *turned = false;
    if (s.aborted.load(std::memory_order_relaxed))
        return false;
    if (!s.ok || s.mesh == nullptr || s.outputWorld == nullptr || geometry == nullptr)
        return false;
    SampledPixWorld standIn;
    CylinderResampleProcess process(s.GetHost(), s.outputWorld, &s.source, s.mesh, s.sampler ? s.sampler : &standIn,
                                    s.meshSampling, &s);
    process.geometry = geometry;
    process.makeTurn = &makeTurn;
    process.turnPixels = turnPixels;
    process.Process();
    *turned = process.turned;
    return process.drawn && s.mesh->aborted.load() == 0 && !s.aborted.load();
}

bool RunCylinderResampleNudged(CylinderSupport& s, NudgePixWorld* nudge, CylinderGeometryProcess* geometry)
{
    if (s.aborted.load(std::memory_order_relaxed))
        return false;
    if (!s.ok || s.mesh == nullptr || nudge == nullptr || nudge->scratch == nullptr || geometry == nullptr)
        return false;
    SampledPixWorld standIn;
    CylinderResampleProcess process(s.GetHost(), nudge->scratch, &s.source, s.mesh, s.sampler ? s.sampler : &standIn,
                                    s.meshSampling, &s);
    process.geometry = geometry;
    process.nudge = nudge;
    process.Process();
    return process.drawn && s.mesh->aborted.load() == 0 && !s.aborted.load();
}

// ---------------------------------------------------------------------------------------------
// CylinderResampleProcess

CylinderResampleProcess::CylinderResampleProcess(Host* host, PixWorld* destination, PixWorld* source,
                                                 CoordinateMap* mesh_, SampledPixWorld* sampler_, bool meshSampling_,
                                                 CylinderSupport* support_)
    : FilterProcess(host, destination, source), mesh(mesh_), sampler(sampler_), meshSampling(meshSampling_),
      support(support_)
{
}

void CylinderResampleProcess::Fail()
{
    Rect bounds;
    destination->GetBounds(&bounds);
    destination->FillRect(bounds, kOpaqueBlack);
    GetHost()->ShowOutOfMemoryAlert();
}

void CylinderResampleProcess::Process()
{
    if (!ok || groupCount <= 0)
        return;
    // The jobs index the mesh, its row tables and the destination by one another's sizes.
    if (!destination->HasPixels() || mesh == nullptr || !mesh->ok || support->rowTables == nullptr ||
        destination->Width() + 1 != mesh->cols || destination->Height() + 1 != mesh->rows)
        return;
    // A nearest lookup reads through the sampler's row table: a sampler that could not make one
    // cannot draw the face.
    if (!meshSampling && support->sampler != nullptr && sampler->rowTable == nullptr) {
        Fail();
        return;
    }
    // The pool that is there now (it may have been parked since the split), when the face is big
    // enough to gain from it; otherwise one group here.
    static WorkCost cost;
    static WorkCost mappedCost;  // the rows mapped in the same batch
    static WorkCost shiftedCost;  // mapped, and shifted in the same batch
    static WorkCost turnedCost;   // mapped, and turned in the same batch
    if (geometry == nullptr)
        nudge = nullptr;
    if (geometry == nullptr || nudge != nullptr)
        makeTurn = nullptr;
    int64_t units = int64_t(lineCount) * destination->Width();
    if (makeTurn != nullptr)
        units += turnPixels;
    JobBatch batch(multiprocessor ? GetHostCalls().workerPool(GetHost()) : nullptr,
                   nudge ? shiftedCost : (makeTurn ? turnedCost : (geometry ? mappedCost : cost)), units);
    // Without the pool the turn runs after the batch, as its own.
    if (!batch.HasPool())
        makeTurn = nullptr;
    int32_t shares = 1;
    if (geometry != nullptr) {
        // The chunks are the geometry's, over the mesh rows: the image's rows and one more. On one
        // thread too: a chunk's mesh rows and light entries are still in the cache when its rows
        // are drawn.
        const int32_t forTest = CylinderFaceChunksForTest();
        geometry->CutRows(forTest > 0 ? forTest : kMaxGroups, forTest > 0);
        if (batch.HasPool())
            shares = std::min(batch.Shares(), geometry->groupCount);
    } else {
        if (!batch.HasPool() && groupCount > 1)
            SetLineCountAndGroups(lineCount, 1);
        // On the pool the groups are chunks, more than the shares: threads that wake late take less.
        if (batch.HasPool())
            SetLineCountAndGroups(lineCount, kMaxGroups);
        shares = batch.HasPool() ? std::min(batch.Shares(), groupCount) : 1;
        // A row's cost is the part of it the mesh maps; the rest is a fill. Rows above and below the
        // cylinder would otherwise leave the groups that hold them idle.
        const int32_t rowWidth = destination->Width();
        BalanceGroups(*this, [this, rowWidth](int32_t row) -> int64_t {
            const int64_t fill = rowWidth / 32 + 1;
            if (!mesh->rowActive[row])
                return fill;
            const int32_t start = std::clamp(mesh->rowFirst[row], int32_t(0), rowWidth);
            const int32_t end = std::clamp(mesh->rowLast[row], start, rowWidth);
            return fill + (end - start);
        });
    }
    bool complete = true;
    {
        std::unique_ptr<CylinderResampleLineSequence[]> jobs(
            TryAllocationAllowed() ? new (std::nothrow) CylinderResampleLineSequence[shares] : nullptr);
        std::unique_ptr<NudgeFollower> follower(nudge != nullptr ? new (std::nothrow) NudgeFollower(*nudge, *this, shares)
                                                                 : nullptr);
        if (!jobs || (nudge != nullptr && (!follower || !follower->Ok()))) {
            Fail();
            return;
        }
        const int32_t width = destination->Width();
        for (int32_t k = 0; k < shares && complete; ++k) {
            CylinderResampleLineSequence& job = jobs[k];
            job.support = support;
            job.mesh = mesh;
            job.sourceSampler = sampler;
            job.meshSampling = meshSampling;
            // Laid over a scratch that was not cleared: each row starts clear when it is drawn.
            job.clearRows = nudge != nullptr && support->compositeOver;
            if (support->compositeOver) {
                job.rowBuffer = NewEffectArray<uint32_t>(width);
                if (job.rowBuffer == nullptr)
                    job.ok = 0;
                else
                    std::fill_n(job.rowBuffer, width, kOpaqueBlack);
            }
            if (job.ok)
                job.Init(this);
            complete = job.ok != 0;
        }
        if (complete) {
            // Share 0 is this thread's, where polling the host is allowed.
            for (int32_t k = 0; k < shares; ++k)
                jobs[k].onPool = k != 0;
            RotateResample* turn = makeTurn != nullptr ? (*makeTurn)() : nullptr;
            if (geometry != nullptr)
                MapAndDraw(batch, shares, jobs.get(), follower.get(), turn != nullptr && turn->Ready() ? turn : nullptr);
            else
                batch.RunChunks(shares, groupCount, [&](int32_t share, int32_t chunk) {
                    jobs[share].Draw(firstLine[chunk], lastLine[chunk]);
                });
            drawn = true;
        }
    }
    // What the jobs made is freed before the face is given up.
    if (!complete)
        Fail();
}

void CylinderResampleProcess::MapAndDraw(JobBatch& batch, int32_t shares, CylinderResampleLineSequence* jobs,
                                         NudgeFollower* follower, RotateResample* turn)
{
    const bool pooled = batch.HasPool();
    const int32_t chunks = geometry->groupCount;
    // Per boundary between chunks k and k + 1: how many of the two have mapped their rows. The
    // row across it reads both chunks' mesh rows and is drawn by the second to get there.
    volatile LONG boundaries[kMaxGroups] = {};
    // Per chunk: its rows, and any boundary row it was second to, are drawn (or never will be).
    volatile LONG finished[kMaxGroups] = {};
    // The turn's bands follow the chunks. Band g waits for the chunks from needFirst[g] to
    // needLast[g]: those holding the mesh rows under the work rows it reads.
    const int32_t bands = turn != nullptr ? std::min(kMaxGroups, turn->destinationHeight) : 0;
    int32_t needFirst[kMaxGroups] = {}, needLast[kMaxGroups] = {};
    const auto bandRow = [turn, bands](int32_t g) { return int32_t(int64_t(turn->destinationHeight) * g / bands); };
    for (int32_t g = 0; g < bands; ++g) {
        int32_t top = 0, bottom = -1;
        turn->RowsRead(bandRow(g), bandRow(g + 1) - 1, &top, &bottom);
        needFirst[g] = chunks;
        needLast[g] = -1;
        for (int32_t k = 0; k < chunks && bottom >= top; ++k)
            if (geometry->firstLine[k] <= bottom + 1 && geometry->lastLine[k] >= top) {
                needFirst[g] = std::min(needFirst[g], k);
                needLast[g] = k;
            }
    }
    volatile LONG turnStopped = 0;
    const auto stopped = [&] {
        return support->aborted.load(std::memory_order_relaxed) || mesh->aborted.load(std::memory_order_relaxed);
    };
    if (bands > 0)
        turned = true;
    batch.RunChunks(shares, chunks + bands, [&](int32_t share, int32_t chunk) {
        if (chunk >= chunks) {
            const int32_t g = chunk - chunks;
            // This thread polls the host before each band it takes; once it has seen an abort no
            // band starts.
            if (share == 0 && GetHost()->CheckAbort(0, 0) != 0)
                InterlockedExchange(&turnStopped, 1);
            XSpinWait spin(false);
            for (int32_t k = needFirst[g]; k <= needLast[g]; ++k)
                while (InterlockedCompareExchange(&finished[k], 0, 0) == 0) {
                    if (turnStopped != 0 || stopped())
                        return;
                    if (!spin.Pause())
                        Sleep(0);
                }
            // Nothing is turned from a work image the host's abort left half drawn.
            if (turnStopped != 0 || stopped())
                return;
            for (int32_t y = bandRow(g); y < bandRow(g + 1); ++y)
                turn->ResampleRow(y, turn->destination->PixelRow(y));
            return;
        }
        // Set however the chunk ends, so that no band waits for it for ever.
        struct Finish {
            volatile LONG* flag;
            ~Finish() { InterlockedExchange(flag, 1); }
        } finish{&finished[chunk]};
        // Once the host asked to stop nothing more is drawn, so nothing more need be mapped.
        if (stopped())
            return;
        const int32_t first = geometry->firstLine[chunk], last = geometry->lastLine[chunk];
        geometry->MapRows(share, pooled, first, last);
        CylinderResampleLineSequence& job = jobs[share];
        // A draw the host's abort cut short leaves rows unwritten: the follower stops at it too.
        const auto drawn = [&](int32_t from, int32_t to) {
            if (follower != nullptr)
                follower->Drawn(share, from, to);
        };
        job.Draw(first, last - 1);
        drawn(first, last - 1);
        if (chunk > 0 && InterlockedIncrement(&boundaries[chunk - 1]) == 2) {
            job.Draw(first - 1, first - 1);
            drawn(first - 1, first - 1);
        }
        if (chunk + 1 < chunks && InterlockedIncrement(&boundaries[chunk]) == 2) {
            job.Draw(last, last);
            drawn(last, last);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// CylinderResampleLineSequence

void CylinderResampleLineSequence::Draw(int32_t first, int32_t last)
{
    firstLine = first;
    lastLine = last;
    Run();
}

CylinderResampleLineSequence::~CylinderResampleLineSequence()
{
    delete resampler;  // frees its buffers
    delete[] rowBuffer;
}

void CylinderResampleLineSequence::Init(CylinderResampleProcess* owner)
{
    process = owner;
    host = owner->GetHost();
    width = owner->destination->Width();
    bufferLength = width + 1;
    multiprocessor = owner->multiprocessor;
    const CylinderSupport& s = *support;
    resampler = TryNew<SamplerScratch>();
    if (resampler == nullptr) {
        ok = 0;
        return;
    }
    InitMeshResampler(resampler, owner->source, s.cropLeftInt, s.cropTopInt, s.cropRightInt, s.cropBottomInt, width,
                      owner->destination);
    resampler->wrapHandling = s.meshEdgeMode;
    resampler->insideTest = s.meshBoundsMode;
    if (!resampler->ok)
        ok = 0;
}

void CylinderResampleLineSequence::NearestRow(const MappedPoint* points, uint32_t* out, int32_t start,
                                             int32_t end) const
{
    const CylinderSupport& s = *support;
    uint32_t* const* rows = s.sampler != nullptr ? sourceSampler->rowTable : nullptr;
    if (rows == nullptr) {
        std::fill(out + start, out + end, kClear);
        return;
    }
    // The crop and the sampler's limits together: every read is a pixel of the source.
    const int32_t top = std::max(s.cropTopInt, 0), bottom = std::min(s.cropBottomInt, sourceSampler->sampleHeight);
    const int32_t left = std::max(s.cropLeftInt, 0), right = std::min(s.cropRightInt, sourceSampler->sampleWidth);
    for (int32_t c = start; c < end; ++c) {
        // The cell's top-left corner, not its centre.
        const int32_t r = NearestIndex(points[c].v);
        const int32_t h = NearestIndex(points[c].h);
        out[c] = (r >= top && r < bottom && h >= left && h < right) ? rows[r][h] : kClear;
    }
}

void CylinderResampleLineSequence::Run()
{
    if (mesh->aborted.load(std::memory_order_relaxed) || !ok)
        return;
    const CylinderSupport& s = *support;
    const CylinderRowTables& edges = *s.rowTables;
    PixWorld* destination = process->destination;
    const int32_t W = width;
    const bool compositing = s.compositeOver;
    const bool softenEdges = sourceSampler->sampleMode != SampledPixWorld::kNearestSampling;
    // Only the flat formula works without per-point entries.
    const bool shading = s.shadingOn && s.rowShading != nullptr &&
                         (s.shadeTable != nullptr || s.rowShading->mode == RowShading::kFlat);
    const uint32_t opacity = s.opacity;
    // The white light in eights where the resample's quads go eight at a time.
    const bool whiteEights = shading && ShadesWhiteInEights(*s.rowShading) && MeshResampleLanes() == 8;
    const MeshRowRoutine first = gFirstRowRoutine ? gFirstRowRoutine : ResampleMesh;
    const MeshRowRoutine later = gLaterRowRoutine ? gLaterRowRoutine : ResampleMeshClipped;
    bool resampledRow = false;
    for (int32_t y = firstLine; y <= lastLine; ++y) {
        // The geometry stage, mapping in the same batch, saw the host's abort: no row is drawn.
        if (s.aborted.load(std::memory_order_relaxed))
            return;
        if (AbortRequested(y)) {
            mesh->aborted.store(1, std::memory_order_relaxed);
            return;
        }
        uint32_t* destinationRow = destination->PixelRow(y);
        if (clearRows)
            std::fill_n(destinationRow, W, kClear);
        uint32_t* out = compositing ? rowBuffer : destinationRow;
        if (!mesh->rowActive[y]) {
            s.ClearSpan(out, W);
            continue;
        }
        const int32_t start = std::clamp(mesh->rowFirst[y], int32_t(0), W);
        const int32_t end = std::clamp(mesh->rowLast[y], start, W);
        s.ClearSpan(out, start);
        if (meshSampling) {
            // Each job starts afresh: the later routine continues from the previous row's state.
            (resampledRow ? later : first)(resampler, mesh->Row(y) + start, mesh->Row(y + 1) + start, out + start, y,
                                           start, end, 0);
        } else {
            NearestRow(mesh->Row(y), out, start, end);
        }
        s.ClearSpan(out + end, W - end);
        if (softenEdges && end > start) {
            const uint32_t left = edges.leftEdgeAlpha[y] & 255u, right = edges.rightEdgeAlpha[y] & 255u;
            if (edges.leftEdgeCol[y] != -1 && left != 255)
                out[start] = Soften(out[start], left);
            if (edges.rightEdgeCol[y] != -1 && right != 255)
                out[end - 1] = Soften(out[end - 1], right);
        }
        resampledRow = true;
        if (shading) {
            const LightCell* cells = s.shadeTable ? s.shadeTable + ptrdiff_t(y) * s.columns : nullptr;
            if (whiteEights && cells != nullptr)
                ShadeWhiteRowAvx2(*s.rowShading, out, cells, start, end);
            else
                s.rowShading->ApplyShadingToRow(out, cells, start, end);
        }
        if (compositing) {
            for (int32_t k = start; k < end; ++k)
                destinationRow[k] = BlendPixelOverAt(out[k], destinationRow[k], opacity);
        }
    }
}
