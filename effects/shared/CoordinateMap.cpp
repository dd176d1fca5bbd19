/*
 * Sets up, halves and edge-pins the per-grid-point map of source positions, and holds and smooths
 * the matching light values. A constructor takes the buffers and marks each row inactive; the
 * owner then fills cells, spans and row flags before the other methods are of use. ApplyEdgePin
 * cuts the rows into shares, and PinRows hands each share's spans to DistortionEdgePin::PinSpan.
 * Both HalveRows and the pinning act on halveRows, and clearing it keeps a later call from halving
 * again.
 */
#include "effects/shared/CoordinateMap.h"

#include "effects/shared/DistortionEdgePin.h"
#include "effects/shared/EffectAllocation.h"
#include "imaging/RecycledBlocks.h"
#include "imaging/JobBatch.h"
#include "imaging/PixWorld.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// One share of an edge pin's rows.
class PinJob : public Job {
public:
    void Run() override { map->PinRows(*pin, first, end, lines, columns); }

    CoordinateMap* map = nullptr;
    const DistortionEdgePin* pin = nullptr;
    int32_t first = 0, end = 0, lines = 0, columns = 0;
};

}  // namespace

CoordinateMap::CoordinateMap(const PixWorld& image, uint8_t field)
    : rows(image.bounds.bottom - image.bounds.top + 1), cols(image.bounds.right - image.bounds.left + 1),
      halveRows(field), fieldMode(field)
{
    if (rows < 1 || cols < 1)
        return;  // bounds upside down: nothing to map, ok stays 0
    cells = TakeRecycledArray<MappedPoint>(rows, cols);
    rowFirst = NewEffectArray<int32_t>(rows);
    rowLast = NewEffectArray<int32_t>(rows);
    rowActive = NewEffectArray<uint8_t>(rows);
    ok = (cells && rowFirst && rowLast && rowActive) ? 1 : 0;
    // Only the row flags are cleared. The span arrays stay uninitialised until filled, so
    // rowActive[y] has to be tested before rowFirst[y] or rowLast[y] is read.
    if (ok)
        std::memset(rowActive, 0, size_t(rows));
}

CoordinateMap::~CoordinateMap()
{
    GiveBackRecycledBlock(cells);
    delete[] rowFirst;
    delete[] rowLast;
    delete[] rowActive;
}

void CoordinateMap::HalveRows()
{
    if (!halveRows || !ok)
        return;
    for (int32_t y = 0; y < rows; ++y) {
        if (!rowActive[y])
            continue;
        // The span is clamped to the grid here, whereas ApplyEdgePin stops at such a row: with 5
        // columns, a span of -2 to 9 becomes 0 to 4.
        const int32_t first = rowFirst[y] < 0 ? 0 : rowFirst[y];
        const int32_t last = rowLast[y] >= cols ? cols - 1 : rowLast[y];
        MappedPoint* row = Row(y);
        for (int32_t x = first; x <= last; ++x)
            row[x].v >>= 1;
    }
    halveRows = 0;
}

void CoordinateMap::ApplyEdgePin(const DistortionEdgePin& pin, WorkerPool* pool)
{
    if (aborted.load(std::memory_order_relaxed) || !ok)
        return;
    // The pin's lines: a map taller or wider than the pin is pinned where the pin reaches.
    const int32_t pinRows = pin.rows + 1 < rows ? pin.rows + 1 : rows;
    const int32_t pinCols = pin.columns + 1 < cols ? pin.columns + 1 : cols;
    // Rows from the first malformed span on are left as they are.
    int32_t end = 0;
    for (; end < rows; ++end)
        if (rowActive[end] && (rowFirst[end] < 0 || rowLast[end] >= cols))
            break;
    const bool finished = end == rows;

    static WorkCost cost;
    JobBatch batch(pool, cost, int64_t(end) * cols);
    // Splitting needs more rows than shares, so no share is empty; otherwise the work stays in one
    // piece. A failed allocation of the jobs takes that same path.
    const int32_t shares = batch.Shares() < end ? batch.Shares() : 1;
    std::unique_ptr<PinJob[]> jobs(shares > 1 ? new (std::nothrow) PinJob[shares] : nullptr);
    if (!jobs) {
        batch.DoHere([&] { PinRows(pin, 0, end, pinRows, pinCols); });
    } else {
        for (int32_t k = 0; k < shares; ++k) {
            PinJob& job = jobs[k];
            job.map = this;
            job.pin = &pin;
            // The product is formed in 64 bits, and each share ends where the next begins: 10 rows
            // in 4 shares give 0-2, 2-5, 5-7 and 7-10, ends exclusive.
            job.first = int32_t(int64_t(end) * k / shares);
            job.end = int32_t(int64_t(end) * (k + 1) / shares);
            job.lines = pinRows;
            job.columns = pinCols;
        }
        // Share 0 is kept for the calling thread, which also runs any share that could not be
        // posted.
        for (int32_t k = 1; k < shares; ++k)
            if (!batch.Post(&jobs[k]))
                batch.RunHere(&jobs[k]);
        batch.RunHere(&jobs[0]);
        // Posted jobs point into the jobs array, which is destroyed before batch, so they must
        // finish first. They also read halveRows, which is why it is cleared only afterwards.
        batch.Wait();
    }
    if (halveRows && finished)
        halveRows = 0;
}

void CoordinateMap::PinRows(const DistortionEdgePin& pin, int32_t first, int32_t end, int32_t pinRows,
                            int32_t pinCols)
{
    for (int32_t y = first; y < end; ++y) {
        if (!rowActive[y])
            continue;
        if (aborted.load(std::memory_order_relaxed))
            return;
        MappedPoint* row = Row(y);
        const int32_t last = rowLast[y];
        int32_t x = rowFirst[y];
        // The pinned columns are the span's start, up to the pin's last line.
        if (y < pinRows) {
            // rowLast is inclusive, pinnedEnd exclusive. With a span of 2 to 9 and 8 pin columns,
            // PinSpan takes 2 to 7 and does their halving; the loop below only halves 8 and 9.
            const int32_t pinnedEnd = std::min(last + 1, pinCols);
            if (pinnedEnd > x) {
                pin.PinSpan(y, x, pinnedEnd, row, halveRows != 0);
                x = pinnedEnd;
            }
        }
        if (halveRows)
            for (; x <= last; ++x)
                row[x].v >>= 1;
    }
}

LightMap::LightMap(int32_t rowCount, int32_t columnCount) : rows(rowCount), cols(columnCount)
{
    values = TakeRecycledArray<int32_t>(rows, cols);
    rowFirst = NewEffectArray<int32_t>(rows);
    rowLast = NewEffectArray<int32_t>(rows);
    rowActive = NewEffectArray<uint8_t>(rows);
    ok = (values && rowFirst && rowLast && rowActive) ? 1 : 0;
    if (ok)
        std::memset(rowActive, 0, size_t(rows));
}

LightMap::~LightMap()
{
    GiveBackRecycledBlock(values);
    delete[] rowFirst;
    delete[] rowLast;
    delete[] rowActive;
}

// Works in place, moving away from the neighbour already used, so each mean reads unsmoothed
// values. 10, 20, 40 becomes 15, 30, 40 with right neighbours and 10, 15, 30 with left ones; the
// end column without a neighbour keeps its value.
void LightMap::SmoothRow(int32_t row, int32_t centreRow)
{
    int32_t* v = Row(row);
    if (row <= centreRow) {
        for (int32_t k = 0; k + 1 < cols; ++k)
            v[k] = (v[k] + v[k + 1]) >> 1;
    } else {
        for (int32_t k = cols - 1; k >= 1; --k)
            v[k] = (v[k] + v[k - 1]) >> 1;
    }
}
