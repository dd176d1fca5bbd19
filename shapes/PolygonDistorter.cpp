#include "shapes/PolygonDistorter.h"
#include "base/Host.h"
#include "imaging/BlendPixelOver.h"
#include "imaging/JobBatch.h"
#include "imaging/LineGroup.h"
#include "imaging/PixWorld.h"
#include "shapes/BaseLight.h"
#include "shapes/PolygonStripScan.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

const uint32_t kOpaqueBlack = 0xFF000000u;

inline float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// Fraction (x - from) / (to - from), kept to [0, 1]; 0 for an empty range.
inline float Fraction(float x, float from, float to)
{
    const float range = to - from;
    if (range == 0)
        return 0;
    const float f = (x - from) / range;
    return f > 0 ? (f < 1 ? f : 1.0f) : 0.0f;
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
      batchLight(false),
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
    // Lit samples are shaded a run at a time before they are put: only when no put can change
    // what a later sample reads.
    batchLight = lit && !PixelsOverlap(*source, *destination);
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
    // The first group is this thread's share.
    StripGroup groups[LineGroup::kMaxGroups];
    const int count = std::min<int>(shares, LineGroup::kMaxGroups);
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
    for (int g = 1; g < count; ++g)
        if (!batch.Post(&groups[g]))
            batch.RunHere(&groups[g]);
    batch.RunHere(&groups[0]);
    batch.Wait();
    jobs = nullptr;
}

struct LineArea::LitPixels {
    static const int kSize = 64;
    int count = 0;
    uint32_t pixels[kSize];
    int columns[kSize];
    int32_t coverages[kSize];
    float v[kSize];
    float dv[kSize];
    float h[kSize];
    float dh[kSize];
};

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
    mLeft = g.aIsLeft ? &a : &b;
    mRight = g.aIsLeft ? &b : &a;
    const PolygonDistorter& d = *distorter;

    LitPixels lit;
    SourcePoint previousTop = {0, 0};
    SourcePoint previousBottom = {0, 0};
    float previousSide = 0;
    bool havePrevious = false;
    CoverStripColumns(g, dv, d.destinationLeft, d.destinationRight,
                      [&](int column, float area, float sideLeft, float sideRight, uint8_t sides) {
                          const int32_t coverage = CoverageOf(d.opacity, area);
                          if (coverage == 0)
                              return;
                          SourcePoint corners[4];
                          if (sides & kSideAtLeftEdge) {
                              corners[0] = {mLeft->sourceVTop, mLeft->sourceHTop};
                              corners[1] = {mLeft->sourceVBottom, mLeft->sourceHBottom};
                          } else if (havePrevious && previousSide == sideLeft) {
                              corners[0] = previousTop;
                              corners[1] = previousBottom;
                          } else {
                              SideSource(sideLeft, &corners[0], &corners[1]);
                          }
                          if (sides & kSideAtRightEdge) {
                              corners[2] = {mRight->sourceVTop, mRight->sourceHTop};
                              corners[3] = {mRight->sourceVBottom, mRight->sourceHBottom};
                          } else {
                              SideSource(sideRight, &corners[2], &corners[3]);
                              previousTop = corners[2];
                              previousBottom = corners[3];
                              previousSide = sideRight;
                              havePrevious = true;
                          }
                          Cell cell;
                          uint32_t pixel = SampleArea(corners, &cell);
                          if (!d.batchLight) {
                              if (d.lit)
                                  d.light->ShadeCell(&pixel, cell.v, cell.dv, cell.h, cell.dh);
                              PutPixel(column, pixel, coverage);
                              return;
                          }
                          const int k = lit.count++;
                          lit.pixels[k] = pixel;
                          lit.columns[k] = column;
                          lit.coverages[k] = coverage;
                          lit.v[k] = cell.v;
                          lit.dv[k] = cell.dv;
                          lit.h[k] = cell.h;
                          lit.dh[k] = cell.dh;
                          if (lit.count == LitPixels::kSize)
                              ShadeAndPut(lit);
                      });
    ShadeAndPut(lit);
}


void LineArea::ShadeAndPut(LitPixels& lit) const
{
    if (lit.count == 0)
        return;
    // Each column of a strip is written once and the source is not the destination, so shading a
    // run of samples before putting them changes nothing.
    distorter->light->ShadeCells(lit.pixels, lit.v, lit.dv, lit.h, lit.dh, lit.count);
    for (int k = 0; k < lit.count; ++k)
        PutPixel(lit.columns[k], lit.pixels[k], lit.coverages[k]);
    lit.count = 0;
}

void LineArea::SideSource(float x, SourcePoint* top, SourcePoint* bottom) const
{
    const EdgeEnds& l = *mLeft;
    const EdgeEnds& r = *mRight;
    // Along the strip's top: between L and R where x lies between them, else on the slanted edge.
    float f;
    if (x < l.columnTop) {
        f = Fraction(x, l.columnTop, l.columnBottom);
        *top = {Lerp(l.sourceVTop, l.sourceVBottom, f), Lerp(l.sourceHTop, l.sourceHBottom, f)};
    } else if (x > r.columnTop) {
        f = Fraction(x, r.columnTop, r.columnBottom);
        *top = {Lerp(r.sourceVTop, r.sourceVBottom, f), Lerp(r.sourceHTop, r.sourceHBottom, f)};
    } else {
        f = Fraction(x, l.columnTop, r.columnTop);
        *top = {Lerp(l.sourceVTop, r.sourceVTop, f), Lerp(l.sourceHTop, r.sourceHTop, f)};
    }
    if (x < l.columnBottom) {
        f = Fraction(x, l.columnBottom, l.columnTop);
        *bottom = {Lerp(l.sourceVBottom, l.sourceVTop, f), Lerp(l.sourceHBottom, l.sourceHTop, f)};
    } else if (x > r.columnBottom) {
        f = Fraction(x, r.columnBottom, r.columnTop);
        *bottom = {Lerp(r.sourceVBottom, r.sourceVTop, f), Lerp(r.sourceHBottom, r.sourceHTop, f)};
    } else {
        f = Fraction(x, l.columnBottom, r.columnBottom);
        *bottom = {Lerp(l.sourceVBottom, r.sourceVBottom, f), Lerp(l.sourceHBottom, r.sourceHBottom, f)};
    }
}

uint32_t LineArea::SampleArea(const SourcePoint corners[4], Cell* cell) const
{
    const PolygonDistorter& d = *distorter;
    const float width = float(d.sourceWidth);
    const float height = float(d.sourceHeight);
    float hMin = 0, hMax = 0, vMin = 0, vMax = 0;
    for (int i = 0; i < 4; ++i) {
        // Kept inside the source; NaN lands on 0.
        const float h = corners[i].h >= 0 ? std::min(corners[i].h, width) : 0.0f;
        const float v = corners[i].v >= 0 ? std::min(corners[i].v, height) : 0.0f;
        if (i == 0) {
            hMin = hMax = h;
            vMin = vMax = v;
        } else {
            hMin = std::min(hMin, h);
            hMax = std::max(hMax, h);
            vMin = std::min(vMin, v);
            vMax = std::max(vMax, v);
        }
    }
    int32_t hStart = FloatToFixed16(hMin);
    int32_t hSpan = FloatToFixed16(hMax - hMin);
    int32_t vStart = FloatToFixed16(vMin);
    int32_t vSpan = FloatToFixed16(vMax - vMin);
    // A footprint narrower than a pixel is widened towards one pixel, about its middle.
    auto widen = [](int32_t& start, int32_t& span, int32_t size) {
        if (span >= 65536)
            return;
        const int32_t pad = (65536 - span) >> 1;
        if (pad <= start) {
            start -= pad;
            span += pad;
        }
        if (int64_t(start) + span + pad < size)
            span += pad;
    };
    widen(hStart, hSpan, d.sourceWidthFixed);
    widen(vStart, vSpan, d.sourceHeightFixed);

    uint32_t pixel = kOpaqueBlack;
    if (hSpan != 0 && vSpan != 0)
        ResampleSpanFixed(&pixel, d.sourceRows, hStart, hSpan, vStart, vSpan);
    *cell = {vMin, vMax - vMin, hMin, hMax - hMin};
    return pixel;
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
