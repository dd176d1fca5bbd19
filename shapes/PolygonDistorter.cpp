#include "shapes/PolygonDistorter.h"
#include "base/Host.h"
#include "imaging/BlendPixelOver.h"
#include "imaging/JobBatch.h"
#include "imaging/LineGroup.h"
#include "imaging/PixWorld.h"
#include "shapes/BaseLight.h"
#include "shapes/PolygonDistorterFootprints.h"
#include "shapes/PolygonStripScan.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

inline float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// Float to 16.16 rounded to nearest, in 64 bits so that far positions neither wrap nor overflow.
inline int64_t ToFixed64(float value)
{
    const double limit = 1099511627776.0;  // 2^40
    double scaled = double(value) * 65536.0;
    if (!(scaled > -limit))
        scaled = -limit;
    if (scaled > limit)
        scaled = limit;
    return int64_t(std::nearbyint(scaled));
}

inline uint32_t AlphaOf(uint32_t pixel)
{
    return pixel >> 24;
}

inline uint32_t WithAlpha(uint32_t pixel, uint32_t alpha)
{
    return (pixel & 0x00FFFFFFu) | ((alpha & 255u) << 24);
}

}  // namespace

PolygonDistorter::PolygonDistorter(Host* host, const PixWorld* source, PixWorld* destination,
                                   const FloatPoint* sourceQuad, const FloatPoint* destinationQuad, int16_t opacity,
                                   int16_t alphaMode, int16_t alphaOnly, bool useFillColour, uint32_t fillColour,
                                   PixWorld* mask, BaseLight* light, int16_t quality)
    : HostDependent(host),
      opacity(opacity),
      alphaMode(alphaMode),
      fillColour(fillColour),
      alphaOnly(alphaOnly),
      lit(light != nullptr && light->Shades()),
      batchSamples(false),
      useFillColour(useFillColour),
      nearest(quality == 1),
      light(light),
      destinationLeft(0),
      destinationRight(0),
      sourceHeight(0),
      sourceWidth(0),
      sourceHeightFixed(0),
      sourceWidthFixed(0),
      source(source),
      sourceRows{nullptr, 0, 0},
      jobs(nullptr)
{
    if (source == nullptr || destination == nullptr || sourceQuad == nullptr || destinationQuad == nullptr)
        return;
    if (!source->HasPixels() || !destination->HasPixels() || (mask != nullptr && !mask->HasPixels()))
        return;
    if (source->Width() <= 0 || source->Height() <= 0)
        return;
    Draw(sourceQuad, destinationQuad, destination, mask);
}

PolygonDistorter::~PolygonDistorter() {}

void PolygonDistorter::Draw(const FloatPoint* sourceQuad, const FloatPoint* destinationQuad, PixWorld* destination,
                            PixWorld* mask)
{
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(sourceQuad[i].v) || !std::isfinite(sourceQuad[i].h))
            return;
    }
    // A run of a strip's columns is sampled (and shaded) before any of them is put: only when no
    // put can change what a later sample reads.
    batchSamples = !PixelsOverlap(*source, *destination);
    sourceHeight = int16_t(source->Height());
    sourceWidth = int16_t(source->Width());
    sourceHeightFixed = int32_t(sourceHeight) << 16;
    sourceWidthFixed = int32_t(sourceWidth) << 16;
    GetPixRowAddress(*source, &sourceRows, 0);

    // Rows and columns that may be written: the destination's bounds inside its buffer, and inside
    // the mask's when there is one.
    const Rect& b = destination->bounds;
    int rowBegin = std::max<int>(b.top, 0);
    int rowEnd = std::min<int>(b.bottom, destination->Height());
    int left = std::max<int>(b.left, 0);
    int right = std::min<int>(b.right, destination->Width());
    if (mask != nullptr) {
        rowEnd = std::min(rowEnd, mask->Height());
        right = std::min(right, mask->Width());
    }
    if (rowBegin >= rowEnd || left >= right)
        return;
    destinationLeft = int16_t(left);
    destinationRight = int16_t(right);

    PolygonStripWalker walker(destinationQuad, 4);
    if (!walker.IsValid())
        return;
    const float tallest = 10.0f * float(sourceHeight);
    if (walker.FirstEdgeHeight(0) > tallest || walker.FirstEdgeHeight(1) > tallest)
        return;

    // With a pool the strips are gathered first, then handed out in one group per share when
    // their work pays for the pool; without one each strip is drawn as the walk makes it.
    WorkerPool* pool = GetHost()->GetWorkerPool();
    int capacity = 0;
    std::unique_ptr<LineArea[]> strips;
    if (pool != nullptr) {
        capacity = destination->Height();
        strips.reset(new (std::nothrow) LineArea[size_t(capacity)]);
        if (strips == nullptr) {
            GetHost()->ShowOutOfMemoryAlert();
            return;
        }
    }
    jobs = strips.get();
    int used = 0;
    int64_t columns = 0;
    walker.Walk(rowBegin, rowEnd, [&](int row, float dv, const EdgeCrossing* top, const EdgeCrossing* bottom) {
        LineArea local;
        LineArea* strip = used < capacity ? &jobs[used++] : &local;
        strip->distorter = this;
        strip->destinationRow = destination->PixelRow(row);
        strip->maskRow = mask != nullptr ? mask->PixelRow(row) : nullptr;
        strip->dv = dv;
        for (int e = 0; e < 2; ++e) {
            // The source point of a crossing: the same t between the source quad's corners.
            const FloatPoint& fromTop = sourceQuad[top[e].from];
            const FloatPoint& toTop = sourceQuad[top[e].to];
            const FloatPoint& fromBottom = sourceQuad[bottom[e].from];
            const FloatPoint& toBottom = sourceQuad[bottom[e].to];
            LineArea::EdgeEnds& ends = strip->edges[e];
            ends.columnTop = top[e].column;
            ends.columnBottom = bottom[e].column;
            ends.sourceHTop = top[e].t >= 1.0f ? toTop.h : Lerp(fromTop.h, toTop.h, top[e].t);
            ends.sourceVTop = top[e].t >= 1.0f ? toTop.v : Lerp(fromTop.v, toTop.v, top[e].t);
            ends.sourceHBottom = bottom[e].t >= 1.0f ? toBottom.h : Lerp(fromBottom.h, toBottom.h, bottom[e].t);
            ends.sourceVBottom = bottom[e].t >= 1.0f ? toBottom.v : Lerp(fromBottom.v, toBottom.v, bottom[e].t);
        }
        if (strip != &local) {
            // The strip's width, for what the drawing will cost.
            const LineArea::EdgeEnds* e = strip->edges;
            const float a = std::min(std::min(e[0].columnTop, e[0].columnBottom), std::min(e[1].columnTop, e[1].columnBottom));
            const float b = std::max(std::max(e[0].columnTop, e[0].columnBottom), std::max(e[1].columnTop, e[1].columnBottom));
            const float from = std::max(a, float(left));
            const float to = std::min(b, float(right));
            strip->columns = to > from ? int32_t(to - from) + 1 : 1;
            columns += strip->columns;
            return;
        }
        strip->Run();
        // Polled for the host's sake; the drawing finishes whatever it answers.
        GetHost()->CheckAbort(0, 0);
    });
    // A column's cost differs by far between kinds of mapping (lit, a fill colour, nearest
    // samples, through a mask): each kind learns its own.
    static WorkCost costs[16];
    const int kind = (lit ? 1 : 0) | (useFillColour ? 2 : 0) | (nearest ? 4 : 0) | (mask != nullptr ? 8 : 0);
    JobBatch batch(pool, costs[kind], columns);
    const int shares = batch.HasPool() ? std::min(batch.Shares(), std::max(used, 1)) : 1;
    if (shares <= 1) {
        batch.DoHere([&] {
            for (int k = 0; k < used; ++k) {
                jobs[k].Run();
                GetHost()->CheckAbort(0, 0);
            }
        });
        jobs = nullptr;
        return;
    }
    // Consecutive strips cut at even shares of their columns, not of their count: a turned
    // quad's rows differ widely in width, and the share with the widest rows held everyone up.
    // More groups than shares: threads that wake late take fewer.
    StripGroup groups[LineGroup::kMaxGroups];
    const int count = std::min<int>(used, LineGroup::kMaxGroups);
    int first = 0;
    int64_t done = 0;
    for (int g = 0; g < count; ++g) {
        const int64_t goal = columns * (g + 1) / count;
        int end = first;
        while (end < used && (g == count - 1 || done + jobs[end].columns / 2 < goal))
            done += jobs[end++].columns;
        groups[g].strips = jobs + first;
        groups[g].count = end - first;
        first = end;
    }
    batch.RunChunks(shares, count, [&groups](int32_t, int32_t g) { groups[g].Run(); });
    jobs = nullptr;
}

void StripGroup::Run()
{
    for (int k = 0; k < count; ++k)
        strips[k].Run();
}

void LineArea::Run()
{
    const EdgeEnds& a = edges[0];
    const EdgeEnds& b = edges[1];
    if (StripEdgesCoincide(a.columnTop, a.columnBottom, b.columnTop, b.columnBottom))
        return;
    if (distorter->nearest) {
        RunNearest();
        return;
    }
    const StripGeometry g = MakeStripGeometry(a.columnTop, a.columnBottom, b.columnTop, b.columnBottom);
    const EdgeEnds& l = g.aIsLeft ? a : b;
    const EdgeEnds& r = g.aIsLeft ? b : a;
    const PolygonDistorter& d = *distorter;

    Pending run;
    run.left = {l.columnTop, l.columnBottom, l.sourceVTop, l.sourceHTop, l.sourceVBottom, l.sourceHBottom};
    run.right = {r.columnTop, r.columnBottom, r.sourceVTop, r.sourceHTop, r.sourceVBottom, r.sourceHBottom};
    // Where a put may change what a later sample reads, each column is sampled and put in turn.
    const int limit = d.batchSamples ? PolygonDistorterFootprints::kRun : 1;
    auto put = [&](int column, float area, float sideLeft, float sideRight, uint8_t sides) {
        const int32_t coverage = CoverageOf(d.opacity, area);
        if (coverage == 0)
            return;
        // A column that does not start where the last one ended starts a run of its own (a
        // convex strip leaves no such gap, but nothing relies on it).
        if (run.count != 0 &&
            (sideLeft != run.sides[run.count] || run.atRightEdge || (sides & kSideAtLeftEdge) != 0))
            SampleAndPut(run);
        const int k = run.count++;
        if (k == 0) {
            run.sides[0] = sideLeft;
            run.atLeftEdge = (sides & kSideAtLeftEdge) != 0;
        }
        run.columns[k] = column;
        run.coverages[k] = coverage;
        run.sides[k + 1] = sideRight;
        run.atRightEdge = (sides & kSideAtRightEdge) != 0;
        if (run.count == limit)
            SampleAndPut(run);
    };
    // The columns between the edges, as put would take them one by one.
    auto putWhole = [&](int first, int end, float area) {
        const int32_t coverage = CoverageOf(d.opacity, area);
        if (coverage == 0)
            return;
        if (run.count != 0 && (float(first) != run.sides[run.count] || run.atRightEdge))
            SampleAndPut(run);
        for (int x = first; x < end;) {
            if (run.count == 0) {
                run.sides[0] = float(x);
                run.atLeftEdge = false;
            }
            const int take = std::min(end - x, limit - run.count);
            // Four columns a store; the conversion rounds as float() does.
            const int stop = run.count + take;
            int k = run.count;
            const __m128i steps = _mm_setr_epi32(0, 1, 2, 3);
            const __m128i coverages = _mm_set1_epi32(coverage);
            for (; k + 4 <= stop; k += 4, x += 4) {
                const __m128i columns = _mm_add_epi32(_mm_set1_epi32(x), steps);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(run.columns + k), columns);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(run.coverages + k), coverages);
                _mm_storeu_ps(run.sides + k + 1, _mm_cvtepi32_ps(_mm_add_epi32(columns, _mm_set1_epi32(1))));
            }
            for (; k < stop; ++k, ++x) {
                run.columns[k] = x;
                run.coverages[k] = coverage;
                run.sides[k + 1] = float(x + 1);
            }
            run.count += take;
            run.atRightEdge = false;
            if (run.count == limit)
                SampleAndPut(run);
        }
    };
    CoverStripColumnRuns(g, dv, d.destinationLeft, d.destinationRight, put, putWhole);
    SampleAndPut(run);
}

void LineArea::SampleAndPut(Pending& run) const
{
    typedef PolygonDistorterFootprints Footprints;
    const int n = run.count;
    if (n == 0)
        return;
    const PolygonDistorter& d = *distorter;
    // The sampling works on whole groups of four.
    const int padded = (n + 3) & ~3;
    // Sides 0 .. n, padded with zeros so that every group of four columns has both its sides.
    for (int k = n + 1; k < padded + 4; ++k)
        run.sides[k] = 0;
    float v[2][Footprints::kRun + 4], h[2][Footprints::kRun + 4];
    Footprints::SideSources(run.left, run.right, run.sides, padded + 4, v[0], h[0], v[1], h[1]);
    // A side on the strip's own edge takes the edge's ends.
    if (run.atLeftEdge) {
        v[0][0] = run.left.sourceVTop;
        h[0][0] = run.left.sourceHTop;
        v[1][0] = run.left.sourceVBottom;
        h[1][0] = run.left.sourceHBottom;
    }
    if (run.atRightEdge) {
        v[0][n] = run.right.sourceVTop;
        h[0][n] = run.right.sourceHTop;
        v[1][n] = run.right.sourceVBottom;
        h[1][n] = run.right.sourceHBottom;
    }
    const Footprints::Corners corners = {{v[0], v[1], v[0] + 1, v[1] + 1}, {h[0], h[1], h[0] + 1, h[1] + 1}};
    Footprints::Boxes boxes;
    Footprints::Footprints(corners, padded, d.sourceWidth, d.sourceHeight, &boxes);
    uint32_t pixels[Footprints::kRun];
    Footprints::Averages(d.sourceRows, boxes, n, pixels);
    if (d.lit)
        d.light->ShadeCells(pixels, boxes.v, boxes.dv, boxes.h, boxes.dh, n);
    if (d.alphaMode != 3 && d.alphaOnly == 0 && !d.useFillColour && maskRow == nullptr) {
        // The faces' own case, PutPixel's steps without the choices that do not apply.
        const uint32_t opaque = d.alphaMode == 0 ? 0xFF000000u : 0u;
        const bool inverted = d.alphaMode == 2;
        // Four neighbours that come out opaque at full coverage replace the destination whole,
        // as the blend would one by one: a face's inside, nearly all of its pixels.
        const __m128i opaqueLanes = _mm_set1_epi32(int32_t(opaque));
        const __m128i flip = _mm_set1_epi32(inverted ? int32_t(0xFF000000u) : 0);
        const __m128i full = _mm_set1_epi32(255);
        for (int k = 0; k < n;) {
            if (k + 4 <= n && run.columns[k + 3] - run.columns[k] == 3) {
                const __m128i four = _mm_xor_si128(
                    _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + k)), opaqueLanes), flip);
                const __m128i coverages = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run.coverages + k));
                const __m128i whole =
                    _mm_and_si128(_mm_cmpeq_epi32(_mm_srli_epi32(four, 24), full), _mm_cmpeq_epi32(coverages, full));
                if (_mm_movemask_ps(_mm_castsi128_ps(whole)) == 15) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(destinationRow + run.columns[k]), four);
                    k += 4;
                    continue;
                }
            }
            // One at a time up to the next group of four.
            for (const int end = std::min(n, (k & ~3) + 4); k < end; ++k) {
                uint32_t pixel = pixels[k] | opaque;
                if (inverted)
                    pixel = WithAlpha(pixel, 255 - AlphaOf(pixel));
                const int32_t coverage = run.coverages[k];
                if (AlphaOf(pixel) == 0)
                    continue;
                if (coverage != 255)
                    pixel = WithAlpha(pixel, (AlphaOf(pixel) * uint32_t(coverage)) >> 8);
                BlendPixelOver(destinationRow + run.columns[k], &pixel);
            }
        }
    } else {
        for (int k = 0; k < n; ++k)
            PutPixel(run.columns[k], pixels[k], run.coverages[k]);
    }
    run.count = 0;
    run.atLeftEdge = false;
    run.atRightEdge = false;
}

void LineArea::RunNearest()
{
    const PolygonDistorter& d = *distorter;
    const EdgeEnds* l = &edges[0];
    const EdgeEnds* r = &edges[1];
    int64_t xL = ToFixed64(l->columnTop);
    int64_t xR = ToFixed64(r->columnTop);
    if (xR < xL) {
        std::swap(l, r);
        std::swap(xL, xR);
    }
    const int64_t n = (xR - xL) >> 16;
    if (n == 0)
        return;
    const int64_t hL = ToFixed64(l->sourceHTop);
    const int64_t vL = ToFixed64(l->sourceVTop);
    const int64_t dh = (ToFixed64(r->sourceHTop) - hL) / n;
    const int64_t dvStep = (ToFixed64(r->sourceVTop) - vL) / n;

    int64_t x = xL >> 16;
    const int64_t end = std::min<int64_t>(xR >> 16, d.destinationRight);
    // Columns left of the destination are passed over, the source position moving with them.
    const int64_t skip = std::max<int64_t>(0, int64_t(d.destinationLeft) - x);
    x += skip;
    int64_t h = hL + dh * skip;
    int64_t v = vL + dvStep * skip;
    const int32_t coverage = std::max<int32_t>(0, std::min<int32_t>(255, d.opacity));
    for (; x < end; ++x, h += dh, v += dvStep) {
        const int64_t row = std::max<int64_t>(0, std::min<int64_t>(v >> 16, d.sourceHeight - 1));
        const int64_t column = std::max<int64_t>(0, std::min<int64_t>(h >> 16, d.sourceWidth - 1));
        uint32_t pixel =
            *reinterpret_cast<const uint32_t*>(d.sourceRows.address + ptrdiff_t(row) * d.sourceRows.step + column * 4);
        if (d.lit)
            d.light->ShadePoint(&pixel, float(double(v) / 65536.0), float(double(h) / 65536.0));
        PutPixel(int(x), pixel, coverage);
    }
}

void LineArea::PutPixel(int column, uint32_t pixel, int32_t coverage) const
{
    const PolygonDistorter& d = *distorter;
    if (coverage == 0)
        return;
    uint32_t* target = destinationRow + column;
    if (d.alphaMode == 3) {
        *target = pixel;
        return;
    }
    if (d.alphaMode == 2)
        pixel = WithAlpha(pixel, 255 - AlphaOf(pixel));
    else if (d.alphaMode == 0)
        pixel = WithAlpha(pixel, 255);
    if (maskRow != nullptr)
        coverage = (int32_t(AlphaOf(maskRow[column])) * coverage) >> 8;
    if (d.alphaOnly != 0) {
        const uint32_t alpha = coverage == 255 ? AlphaOf(pixel) : (AlphaOf(pixel) * uint32_t(coverage)) >> 8;
        *target = WithAlpha(*target, alpha);
        return;
    }
    if (AlphaOf(pixel) == 0)
        return;
    if (d.useFillColour)
        pixel = (pixel & 0xFF000000u) | (d.fillColour & 0x00FFFFFFu);
    if (coverage != 255)
        pixel = WithAlpha(pixel, (AlphaOf(pixel) * uint32_t(coverage)) >> 8);
    BlendPixelOver(target, &pixel);
}
