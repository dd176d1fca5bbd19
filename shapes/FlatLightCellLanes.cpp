#include "shapes/FlatLightCellLanes.h"
#include "shapes/SurfaceLightLanes.h"

#include <emmintrin.h>

void MapFlatCells(const FlatCellMapping& mapping, const float* v, const float* dv, const float* h, const float* dh,
                  int32_t count, float* x, float* y, float* z)
{
    // The centre's (column, row) = (h, v) is the point's (x, y) and its z is 0, a cube's front
    // face. The product 0 x m2 stays as the cube's constant term: -0 for a negative m2, NaN for
    // an infinite one, and a sum of -0 then stays -0 where an omitted term would not.
    CubeCellMapping cube;
    cube.originV = mapping.originV;
    cube.originH = mapping.originH;
    cube.source[0] = CubeCellMapping::kH;
    cube.source[1] = CubeCellMapping::kV;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            cube.m[r][c] = mapping.m[r][c];
    MapCubeCells(cube, v, dv, h, dh, count, x, y, z);
}

namespace {

// A cube face's cells four at a time with the face's sources fixed, so no choice is made per cell;
// a constant coordinate's product with its matrix entry is the same single rounding in every lane.
template <CubeCellMapping::Source S0, CubeCellMapping::Source S1, CubeCellMapping::Source S2>
int32_t MapCubeCellsSse2(const CubeCellMapping& mapping, const float* v, const float* dv, const float* h,
                         const float* dh, int32_t from, int32_t count, float* x, float* y, float* z)
{
    typedef CubeCellMapping M;
    const M::Source sources[3] = {S0, S1, S2};
    const float(&m)[4][3] = mapping.m;
    const __m128 originV = _mm_set1_ps(mapping.originV);
    const __m128 originH = _mm_set1_ps(mapping.originH);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 width = _mm_set1_ps(mapping.width);
    __m128 row[4][3];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            row[r][c] = r < 3 && sources[r] == M::kConstant
                            ? _mm_mul_ps(_mm_set1_ps(mapping.constant[r]), _mm_set1_ps(m[r][c]))
                            : _mm_set1_ps(m[r][c]);
    float* out[3] = {x, y, z};
    int32_t i = from;
    for (; i + 4 <= count; i += 4) {
        const __m128 cv = _mm_add_ps(_mm_add_ps(originV, _mm_loadu_ps(v + i)), _mm_mul_ps(_mm_loadu_ps(dv + i), half));
        const __m128 ch = _mm_add_ps(_mm_add_ps(originH, _mm_loadu_ps(h + i)), _mm_mul_ps(_mm_loadu_ps(dh + i), half));
        auto term = [&](M::Source source, int k, int c) {
            switch (source) {
            case M::kH: return _mm_mul_ps(ch, row[k][c]);
            case M::kV: return _mm_mul_ps(cv, row[k][c]);
            case M::kWidthLessH: return _mm_mul_ps(_mm_sub_ps(width, ch), row[k][c]);
            default: return row[k][c];
            }
        };
        for (int c = 0; c < 3; ++c)
            _mm_storeu_ps(out[c] + i,
                          _mm_add_ps(_mm_add_ps(_mm_add_ps(term(S0, 0, c), term(S1, 1, c)), term(S2, 2, c)), row[3][c]));
    }
    return i;
}

// The four-lane form for ForCubeFacePattern.
struct CubeLanesSse2 {
    template <CubeCellMapping::Source S0, CubeCellMapping::Source S1, CubeCellMapping::Source S2>
    static int32_t Run(const CubeCellMapping& mapping, const float* v, const float* dv, const float* h, const float* dh,
                       int32_t from, int32_t count, float* x, float* y, float* z)
    {
        return MapCubeCellsSse2<S0, S1, S2>(mapping, v, dv, h, dh, from, count, x, y, z);
    }
};

}  // namespace

void MapCubeCells(const CubeCellMapping& mapping, const float* v, const float* dv, const float* h, const float* dh,
                  int32_t count, float* x, float* y, float* z)
{
    typedef CubeCellMapping M;
    int32_t i = 0;
    if (count >= 8 && SurfaceLightLanesInUse() >= 8)
        i = MapCubeCellsAvx2(mapping, v, dv, h, dh, count, x, y, z);
    const M::Source* s = mapping.source;
    // The faces' patterns; any other is left to the cells one at a time below.
    i = ForCubeFacePattern<CubeLanesSse2>(mapping, i, v, dv, h, dh, i, count, x, y, z);
    const float(&m)[4][3] = mapping.m;
    float* out[3] = {x, y, z};
    for (; i < count; ++i) {
        const float cv = mapping.originV + v[i] + dv[i] * 0.5f;
        const float ch = mapping.originH + h[i] + dh[i] * 0.5f;
        float point[3];
        for (int k = 0; k < 3; ++k) {
            switch (s[k]) {
            case M::kH: point[k] = ch; break;
            case M::kV: point[k] = cv; break;
            case M::kWidthLessH: point[k] = mapping.width - ch; break;
            default: point[k] = mapping.constant[k]; break;
            }
        }
        for (int c = 0; c < 3; ++c)
            out[c][i] = point[0] * m[0][c] + point[1] * m[1][c] + point[2] * m[2][c] + m[3][c];
    }
}
