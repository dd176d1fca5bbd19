/*
 * Averages source areas in two stages. The constructor clips the destination rectangle and
 * tabulates, for each drawn column and row, where its source span starts and which source pixels
 * it touches. Run then draws from those tables through ResampleRow, which weights source rows and
 * leaves the weighting along a row to AccumulateSpan. Rows go to the worker pool in groups when
 * there is one, else one after another; drawing only reads the tables, so rows may be drawn in any
 * order. Look at ok before calling Run, which tests valid alone.
 */
#include "filters/ScaledResample.h"

#include "base/Host.h"
#include "filters/convolution/LineBands.h"
#include "imaging/JobBatch.h"
#include "imaging/NormalizeSample.h"
#include "imaging/PixWorld.h"

#include <algorithm>
#include <new>

namespace {

// Span starts and extents along one axis of the source, in 1/256 pixel.
void BuildSpans(float from, float to, int32_t count, int32_t sourceSize, int32_t* start, int32_t* spanFrom,
                int32_t* spanTo, int32_t* step)
{
    // One truncated step serves all spans, so they are equally wide and a single pixelArea fits
    // every destination pixel. 100 source pixels over 40 columns give s = 2.5 and step 640; column
    // 1 starts at 640 and has spanFrom 2 and spanTo 5.
    const float s = (to - from) / float(count);
    *step = int32_t(256.0f * s);
    float x = from;
    for (int32_t i = 0; i < count; ++i) {
        start[i] = int32_t(256.0f * x);
        spanFrom[i] = start[i] / 256;
        spanTo[i] = (start[i] + *step) / 256;
        // A span ending at or just past the edge is pulled back to end on it.
        if (spanTo[i] == sourceSize) {
            // spanTo stays at sourceSize, one past the last pixel, but the span now ends on a
            // whole pixel, so its tail weight is 0 and that pixel is not read. With size 100 and
            // step 640, a start of 24961 becomes 24960.
            start[i] = sourceSize * 256 - *step;
            spanFrom[i] = start[i] / 256;
        }
        x += s;
    }
}

inline void AddScaled(uint32_t sums[4], const uint32_t t[4], uint32_t weight)
{
    for (int k = 0; k < 4; ++k)
        sums[k] += (t[k] * weight) >> 8;
}

} // namespace

ScaledResampleLine::~ScaledResampleLine() = default;

void ScaledResampleLine::Run()
{
    for (int32_t j = row; j <= lastRow; ++j)
        owner->ResampleRow(j, owner->destination->PixelRow(owner->top + j) + owner->left);
}

ScaledResample::ScaledResample(Host* host, PixWorld* source_, PixWorld* destination_, int32_t x0, int32_t y0,
                               int32_t x1, int32_t y1, float sx0, float sy0, float sx1, float sy1)
    : HostDependent(host), source(source_), destination(destination_)
{
    const int32_t W = destination->Width();
    const int32_t H = destination->Height();
    const int32_t sw = source->Width();
    const int32_t sh = source->Height();

    left = std::max(x0, int32_t(0));
    top = std::max(y0, int32_t(0));
    right = std::min(x1, W - 1);
    bottom = std::min(y1, H - 1);
    rowCount = bottom + 1 - top;
    columnCount = right + 1 - left;
    ok = true;

    const float dx = sx1 - sx0;
    const float dy = sy1 - sy0;
    // A reversed source leaves the tables null with ok still true; valid is what stops Run.
    if (dx < 0.0f || dy < 0.0f) {
        valid = false;
        return;
    }
    valid = true;

    // Columns x0 .. -1 and x1 - W + 1 .. x1 of the x1 + 1 - x0 that the unclipped rectangle spans
    // fall outside; the source they would show goes with them, so the drawn columns keep the
    // unclipped scale. (x1 = W keeps its meaning of "up to the right edge".)
    if (x0 < 0)
        sx0 += float(-x0) * dx / float(x1 + 1 - x0);
    // With y0 = -10, y1 = 89 and dy = 200, a tenth of the rows lies above the edge and sy0 moves
    // down by 20.
    if (y0 < 0)
        sy0 += float(-y0) * dy / float(y1 + 1 - y0);
    if (x1 > W)
        sx1 -= float(x1 + 1 - W) * dx / float(x1 + 1 - x0);
    if (y1 > H)
        sy1 -= float(y1 + 1 - H) * dy / float(y1 + 1 - y0);

    columnStart = new (std::nothrow) int32_t[size_t(std::max(columnCount, int32_t(0))) + 1];
    rowStart = new (std::nothrow) int32_t[size_t(std::max(rowCount, int32_t(0))) + 1];
    columnFrom = new (std::nothrow) int32_t[size_t(std::max(columnCount, int32_t(1)))];
    columnTo = new (std::nothrow) int32_t[size_t(std::max(columnCount, int32_t(1)))];
    rowFrom = new (std::nothrow) int32_t[size_t(std::max(rowCount, int32_t(1)))];
    rowTo = new (std::nothrow) int32_t[size_t(std::max(rowCount, int32_t(1)))];
    if (columnStart == nullptr || rowStart == nullptr || columnFrom == nullptr || columnTo == nullptr ||
        rowFrom == nullptr || rowTo == nullptr) {
        ok = false;
        return;
    }

    BuildSpans(sx0, sx1, columnCount, sw, columnStart, columnFrom, columnTo, &columnStep);
    BuildSpans(sy0, sy1, rowCount, sh, rowStart, rowFrom, rowTo, &rowStep);
    pixelArea = rowStep * columnStep;

    if (host->GetWorkerPool() != nullptr) {
        lineJobs = new (std::nothrow) ScaledResampleLine[size_t(LineGroup::kMaxGroups)];
        if (lineJobs == nullptr) {
            host->ShowOutOfMemoryAlert();
            ok = false;
        }
    }
}

ScaledResample::~ScaledResample()
{
    delete[] columnStart;
    delete[] rowStart;
    delete[] columnFrom;
    delete[] columnTo;
    delete[] rowFrom;
    delete[] rowTo;
    delete[] lineJobs;
}

// The weights given out add up to columnStep: for x = 640 and step 640, pixel 2 gets 128, pixels 3
// and 4 get 256 each and pixel 5 none.
void ScaledResample::AccumulateSpan(const uint32_t* p, int32_t x, int32_t first, int32_t last,
                                    uint32_t sums[4]) const
{
    auto add = [&](uint32_t pixel, uint32_t weight) {
        sums[0] += (pixel & 255u) * weight;
        sums[1] += ((pixel >> 8) & 255u) * weight;
        sums[2] += ((pixel >> 16) & 255u) * weight;
        sums[3] += (pixel >> 24) * weight;
    };
    // A span within one pixel needs its own case, because head and tail would overlap: step 64 at
    // x = 64 must weigh 64, where they would add 192 + 128.
    if (first == last) {
        add(p[first], uint32_t(columnStep));
        return;
    }
    add(p[first], 256u - (uint32_t(x) & 255u));
    for (int32_t c = first + 1; c < last; ++c)
        add(p[c], 256u);
    const uint32_t tail = uint32_t(x + columnStep) & 255u;
    if (tail != 0)
        add(p[last], tail);
}

void ScaledResample::ResampleRow(int32_t j, uint32_t* target) const
{
    const int32_t y0 = rowStart[j];
    const int32_t first = rowFrom[j];
    const int32_t last = rowTo[j];
    const uint32_t headWeight = 256u - (uint32_t(y0) & 255u);
    const uint32_t tailWeight = uint32_t(y0 + rowStep) & 255u;
    for (int32_t i = 0; i < columnCount; ++i) {
        uint32_t sums[4] = {0, 0, 0, 0};
        const int32_t x = columnStart[i];
        const int32_t a = columnFrom[i];
        const int32_t b = columnTo[i];
        if (first == last) {
            uint32_t t[4] = {0, 0, 0, 0};
            AccumulateSpan(source->PixelRow(first), x, a, b, t);
            AddScaled(sums, t, uint32_t(rowStep));
        } else {
            uint32_t t[4] = {0, 0, 0, 0};
            AccumulateSpan(source->PixelRow(first), x, a, b, t);
            AddScaled(sums, t, headWeight);
            // Fully covered rows have weight 256 / 256, so they go straight into the sums without
            // AddScaled.
            for (int32_t r = first + 1; r < last; ++r)
                AccumulateSpan(source->PixelRow(r), x, a, b, sums);
            if (tailWeight != 0) {
                uint32_t u[4] = {0, 0, 0, 0};
                AccumulateSpan(source->PixelRow(last), x, a, b, u);
                AddScaled(sums, u, tailWeight);
            }
        }
        // pixelArea still holds the factor 256 that AddScaled shifts out: at 2.5 to 1 both ways
        // the weights sum to 1600 while pixelArea is 409600.
        NormalizeSample(target + i, sums, uint32_t(pixelArea));
    }
}

void ScaledResample::Run()
{
    if (!valid)
        return;
    Host* host = GetHost();
    static WorkCost cost;
    JobBatch batch(host->GetWorkerPool(), cost, int64_t(rowCount) * columnCount);
    if (batch.HasPool() && lineJobs != nullptr) {
        LineBands bands(host, 0, rowCount, batch.Shares());
        for (int32_t turn = 0; turn < bands.groupCount; ++turn) {
            if (host->CheckAbort(0, 0) != 0)
                break;
            const int32_t g = bands.GroupAt(turn);
            ScaledResampleLine& job = lineJobs[g];
            job.owner = this;
            job.row = bands.firstLine[g];
            job.lastRow = bands.lastLine[g];
            // Group 0 stays on this thread, as does any group that Post turns down.
            if (g == 0 || !batch.Post(&job))
                batch.RunHere(&job);
        }
        // Also reached after an abort, since jobs already posted still use this object and the
        // destination.
        batch.Wait();
        return;
    }
    batch.DoHere([&] {
        for (int32_t j = 0; j < rowCount; ++j) {
            // Row 0 is checked before it is drawn, so an abort already pending leaves the
            // destination untouched; a later one keeps the rows drawn so far.
            if ((j & 63) == 0 && host->CheckAbort(0, 0) != 0)
                return;
            ResampleRow(j, destination->PixelRow(top + j) + left);
            if (host->CheckAbort(0, 0) != 0)
                return;
        }
    });
}
