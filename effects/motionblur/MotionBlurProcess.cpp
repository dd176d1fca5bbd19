#include "effects/motionblur/MotionBlurProcess.h"

#include "effects/shared/ThrowingEffectArray.h"
#include "imaging/HostCalls.h"
#include "imaging/JobBatch.h"
#include "imaging/WorkCost.h"
#include "port/TryAllocate.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

// What a row costs beyond its pixels, in pixels: the per-row set-up of the sub-frames or of the
// corner row below.
constexpr int64_t kRowOverhead = 16;
// Row groups on the pool for each share.
constexpr int32_t kGroupsPerShare = 4;

// The columns a convex quad touches in the band of rows [y, y + 1), as [low, high); low > high
// when it misses the band.
void QuadBandColumns(const FloatPoint* q, float y, float* low, float* high)
{
    float lo = 1e30f, hi = -1e30f;
    for (int32_t i = 0; i < 4; ++i) {
        const FloatPoint a = q[i], b = q[(i + 1) & 3];
        const float top = std::max(std::min(a.v, b.v), y), bottom = std::min(std::max(a.v, b.v), y + 1.0f);
        if (top > bottom)
            continue;
        const float dv = b.v - a.v;
        for (float v : {top, bottom}) {
            const float h = dv != 0.0f ? a.h + (b.h - a.h) * (v - a.v) / dv : (v == top ? a.h : b.h);
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
    }
    *low = lo;
    *high = hi;
}

}  // namespace

MotionBlurProcess::MotionBlurProcess(Host* host, PixWorld* destinationWorld, PixWorld* sourceWorld,
                                     const MeshGrid* start, const MeshGrid* end, int32_t exponent, uint8_t q)
    : FilterProcess(host, destinationWorld, sourceWorld), startMesh(start), endMesh(end), n(exponent), quality(q)
{
    const int32_t H = destination->Height(), W = destination->Width();
    const bool readsEnd = !(n == 0 && quality == 0);
    auto fits = [H, W](const MeshGrid* m) { return m != nullptr && m->ok && m->rows >= H + 1 && m->cols >= W + 1; };
    if (n < 0 || n > 4 || quality > 2 || !fits(startMesh) || (readsEnd && !fits(endMesh)))
        throw LException(paramErr);
    if (!readsEnd)
        endMesh = nullptr;
    try {
        rowFlags = NewEffectArrayOrThrow<uint8_t>(int64_t(H) + 1);
        spanStarts = NewEffectArrayOrThrow<int32_t>(int64_t(H) + 1);
        spanEnds = NewEffectArrayOrThrow<int32_t>(int64_t(H) + 1);
    } catch (...) {
        delete[] rowFlags;
        delete[] spanStarts;
        delete[] spanEnds;
        throw;
    }
    BuildRowSpans();
}

MotionBlurProcess::MotionBlurProcess(Host* host, PixWorld* destinationWorld, PixWorld* sourceWorld,
                                     const FloatPoint* start, const FloatPoint* end, int32_t exponent, uint8_t q)
    : FilterProcess(host, destinationWorld, sourceWorld), n(exponent), quality(q), quadMode(1), startQuad(start),
      endQuad(end)
{
    if (n < 0 || n > 4 || quality > 3 || startQuad == nullptr || endQuad == nullptr)
        throw LException(paramErr);
}

MotionBlurProcess::~MotionBlurProcess()
{
    delete[] rowFlags;
    delete[] spanStarts;
    delete[] spanEnds;
}

void MotionBlurProcess::BuildRowSpans()
{
    // Pixel c of row r needs corners c and c + 1 of corner rows r and r + 1, in every mesh read.
    const int32_t H = destination->Height(), W = destination->Width();
    for (int32_t r = 0; r < H; ++r) {
        bool valid = true;
        int32_t first = 0, end = W;
        for (const MeshGrid* m : {startMesh, endMesh}) {
            if (m == nullptr)
                continue;
            for (int32_t k : {r, r + 1}) {
                valid = valid && m->rowActive[k];
                first = std::max(first, m->rowFirst[k]);
                end = std::min(end, m->rowLast[k]);
            }
        }
        rowFlags[r] = valid && end > first ? 1 : 0;
        spanStarts[r] = rowFlags[r] ? first : 0;
        spanEnds[r] = rowFlags[r] ? end : 0;
    }
    // No pixel row below the last.
    rowFlags[H] = 0;
    spanStarts[H] = 0;
    spanEnds[H] = 0;
}

void MotionBlurProcess::CutGroupsByWork()
{
    const int32_t H = destination->Height(), W = destination->Width();
    const int32_t groups = groupCount;
    if (groups <= 1 || H < groups)
        return;
    // Each row's share of the work: the columns rendered, plus what the row costs on its own.
    std::vector<int64_t> work(size_t(H), 1);
    for (int32_t r = 0; r < H; ++r) {
        if (quadMode) {
            // The columns between the first and the last placement, as the rows render them.
            float lo = 1e30f, hi = -1e30f;
            for (const FloatPoint* q : {startQuad, endQuad}) {
                float a, b;
                QuadBandColumns(q, float(r), &a, &b);
                lo = std::min(lo, a);
                hi = std::max(hi, b);
            }
            lo = std::max(lo, 0.0f);
            hi = std::min(hi, float(W));
            work[size_t(r)] = kRowOverhead + (hi > lo ? int64_t(std::ceil(hi) - std::floor(lo)) : 0);
        } else if (rowFlags[r]) {
            work[size_t(r)] = kRowOverhead + (spanEnds[r] - spanStarts[r]);
        }
    }
    int64_t total = 0;
    for (int64_t w : work)
        total += w;
    // Group k ends where the work so far comes nearest to k + 1 parts of the whole, leaving at
    // least a row for every group after it.
    int32_t first = 0;
    int64_t done = 0;
    for (int32_t k = 0; k < groups - 1; ++k) {
        const int64_t target = total * (k + 1) / groups;
        int32_t last = first;
        done += work[size_t(last)];
        while (last + 1 < H - (groups - 1 - k) && done + work[size_t(last + 1)] / 2 < target)
            done += work[size_t(++last)];
        firstLine[k] = first;
        lastLine[k] = last;
        first = last + 1;
    }
    firstLine[groups - 1] = first;
    lastLine[groups - 1] = H - 1;
}

void MotionBlurProcess::Process()
{
    aborted = 0;
    jobAborted.store(0);
    if (!ok || !destination->HasPixels() || !source->HasPixels())
        return;
    // What a pixel costs differs several times over between the modes and qualities: each learns
    // its own.
    static WorkCost costs[2][4];
    JobBatch batch(multiprocessor ? GetHostCalls().workerPool(GetHost()) : nullptr, costs[quadMode][quality & 3],
                   int64_t(lineCount) * destination->Width());
    // On the pool the rows are cut into more groups than shares, taken by the threads as they come:
    // the rows' cost follows the motion, which the cut by columns only guesses, and a thread that
    // wakes late or is held up takes fewer.
    const int32_t shares = batch.Shares();
    SetLineCountAndGroups(lineCount, shares > 1 ? std::min(kMaxGroups, kGroupsPerShare * shares) : 1);
    CutGroupsByWork();
    // One job, and so one resampler, per share: the groups a thread takes reuse its own.
    std::unique_ptr<MotionBlurLineSequence[]> jobs(new (std::nothrow) MotionBlurLineSequence[size_t(shares)]);
    if (!jobs) {
        GetHostCalls().showOutOfMemoryAlert(GetHost());
        return;
    }
    for (int32_t s = 0; s < shares; ++s) {
        jobs[s].Init(this);
        // Only this thread's job polls the host.
        jobs[s].onPool = s != 0;
    }
    batch.RunChunks(shares, groupCount, [this, &jobs](int32_t share, int32_t group) {
        if (jobAborted.load() != 0)
            return;
        MotionBlurLineSequence& job = jobs[share];
        job.firstLine = firstLine[group];
        job.lastLine = lastLine[group];
        job.Run();
    });
    // Any job the host stopped, not only the first.
    aborted = jobAborted.load();
}

void MotionBlurLineSequence::Init(MotionBlurProcess* owner)
{
    blurProcess = owner;
    process = owner;
    host = owner->GetHost();
    multiprocessor = owner->multiprocessor;
    width = owner->destination->Width();
    const int32_t height = owner->destination->Height();
    MotionBlurResample* made =
        owner->quadMode ? TryNew<MotionBlurResample>(owner->source, height, width, owner->n, owner->quality,
                                                     owner->startQuad, owner->endQuad)
                        : TryNew<MotionBlurResample>(owner->source, width, owner->n, owner->quality);
    // A job without its resampler could render none of its rows: refused like a failed buffer.
    if (made == nullptr)
        throw LException(memFullErr);
    resampler.reset(made);
}

void MotionBlurLineSequence::Run()
{
    aborted = 0;
    MotionBlurProcess& p = *blurProcess;
    for (int32_t line = firstLine; line <= lastLine; ++line) {
        if (AbortRequested(line)) {
            aborted = 1;
            p.jobAborted.store(1);
            return;
        }
        uint32_t* row = p.destination->PixelRow(line);
        if (p.quadMode) {
            resampler->ResampleQuadRow(line, row);
            continue;
        }
        if (!p.rowFlags[line] || !p.startMesh->rowActive[line] || !p.startMesh->rowActive[line + 1])
            continue;
        const bool nextFlagged = p.rowFlags[line + 1] != 0;
        resampler->ResampleMeshRow(line, row, p.spanStarts[line], p.spanEnds[line],
                                   nextFlagged ? p.spanStarts[line + 1] : p.spanStarts[line],
                                   nextFlagged ? p.spanEnds[line + 1] : p.spanEnds[line], p.startMesh, p.endMesh);
    }
}
