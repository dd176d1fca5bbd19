// The per-row mathematics of the cylinder's geometry: where the view ray through each mesh point
// meets the cylinder, the source point there and, with per-point shading, its light.
#include "mapping/CylinderSupport.h"

#include "mapping/CylinderArcSinLanes.h"
#include "mapping/CylinderLightRun.h"
#include "mapping/SaturatingTruncLanes.h"
#include "mapping/TiltedColumnLanes.h"
#include "port/ProcessorFeatures.h"

#include "base/Host.h"
#include "effects/shared/FixedPoint.h"
#include "shapes/ShadingModel.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <emmintrin.h>

using namespace cylinder;

int32_t FixedMul16(int32_t v, int32_t s)
{
    if (v > -524288 && v < 524288)
        return int32_t(uint32_t(v) * uint32_t(s >> 4)) >> 12;
    return SaturatingTrunc(float(s) * float(double(v) / 65536.0));
}

int32_t FixedScaleSat(int32_t a, int32_t b)
{
    if (a > -262144 && a < 262144)
        return int32_t(uint32_t(a >> 4) * uint32_t(b)) >> 8;
    const float f = float(double(a) / 4096.0) * float(b);
    if (a > 0)
        return f < 8388608.0f ? SaturatingTrunc(f) : 8388607;
    return f > -8388608.0f ? SaturatingTrunc(f) : -8388607;
}

namespace {

struct RowWalk {
    int32_t left;
    int32_t last;
};

RowWalk WalkOf(int32_t first, int32_t end, int32_t centre, int32_t columns, int32_t maxColumn)
{
    RowWalk w;
    w.left = std::min(first, 2 * centre - end);
    if (centre >= 0 && centre < columns)
        w.last = centre - 1;
    else if (centre < 0)
        w.last = 2 * centre;
    else
        w.last = maxColumn;
    return w;
}

// The lanes of v strictly between -limit and limit, as a four-bit mask.
inline int LanesWithin(__m128i v, int32_t limit)
{
    const __m128i in = _mm_and_si128(_mm_cmpgt_epi32(v, _mm_set1_epi32(-limit)), _mm_cmplt_epi32(v, _mm_set1_epi32(limit)));
    return _mm_movemask_ps(_mm_castsi128_ps(in));
}

// The column-by-column loop's operations four columns at a time (see TiltedColumnLanes.h).
class TiltedColumnFour {
public:
    explicit TiltedColumnFour(const TiltedColumnRow& row)
        : row_(row), dy2_(_mm_set1_ps(row.dy2)), k_(_mm_set1_ps(row.k)), excess_(_mm_set1_ps(row.eyeExcess)),
          d_(_mm_set1_ps(row.eyeDistance)), dy_(_mm_set1_ps(row.dy))
    {
    }

    // The root's x of columns c .. c + 3 and its 24.8 value; dist is the columns' offsets. Always
    // inlined, as the lanes' numbers would otherwise pass through memory.
    __attribute__((always_inline)) __m128i X(int32_t c, __m128* x, __m128* dist) const
    {
        // The coefficients run down the tables: four loaded at once and turned round where none is
        // clamped (four scalars stored and reloaded as one would hold the load up).
        __m128 tcv, qcv, lcv;
        const int32_t cc = row_.centreColumn;
        const int32_t top = row_.coeffOrigin - (c - cc);
        if (top - 3 >= 0 && top <= row_.columns - 1) {
            const auto reversed = [top](const float* table) {
                const __m128 four = _mm_loadu_ps(table + top - 3);
                return _mm_shuffle_ps(four, four, _MM_SHUFFLE(0, 1, 2, 3));
            };
            tcv = reversed(row_.tiltCoeff);
            qcv = reversed(row_.quadCoeff);
            lcv = reversed(row_.linearCoeff);
        } else {
            const auto coeff = [this, top](int32_t l) { return std::min(std::max(top - l, 0), row_.columns - 1); };
            const int32_t i0 = coeff(0), i1 = coeff(1), i2 = coeff(2), i3 = coeff(3);
            const float *t = row_.tiltCoeff, *q = row_.quadCoeff, *l = row_.linearCoeff;
            tcv = _mm_setr_ps(t[i0], t[i1], t[i2], t[i3]);
            qcv = _mm_setr_ps(q[i0], q[i1], q[i2], q[i3]);
            lcv = _mm_setr_ps(l[i0], l[i1], l[i2], l[i3]);
        }
        const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
        *dist = _mm_cvtepi32_ps(_mm_setr_epi32(c - cc, c + 1 - cc, c + 2 - cc, c + 3 - cc));
        const __m128 a = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(dy2_, tcv), one), qcv),
                                    _mm_div_ps(k_, _mm_mul_ps(*dist, *dist)));
        const __m128 b = _mm_sub_ps(lcv, _mm_div_ps(k_, *dist));
        const __m128 disc = _mm_sub_ps(_mm_mul_ps(b, b), _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(4.0f), a), excess_));
        const __m128 minusB = _mm_xor_ps(b, _mm_set1_ps(-0.0f));
        const __m128 twoA = _mm_mul_ps(_mm_set1_ps(2.0f), a);
        const __m128 root = _mm_sqrt_ps(disc);
        const __m128 outer = row_.insideView ? _mm_sub_ps(minusB, root) : _mm_add_ps(minusB, root);
        const __m128 negative = _mm_cmplt_ps(disc, zero);
        *x = _mm_div_ps(_mm_or_ps(_mm_and_ps(negative, minusB), _mm_andnot_ps(negative, outer)), twoA);
        return SaturatingTruncLanes(_mm_mul_ps(_mm_set1_ps(256.0f), *x));
    }

    // The 24.8 y and z of the roots X gave.
    __attribute__((always_inline)) void YZ(__m128 x, __m128 dist, __m128i* bigY, __m128i* bigZ) const
    {
        const __m128 scale = _mm_set1_ps(256.0f);
        *bigZ = SaturatingTruncLanes(_mm_mul_ps(_mm_mul_ps(scale, _mm_sub_ps(_mm_set1_ps(1.0f), _mm_div_ps(x, dist))), d_));
        *bigY = SaturatingTruncLanes(_mm_div_ps(_mm_mul_ps(_mm_mul_ps(scale, x), dy_), dist));
    }

private:
    const TiltedColumnRow row_;
    __m128 dy2_, k_, excess_, d_, dy_;
};

// The source point of four surface points and of their mirrors at once: FixedMul16, FixedScaleSat,
// SeenFromBehind, ArcSinOfX and TiltedSourceU of an untiled face in lanes, on their short paths.
// A group with a lane off those paths is left to the point-by-point writer.
class TiltedPairLanes {
public:
    TiltedPairLanes(const CylinderSupport& s, const CylinderSupport::ArcSinDivisor& arcSin)
    {
        // The short paths of TiltedSourceU: no tiles and a whole-number scale. The spin's offset lies in
        // 0 .. 2 pi, so an angle (-pi/2 .. 3 pi/2) offset by it is never below -pi and at most two
        // periods above pi.
        usable_ = !s.tiled && arcSin.scale != 0 && s.angleOffset >= 0 && s.angleOffset <= 3 * kPi &&
                  s.uScale >= 0 && s.uScale < 32768;
        if (!usable_)
            return;
        sin4_ = _mm_set1_epi32(s.sinTilt16 >> 4);
        cos4_ = _mm_set1_epi32(s.cosTilt16 >> 4);
        vOffset_ = _mm_set1_epi32(s.vOffset256);
        vStep_ = _mm_set1_epi32(s.vStep4096);
        // A step that fits a word takes one 16-bit multiply: the offsets it scales do, on the
        // short path.
        vStepWord_ = s.vStep4096 >= -32768 && s.vStep4096 < 32768;
        vStep16_ = _mm_set1_epi32(s.vStep4096 & 0xFFFF);
        vOrigin_ = _mm_set1_epi32(s.vOrigin);
        arcSin_ = arcSin;
        angleOffset_ = _mm_set1_epi32(s.angleOffset);
        uOrigin_ = _mm_set1_epi32(s.uOrigin);
        uScale_ = _mm_set1_epi32(s.uScale);
    }

    bool usable() const { return usable_; }

    // False when a kept lane needs a long path; then nothing is set.
    bool Map(__m128i x, __m128i y, __m128i z, int kept, __m128i* h, __m128i* v, __m128i* uOwn,
             __m128i* uMirror) const
    {
        if ((LanesWithin(y, 524288) & LanesWithin(z, 524288) & kept) != kept)
            return false;
        const __m128i zs = FixedMul16(z, sin4_), yc = FixedMul16(y, cos4_);
        *h = _mm_add_epi32(zs, yc);
        const __m128i a = _mm_sub_epi32(*h, vOffset_);
        if ((LanesWithin(a, 262144) & kept) != kept)
            return false;
        const __m128i a4 = _mm_srai_epi32(a, 4);
        *v = _mm_add_epi32(vOrigin_,
                           _mm_srai_epi32(vStepWord_ ? _mm_madd_epi16(a4, vStep16_) : MulLow32Lanes(a4, vStep_), 8));
        const __m128i behind =
            _mm_cmplt_epi32(_mm_sub_epi32(FixedMul16(z, cos4_), FixedMul16(y, sin4_)), _mm_setzero_si128());
        const __m128i theta = ArcSinOfXLanes(x, arcSin_);
        const __m128i kPiLanes = _mm_set1_epi32(kPi);
        const __m128i own = Select(behind, _mm_sub_epi32(kPiLanes, theta), theta);
        const __m128i mirror =
            Select(behind, _mm_add_epi32(kPiLanes, theta), _mm_sub_epi32(_mm_setzero_si128(), theta));
        *uOwn = SourceU(own);
        *uMirror = SourceU(mirror);
        return true;
    }

private:
    // s4 the same in every lane: the odd lanes' products need no shift of it.
    static __m128i FixedMul16(__m128i v, __m128i s4)
    {
        const __m128i even = _mm_mul_epu32(v, s4);
        const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(v, 32), s4);
        const __m128i product = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                                   _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
        return _mm_srai_epi32(product, 12);
    }

    static __m128i Select(__m128i mask, __m128i yes, __m128i no)
    {
        return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
    }

    // TiltedSourceU of an untiled face. The wrapped angle is within pi either way, so its sixteenth
    // fits a word, as the scale (under 2^15) does: one 16-bit multiply.
    __m128i SourceU(__m128i angle) const
    {
        __m128i a = _mm_add_epi32(angle, angleOffset_);
        // WrapAngle's whole periods: one, or two where one leaves it above pi.
        a = _mm_sub_epi32(a, _mm_and_si128(_mm_cmpgt_epi32(a, _mm_set1_epi32(kPi)), _mm_set1_epi32(kTwoPi)));
        a = _mm_sub_epi32(a, _mm_and_si128(_mm_cmpgt_epi32(a, _mm_set1_epi32(kPi)), _mm_set1_epi32(kTwoPi)));
        return _mm_add_epi32(uOrigin_, _mm_srai_epi32(_mm_madd_epi16(_mm_srai_epi32(a, 4), uScale_), 8));
    }

    bool usable_ = false;
    bool vStepWord_ = false;
    __m128i sin4_, cos4_, vOffset_, vStep_, vStep16_, vOrigin_, angleOffset_, uOrigin_, uScale_;
    CylinderSupport::ArcSinDivisor arcSin_;
};

// Four columns c .. c + 3 of an upright cylinder and their mirrors, all on the mesh, as the
// column-by-column pair writes them: the same single-precision operations, lane by lane, and the
// same points given to the light run. False, with nothing written, when a row offset needs
// FixedScaleSat's long path.
inline __attribute__((always_inline)) bool MapUntiltedFour(const CylinderSupport& s, int32_t c, float dy,
                                                           MappedPoint* points, LightCell* shades,
                                                           CylinderLightRun* lightRun)
{
    const CylinderColumn* t = s.columnTable;
    const int32_t cc = s.centreColumn, m = 2 * cc - c;
    const __m128 x = _mm_setr_ps(t[c].x, t[c + 1].x, t[c + 2].x, t[c + 3].x);
    const __m128 dist = _mm_cvtepi32_ps(_mm_setr_epi32(c - cc, c + 1 - cc, c + 2 - cc, c + 3 - cc));
    const __m128 y = _mm_div_ps(_mm_mul_ps(x, _mm_set1_ps(dy)), dist);
    const __m128i h = SaturatingTruncLanes(_mm_mul_ps(_mm_set1_ps(256.0f), y));
    const __m128i a = _mm_sub_epi32(h, _mm_set1_epi32(s.vOffset256));
    if (LanesWithin(a, 262144) != 15)
        return false;
    alignas(16) int32_t v[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(v),
                    _mm_add_epi32(_mm_set1_epi32(s.vOrigin),
                                  _mm_srai_epi32(MulLow32Lanes(_mm_srai_epi32(a, 4), _mm_set1_epi32(s.vStep4096)), 8)));
    for (int l = 0; l < 4; ++l) {
        points[c + l] = {v[l], t[c + l].sourceU};
        points[m - l] = {v[l], t[m - l].sourceU};
    }
    if (lightRun == nullptr)
        return true;
    const __m128 depth = _mm_setr_ps(t[c].depth, t[c + 1].depth, t[c + 2].depth, t[c + 3].depth);
    const __m128 xm = _mm_setr_ps(t[m].x, t[m - 1].x, t[m - 2].x, t[m - 3].x);
    const __m128 depthM = _mm_setr_ps(t[m].depth, t[m - 1].depth, t[m - 2].depth, t[m - 3].depth);
    LightCell* const own[4] = {&shades[c], &shades[c + 1], &shades[c + 2], &shades[c + 3]};
    LightCell* const mirror[4] = {&shades[m], &shades[m - 1], &shades[m - 2], &shades[m - 3]};
    const __m128 zero = _mm_setzero_ps();
    lightRun->AddFour(x, y, depth, x, zero, depth, own);
    lightRun->AddFour(xm, y, depthM, xm, zero, depthM, mirror);
    return true;
}

}  // namespace

namespace {

Avx2LaneChoice gLanes;

}  // namespace

int32_t TiltedColumnLanes()
{
    return gLanes.Lanes();
}

void SetTiltedColumnLaneLimitForTest(int32_t lanes)
{
    gLanes.Limit(lanes);
}

void TiltedColumnsSse2(const TiltedColumnRow& row, int32_t c, int32_t count, int32_t* bigX, int32_t* bigY,
                       int32_t* bigZ)
{
    const TiltedColumnFour four(row);
    for (int32_t n = 0; n < count; n += 4) {
        __m128 x, dist;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bigX + n), four.X(c + n, &x, &dist));
        __m128i y, z;
        four.YZ(x, dist, &y, &z);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bigY + n), y);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bigZ + n), z);
    }
}

void CylinderSupport::TiltedAngleToSourceU(int32_t* out, int32_t angle, const int32_t point[3]) const
{
    *out = TiltedSourceU(SeenFromBehind(point) ? kPi - angle : angle);
}

bool CylinderSupport::SeenFromBehind(const int32_t point[3]) const
{
    return FixedMul16(point[2], cosTilt16) - FixedMul16(point[1], sinTilt16) < 0;
}

int32_t CylinderSupport::TiltedSourceU(int32_t a) const
{
    const auto scale = [this](int32_t v) -> int32_t {
        if (uScale >= 0 && uScale < 32768)
            return int32_t(uint32_t(uScale) * uint32_t(v >> 4)) >> 8;
        return SaturatingTrunc(float(v) * float(double(uScale) / 4096.0));
    };
    if (!tiled) {
        a = WrapAngle(a + angleOffset, kPi, -kPi, kTwoPi);
        return uOrigin + scale(a);
    }
    a += angleOffset;
    if (partialWrap)
        a = WrapAngle(a, kPi, -kPi, kTwoPi);
    const int64_t u = int64_t(uTileOffset) + scale(a);
    if (uTilePeriod <= 0)
        return uTileOrigin;
    if (tileMode == 2) {
        const int64_t twice = 2 * int64_t(uTilePeriod);
        int64_t w = u % twice;
        if (w < 0)
            w += twice;
        if (w >= uTilePeriod)
            w = twice - w - 1;
        return uTileOrigin + int32_t(w);
    }
    int64_t w = u % uTilePeriod;
    if (w < 0)
        w += uTilePeriod;
    return uTileOrigin + int32_t(w);
}

void CylinderSupport::MapTiltedLine(int32_t r, bool multiprocessor)
{
    // Once the host asked to stop, no later row is mapped and nothing clears the request.
    if (aborted)
        return;
    if (!multiprocessor && (r & 63) == 0) {
        if (GetHost()->CheckAbort(0, 0) != 0) {
            aborted = true;
            return;
        }
    }
    CoordinateMap& m = *mesh;
    CylinderRowTables& t = *rowTables;
    MappedPoint* points = m.Row(r);
    LightCell* shades = perPointShading ? shadeRows + ptrdiff_t(r) * columns : nullptr;
    const ShadingModel* model = shadingModel;
    const float d = eyeDistance;
    const float dy = float(r - centreRow) * (fieldMode ? 2.0f : 1.0f);
    const float dy2 = dy * dy;
    const float k = 2.0f * sinCosTilt * d * dy;
    const int32_t cc = centreColumn;
    const RowWalk walk = WalkOf(m.rowFirst[r], m.rowLast[r], cc, columns, maxColumn);
    const auto coeff = [this, cc](int32_t c) {
        const int32_t i = coeffOrigin - (c - cc);
        return std::min(std::max(i, 0), columns - 1);
    };
    const auto sourceV = [this](int32_t h) { return vOrigin + FixedScaleSat(h - vOffset256, vStep4096); };
    // The surface point and its normal as the shading model takes them.
    const auto surface = [model](int32_t x, int32_t y, int32_t z, int32_t h, float p[3], float n[3]) {
        p[0] = float(x) / 256.0f;
        p[1] = 2.0f * float(y) / 256.0f;
        p[2] = float(z) / 256.0f;
        n[0] = float(x) / 256.0f;
        n[1] = float(y) / 256.0f - (float(h) / 256.0f) * model->axisDirY;
        n[2] = float(z) / 256.0f - (float(h) / 256.0f) * model->axisDirZ;
    };
    const auto shade = [&](int32_t col, int32_t x, int32_t y, int32_t z, int32_t h) {
        if (!shades || !model)
            return;
        float p[3], n[3];
        surface(x, y, z, h, p, n);
        int32_t lit[2];
        model->ShadePoint(p, lit, n, model->normalLength);
        shades[col] = {lit[0], lit[1]};
    };
    // Lit points wait here, so that the light's roots and divisions run in full lanes.
    std::optional<CylinderLightRun> lightRun;
    if (shades && model)
        lightRun.emplace(*model);
    const auto writePair = [&](int32_t c, int32_t x, int32_t y, int32_t z, int32_t theta, bool dark) {
        const int32_t h = FixedMul16(z, sinTilt16) + FixedMul16(y, cosTilt16);
        const int32_t sv = sourceV(h);
        const int32_t pt[3] = {x, y, z};
        const int32_t mirror = 2 * cc - c;
        const bool own = c >= 0 && c <= maxColumn;
        const bool other = mirror <= maxColumn && mirror >= 0;
        // Both points share the surface point, so the side it is seen from is found once.
        const bool behind = (own || other) && SeenFromBehind(pt);
        if (own) {
            points[c].v = sv;
            points[c].h = TiltedSourceU(behind ? kPi - theta : theta);
        }
        if (other) {
            points[mirror].v = sv;
            points[mirror].h = TiltedSourceU(behind ? kPi + theta : -theta);
        }
        if (!shades || !(own || other))
            return;
        if (dark) {
            if (own)
                shades[c] = {0, 0};
            if (other)
                shades[mirror] = {0, 0};
            return;
        }
        if (!model)
            return;
        // Both points of the pair go to the run, lit together later; a point off the mesh lights
        // nothing.
        float p0[3], n0[3], p1[3], n1[3];
        surface(x, y, z, h, p0, n0);
        surface(-x, y, z, h, p1, n1);
        lightRun->Add(p0, n0, own ? &shades[c] : nullptr);
        lightRun->Add(p1, n1, other ? &shades[mirror] : nullptr);
    };

    int32_t c = walk.left;
    if (t.leftEdgeCol[r] != -1 || t.rightEdgeCol[r] != -1) {
        const float e = t.leftX[r] - float(cc);
        const int32_t i = coeff(c);
        float a = dy2 * tiltCoeff[i] + 1.0f + quadCoeff[i] + k / (e * e);
        const float b = linearCoeff[i] - k / e;
        if (a > -0.01f && a < 0.01f)
            a = 0.01f;
        const float x = -b / (2.0f * a);
        const int32_t bigX = SaturatingTrunc(256.0f * x);
        const int32_t bigZ = SaturatingTrunc(256.0f * (1.0f - x / e) * d);
        const int32_t bigY = SaturatingTrunc(256.0f * x * dy / e);
        writePair(c, bigX, bigY, bigZ, ArcSinOfX(bigX), a < 0.01f);
        ++c;
    }
    // Four columns at a time: the same single-precision operations in the same order as the
    // column-by-column loop below, so every lane gives that loop's numbers.
    if (c <= walk.last) {
        const ArcSinDivisor arcSin = MakeArcSinDivisor();
        const __m128 two = _mm_set1_ps(2.0f);
        const TiltedPairLanes pairLanes(*this, arcSin);
        const __m128 axisY = _mm_set1_ps(model ? model->axisDirY : 0.0f);
        const __m128 axisZ = _mm_set1_ps(model ? model->axisDirZ : 0.0f);
        const TiltedColumnRow columnRow = {tiltCoeff, quadCoeff, linearCoeff, coeffOrigin, columns, cc,
                                           dy2,       k,         eyeExcess,   d,           dy, insideView};
        const TiltedColumnFour columnFour(columnRow);
        // With AVX2 the roots, and where the pairs keep to their short paths the source points, come
        // eight columns at a time, a stretch ahead of the writers.
        const bool eight = TiltedColumnLanes() == 8;
        const TiltedPairRow pairRow = {sinTilt16 >> 4, cosTilt16 >> 4, vOffset256, vStep4096, vOrigin,
                                       arcSin.radius256, arcSin.scale, arcSin.inverse, gArcSinRadians.items,
                                       angleOffset, uOrigin, uScale, kPi, kTwoPi, kHalfPi};
        const TiltedPairRow* const stretchPairs = pairLanes.usable() ? &pairRow : nullptr;
        std::optional<TiltedStretch> stretch;
        if (eight)
            stretch.emplace();
        int32_t stretchFrom = c, stretchEnd = c;
        const auto stretchLanes = [&](const int32_t* column) {
            return _mm_load_si128(reinterpret_cast<const __m128i*>(column + (c - stretchFrom)));
        };
        for (; c <= walk.last - 3; c += 4) {
            __m128i bigX, bigY, bigZ;
            __m128 x = _mm_setzero_ps(), dist = x;
            if (eight) {
                if (c >= stretchEnd) {
                    const int32_t count = std::min(TiltedStretch::kColumns, (walk.last - c + 8) & ~7);
                    TiltedStretchAvx2(columnRow, stretchPairs, c, count, &*stretch);
                    stretchFrom = c;
                    stretchEnd = c + count;
                }
                bigX = stretchLanes(stretch->x);
            } else {
                bigX = columnFour.X(c, &x, &dist);
            }
            int32_t ix[4], iz[4], iy[4];
            // Points with x past the axis are the other side's: this side has none to write.
            const int kept = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(bigX, _mm_setzero_si128()))) ^ 15;
            if (kept == 0)
                continue;
            if (eight) {
                bigY = stretchLanes(stretch->y);
                bigZ = stretchLanes(stretch->z);
            } else {
                columnFour.YZ(x, dist, &bigY, &bigZ);
            }
            __m128i hs, vs, uOwn, uMirror;
            bool mapped;
            if (eight && stretchPairs) {
                const int shortPath = _mm_movemask_ps(_mm_castsi128_ps(stretchLanes(stretch->shortPath)));
                mapped = (shortPath & kept) == kept;
                hs = stretchLanes(stretch->h);
                vs = stretchLanes(stretch->v);
                uOwn = stretchLanes(stretch->uOwn);
                uMirror = stretchLanes(stretch->uMirror);
            } else {
                mapped = pairLanes.usable() && pairLanes.Map(bigX, bigY, bigZ, kept, &hs, &vs, &uOwn, &uMirror);
            }
            if (mapped) {
                LightCell* ownCells[4] = {nullptr, nullptr, nullptr, nullptr};
                LightCell* mirrorCells[4] = {nullptr, nullptr, nullptr, nullptr};
                const int32_t mirror0 = 2 * cc - c;  // the lanes' mirrors run down from here
                if (kept == 15 && c >= 0 && c + 3 < mirror0 - 3 && mirror0 <= maxColumn) {
                    // All four and their mirrors on the mesh and apart: whole stores, the mirrors
                    // reversed.
                    MappedPoint* const own = points + c;
                    MappedPoint* const other = points + (mirror0 - 3);
                    const __m128i low = _mm_unpacklo_epi32(vs, uMirror), high = _mm_unpackhi_epi32(vs, uMirror);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(own), _mm_unpacklo_epi32(vs, uOwn));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(own + 2), _mm_unpackhi_epi32(vs, uOwn));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(other),
                                     _mm_shuffle_epi32(high, _MM_SHUFFLE(1, 0, 3, 2)));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(other + 2),
                                     _mm_shuffle_epi32(low, _MM_SHUFFLE(1, 0, 3, 2)));
                    for (int l = 0; shades && l < 4; ++l) {
                        ownCells[l] = shades + (c + l);
                        mirrorCells[l] = shades + (mirror0 - l);
                    }
                } else {
                    alignas(16) int32_t sv[4], su[4], sm[4];
                    _mm_store_si128(reinterpret_cast<__m128i*>(sv), vs);
                    _mm_store_si128(reinterpret_cast<__m128i*>(su), uOwn);
                    _mm_store_si128(reinterpret_cast<__m128i*>(sm), uMirror);
                    for (int l = 0; l < 4; ++l) {
                        if (!(kept & (1 << l)))
                            continue;
                        const int32_t col = c + l, mirror = 2 * cc - col;
                        if (col >= 0 && col <= maxColumn) {
                            points[col] = {sv[l], su[l]};
                            if (shades)
                                ownCells[l] = &shades[col];
                        }
                        if (mirror <= maxColumn && mirror >= 0) {
                            points[mirror] = {sv[l], sm[l]};
                            if (shades)
                                mirrorCells[l] = &shades[mirror];
                        }
                    }
                }
                if (lightRun) {
                    // The surface points and normals as the point-by-point writer makes them.
                    const __m128 step = _mm_set1_ps(1.0f / 256.0f);
                    const __m128 fx = _mm_mul_ps(_mm_cvtepi32_ps(bigX), step);
                    const __m128 fy = _mm_cvtepi32_ps(bigY);
                    const __m128 fz = _mm_mul_ps(_mm_cvtepi32_ps(bigZ), step);
                    const __m128 fh = _mm_mul_ps(_mm_cvtepi32_ps(hs), step);
                    const __m128 py = _mm_mul_ps(_mm_mul_ps(two, fy), step);
                    const __m128 ny = _mm_sub_ps(_mm_mul_ps(fy, step), _mm_mul_ps(fh, axisY));
                    const __m128 nz = _mm_sub_ps(fz, _mm_mul_ps(fh, axisZ));
                    const __m128 mx = _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(_mm_setzero_si128(), bigX)), step);
                    lightRun->AddFour(fx, py, fz, fx, ny, nz, ownCells);
                    lightRun->AddFour(mx, py, fz, mx, ny, nz, mirrorCells);
                }
                continue;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(ix), bigX);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(iz), bigZ);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(iy), bigY);
            for (int l = 0; l < 4; ++l) {
                if (kept & (1 << l))
                    writePair(c + l, ix[l], iy[l], iz[l], ArcSinOfX(ix[l], arcSin), false);
            }
        }
    }
    for (; c <= walk.last; ++c) {
        const float dist = float(c - cc);
        const int32_t i = coeff(c);
        const float a = dy2 * tiltCoeff[i] + 1.0f + quadCoeff[i] + k / (dist * dist);
        const float b = linearCoeff[i] - k / dist;
        const float disc = b * b - 4.0f * a * eyeExcess;
        float x;
        if (disc < 0.0f) {
            x = -b / (2.0f * a);
        } else {
            const float root = float(std::sqrt(double(disc)));
            x = insideView ? (-b - root) / (2.0f * a) : (-b + root) / (2.0f * a);
        }
        const int32_t bigX = SaturatingTrunc(256.0f * x);
        if (bigX > 0)
            continue;
        const int32_t bigZ = SaturatingTrunc(256.0f * (1.0f - x / dist) * d);
        const int32_t bigY = SaturatingTrunc(256.0f * x * dy / dist);
        writePair(c, bigX, bigY, bigZ, ArcSinOfX(bigX), false);
    }
    if (lightRun)
        lightRun->Flush();
    if (c == cc && c >= 0 && c < columns) {
        const float kk = dy * d * sinCosTilt;
        const float a = (eyeCosSq + dy2 * sinTiltSq) + 2.0f * kk;
        const float b = -2.0f * dy2 * d * sinTiltSq - 2.0f * kk * d;
        const float c0 = (dy2 * sinTiltSq - radiusSquared) * eyeDistanceSquared;
        float z;
        if (std::fabs(a) <= 0.01f) {
            z = -c0 / b;
        } else {
            const float disc = b * b - 4.0f * a * c0;
            if (disc < 0.0f) {
                z = -b / (2.0f * a);
            } else {
                const float root = float(std::sqrt(double(disc)));
                z = insideView ? (-b - root) / (2.0f * a) : (-b + root) / (2.0f * a);
            }
        }
        const int32_t bigY = SaturatingTrunc(256.0f * (1.0f - z / d) * dy);
        int32_t bigZ, h;
        if (std::fabs(z) < 8388608.0f) {
            bigZ = SaturatingTrunc(256.0f * z);
            h = FixedMul16(bigZ, sinTilt16) + FixedMul16(bigY, cosTilt16);
        } else {
            bigZ = -1;
            h = SaturatingTrunc(-float(sinTilt16) * 256.0f) + FixedMul16(bigY, cosTilt16);
        }
        points[c].v = sourceV(h);
        const int32_t pt[3] = {0, bigY, bigZ};
        TiltedAngleToSourceU(&points[c].h, 0, pt);
        shade(c, 0, bigY, bigZ, h);
    }

    // Edge fill within the row's bounds.
    const int32_t start = m.rowFirst[r], end = m.rowLast[r];
    if (start >= 0 && start < columns) {
        for (int32_t col = std::max(t.mergedStart[r], 0); col < start; ++col) {
            points[col] = points[start];
            if (shades)
                shades[col] = shades[start];
        }
    }
    if (end >= 0 && end < columns) {
        for (int32_t col = end + 1; col <= std::min(t.mergedEnd[r], maxColumn); ++col) {
            points[col] = points[end];
            if (shades)
                shades[col] = shades[end];
        }
    }
}

void CylinderSupport::MapUntiltedLine(int32_t r)
{
    CoordinateMap& m = *mesh;
    CylinderRowTables& t = *rowTables;
    MappedPoint* points = m.Row(r);
    LightCell* shades = perPointShading ? shadeRows + ptrdiff_t(r) * columns : nullptr;
    const ShadingModel* model = shadingModel;
    const float dy = float(r - centreRow) * (fieldMode ? 2.0f : 1.0f);
    const int32_t cc = centreColumn;
    const RowWalk walk = WalkOf(visibleFirstColumn, visibleLastColumn, cc, columns, maxColumn);

    m.rowFirst[r] = std::max(walk.left, 0);
    m.rowLast[r] = std::min(2 * cc - walk.left, maxColumn);
    t.mergedStart[r] = m.rowFirst[r];
    t.mergedEnd[r] = m.rowLast[r];
    t.leftEdgeAlpha[r] = t.rightEdgeAlpha[r] = edgeCoverage;
    t.leftEdge256[r] = leftEdge256;
    t.rightEdge256[r] = rightEdge256;
    // The silhouette offsets are from the axis: an edge pixel exists where the edge lies inside the
    // image, on either side alike.
    const int64_t axis256 = int64_t(cc) * 256;
    t.leftEdgeCol[r] = axis256 + leftEdge256 > 0 ? m.rowFirst[r] : -1;
    t.rightEdgeCol[r] = axis256 + rightEdge256 < int64_t(columns) * 256 ? m.rowLast[r] : -1;
    m.rowActive[r] = cylinderVisible ? 1 : 0;

    const bool lit = shades && model;
    const auto place = [&](int32_t col, float y) {
        const int32_t h = SaturatingTrunc(256.0f * y);
        points[col].v = vOrigin + FixedScaleSat(h - vOffset256, vStep4096);
        points[col].h = columnTable[col].sourceU;
    };
    const auto put = [&](int32_t col, float y) {
        place(col, y);
        if (lit) {
            const CylinderColumn& k = columnTable[col];
            const float p[3] = {k.x, y, k.depth};
            const float n[3] = {k.x, 0.0f, k.depth};
            int32_t light[2];
            model->ShadePoint(p, light, n, model->normalLength);
            shades[col] = {light[0], light[1]};
        }
    };
    std::optional<CylinderLightRun> lightRun;
    if (lit)
        lightRun.emplace(*model);
    const auto pair = [&](int32_t c, float divisor) {
        const int32_t mirror = 2 * cc - c;
        const bool own = c >= 0 && c <= maxColumn;
        const bool other = mirror <= maxColumn && mirror >= 0;
        float y = 0.0f;
        if (own) {
            y = columnTable[c].x * dy / divisor;
            place(c, y);
        }
        const float yOwn = y;
        if (other) {
            if (c < 0)
                y = -columnTable[mirror].x * dy / divisor;
            place(mirror, y);
        }
        if (!lit || !(own || other))
            return;
        // Both columns go to the run, lit together later; a column off the mesh lights nothing.
        const CylinderColumn& a = columnTable[own ? c : mirror];
        const CylinderColumn& b = columnTable[other ? mirror : c];
        const float p0[3] = {a.x, yOwn, a.depth}, n0[3] = {a.x, 0.0f, a.depth};
        const float p1[3] = {b.x, y, b.depth}, n1[3] = {b.x, 0.0f, b.depth};
        lightRun->Add(p0, n0, own ? &shades[c] : nullptr);
        lightRun->Add(p1, n1, other ? &shades[mirror] : nullptr);
    };
    int32_t c = walk.left;
    if (edgeInside) {
        pair(c, leftEdgeOffset);
        ++c;
    }
    // Columns whose own point or mirror lies off the mesh go one by one; those after them, while both
    // lie on it, four at a time.
    for (; c <= walk.last && (c < 0 || 2 * cc - c > maxColumn); ++c)
        pair(c, float(c - cc));
    const int32_t laneEnd = std::min(std::min(walk.last, maxColumn), 2 * cc);
    for (; c + 3 <= laneEnd; c += 4) {
        if (!MapUntiltedFour(*this, c, dy, points, lit ? shades : nullptr, lightRun ? &*lightRun : nullptr)) {
            for (int32_t l = 0; l < 4; ++l)
                pair(c + l, float(c + l - cc));
        }
    }
    for (; c <= walk.last; ++c)
        pair(c, float(c - cc));
    if (lightRun)
        lightRun->Flush();
    if (c >= 0 && c <= maxColumn) {
        const float y = (1.0f - columnTable[c].depth / eyeDistance) * dy;
        put(c, y);
    }
}
