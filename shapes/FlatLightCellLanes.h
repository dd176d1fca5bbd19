// The centres of a flat face's cells (a card's or a cube's face) carried into space many at a time,
// each lane by the one-cell mapping's steps in its order (no fused or approximate steps), so every
// coordinate comes out as the light's MapToSpace gives it, bit for bit. The AVX2 form's file reads
// plain data only.
#pragma once
#include <cstdint>

// A flat face's mapping as the lanes read it: the image's origin in the world rectangle and the
// transform's first three columns, row by row.
struct FlatCellMapping {
    float originV = 0;
    float originH = 0;
    float m[4][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};

// Cell i, from (v[i], h[i]) and dv[i] by dh[i], has its centre's place in space at (x[i], y[i],
// z[i]). Eight lanes where SurfaceLightLanesInUse gives 8, else four.
void MapFlatCells(const FlatCellMapping& mapping, const float* v, const float* dv, const float* h, const float* dh,
                  int32_t count, float* x, float* y, float* z);

// A cube face's mapping: the face point's coordinate k is the centre's column h, its row v, the
// width less h, or constant[k], as CubeLight::MapToSpace picks them; then the transform's steps.
struct CubeCellMapping {
    enum Source : int32_t { kH, kV, kWidthLessH, kConstant };
    float originV = 0;
    float originH = 0;
    float width = 0;
    Source source[3] = {kConstant, kConstant, kConstant};
    float constant[3] = {0, 0, 0};
    float m[4][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};

// The cube faces' patterns of sources, each given to Lanes::Run<S0, S1, S2>(mapping, args...);
// any other pattern answers `other`. Lanes is the calling file's own (in its unnamed namespace), so
// the four-lane and eight-lane files each instantiate only their own code.
template <class Lanes, class... Args>
int32_t ForCubeFacePattern(const CubeCellMapping& mapping, int32_t other, Args... args)
{
    typedef CubeCellMapping M;
    const M::Source* s = mapping.source;
    auto is = [s](M::Source a, M::Source b, M::Source c) { return s[0] == a && s[1] == b && s[2] == c; };
    if (is(M::kH, M::kV, M::kConstant))
        return Lanes::template Run<M::kH, M::kV, M::kConstant>(mapping, args...);
    if (is(M::kWidthLessH, M::kV, M::kConstant))
        return Lanes::template Run<M::kWidthLessH, M::kV, M::kConstant>(mapping, args...);
    if (is(M::kConstant, M::kV, M::kWidthLessH))
        return Lanes::template Run<M::kConstant, M::kV, M::kWidthLessH>(mapping, args...);
    if (is(M::kH, M::kConstant, M::kV))
        return Lanes::template Run<M::kH, M::kConstant, M::kV>(mapping, args...);
    if (is(M::kConstant, M::kV, M::kH))
        return Lanes::template Run<M::kConstant, M::kV, M::kH>(mapping, args...);
    if (is(M::kConstant, M::kConstant, M::kConstant))
        return Lanes::template Run<M::kConstant, M::kConstant, M::kConstant>(mapping, args...);
    return other;
}

// As MapFlatCells, for a cube's face: each coordinate as MapToSpace gives it, bit for bit.
void MapCubeCells(const CubeCellMapping& mapping, const float* v, const float* dv, const float* h, const float* dh,
                  int32_t count, float* x, float* y, float* z);

// The eight-lane form, for AVX2 processors only: maps the first count - count % 8 cells and
// answers how many.
int32_t MapCubeCellsAvx2(const CubeCellMapping& mapping, const float* v, const float* dv, const float* h,
                         const float* dh, int32_t count, float* x, float* y, float* z);
