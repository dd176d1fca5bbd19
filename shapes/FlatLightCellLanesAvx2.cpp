// Built for AVX2: runs only after SurfaceLightLanesInUse has found it. The four-lane mapping's
// steps on eight lanes, in the same order.
#include "shapes/FlatLightCellLanes.h"

#include <immintrin.h>

namespace {

// MapCubeCells' four-lane steps on eight lanes, the face's sources fixed.
template <CubeCellMapping::Source S0, CubeCellMapping::Source S1, CubeCellMapping::Source S2>
int32_t CubeCellsAvx2(const CubeCellMapping& mapping, const float* v, const float* dv, const float* h,
                      const float* dh, int32_t count, float* x, float* y, float* z)
{
    typedef CubeCellMapping M;
    const M::Source sources[3] = {S0, S1, S2};
    // Read by reference from the caller's mapping, row by row: rows 0 to 2 weight the face point's
    // three coordinates and row 3 is added unweighted.
    const float(&m)[4][3] = mapping.m;
    const __m256 originV = _mm256_set1_ps(mapping.originV);
    const __m256 originH = _mm256_set1_ps(mapping.originH);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 width = _mm256_set1_ps(mapping.width);
    __m256 row[4][3];
    // A constant source's row already holds the finished product, which term's default case
    // returns untouched. With constant[2] = 5 and m[2][0] = 0.5, row[2][0] is 2.5 in every lane.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            row[r][c] = r < 3 && sources[r] == M::kConstant
                            ? _mm256_mul_ps(_mm256_set1_ps(mapping.constant[r]), _mm256_set1_ps(m[r][c]))
                            : _mm256_set1_ps(m[r][c]);
    float* out[3] = {x, y, z};
    int32_t i = 0;
    // Only whole groups of eight are read or written, so no access passes count: for 21 cells i
    // ends at 16 and cells 16 to 20 remain for the caller.
    for (; i + 8 <= count; i += 8) {
        // Origin plus start comes before the half size, as in the one-cell loop; another grouping
        // could round differently. Origin 10, start 4 and size 2 give 15.
        const __m256 cv = _mm256_add_ps(_mm256_add_ps(originV, _mm256_loadu_ps(v + i)),
                                        _mm256_mul_ps(_mm256_loadu_ps(dv + i), half));
        const __m256 ch = _mm256_add_ps(_mm256_add_ps(originH, _mm256_loadu_ps(h + i)),
                                        _mm256_mul_ps(_mm256_loadu_ps(dh + i), half));
        auto term = [&](M::Source source, int k, int c) {
            switch (source) {
            case M::kH: return _mm256_mul_ps(ch, row[k][c]);
            case M::kV: return _mm256_mul_ps(cv, row[k][c]);
            case M::kWidthLessH: return _mm256_mul_ps(_mm256_sub_ps(width, ch), row[k][c]);
            default: return row[k][c];
            }
        };
        // The three terms are summed left to right and row 3 is added last, which keeps the
        // roundings of the one-cell expression.
        for (int c = 0; c < 3; ++c)
            _mm256_storeu_ps(out[c] + i, _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(term(S0, 0, c), term(S1, 1, c)),
                                                                     term(S2, 2, c)),
                                                       row[3][c]));
    }
    return i;
}

// The eight-lane form for ForCubeFacePattern.
struct CubeLanesAvx2 {
    template <CubeCellMapping::Source S0, CubeCellMapping::Source S1, CubeCellMapping::Source S2>
    static int32_t Run(const CubeCellMapping& mapping, const float* v, const float* dv, const float* h, const float* dh,
                       int32_t count, float* x, float* y, float* z)
    {
        return CubeCellsAvx2<S0, S1, S2>(mapping, v, dv, h, dh, count, x, y, z);
    }
};

}  // namespace

int32_t MapCubeCellsAvx2(const CubeCellMapping& mapping, const float* v, const float* dv, const float* h,
                         const float* dh, int32_t count, float* x, float* y, float* z)
{
    // An unlisted pattern answers 0 with nothing written, so MapCubeCells then starts at cell 0.
    return ForCubeFacePattern<CubeLanesAvx2>(mapping, 0, v, dv, h, dh, count, x, y, z);
}
