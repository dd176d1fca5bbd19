#include "mapping/SphereGeometry.h"

#include "base/Host.h"
#include "imaging/RecycledBlocks.h"
#include "imaging/BalancedGroups.h"
#include "imaging/JobBatch.h"
#include "imaging/PixWorldBands.h"
#include "mapping/SphereSupport.h"
#include "port/TryAllocate.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
const int32_t kLinePollMask = 127;
const int32_t kTablePollMask = 63;

// One share of the surface table's rows, on a pool thread: it never calls the host.
class SurfaceRowsJob : public Job {
public:
    void Run() override { support->BuildSurfaceRows(first, end, nullptr, *stop); }

    SphereSupport* support = nullptr;
    std::atomic<bool>* stop = nullptr;
    int32_t first = 0, end = 0;
};
}  // namespace

void SphereGeometryLineSequence::Init(Host*, SphereSupport* support_, bool multiprocessor_)
{
    support = support_;
    multiprocessor = multiprocessor_ ? 1 : 0;
    host = support_->GetHost();
}

void SphereGeometryLineSequence::Run()
{
    SphereSupport& s = *support;
    const int32_t H = s.lastRowIndex;
    const int32_t cy = s.centre.v;
    for (int32_t line = firstLine; line <= lastLine; ++line) {
        if (!multiprocessor && host != nullptr && (line & kLinePollMask) == 0 && host->CheckAbort(0, 0) != 0)
            s.aborted.store(1, std::memory_order_relaxed);
        if (s.aborted.load(std::memory_order_relaxed))
            return;
        if (s.centredMode) {
            if (line <= H && s.rowSpans[line].interior)
                s.MapMirroredRows(line, H - line);
        } else {
            s.MapRowPair(cy - line, cy + line);
        }
    }
}

SphereGeometryProcess::SphereGeometryProcess(Host* host, SphereSupport* support_)
    : LineGroup(host), support(support_)
{
}

SphereGeometryProcess::~SphereGeometryProcess() = default;

void SphereGeometryProcess::Process()
{
    Host* host = GetHost();
    const SphereSupport& s = *support;
    const int32_t H = s.lastRowIndex;
    const int32_t cy = s.centre.v;
    const int32_t lines = s.centredMode ? s.imageCentre.v + 1 : std::max(cy + 1, H + 1 - cy);
    // One group per share of the pool when the mesh is big enough to gain from it, else one here.
    static WorkCost cost;
    JobBatch batch(host->GetWorkerPool(), cost, int64_t(std::max(lines, 0)) * (s.lastColumn + 1));
    const bool multiprocessor = batch.HasPool();
    SetLineCountAndGroups(lines, batch.Shares());
    // A line's cost is the disc's width on its rows: lines past the disc cost next to nothing.
    auto discWidth = [&s](int32_t row) -> int64_t {
        if (row < 0 || row > s.lastRowIndex || !s.rowSpans[row].interior)
            return 0;
        const int32_t first = std::max<int32_t>(s.rowSpans[row].discLeft, 0);
        const int32_t last = std::min(s.rowSpans[row].discRight, s.lastColumn);
        return last >= first ? int64_t(last) - first + 1 : 0;
    };
    BalanceGroups(*this, [&](int32_t line) -> int64_t {
        if (s.centredMode)
            return 1 + 2 * discWidth(line);
        return 1 + discWidth(cy - line) + discWidth(cy + line);
    });
    if (groupCount <= 0)
        return;
    std::unique_ptr<SphereGeometryLineSequence[]> jobs(TryNewArray<SphereGeometryLineSequence>(size_t(groupCount)));
    if (!jobs) {
        host->ShowOutOfMemoryAlert();
        ready = 0;
        return;
    }
    for (int32_t g = 0; g < groupCount; ++g) {
        // Only a job on a pool thread keeps from polling the host.
        jobs[g].Init(host, support, multiprocessor && g != 0);
        jobs[g].firstLine = firstLine[g];
        jobs[g].lastLine = lastLine[g];
    }
    for (int32_t g = 1; g < groupCount; ++g) {
        SphereGeometryLineSequence& job = jobs[g];
        if (!batch.Post(&job)) {
            // Not taken by the pool: it runs here and may poll the host.
            job.multiprocessor = 0;
            batch.RunHere(&job);
        }
    }
    batch.RunHere(&jobs[0]);
    batch.Wait();
}

bool SphereSupport::BuildSurfaceTable()
{
    Host* host = GetHost();
    const int32_t n = tableSide;
    // Kept from the last frame: a fresh table's pages cost more to touch than to fill.
    GiveBackRecycledBlock(surfacePoints);
    surfacePoints = n > 0 ? TakeRecycledArray<SurfacePoint>(n, n) : nullptr;
    if (surfacePoints == nullptr) {
        host->ShowOutOfMemoryAlert();
        return false;
    }
    const int32_t z0 = int32_t(sphereRadius * 256.0f);
    surfacePoints[0] = SurfacePoint{1, 1, backPass ? -z0 : z0};

    // Row i holds i + 1 points: the cut gives every share about as many points.
    std::atomic<bool> stop{false};
    static WorkCost cost;
    JobBatch batch(host->GetWorkerPool(), cost, int64_t(n) * n / 2);
    const int32_t kMostShares = 16;
    int32_t shares = batch.Shares() < n ? batch.Shares() : 1;
    if (shares > kMostShares)
        shares = kMostShares;
    std::unique_ptr<SurfaceRowsJob[]> jobs(shares > 1 ? TryNewArray<SurfaceRowsJob>(size_t(shares)) : nullptr);
    if (!jobs) {
        batch.DoHere([&] { BuildSurfaceRows(1, n, host, stop); });
    } else {
        for (int32_t k = 0; k < shares; ++k) {
            jobs[k].support = this;
            jobs[k].stop = &stop;
            jobs[k].first = k == 0 ? 1 : jobs[k - 1].end;
            jobs[k].end = k + 1 == shares ? n : int32_t(double(n) * std::sqrt(double(k + 1) / double(shares)));
            if (jobs[k].end < jobs[k].first)
                jobs[k].end = jobs[k].first;
        }
        bool refused[kMostShares] = {};
        for (int32_t k = 1; k < shares; ++k)
            refused[k] = !batch.Post(&jobs[k]);
        // The first share here, polling the host for all of them.
        batch.DoHere([&] { BuildSurfaceRows(jobs[0].first, jobs[0].end, host, stop); });
        for (int32_t k = 1; k < shares; ++k)
            if (refused[k])
                batch.DoHere([&] { BuildSurfaceRows(jobs[k].first, jobs[k].end, host, stop); });
        batch.Wait();
    }
    if (stop.load(std::memory_order_relaxed)) {
        aborted.store(1, std::memory_order_relaxed);
        GiveBackRecycledBlock(surfacePoints);
        surfacePoints = nullptr;
        return false;
    }
    return true;
}

bool SphereSupport::BuildSurfaceRows(int32_t first, int32_t end, Host* poll, std::atomic<bool>& stop)
{
    // The ray of offset (j, i) is t (j, i, a) from the eye at distance a; the front pass takes the
    // nearer hit, the back pass the farther. A ray that misses gives its point nearest the centre.
    const int32_t n = tableSide;
    const float va = viewDistance, vb = sphereRadius;
    const float s = va * va;
    const float d = va * va - vb * vb;
    for (int32_t i = first; i < end; ++i) {
        if (poll != nullptr && (i & kTablePollMask) == 0 && poll->CheckAbort(0, 0) != 0)
            stop.store(true, std::memory_order_relaxed);
        if (stop.load(std::memory_order_relaxed))
            return false;
        const float fi = float(i);
        const float ii = fi * fi;
        const float p = fi * s;
        const float p2 = p * p;
        SurfacePoint* row = surfacePoints + ptrdiff_t(i) * n;
        for (int32_t j = 0; j <= i; ++j) {
            const float fj = float(j);
            const float q = fj * fj + ii + s;
            float g = p2 - ii * q * d;
            if (g < 0.0f)
                g = 0.0f;
            const float hs = float(std::sqrt(double(g)));
            const float v = (backPass ? p + hs : p - hs) / q;
            row[j] = SurfacePoint{int32_t(fj * v / fi * 256.0f), int32_t(v * 256.0f),
                                  int32_t((1.0f - v / fi) * va * 256.0f)};
        }
    }
    return true;
}

void SphereSupport::ClearReadCells()
{
    // Every mesh row up to destHeight, and the light grid's rows below it.
    static WorkCost cost;
    RunRowsInBands(GetHost(), cost, destHeight + 1, destWidth, [this](int first, int end) {
        ClearDrawnLightCells(first, end);
        ClearReadMeshCells(first, end);
    });
}

bool SphereSupport::RunSphereGeometry()
{
    if (!ok)
        return false;
    Host* host = GetHost();
    const int32_t W = lastColumn, H = lastRowIndex;
    const int32_t cx = centre.h, cy = centre.v;

    // 1. The table's side: the largest offset a vertex can have, or the radius when smaller.
    const int32_t a = std::max<int32_t>(int16_t(cx), int16_t(W - cx));
    const int32_t b = std::max<int32_t>(int16_t(cy), int16_t(H - cy));
    const float bb = fieldRendering ? 2.0f * float(b) : float(b);
    const float m = std::max(float(a), bb);
    const float x = screenRadius < m ? screenRadius : m;
    const int32_t n = (x > 0.0f ? int32_t(std::min(x, 40000.0f)) : 0) + 2;
    tableSide = n;
    tableEntries = n * n;

    screenRadiusSquared = screenRadius * screenRadius;
    BuildRowSpans();
    ClearReadCells();

    // 4. Nothing to draw.
    if (cropEmpty || firstRow >= H || lastRow < 0)
        return true;

    if (!BuildSurfaceTable())
        return false;

    // 7, 9.
    bool ready;
    {
        SphereGeometryProcess process(host, this);
        process.Process();
        ready = process.ready != 0;
    }
    GiveBackRecycledBlock(surfacePoints);
    surfacePoints = nullptr;
    if (!ready)
        return false;
    MapEdgeBands();
    return true;
}
