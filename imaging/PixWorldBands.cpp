#include "imaging/PixWorldBands.h"

#include "imaging/HostCalls.h"
#include "imaging/JobBatch.h"
#include "port/QuickDraw.h"

#include <algorithm>

namespace {

// A band never thinner than this: thin bands cost more in hand-overs than their rows.
const int kMinBandRows = 8;

WorkCost gFillCost;
WorkCost gAlphaCost;
WorkCost gCopyCost;
int gBandRowsForTest = 0;

}  // namespace

// Bands on a pool that a render may hold (three shares or more) go to it whenever any of its
// threads is awake, whatever `cost` says: timed alone, memory-bound bands seem not to pay for the
// pool, yet a shape frame that holds it ends sooner with them shared. Otherwise `cost` decides.
void RunRowsInBands(Host* host, WorkCost& cost, int rows, int columns, const std::function<void(int, int)>& band)
{
    WorkerPool* pool = host != nullptr ? GetHostCalls().workerPool(host) : nullptr;
    const int forced = gBandRowsForTest;
    if (pool == nullptr || (forced == 0 && rows < 2 * kMinBandRows)) {
        band(0, rows);
        return;
    }
    const bool awake = PoolToHoldForRender(pool) != nullptr && pool->IdleSpinners() > 0;
    JobBatch batch = awake ? JobBatch(pool) : JobBatch(pool, cost, int64_t(rows) * columns);
    int32_t bands = batch.HasPool() ? std::min<int32_t>(rows / kMinBandRows, 4 * batch.Shares()) : 1;
    if (forced > 0 && batch.HasPool())
        bands = (rows + forced - 1) / forced;
    batch.RunChunks(batch.Shares(), bands, [&](int32_t, int32_t k) {
        band(int(int64_t(rows) * k / bands), int(int64_t(rows) * (k + 1) / bands));
    });
}

void SetPixWorldBandRowsForTest(int rows)
{
    gBandRowsForTest = rows;
}

void FillRectInBands(Host* host, PixWorld& world, const Rect& rect, uint32_t value)
{
    if (!world.HasPixels())
        return;
    Rect inside;
    if (!SectRect(&rect, &world.bounds, &inside))
        return;
    RunRowsInBands(host, gFillCost, inside.bottom - inside.top, inside.right - inside.left, [&](int from, int to) {
        Rect part = inside;
        part.top = int16_t(inside.top + from);
        part.bottom = int16_t(inside.top + to);
        world.FillRect(part, value);
    });
}

void SetAlphaInBands(Host* host, PixWorld& world, uint8_t alpha)
{
    if (!world.HasPixels())
        return;
    RunRowsInBands(host, gAlphaCost, world.Height(), world.Width(), [&](int from, int to) {
        PixWorld band;
        band.ViewPartOf(world, Rect{int16_t(from), 0, int16_t(to), int16_t(world.Width())});
        band.SetAlpha(alpha);
    });
}

void CopyInBands(Host* host, PixWorld& destination, const PixWorld& source)
{
    if (!destination.HasPixels() || !source.HasPixels() || PixelsOverlap(destination, source)) {
        destination.CopyFrom(source);
        return;
    }
    const int rows = std::min(destination.Height(), source.Height());
    const int columns = std::min(destination.Width(), source.Width());
    if (rows <= 0 || columns <= 0)
        return;
    RunRowsInBands(host, gCopyCost, rows, columns, [&](int from, int to) {
        PixWorld in, out;
        in.ViewPartOf(source, Rect{int16_t(from), 0, int16_t(to), int16_t(columns)});
        out.ViewPartOf(destination, Rect{int16_t(from), 0, int16_t(to), int16_t(columns)});
        out.CopyFrom(in);
    });
}
