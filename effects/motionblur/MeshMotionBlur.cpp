// Mesh mode of MotionBlurResample: the motion of every destination pixel corner from the start
// mesh to the end mesh, sampled 2^n times, and the pixel's footprint box per sample or interval.
#include "effects/motionblur/MotionBlurResample.h"

#include "effects/motionblur/FourBoxCorners.h"
#include "effects/shared/ThrowingEffectArray.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>

#include <emmintrin.h>

namespace {

inline int64_t Max4(int64_t a, int64_t b, int64_t c, int64_t d)
{
    return std::max(std::max(a, b), std::max(c, d));
}

inline int64_t Min4(int64_t a, int64_t b, int64_t c, int64_t d)
{
    return std::min(std::min(a, b), std::min(c, d));
}

// The edge at the quarter and three-quarter points between e and e2: the outer of the two.
inline int64_t QuarterMax(int64_t e, int64_t e2)
{
    const int64_t q = (e2 - e) >> 2;
    return std::max(e + q, e2 - q);
}

inline int64_t QuarterMin(int64_t e, int64_t e2)
{
    const int64_t q = (e2 - e) >> 2;
    return std::min(e + q, e2 - q);
}

}  // namespace

MotionBlurResample::MotionBlurResample(const PixWorld* src, int32_t width, int32_t exponent, uint8_t q)
{
    try {
        // Mesh mode writes no samples for quality 3.
        if (q > 2)
            throw LException(paramErr);
        SetUpCommon(src, width, exponent, q);
        if (quality != 0)
            n = std::min(n, 3);
        intervals = 1 << n;
        samples = (quality == 1 || quality == 2) ? intervals + 1 : intervals;
        for (int32_t** buffer : {&topH, &topV, &bottomH, &bottomV})
            *buffer = NewEffectArrayOrThrow<int32_t>(cornerColumns, samples);
    } catch (...) {
        FreeBuffers();
        throw;
    }
}

void MotionBlurResample::BuildCornerSamples(int32_t r, int32_t first, int32_t last, const MeshGrid* startMesh,
                                            const MeshGrid* endMesh)
{
    const int32_t steps = 1 << n;
    // Without motion samples the end mesh is not read.
    const bool readEnd = !(n == 0 && quality == 0);
    const MeshPoint* s = startMesh->Row(r);
    const MeshPoint* e = readEnd ? endMesh->Row(r) : s;
    int32_t c = first;
    // Four corner columns at a time, a column a lane.
    for (; c + 3 <= last; c += 4)
        BuildFourCornerSamples(s + c, e + c, c);
    int32_t v[17], h[17];
    for (; c <= last; ++c) {
        v[0] = s[c].v;
        h[0] = s[c].h;
        v[steps] = e[c].v;
        h[steps] = e[c].h;
        // Midpoints by repeated halving: the middle first, then the quarter points, and so on.
        for (int32_t d = steps >> 1; d >= 1; d >>= 1)
            for (int32_t k = d; k < steps; k += 2 * d) {
                v[k] = int32_t((int64_t(v[k - d]) + v[k + d]) >> 1);
                h[k] = int32_t((int64_t(h[k - d]) + h[k + d]) >> 1);
            }
        int32_t* bv = bottomV + ptrdiff_t(c) * samples;
        int32_t* bh = bottomH + ptrdiff_t(c) * samples;
        for (int32_t k = 0; k < samples; ++k) {
            bv[k] = v[k];
            bh[k] = h[k];
        }
    }
}

namespace {

// (a + b) >> 1 of signed 32-bit lanes without the sum's overflow: both halves, and the carry of
// their low bits.
inline __m128i HalfSum(__m128i a, __m128i b)
{
    return _mm_add_epi32(_mm_add_epi32(_mm_srai_epi32(a, 1), _mm_srai_epi32(b, 1)),
                         _mm_and_si128(_mm_and_si128(a, b), _mm_set1_epi32(1)));
}

// Four consecutive mesh points' v and h, a point a lane.
inline void LoadPoints(const MeshPoint* p, __m128i* v, __m128i* h)
{
    const __m128i a = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 0xD8);
    const __m128i b = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2)), 0xD8);
    *v = _mm_unpacklo_epi64(a, b);
    *h = _mm_unpackhi_epi64(a, b);
}

// Lanes k .. k + 3 of four sample vectors, a column each, stored as four columns' runs.
inline void StoreTransposed(const __m128i* lanes, int32_t* out, ptrdiff_t stride)
{
    const __m128i t0 = _mm_unpacklo_epi32(lanes[0], lanes[1]), t1 = _mm_unpackhi_epi32(lanes[0], lanes[1]);
    const __m128i t2 = _mm_unpacklo_epi32(lanes[2], lanes[3]), t3 = _mm_unpackhi_epi32(lanes[2], lanes[3]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi64(t0, t2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + stride), _mm_unpackhi_epi64(t0, t2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * stride), _mm_unpacklo_epi64(t1, t3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * stride), _mm_unpackhi_epi64(t1, t3));
}

void StoreSamples(const __m128i* lanes, int32_t count, int32_t* out, int32_t stride)
{
    int32_t k = 0;
    for (; k + 4 <= count; k += 4)
        StoreTransposed(lanes + k, out + k, stride);
    if (k == count)
        return;
    alignas(16) int32_t rest[4][4];
    for (int32_t i = 0; k + i < count; ++i)
        _mm_store_si128(reinterpret_cast<__m128i*>(rest[i]), lanes[k + i]);
    for (int32_t column = 0; column < 4; ++column)
        for (int32_t i = 0; k + i < count; ++i)
            out[ptrdiff_t(column) * stride + k + i] = rest[i][column];
}

}  // namespace

void MotionBlurResample::BuildFourCornerSamples(const MeshPoint* s, const MeshPoint* e, int32_t c)
{
    const int32_t steps = 1 << n;
    __m128i v[17], h[17];
    LoadPoints(s, &v[0], &h[0]);
    LoadPoints(e, &v[steps], &h[steps]);
    for (int32_t d = steps >> 1; d >= 1; d >>= 1)
        for (int32_t k = d; k < steps; k += 2 * d) {
            v[k] = HalfSum(v[k - d], v[k + d]);
            h[k] = HalfSum(h[k - d], h[k + d]);
        }
    StoreSamples(v, samples, bottomV + ptrdiff_t(c) * samples, samples);
    StoreSamples(h, samples, bottomH + ptrdiff_t(c) * samples, samples);
}

void MotionBlurResample::InitLeftEdge(int32_t left)
{
    const int32_t* topV = this->topV + left;
    const int32_t* bottomV = this->bottomV + left;
    for (int32_t k = 0; k < intervals; ++k) {
        leftMax[k] = std::max(topV[k], bottomV[k]);
        leftMin[k] = std::min(topV[k], bottomV[k]);
    }
}

void MotionBlurResample::InitLeftEdgeSwept(int32_t left)
{
    const int32_t* topV = this->topV + left;
    const int32_t* bottomV = this->bottomV + left;
    for (int32_t k = 0; k < intervals; ++k) {
        const int64_t M = std::max(topV[k], bottomV[k]), M2 = std::max(topV[k + 1], bottomV[k + 1]);
        const int64_t m = std::min(topV[k], bottomV[k]), m2 = std::min(topV[k + 1], bottomV[k + 1]);
        if (quality == 1) {
            leftMax[k] = QuarterMax(M, M2);
            leftMin[k] = QuarterMin(m, m2);
        } else {
            leftMax[k] = std::max(M, M2);
            leftMin[k] = std::min(m, m2);
        }
    }
}

void MotionBlurResample::SweptYExtent(int32_t k, int32_t right, int64_t* top, int64_t* bottom) const
{
    const int32_t* tr = topV + right;
    const int32_t* br = bottomV + right;
    if (quality == 1) {
        *bottom = QuarterMax(std::max(tr[k], br[k]), std::max(tr[k + 1], br[k + 1]));
        *top = QuarterMin(std::min(tr[k], br[k]), std::min(tr[k + 1], br[k + 1]));
    } else {
        *bottom = Max4(tr[k], br[k], tr[k + 1], br[k + 1]);
        *top = Min4(tr[k], br[k], tr[k + 1], br[k + 1]);
    }
}

void MotionBlurResample::SweptXExtent(int32_t k, int32_t left, int32_t right, int64_t* x0, int64_t* x1) const
{
    const int32_t* tl = topH + left;
    const int32_t* tr = topH + right;
    const int32_t* bl = bottomH + left;
    const int32_t* br = bottomH + right;
    const int64_t hi = Max4(tl[k], tr[k], bl[k], br[k]);
    const int64_t lo = Min4(tl[k], tr[k], bl[k], br[k]);
    if (quality == 1) {
        // The top and bottom edges at sample k + 1, narrowed to their quarter points.
        const int64_t P = std::max(tl[k + 1], tr[k + 1]), Q = std::max(bl[k + 1], br[k + 1]);
        const int64_t p = std::min(tl[k + 1], tr[k + 1]), q = std::min(bl[k + 1], br[k + 1]);
        *x1 = std::max(hi, QuarterMax(P, Q));
        *x0 = std::min(lo, QuarterMin(p, q));
    } else {
        *x1 = std::max(hi, Max4(tl[k + 1], tr[k + 1], bl[k + 1], br[k + 1]));
        *x0 = std::min(lo, Min4(tl[k + 1], tr[k + 1], bl[k + 1], br[k + 1]));
    }
}

// Inline where the row loop calls them: they run for every box.
inline __attribute__((always_inline)) void MotionBlurResample::WidenBox(SourceBox* box, uint8_t* boxClass) const
{
    const int64_t w = box->x1 - box->x0;
    if (w < 256) {
        const int64_t d = (257 - w) >> 1;
        if (box->x0 < d || box->x0 + w + d >= xLimit)
            *boxClass = 1;
        box->x0 -= d;
        box->x1 += d;
    }
    const int64_t h = box->y1 - box->y0;
    if (h < 256) {
        const int64_t d = (257 - h) >> 1;
        if (box->y0 < d || box->y0 + h + d >= yLimit)
            *boxClass = 1;
        box->y0 -= d;
        box->y1 += d;
    }
}

inline __attribute__((always_inline)) SourceBox MotionBlurResample::MeshFootprint(int32_t k, int32_t left,
                                                                                 int32_t right)
{
    SourceBox box;
    int64_t R, r;
    if (quality == 0) {
        R = std::max(topV[right + k], bottomV[right + k]);
        r = std::min(topV[right + k], bottomV[right + k]);
        box.x1 = Max4(topH[left + k], topH[right + k], bottomH[left + k], bottomH[right + k]);
        box.x0 = Min4(topH[left + k], topH[right + k], bottomH[left + k], bottomH[right + k]);
    } else {
        SweptYExtent(k, right, &r, &R);
        SweptXExtent(k, left, right, &box.x0, &box.x1);
    }
    // The left edge is the previous pixel's right edge.
    box.y0 = std::min(leftMin[k], r);
    box.y1 = std::max(leftMax[k], R);
    leftMax[k] = R;
    leftMin[k] = r;
    return box;
}

void MotionBlurResample::ResampleMeshRow(int32_t line, uint32_t* row, int32_t x0, int32_t x1, int32_t nextX0,
                                         int32_t nextX1, const MeshGrid* startMesh, const MeshGrid* endMesh)
{
    const int32_t start = std::max(x0, 0), end = std::min(x1, destinationWidth);
    const int32_t nextStart = std::max(nextX0, 0), nextEnd = std::min(nextX1, destinationWidth);
    // The corner row kept from the last call is this row's top only when that call rendered the
    // row above.
    if (!topRowReady || line != lastMeshLine + 1)
        BuildCornerSamples(line, start, end, startMesh, endMesh);
    std::swap(topH, bottomH);
    std::swap(topV, bottomV);
    BuildCornerSamples(line + 1, std::min(start, nextStart), std::max(end, nextEnd), startMesh, endMesh);
    topRowReady = 1;
    lastMeshLine = line;
    if (end <= start)
        return;

    // The left-edge cache starts from the span's first left corners.
    int32_t left = start * samples;
    if (quality == 1 || quality == 2)
        InitLeftEdgeSwept(left);
    else
        InitLeftEdge(left);
    // Boxes of one footprint are mostly two pixels by two and gather inline into totals; the swept
    // boxes of qualities 1 and 2 are larger, and pay for nothing but the plain call.
    auto render = [&](auto gather) {
        for (int32_t c = start; c < end; ++c, left += samples) {
            const int32_t right = left + samples;
            CoverageSum sum;
            BoxTotals totals;
            for (int32_t k = 0; k < intervals; ++k) {
                SourceBox box = MeshFootprint(k, left, right);
                uint8_t boxClass = ClassifyBox(box.x0, box.x1, box.y0, box.y1);
                if (boxClass != 2)
                    WidenBox(&box, &boxClass);
                if constexpr (decltype(gather)::value)
                    AddBox(box, boxClass, &totals, &sum);
                else
                    AddBox(box, boxClass, &sum);
            }
            if constexpr (decltype(gather)::value)
                totals.AddTo(&sum);
            ResolveCoverage(sum, &row[c]);
        }
    };
    if (quality == 0 && (intervals & 3) == 0)
        RenderFourSampleBoxes(start, end, row);
    else if (quality == 0)
        render(std::true_type());
    else
        render(std::false_type());
}

namespace {

// Signed 32-bit minimum and maximum of the lanes.
inline __m128i Min32(__m128i a, __m128i b)
{
    const __m128i greater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(greater, b), _mm_andnot_si128(greater, a));
}

inline __m128i Max32(__m128i a, __m128i b)
{
    const __m128i greater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(greater, a), _mm_andnot_si128(greater, b));
}

inline __m128i Load4(const int32_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// WidenBox along one axis, for lanes whose box lies inside [0, limit): a side shorter than 256
// grows about its centre, and the lane is marked in `crossing` when the grown side leaves the
// source. In 32 bits: both ends inside keep the side and the growth (below 129) from wrapping.
inline void WidenLanes(__m128i* low, __m128i* high, __m128i limit, __m128i* crossing)
{
    const __m128i side = _mm_sub_epi32(*high, *low);
    const __m128i narrow = _mm_cmpgt_epi32(_mm_set1_epi32(256), side);
    const __m128i d = _mm_and_si128(narrow, _mm_srai_epi32(_mm_sub_epi32(_mm_set1_epi32(257), side), 1));
    const __m128i grownHigh = _mm_add_epi32(*high, d);
    *crossing = _mm_or_si128(*crossing, _mm_or_si128(_mm_cmpgt_epi32(d, *low),
                                                     _mm_andnot_si128(_mm_cmpgt_epi32(limit, grownHigh),
                                                                      _mm_set1_epi32(-1))));
    *low = _mm_sub_epi32(*low, d);
    *high = grownHigh;
}

}  // namespace

void MotionBlurResample::RenderFourSampleBoxes(int32_t c, int32_t end, uint32_t* row)
{
    // The left edges' extents: every sample value fits 32 bits.
    alignas(16) int32_t edgeMax[kMaxSamples], edgeMin[kMaxSamples];
    for (int32_t k = 0; k < intervals; ++k) {
        edgeMax[k] = int32_t(leftMax[k]);
        edgeMin[k] = int32_t(leftMin[k]);
    }
    const __m128i xMinLanes = _mm_set1_epi32(xMin), xLimitLanes = _mm_set1_epi32(xLimit);
    const __m128i yMinLanes = _mm_set1_epi32(yMin), yLimitLanes = _mm_set1_epi32(yLimit);
    const __m128i ones = _mm_set1_epi32(-1);
    alignas(16) int32_t raw[4][4], grown[4][4];
    for (int32_t left = c * samples; c < end; ++c, left += samples) {
        const int32_t right = left + samples;
        CoverageSum sum;
        BoxTotals totals;
        for (int32_t k = 0; k < intervals; k += 4) {
            // MeshFootprint for samples k .. k + 3.
            const __m128i tv = Load4(topV + right + k), bv = Load4(bottomV + right + k);
            const __m128i rightMax = Max32(tv, bv), rightMin = Min32(tv, bv);
            const __m128i tl = Load4(topH + left + k), tr = Load4(topH + right + k);
            const __m128i bl = Load4(bottomH + left + k), br = Load4(bottomH + right + k);
            const __m128i x0 = Min32(Min32(tl, tr), Min32(bl, br)), x1 = Max32(Max32(tl, tr), Max32(bl, br));
            const __m128i y0 = Min32(_mm_load_si128(reinterpret_cast<const __m128i*>(edgeMin + k)), rightMin);
            const __m128i y1 = Max32(_mm_load_si128(reinterpret_cast<const __m128i*>(edgeMax + k)), rightMax);
            _mm_store_si128(reinterpret_cast<__m128i*>(edgeMax + k), rightMax);
            _mm_store_si128(reinterpret_cast<__m128i*>(edgeMin + k), rightMin);
            // ClassifyBox's class 0, then WidenBox; any other lane takes the scalar steps.
            __m128i other = _mm_or_si128(
                _mm_or_si128(_mm_cmpgt_epi32(xMinLanes, x0), _mm_andnot_si128(_mm_cmpgt_epi32(xLimitLanes, x1), ones)),
                _mm_or_si128(_mm_cmpgt_epi32(yMinLanes, y0), _mm_andnot_si128(_mm_cmpgt_epi32(yLimitLanes, y1), ones)));
            __m128i gx0 = x0, gx1 = x1, gy0 = y0, gy1 = y1;
            WidenLanes(&gx0, &gx1, xLimitLanes, &other);
            WidenLanes(&gy0, &gy1, yLimitLanes, &other);
            const int32_t scalar = _mm_movemask_ps(_mm_castsi128_ps(other));
            FourBoxCorners four;
            four.Plan(gx0, gx1, gy0, gy1, scalar);
            if ((four.corners | scalar) != 15) {
                _mm_store_si128(reinterpret_cast<__m128i*>(grown[0]), gx0);
                _mm_store_si128(reinterpret_cast<__m128i*>(grown[1]), gx1);
                _mm_store_si128(reinterpret_cast<__m128i*>(grown[2]), gy0);
                _mm_store_si128(reinterpret_cast<__m128i*>(grown[3]), gy1);
            }
            if (scalar != 0) {
                _mm_store_si128(reinterpret_cast<__m128i*>(raw[0]), x0);
                _mm_store_si128(reinterpret_cast<__m128i*>(raw[1]), x1);
                _mm_store_si128(reinterpret_cast<__m128i*>(raw[2]), y0);
                _mm_store_si128(reinterpret_cast<__m128i*>(raw[3]), y1);
            }
            TakeEachLane([&](auto lane) __attribute__((always_inline)) {
                constexpr int32_t i = decltype(lane)::value;
                if (four.Take<i>(sourceRows, &totals))
                    return;
                if (scalar >> i & 1) {
                    SourceBox box{raw[0][i], raw[1][i], raw[2][i], raw[3][i]};
                    uint8_t boxClass = ClassifyBox(box.x0, box.x1, box.y0, box.y1);
                    if (boxClass != 2)
                        WidenBox(&box, &boxClass);
                    AddBox(box, boxClass, &totals, &sum);
                } else {
                    AddBox(SourceBox{grown[0][i], grown[1][i], grown[2][i], grown[3][i]}, 0, &totals, &sum);
                }
            });
        }
        // Mostly every box is a block of opaque corners: the pixel resolves from the 32-bit totals.
        if (ResolveOpaqueTotals(sum, totals, &row[c]))
            continue;
        totals.AddTo(&sum);
        ResolveCoverage(sum, &row[c]);
    }
}
