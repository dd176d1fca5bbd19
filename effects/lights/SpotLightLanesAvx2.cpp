// Built for AVX2: the functions here run only after SpotLightLanesInUse has found it.
#include "effects/lights/SpotLightLanes.h"

#include <immintrin.h>

namespace {

inline __m256i Splat(int32_t v)
{
    return _mm256_set1_epi32(v);
}

inline __m256i Select(__m256i mask, __m256i a, __m256i b)
{
    return _mm256_blendv_epi8(b, a, mask);
}

// The eight lanes' low and high halves of two registers of four 64-bit lanes, in lane order.
inline void Unpair(__m256i low, __m256i high, __m256i* first, __m256i* second)
{
    const __m256 a = _mm256_castsi256_ps(low), b = _mm256_castsi256_ps(high);
    *first = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))), 0xD8);
    *second = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))), 0xD8);
}

// items[i] and items[i + 1] of each lane, read as one 64-bit pair: half the reads of two gathers.
inline void GatherPairs(const int32_t* items, __m256i i, __m256i* at, __m256i* next)
{
    const long long* base = reinterpret_cast<const long long*>(items);
    Unpair(_mm256_i32gather_epi64(base, _mm256_castsi256_si128(i), 4),
           _mm256_i32gather_epi64(base, _mm256_extracti128_si256(i, 1), 4), at, next);
}

// items[q >> 8] and the step to the next times q's fraction, shifted arithmetically: the table
// lookup at q (>= 0, inside the table) in each lane.
inline __m256i Lookup(const int32_t* items, __m256i q)
{
    __m256i at, next;
    GatherPairs(items, _mm256_srai_epi32(q, 8), &at, &next);
    const __m256i step = _mm256_mullo_epi32(_mm256_sub_epi32(next, at), _mm256_and_si256(q, Splat(255)));
    return _mm256_add_epi32(at, _mm256_srai_epi32(step, 8));
}

// a + b wrapped, with the lanes where the exact sum leaves 32 bits set in overflow.
inline __m256i AddWithOverflow(__m256i a, __m256i b, __m256i* overflow)
{
    const __m256i sum = _mm256_add_epi32(a, b);
    *overflow = _mm256_srai_epi32(_mm256_and_si256(_mm256_xor_si256(a, sum), _mm256_xor_si256(b, sum)), 31);
    return sum;
}

// int32 (((int64) a * b) >> 12): bits 12 .. 43 of each lane's signed product.
inline __m256i MultiplyShift12(__m256i a, __m256i b)
{
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(a, b), 12);
    const __m256i odd = _mm256_srli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32)), 12);
    return _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
}

// int32 (((int64) a * b) >> 16): bits 16 .. 47 of each lane's signed product.
inline __m256i MultiplyShift16(__m256i a, __m256i b)
{
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(a, b), 16);
    const __m256i odd = _mm256_srli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32)), 16);
    return _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
}

// Lanes where the fixed multiply takes its integer form: -2^19 < v < 2^19.
inline __m256i Integral(__m256i v)
{
    return _mm256_and_si256(_mm256_cmpgt_epi32(v, Splat(-524288)), _mm256_cmpgt_epi32(Splat(524288), v));
}

// A weight in both 16-bit halves of its lane.
inline __m256i Doubled(__m256i w)
{
    return _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
}

// -v in the lanes where mask is set.
inline __m256i NegateWhere(__m256i v, __m256i mask)
{
    return _mm256_sub_epi32(_mm256_xor_si256(v, mask), mask);
}

// A per-degree table read at each lane's 24.8 position p >= 0: entry p >> 8 and the step to the
// next times the fraction, divided by 256 truncating towards zero or shifted arithmetically.
inline __m256i Interpolate(const int32_t* table, __m256i p, bool truncate)
{
    __m256i at, next;
    GatherPairs(table, _mm256_srai_epi32(p, 8), &at, &next);
    __m256i step = _mm256_mullo_epi32(_mm256_sub_epi32(next, at), _mm256_and_si256(p, Splat(255)));
    if (truncate)
        step = _mm256_add_epi32(step, _mm256_and_si256(_mm256_srai_epi32(step, 31), Splat(255)));
    return _mm256_add_epi32(at, _mm256_srai_epi32(step, 8));
}

inline __m256i Less(__m256 a, float b)
{
    return _mm256_castps_si256(_mm256_cmp_ps(a, _mm256_set1_ps(b), _CMP_LT_OQ));
}

inline __m256i LessOrEqual(__m256 a, float b)
{
    return _mm256_castps_si256(_mm256_cmp_ps(a, _mm256_set1_ps(b), _CMP_LE_OQ));
}

// The saturating truncation: the conversion's own, with INT32_MAX from 2^31 up and 0 for NaN
// where the conversion gives INT32_MIN.
inline __m256i SaturatingTrunc(__m256 v)
{
    const __m256i t = _mm256_cvttps_epi32(v);
    const __m256i high = _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_set1_ps(2147483648.0f), _CMP_GE_OQ));
    const __m256i nan = _mm256_castps_si256(_mm256_cmp_ps(v, v, _CMP_UNORD_Q));
    return _mm256_andnot_si256(nan, Select(high, Splat(INT32_MAX), t));
}

inline __m256 Times(__m256 a, float b)
{
    return _mm256_mul_ps(a, _mm256_set1_ps(b));
}

inline __m256 OneLess(__m256 v)
{
    return _mm256_sub_ps(_mm256_set1_ps(1.0f), v);
}

// The plain value of a profile: 65536 - trunc (k (rho - m)^2 65536) to the knee, trunc
// ((1 - rho) s 65536) beyond.
inline __m256i PlainValue(const SpotProfileLaneTerms& f, __m256 rho)
{
    const __m256 d = _mm256_sub_ps(rho, _mm256_set1_ps(f.m));
    const __m256i parabola =
        _mm256_sub_epi32(Splat(65536), SaturatingTrunc(Times(_mm256_mul_ps(_mm256_set1_ps(f.k), _mm256_mul_ps(d, d)), 65536.0f)));
    const __m256i line = SaturatingTrunc(Times(Times(OneLess(rho), f.s), 65536.0f));
    return Select(LessOrEqual(rho, f.knee), parabola, line);
}

// trunc of the scaled value: (1 - k (rho - m)^2) amplitude 65536 to the knee, (1 - rho) amplitude
// slope 65536 beyond.
inline __m256i ScaledValue(const SpotProfileLaneTerms& f, __m256 rho)
{
    const __m256 d = _mm256_sub_ps(rho, _mm256_set1_ps(f.m));
    const __m256 parabola =
        Times(Times(OneLess(_mm256_mul_ps(_mm256_set1_ps(f.k), _mm256_mul_ps(d, d))), f.amplitude), 65536.0f);
    const __m256 line = Times(Times(OneLess(rho), f.amplitudeSlope), 65536.0f);
    return SaturatingTrunc(_mm256_blendv_ps(line, parabola, _mm256_cmp_ps(rho, _mm256_set1_ps(f.knee), _CMP_LE_OQ)));
}

inline __attribute__((always_inline)) __m256i FalloffAt(const SpotFalloffLaneTerms& t, __m256 rho)
{
    const __m256i full = Splat(65536);
    __m256i F;
    if (!t.ring) {
        if (!t.twoProfiles) {
            F = PlainValue(t.profileA, rho);
        } else {
            const __m256i blended = _mm256_add_epi32(ScaledValue(t.profileA, rho), ScaledValue(t.profileB, rho));
            const __m256i inner = _mm256_add_epi32(ScaledValue(t.profileB, rho), Splat(t.innerLevel));
            F = Select(LessOrEqual(OneLess(rho), t.blendZone), blended, inner);
        }
        F = Select(Less(rho, t.hotSpot), full, F);
    } else {
        const __m256i rise = PlainValue(t.profileB, _mm256_sub_ps(_mm256_set1_ps(1.0f + t.ringInner), rho));
        F = Select(Less(rho, t.ringPlateauEnd), full, PlainValue(t.profileA, rho));
        F = Select(LessOrEqual(rho, t.ringRiseEnd), rise, F);
        F = _mm256_andnot_si256(Less(rho, t.ringInner), F);
    }
    // Not below 1 (NaN included): no light.
    return _mm256_and_si256(Less(rho, 1.0f), F);
}

// The truncated double quotients n m / d of eight lanes, each of whose dividends is exact in a
// double.
inline __m256i Quotients(__m256i n, __m256i m, __m256i d)
{
    auto half = [](__m128i n4, __m128i m4, __m128i d4) {
        return _mm256_cvttpd_epi32(
            _mm256_div_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(n4), _mm256_cvtepi32_pd(m4)), _mm256_cvtepi32_pd(d4)));
    };
    const __m128i low = half(_mm256_castsi256_si128(n), _mm256_castsi256_si128(m), _mm256_castsi256_si128(d));
    const __m128i high = half(_mm256_extracti128_si256(n, 1), _mm256_extracti128_si256(m, 1), _mm256_extracti128_si256(d, 1));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// The pattern's luminance from each lane's pattern row pr and across coordinate, whose depth
// scale is w, into out; lanes in general (a row that saturated) and those outside the common range
// are left to the one-pixel read, their bits set in the result. Rows off the pattern are opaque
// black, luminance 0, and read the row scale at a row inside instead.
inline __attribute__((always_inline)) int32_t LuminanceAt(const SpotPatternLaneTerms& t, __m256i pr, __m256i general,
                                                          __m256i across, __m256i w, int32_t out[8])
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i onRows = _mm256_andnot_si256(
        general, _mm256_and_si256(_mm256_cmpgt_epi32(pr, zero), _mm256_cmpgt_epi32(Splat(t.rowLimit), pr)));
    const __m256i row = Select(onRows, pr, Splat(1));
    const __m256i s = MultiplyShift12(across, _mm256_srai_epi32(w, 4));
    const __m256i u = Lookup(t.rowScaleItems, row);
    __m256i overflow;
    const __m256i pc = AddWithOverflow(Splat(t.centreColumn), MultiplyShift12(s, _mm256_srai_epi32(u, 4)), &overflow);
    // The 2 x 2 block wholly inside the view (the row is above 0 here).
    const __m256i r0 = _mm256_srai_epi32(row, 8);
    const __m256i c0 = _mm256_srai_epi32(pc, 8);
    const __m256i inside = _mm256_and_si256(
        _mm256_cmpgt_epi32(Splat(t.sampleHeight), _mm256_add_epi32(r0, Splat(1))),
        _mm256_and_si256(_mm256_cmpgt_epi32(c0, Splat(-1)),
                         _mm256_cmpgt_epi32(Splat(t.sampleWidth), _mm256_add_epi32(c0, Splat(1)))));
    const __m256i plain = _mm256_andnot_si256(overflow, _mm256_and_si256(inside, _mm256_and_si256(Integral(across), Integral(s))));
    general = _mm256_or_si256(general, _mm256_andnot_si256(plain, onRows));
    const __m256i read = _mm256_and_si256(onRows, plain);

    // The blend of the block, each channel's four weighted bytes summed in 16 bits (at most
    // 255 x 256) and shifted down, the even bytes and the odd ones apart.
    const __m256i index = _mm256_and_si256(read, _mm256_add_epi32(_mm256_mullo_epi32(r0, Splat(t.stride)), c0));
    const int* base = reinterpret_cast<const int*>(t.pixels);
    // Each row's two pixels read as one 64-bit pair.
    const __m128i indexLow = _mm256_castsi256_si128(index), indexHigh = _mm256_extracti128_si256(index, 1);
    const __m256i readLow = _mm256_cvtepi32_epi64(_mm256_castsi256_si128(read));
    const __m256i readHigh = _mm256_cvtepi32_epi64(_mm256_extracti128_si256(read, 1));
    auto pairs = [&](const int* from, __m256i* left, __m256i* right) {
        const long long* at = reinterpret_cast<const long long*>(from);
        Unpair(_mm256_mask_i32gather_epi64(zero, at, indexLow, readLow, 4),
               _mm256_mask_i32gather_epi64(zero, at, indexHigh, readHigh, 4), left, right);
    };
    __m256i p00, p01, p10, p11;
    pairs(base, &p00, &p01);
    pairs(base + t.stride, &p10, &p11);
    const __m256i fx = _mm256_and_si256(pc, Splat(255));
    const __m256i fy = _mm256_and_si256(row, Splat(255));
    const __m256i w11 = _mm256_srli_epi32(_mm256_mullo_epi16(fx, fy), 8);
    const __m256i w00 = Doubled(_mm256_add_epi32(_mm256_sub_epi32(_mm256_sub_epi32(Splat(256), fx), fy), w11));
    const __m256i w01 = Doubled(_mm256_sub_epi32(fx, w11));
    const __m256i w10 = Doubled(_mm256_sub_epi32(fy, w11));
    const __m256i w11d = Doubled(w11);
    const __m256i bytes = Splat(0x00FF00FF);
    auto weighted = [&](__m256i p, __m256i weight, int shift) {
        return _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(p, shift), bytes), weight);
    };
    auto blend = [&](int shift) {
        return _mm256_add_epi16(_mm256_add_epi16(weighted(p00, w00, shift), weighted(p01, w01, shift)),
                                _mm256_add_epi16(weighted(p10, w10, shift), weighted(p11, w11d, shift)));
    };
    // B and R in the even sums, G and A in the odd ones, each already times 256.
    const __m256i evenSums = _mm256_srli_epi16(blend(0), 8);
    const __m256i oddSums = _mm256_srli_epi16(blend(8), 8);

    // 150 G + 77 R + 29 B, scaled by an alpha below 255 as the one-pixel form does.
    __m256i l = _mm256_add_epi32(_mm256_madd_epi16(evenSums, Splat(29 | 77 << 16)), _mm256_madd_epi16(oddSums, Splat(150)));
    const __m256i alpha = _mm256_srli_epi32(oddSums, 16);
    const __m256i scaled = _mm256_srli_epi32(
        _mm256_mullo_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(l, alpha), 8), Splat(32897)), 15);
    l = Select(_mm256_cmpgt_epi32(Splat(255), alpha), scaled, l);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_and_si256(read, l));
    return _mm256_movemask_ps(_mm256_castsi256_ps(general));
}

}  // namespace

int32_t SpotPatternLuminanceAvx2(const SpotPatternLaneTerms& t, int32_t acrossRow, int32_t depthRow, int32_t alongRow,
                                 int32_t c, int32_t out[8])
{
    auto columnTerm = [c](const int32_t* table) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + c));
    };
    const __m256i across = _mm256_sub_epi32(Splat(acrossRow), columnTerm(t.acrossColumn));
    const __m256i depth = _mm256_add_epi32(columnTerm(t.depthColumn), Splat(depthRow));
    const __m256i along = _mm256_add_epi32(columnTerm(t.alongColumn), Splat(alongRow));
    const __m256i offset = Lookup(t.alongItems, _mm256_sub_epi32(along, Splat(t.alongOrigin)));
    __m256i overflow;
    const __m256i pr = AddWithOverflow(Splat(t.centreRow), _mm256_sub_epi32(_mm256_setzero_si256(), offset), &overflow);
    // A row that saturated is left to the one-pixel read.
    const __m256i general = _mm256_or_si256(overflow, _mm256_cmpeq_epi32(offset, Splat(INT32_MIN)));
    const __m256i w = Lookup(t.depthItems, _mm256_sub_epi32(depth, Splat(t.depthOrigin)));
    return LuminanceAt(t, pr, general, across, w, out);
}

int32_t SpotPatternLuminanceByColumnAvx2(const SpotPatternLaneTerms& t, const int32_t* rowOfColumn, int32_t acrossAtRow,
                                         int32_t depthScale, int32_t c, int32_t out[8])
{
    // The rows were saturated when taken, so they need no one-pixel read of their own.
    const __m256i pr = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rowOfColumn + c));
    const __m256i across =
        _mm256_sub_epi32(Splat(acrossAtRow), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.acrossColumn + c)));
    return LuminanceAt(t, pr, _mm256_setzero_si256(), across, Splat(depthScale), out);
}

namespace {

// The falloff of kGroups groups of eight columns from column c on, stage by stage over the groups,
// so that one group's divisions, roots and table reads overlap the other's.
template <int kGroups>
inline void FalloffGroups(const SpotFalloffLaneTerms& t, int32_t c, int32_t dx8, int32_t y, float dy2, int32_t* F)
{
    const __m256i ay = Splat(y >= 0 ? y : (y == INT32_MIN ? INT32_MAX : -y));
    const __m256i yNegative = Splat(y < 0 ? -1 : 0);
    const __m256i kDeg90 = Splat(23040), kDeg180 = Splat(46080), turn = Splat(92160);
    __m256i xSign[kGroups], larger[kGroups], ratio[kGroups], a[kGroups];
    for (int g = 0; g < kGroups; ++g) {
        // The arc tangent's ratio: the smaller magnitude over the larger, or over x's plus one when
        // x's is not smaller, each integer division as a truncated double one.
        const __m256i x = _mm256_add_epi32(Splat(int32_t(uint32_t(dx8) + 2048u * uint32_t(g))),
                                           _mm256_setr_epi32(0, 256, 512, 768, 1024, 1280, 1536, 1792));
        xSign[g] = _mm256_srai_epi32(x, 31);
        __m256i ax = _mm256_sub_epi32(_mm256_xor_si256(x, xSign[g]), xSign[g]);
        ax = _mm256_add_epi32(ax, _mm256_srai_epi32(ax, 31));  // INT32_MIN's magnitude: INT32_MAX
        larger[g] = _mm256_cmpgt_epi32(ay, ax);
        __m256i axPlusOne = _mm256_add_epi32(ax, Splat(1));
        axPlusOne = _mm256_add_epi32(axPlusOne, _mm256_srai_epi32(axPlusOne, 31));
        const __m256i p = Select(larger[g], ax, ay);
        const __m256i q = Select(larger[g], ay, axPlusOne);
        const __m256i below14 = _mm256_cmpgt_epi32(Splat(16384), q);
        const __m256i below16 = _mm256_cmpgt_epi32(Splat(65536), q);
        const __m256i below18 = _mm256_cmpgt_epi32(Splat(262144), q);
        const __m256i quarter = _mm256_andnot_si256(below14, below16);
        const __m256i sixteenth = _mm256_andnot_si256(below16, below18);
        __m256i divisor = Select(quarter, _mm256_srai_epi32(_mm256_add_epi32(q, Splat(3)), 2), q);
        divisor = Select(sixteenth, _mm256_srai_epi32(_mm256_add_epi32(q, Splat(15)), 4), divisor);
        __m256i scale = Select(quarter, Splat(16384), Splat(65536));
        scale = Select(sixteenth, Splat(4096), scale);
        ratio[g] = Quotients(p, scale, divisor);
    }
    for (int g = 0; g < kGroups; ++g) {
        // The table read at the ratio, turned into its quadrant.
        const __m256i at = Interpolate(t.arcTan, ratio[g], false);
        const __m256i negate = _mm256_xor_si256(_mm256_xor_si256(yNegative, xSign[g]), larger[g]);
        const __m256i right = NegateWhere(kDeg90, yNegative);
        const __m256i straight = _mm256_and_si256(xSign[g], NegateWhere(kDeg180, yNegative));
        const __m256i angle = _mm256_add_epi32(Select(larger[g], right, straight), NegateWhere(at, negate));

        // The sine and cosine: the angle's remainder by 360 degrees from a float quotient at most
        // one turn off either way, corrected.
        const __m256i phi = _mm256_sub_epi32(angle, Splat(t.direction24));
        const __m256i turns = _mm256_cvttps_epi32(Times(_mm256_cvtepi32_ps(phi), 1.0f / 92160.0f));
        a[g] = _mm256_sub_epi32(phi, _mm256_mullo_epi32(turns, turn));
        a[g] = _mm256_add_epi32(a[g], _mm256_and_si256(_mm256_srai_epi32(a[g], 31), turn));
        a[g] = _mm256_add_epi32(a[g], _mm256_and_si256(_mm256_srai_epi32(a[g], 31), turn));
        a[g] = _mm256_sub_epi32(a[g], _mm256_andnot_si256(_mm256_cmpgt_epi32(turn, a[g]), turn));
    }
    __m256 rho[kGroups];
    for (int g = 0; g < kGroups; ++g) {
        __m256i b = _mm256_add_epi32(a[g], Splat(23040));
        b = _mm256_sub_epi32(b, _mm256_andnot_si256(_mm256_cmpgt_epi32(turn, b), turn));
        const __m256 sine = Times(_mm256_cvtepi32_ps(Interpolate(t.sine, a[g], true)), 1.0f / 65536.0f);
        const __m256 cosine = Times(_mm256_cvtepi32_ps(Interpolate(t.sine, b, true)), 1.0f / 65536.0f);
        const __m256 R = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(t.majorSquared), _mm256_mul_ps(sine, sine)),
                                                      _mm256_mul_ps(_mm256_set1_ps(t.minorSquared), _mm256_mul_ps(cosine, cosine))));
        const __m256 edge = _mm256_div_ps(_mm256_set1_ps(t.axesProduct), R);
        const __m256 dist = _mm256_sqrt_ps(_mm256_add_ps(_mm256_loadu_ps(t.secondSquared + c + 8 * g), _mm256_set1_ps(dy2)));
        rho[g] = _mm256_div_ps(dist, edge);
    }
    for (int g = 0; g < kGroups; ++g)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(F + 8 * g), FalloffAt(t, rho[g]));
}

}  // namespace

void SpotFalloffAvx2(const SpotFalloffLaneTerms& t, int32_t c, int32_t dx8, int32_t y, float dy2, int32_t* F,
                     int32_t groups)
{
    int32_t g = 0;
    for (; g + 2 <= groups; g += 2)
        FalloffGroups<2>(t, c + 8 * g, int32_t(uint32_t(dx8) + 2048u * uint32_t(g)), y, dy2, F + 8 * g);
    if (g < groups)
        FalloffGroups<1>(t, c + 8 * g, int32_t(uint32_t(dx8) + 2048u * uint32_t(g)), y, dy2, F + 8 * g);
}

int32_t SpotValuesAvx2(const SpotAttenuationLaneTerms& t, int32_t c, int32_t rowDistance16, const int32_t* F,
                       const int32_t* L, int32_t* out)
{
    // The squared distance summed and limited in doubles, where the sum of three 32-bit terms is
    // exact, then its truncated root.
    const __m256d wrap = _mm256_set1_pd(4294967296.0);
    auto unsignedQuad = [&](__m128i v) {
        const __m256d d = _mm256_cvtepi32_pd(v);
        return _mm256_add_pd(d, _mm256_and_pd(_mm256_cmp_pd(d, _mm256_setzero_pd(), _CMP_LT_OQ), wrap));
    };
    auto unsignedValue = [](int32_t v) { return double(uint32_t(v)); };
    const __m256d rowAndHeight = _mm256_set1_pd(unsignedValue(rowDistance16) + unsignedValue(t.heightTerm));
    const __m256d limit = _mm256_set1_pd(4294967295.0);
    const __m256i columnTerms = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.columnLightDistance + c));
    auto roots = [&](__m128i terms) {
        return _mm256_cvttpd_epi32(_mm256_sqrt_pd(_mm256_min_pd(_mm256_add_pd(rowAndHeight, unsignedQuad(terms)), limit)));
    };
    const __m256i root = _mm256_inserti128_si256(_mm256_castsi128_si256(roots(_mm256_castsi256_si128(columnTerms))),
                                                 roots(_mm256_extracti128_si256(columnTerms, 1)), 1);
    // index < rootCount unsigned, as signed after both sides' sign bits are flipped.
    const __m256i index = _mm256_sub_epi32(root, Splat(int32_t(t.rootLow)));
    const __m256i flip = Splat(INT32_MIN);
    const __m256i inTable = _mm256_cmpgt_epi32(_mm256_xor_si256(Splat(int32_t(t.rootCount)), flip),
                                               _mm256_xor_si256(index, flip));
    const __m256i base = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(t.baseByRoot),
                                                     _mm256_and_si256(index, inTable), inTable, 4);

    const __m256i falloff = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(F));
    __m256i factor = falloff;
    if (L != nullptr)
        factor = _mm256_srli_epi32(
            _mm256_mullo_epi32(falloff, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(L))), 16);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), MultiplyShift16(base, factor));
    return ~_mm256_movemask_ps(_mm256_castsi256_ps(inTable)) & 0xFF;
}
