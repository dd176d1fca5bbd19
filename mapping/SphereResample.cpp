/*
 * Draws the destination rows from a finished mesh. SphereSupport::RunSphereResample starts a
 * SphereResampleProcess, which cuts the rows into pieces of like cost and gives each share of the
 * pool one SphereResampleLineSequence; that worker draws, fades, lights and blends its pieces row
 * by row. The row spans, the mesh and the light grid must be filled beforehand. ClearReadMeshCells
 * zeroes the mesh cells that Run will read, so both have to find the same columns. A stop is
 * shared through the mesh's aborted flag, which ends the other workers too.
 */
#include "mapping/SphereResample.h"

#include "effects/shared/EffectAllocation.h"
#include "imaging/BalancedGroups.h"
#include "imaging/BlendPixelOver.h"
#include "imaging/HostCalls.h"
#include "imaging/JobBatch.h"
#include "imaging/SampledPixWorld.h"
#include "mapping/MeshResampler.h"
#include "mapping/SphereSupport.h"
#include "port/TryAllocate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

const uint32_t kClear = 0;

// Pieces of rows a share of the pool takes on average.
const int32_t kPiecesPerShare = 8;

// The piece handed out at `turn`: from both ends inwards (0, n - 1, 1, n - 2 ...). The rows across
// the disc's top and bottom cost most beyond what the cut weighs (the whole span faded, the poles'
// wide cells): taken first, they leave the cheaper middle to even out the shares' ends.
inline int32_t PieceInTurn(int32_t turn, int32_t pieces)
{
    // With 5 pieces the turns give 0, 4, 1, 3, 2, so each piece is handed out once.
    return (turn & 1) == 0 ? turn / 2 : pieces - 1 - turn / 2;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SphereSupport's row helpers

void SphereSupport::FillBackground(uint32_t* row, int32_t count) const
{
    // When compositing, the row is a worker's own buffer and only its covered span is blended, so
    // the rest needs no fill.
    if (!composite && count > 0)
        std::fill_n(row, count, kClear);
}

uint8_t SphereSupport::EdgeCoverage(int32_t y, int32_t x) const
{
    double dy = std::fabs((double(y) + 0.5) - double(centre.v));
    // A field's rows lie two frame rows apart, so the vertical distance counts double.
    if (fieldRendering)
        dy *= 2.0;
    const double dx = (double(x) + 0.5) - double(centre.h);
    const double d = std::sqrt(dx * dx + dy * dy);
    // The fade is 255 / 182, about 1.4 pixels wide, and centred on the disc's edge: on the edge a
    // is 0.7 * 182 = 127, and it reaches 255 about 0.7 pixels inside and 0 at 0.7 outside.
    const double a = ((double(screenRadius) + 0.7) - d) * 182.0;
    if (a >= 255.0)
        return 255;
    if (a < 0.0)
        return 0;
    return uint8_t(int32_t(a));
}

void SphereSupport::ClearReadMeshCells(int32_t firstRow, int32_t endRow)
{
    if (mesh == nullptr || !mesh->ok || rowSpans == nullptr)
        return;
    // The columns the resample step reads on each row, found as it finds them: from its first to
    // its end column inclusive, and in best quality the same on the row below. Each mesh row is
    // cleared once, over the hull of its own columns and the ones the row above reads of it.
    const int32_t W = destWidth;
    const bool best = bestQuality != 0;
    const auto readColumns = [&](int32_t y, int32_t& first, int32_t& end) {
        first = end = 0;
        if (y < destHeight && rowSpans[y].visible) {
            const SphereRowSpan& span = rowSpans[y];
            first = std::max(0, std::min(best ? span.meshFirst : span.outerLeft, W - 1));
            end = std::min(best ? span.meshEnd : span.outerRight + 1, W);
            if (first < end)
                ++end;
            else
                first = end = 0;
        }
    };
    firstRow = std::max(firstRow, int32_t(0));
    int32_t belowFirst = 0, belowEnd = 0;  // the row above's columns, read on this row
    // The row above may belong to another call's range, yet its cells read this row too, so ranges
    // cleared separately leave no gap between them.
    if (best && firstRow > 0)
        readColumns(firstRow - 1, belowFirst, belowEnd);
    // Best quality reads mesh row i + 1 for destination row i, so row destHeight is cleared as
    // well.
    for (int32_t y = firstRow; y <= destHeight && y < mesh->rows && y < endRow; ++y) {
        int32_t first, end;
        readColumns(y, first, end);
        int32_t from = first, to = end;
        if (belowFirst < belowEnd) {
            // An empty own range is held as 0, 0, and a plain minimum would then stretch the hull
            // to column 0. With own columns 10 to 20 and 5 to 15 from above, 5 to 20 is cleared.
            from = first < end ? std::min(from, belowFirst) : belowFirst;
            to = std::max(to, belowEnd);
        }
        to = std::min(to, mesh->cols);
        if (from < to)
            std::memset(mesh->Row(y) + from, 0, size_t(to - from) * sizeof(MappedPoint));
        belowFirst = best ? first : 0;
        belowEnd = best ? end : 0;
    }
}

void SphereSupport::RunSphereResample(Host* host, PixWorld* image)
{
    if (aborted.load(std::memory_order_relaxed) || !ok)
        return;
    SphereResampleProcess process(host, image, source, mesh, sampler, bestQuality != 0, this);
    process.Process();
}

// ---------------------------------------------------------------------------------------------
// SphereResampleProcess

SphereResampleProcess::SphereResampleProcess(Host* host, PixWorld* destination, PixWorld* source,
                                             CoordinateMap* mesh_, SampledPixWorld* sampler_, bool best,
                                             SphereSupport* support_)
    : FilterProcess(host, destination, source), mesh(mesh_), sampler(sampler_), bestQuality(best ? 1 : 0),
      support(support_)
{
}

void SphereResampleProcess::Process()
{
    // The jobs index the mesh and the destination by the support's sizes.
    const SphereSupport& s = *support;
    if (!destination->HasPixels() || destination->Width() != s.destWidth || destination->Height() != s.destHeight ||
        mesh == nullptr || !mesh->ok || !source->HasPixels())
        return;
    if (!bestQuality && (sampler == nullptr || sampler->rowTable == nullptr))
        return;
    // A row's cost is the part the sphere covers; the rest is a fill.
    const int32_t width = destination->Width();
    // On a width of 640, a row with 400 covered columns weighs 640 / 32 + 1 + 400 = 421 and an
    // empty one 21. The clamps follow those in Run, so the weight matches the part drawn.
    const auto rowCost = [&s, width, this](int32_t row) -> int64_t {
        const SphereRowSpan& span = s.rowSpans[row];
        int32_t first = bestQuality ? span.meshFirst : span.outerLeft;
        int32_t end = bestQuality ? span.meshEnd : span.outerRight + 1;
        first = std::max(0, std::min(first, width - 1));
        end = std::min(end, width);
        const int64_t fill = width / 32 + 1;
        return span.visible && end > first ? fill + (end - first) : fill;
    };
    const int32_t rows = destination->Height();
    static WorkCost cost;
    JobBatch batch(multiprocessor ? GetHostCalls().workerPool(GetHost()) : nullptr, cost, int64_t(rows) * width);
    // On the pool, many more pieces than shares, cut by the cost above and taken by the threads as
    // they come: the edge's fade, the light and the resample near the poles cost up to four times
    // what the cut weighs, and a thread that starts late takes fewer. One worker, and so one mesh
    // resampler, per share.
    const int32_t shares = batch.Shares();
    // Four shares ask for 32 pieces, but an image of 20 rows gets 20, since a piece can't be less
    // than a row. A single share takes all rows at once.
    const int32_t pieces = shares > 1 ? std::min(rows, kPiecesPerShare * shares) : 1;
    if (pieces <= 0)
        return;
    // One entry more than there are pieces: entry k + 1 is the row after piece k, so the last
    // piece needs an end too.
    std::unique_ptr<int32_t[]> pieceStart(new (std::nothrow) int32_t[size_t(pieces) + 1]);
    std::unique_ptr<SphereResampleLineSequence[]> jobs(new (std::nothrow) SphereResampleLineSequence[size_t(shares)]);
    if (!pieceStart || !jobs) {
        GetHostCalls().showOutOfMemoryAlert(GetHost());
        return;
    }
    CutRowsByCost(rows, pieces, rowCost, pieceStart.get());
    for (int32_t k = 0; k < shares; ++k) {
        // Every worker is set up before the batch starts, so if one can't get its memory, no row
        // has been drawn.
        jobs[k].Init(this);
        if (!jobs[k].ok)
            return;
        // Only this thread's worker polls the host.
        jobs[k].onPool = k != 0;
    }
    // share picks the worker and piece the rows, so one set of buffers serves piece after piece.
    // This relies on one thread at a time running a share.
    batch.RunChunks(shares, pieces, [&jobs, &pieceStart, pieces](int32_t share, int32_t piece) {
        SphereResampleLineSequence& job = jobs[share];
        const int32_t k = PieceInTurn(piece, pieces);
        job.firstLine = pieceStart[k];
        job.lastLine = pieceStart[k + 1] - 1;
        job.Run();
    });
}

// ---------------------------------------------------------------------------------------------
// SphereResampleLineSequence

SphereResampleLineSequence::~SphereResampleLineSequence()
{
    delete meshScratch;
    delete[] rowBuffer;
}

void SphereResampleLineSequence::Init(SphereResampleProcess* owner)
{
    support = owner->support;
    mesh = owner->mesh;
    sourceSampler = owner->sampler;
    bestQuality = owner->bestQuality;
    process = owner;
    host = owner->GetHost();
    width = owner->destination->Width();
    bufferLength = width + 1;
    multiprocessor = owner->multiprocessor;
    ok = 1;
    const SphereSupport& s = *support;
    // Rows are built and lit in this buffer first, so the destination keeps its old pixels for the
    // blend.
    if (s.composite) {
        rowBuffer = NewEffectArray<uint32_t>(width);
        if (rowBuffer == nullptr) {
            ok = 0;
            return;
        }
        std::fill_n(rowBuffer, width, 0xFF000000u);
    }
    // These two tell the resampler how to treat positions past the image. With fullWrap no
    // position is tested; otherwise the modes that repeat, tile or mirror leave only the rows to
    // test, and the others test rows and columns.
    uint8_t wrapHandling, insideTest;
    if (s.fullWrap) {
        wrapHandling = s.wrapMode == SphereSupport::kWrapTile
                           ? kMeshWrapBoth
                           : (s.wrapMode == SphereSupport::kWrapMirror ? kMeshNoWrap : kMeshWrapColumns);
        insideTest = kMeshAllInside;
    } else if (s.wrapMode == SphereSupport::kWrapRepeat || s.wrapMode == SphereSupport::kWrapTile) {
        wrapHandling = kMeshWrapColumns;
        insideTest = kMeshRowsInside;
    } else if (s.wrapMode == SphereSupport::kWrapMirror) {
        wrapHandling = kMeshNoWrap;
        insideTest = kMeshRowsInside;
    } else {
        wrapHandling = kMeshNoWrap;
        insideTest = kMeshRowsAndColumnsInside;
    }
    meshScratch = TryNew<SamplerScratch>();
    if (meshScratch == nullptr) {
        ok = 0;
        return;
    }
    InitMeshResampler(meshScratch, owner->source, s.cropLeftInt, s.cropTopInt, s.cropRightInt, s.cropBottomInt,
                      width, owner->destination);
    // Set after InitMeshResampler, so that nothing it writes can replace them.
    meshScratch->wrapHandling = wrapHandling;
    meshScratch->insideTest = insideTest;
    if (!meshScratch->ok)
        ok = 0;
}

void SphereResampleLineSequence::Run()
{
    if (mesh->aborted.load(std::memory_order_relaxed) || !ok)
        return;
    SphereSupport& s = *support;
    PixWorld* destination = process->destination;
    const int32_t W = width;
    const bool compositing = s.composite != 0;
    const bool nearest = sourceSampler != nullptr && sourceSampler->sampleMode == SampledPixWorld::kNearestSampling;
    // Starts false for each piece. A worker's pieces may lie far apart, so the first row drawn in
    // a piece goes through ResampleMesh and only later ones through ResampleMeshClipped.
    bool drewRow = false;
    for (int32_t i = firstLine; i <= lastLine; ++i) {
        if (mesh->aborted.load(std::memory_order_relaxed))
            return;
        if (AbortRequested(i)) {
            // The store stops the other workers as well, each at its next row.
            mesh->aborted.store(1, std::memory_order_relaxed);
            return;
        }
        uint32_t* destinationRow = destination->PixelRow(i);
        uint32_t* target = compositing ? rowBuffer : destinationRow;
        const SphereRowSpan& span = s.rowSpans[i];
        int32_t g, end, last, j;
        bool twoBands;
        if (bestQuality) {
            g = span.meshFirst;
            end = span.meshEnd;
            last = span.meshLeftEnd;
            j = span.meshRightStart;
            twoBands = span.meshTwoBands != 0;
        } else {
            g = span.outerLeft;
            end = span.outerRight + 1;
            last = span.innerLeft + 1;
            j = span.discRight;
            twoBands = span.interior != 0;
        }
        g = std::max(0, std::min(g, W - 1));
        j = std::max(0, std::min(j, W - 1));
        end = std::min(end, W);
        last = std::min(last, W);
        if (!span.visible || g >= end) {
            if (!compositing)
                std::fill_n(destinationRow, W, kClear);
            continue;
        }
        s.FillBackground(target, g);
        if (bestQuality) {
            const MappedPoint* upper = mesh->Row(i) + g;
            const MappedPoint* lower = mesh->Row(i + 1) + g;
            if (drewRow)
                ResampleMeshClipped(meshScratch, upper, lower, target + g, i, g, end, 0);
            else
                ResampleMesh(meshScratch, upper, lower, target + g, i, g, end, 0);
            drewRow = true;
        } else {
            const MappedPoint* cells = mesh->Row(i);
            uint32_t* const* rows = sourceSampler->rowTable;
            for (int32_t k = g; k < end; ++k) {
                // Mesh positions are in 1/256 pixel, and adding half a pixel rounds them: 640
                // (2.5) gives 768 / 256 = 3. The sum is made unsigned because signed overflow is
                // undefined.
                const int32_t r = int32_t(uint32_t(cells[k].v) + 128u) / 256;
                const int32_t c = int32_t(uint32_t(cells[k].h) + 128u) / 256;
                const bool inside = r >= s.cropTopInt && r < s.cropBottomInt && c >= s.cropLeftInt &&
                                    c < s.cropRightInt && r < sourceSampler->sampleHeight &&
                                    c < sourceSampler->sampleWidth;
                target[k] = inside ? rows[r][c] : kClear;
            }
        }
        s.FillBackground(target + end, W - end);
        if (bestQuality && !nearest) {
            auto fade = [&](int32_t from, int32_t to) {
                for (int32_t k = from; k < to; ++k) {
                    const uint32_t a = s.EdgeCoverage(i, k);
                    // Full coverage is skipped because the shift would lower it: 255 * 255 >> 8 is
                    // 254. Otherwise only the alpha changes: an opaque pixel at coverage 127 gets
                    // 126.
                    if (a != 255)
                        target[k] = (target[k] & 0x00FFFFFFu) | (((target[k] >> 24) * a) >> 8) << 24;
                }
            };
            // With two bands, the pixels between last and j are left unfaded. Starting the second
            // band at max(j, last) keeps overlapping bands from fading a pixel twice: last 30 and
            // j 25 give g to 30, then 30 to end.
            if (twoBands) {
                fade(g, last);
                fade(std::max(j, last), end);
            } else {
                fade(g, end);
            }
        }
        // Light comes before the blend, so that it falls on this pass's pixels and not on those
        // already in the destination.
        if (s.lightingOn && s.light != nullptr)
            s.light->ApplyShadingToRow(target, s.lightGrid + ptrdiff_t(i) * s.meshColumns, g, end);
        if (compositing) {
            const int32_t o = s.opacity;
            for (int32_t k = g; k < end; ++k)
                destinationRow[k] = BlendPixelOverAt(target[k], destinationRow[k], uint32_t(o));
        }
    }
}
