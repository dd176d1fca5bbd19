#include "imaging/PixWorldCompositor.h"

#include "imaging/HostCalls.h"
#include "imaging/JobBatch.h"
#include "imaging/MPComposite.h"
#include "imaging/WorkerPool.h"

#include <algorithm>
#include <memory>

namespace {
const int32_t kMinBandRows = 4;
}  // namespace

PixWorldCompositor::~PixWorldCompositor() = default;

std::vector<int32_t> PixWorldCompositor::BandEdges(int32_t top, int32_t bottom, int wanted)
{
    std::vector<int32_t> edges;
    const int32_t height = bottom - top;
    if (height <= 0)
        return edges;
    int32_t bands = std::min<int32_t>(std::max(wanted, 1), height / kMinBandRows);
    // Too few rows to cut (the count would be 0 and a division by it follow): one band.
    if (bands < 1)
        bands = 1;
    const int32_t bandHeight = height / bands;
    for (int32_t k = 0; k < bands; ++k)
        edges.push_back(top + k * bandHeight);
    edges.push_back(bottom);
    return edges;
}

void PixWorldCompositor::CompositeInBands(PixWorld* source, PixWorld* destination, PixWorld* mask, Rect sourceRect,
                                          Rect destinationRect, uint16_t opacity, PixelLight* light)
{
    if (source == nullptr || destination == nullptr)
        return;
    const Rect& b = destination->bounds;
    const Rect& r = destinationRect;
    const int32_t top = std::max(r.top, b.top);
    const int32_t left = std::max(r.left, b.left);
    const int32_t bottom = std::min(r.bottom, b.bottom);
    const int32_t right = std::min(r.right, b.right);
    // Wholly outside the destination: nothing to do.
    if (top >= bottom || left >= right)
        return;
    const int32_t sourceRow = sourceRect.top + std::max(0, int32_t(b.top) - int32_t(r.top));
    const int32_t sourceColumn = sourceRect.left + std::max(0, int32_t(b.left) - int32_t(r.left));

    // What a pixel costs, with and without a light and a mask, says whether the pool pays.
    static WorkCost costs[4];
    JobBatch batch(GetHostCalls().workerPool(GetHost()), costs[(light != nullptr ? 1 : 0) + (mask != nullptr ? 2 : 0)],
                   int64_t(bottom - top) * (right - left));
    // Four bands a share, taken as threads come: a pool thread that wakes late leaves its bands
    // to the others instead of holding the whole composite back by a band.
    const std::vector<int32_t> edges = BandEdges(top, bottom, batch.HasPool() ? 4 * batch.Shares() : 1);
    const int32_t bands = int32_t(edges.size()) - 1;

    std::unique_ptr<MPComposite[]> jobs(new MPComposite[bands]);
    for (int32_t k = 0; k < bands; ++k) {
        Rect bandSource = sourceRect;
        bandSource.top = int16_t(sourceRow + (edges[k] - top));
        bandSource.left = int16_t(sourceColumn);
        Rect band{int16_t(edges[k]), int16_t(left), int16_t(edges[k + 1]), int16_t(right)};
        jobs[k].Init(destination, source, mask, bandSource, band, opacity, light);
    }
    // The first band is this thread's; a band no pool thread takes is done here too.
    batch.RunChunks(batch.Shares(), bands, [&jobs](int32_t, int32_t k) { jobs[k].Run(); });
}
