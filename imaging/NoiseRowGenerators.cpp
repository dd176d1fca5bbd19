#include "imaging/NoiseRowGenerators.h"

#include "imaging/ReferenceRandom.h"

#include <emmintrin.h>

namespace {

// One or more steps of the generator as a single affine map: state -> a * state + c (mod 2^32).
struct Leap {
    uint32_t a, c;
    uint32_t operator()(uint32_t s) const { return a * s + c; }
};

// The map of `steps` steps, by squaring.
Leap Power(Leap step, uint32_t steps)
{
    Leap result{1u, 0u};
    while (steps != 0) {
        if (steps & 1u)
            result = Leap{step.a * result.a, step.a * result.c + step.c};
        step = Leap{step.a * step.a, step.a * step.c + step.c};
        steps >>= 1;
    }
    return result;
}

inline int32_t Draw(uint32_t state)
{
    return int32_t((state >> 16) & 0x7FFFu);
}

// Calls put(i, draw) for pixels 0 .. count - 1, pixel i taking draw i * stride of the row's
// sequence. Four pixels' states advance side by side, each by the map of four pixels, so the
// multiplications do not wait on each other; the numbers are those of the one-at-a-time walk.
// Afterwards the thread's generator stands where that walk would leave it.
template <class Put>
void WalkRow(int32_t seed, int32_t count, int32_t stride, Put put)
{
    const Leap one{1103515245u, 12345u};
    const uint32_t steps = stride > 0 ? uint32_t(stride) : 1u;
    const Leap pixel = Power(one, steps);
    const Leap four = Power(pixel, 4);
    uint32_t s0 = one(uint32_t(seed));
    uint32_t s1 = pixel(s0), s2 = pixel(s1), s3 = pixel(s2);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        put(i, Draw(s0));
        put(i + 1, Draw(s1));
        put(i + 2, Draw(s2));
        put(i + 3, Draw(s3));
        s0 = four(s0);
        s1 = four(s1);
        s2 = four(s2);
        s3 = four(s3);
    }
    const uint32_t rest[3] = {s0, s1, s2};
    for (int32_t j = 0; i < count; ++i, ++j)
        put(i, Draw(rest[j]));
    LeaveGeneratorAfterRow(seed, count, stride);
}

// The low 32 bits of each lane's product with the same multiplier m.
inline __m128i MultiplyLanes(__m128i a, __m128i m)
{
    const __m128i even = _mm_mul_epu32(a, m);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), m);
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// As WalkRow, eight pixels a step in two vectors of four: put8(i, draws of i .. i + 3, draws of
// i + 4 .. i + 7), then put(i, draw) for the rest.
template <class Put8, class Put>
void WalkRowWide(int32_t seed, int32_t count, int32_t stride, Put8 put8, Put put)
{
    const Leap one{1103515245u, 12345u};
    const uint32_t steps = stride > 0 ? uint32_t(stride) : 1u;
    const Leap pixel = Power(one, steps);
    const Leap eight = Power(pixel, 8);
    alignas(16) uint32_t s[8];
    s[0] = one(uint32_t(seed));
    for (int k = 1; k < 8; ++k)
        s[k] = pixel(s[k - 1]);
    __m128i lo = _mm_load_si128(reinterpret_cast<const __m128i*>(s));
    __m128i hi = _mm_load_si128(reinterpret_cast<const __m128i*>(s + 4));
    const __m128i a = _mm_set1_epi32(int32_t(eight.a)), c = _mm_set1_epi32(int32_t(eight.c));
    const __m128i bits = _mm_set1_epi32(0x7FFF);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        put8(i, _mm_and_si128(_mm_srli_epi32(lo, 16), bits), _mm_and_si128(_mm_srli_epi32(hi, 16), bits));
        lo = _mm_add_epi32(MultiplyLanes(lo, a), c);
        hi = _mm_add_epi32(MultiplyLanes(hi, a), c);
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(s), lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(s + 4), hi);
    for (int32_t j = 0; i < count; ++i, ++j)
        put(i, Draw(s[j]));
    LeaveGeneratorAfterRow(seed, count, stride);
}

} // namespace

void LeaveGeneratorAfterRow(int32_t seed, int32_t count, int32_t stride)
{
    const Leap one{1103515245u, 12345u};
    const uint32_t steps = stride > 0 ? uint32_t(stride) : 1u;
    ThreadReferenceRandom().state = Power(one, uint32_t(count > 0 ? count : 0) * steps)(uint32_t(seed));
}

void RandomRowMask(uint8_t* mask, int32_t seed, int32_t count, int32_t stride, int32_t threshold)
{
    const __m128i below = _mm_set1_epi32(threshold - 1), ones = _mm_set1_epi8(1);
    WalkRowWide(
        seed, count, stride,
        [=](int32_t i, __m128i lo, __m128i hi) {
            // Draws lie in 0 .. 32767: the compare and the packs are exact.
            const __m128i chosen = _mm_packs_epi32(_mm_cmpgt_epi32(lo, below), _mm_cmpgt_epi32(hi, below));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(mask + i), _mm_and_si128(_mm_packs_epi16(chosen, chosen), ones));
        },
        [=](int32_t i, int32_t v) { mask[i] = v >= threshold ? 1 : 0; });
}

void RandomRowMaskWeighted(uint8_t* mask, int32_t seed, int32_t count, int32_t stride, int32_t threshold,
                           const int32_t* weights)
{
    const int32_t limit = threshold * 256;
    WalkRow(seed, count, stride, [=](int32_t i, int32_t v) {
        const int32_t w = weights[i];
        mask[i] = (w != 0 && v * w >= limit) ? 1 : 0;
    });
}

void RandomRowMaskWeighted2(uint8_t* mask, int32_t seed, int32_t count, int32_t stride, int32_t threshold,
                            const int32_t* weights1, const int32_t* weights2)
{
    const int32_t limit = threshold * 256;
    WalkRow(seed, count, stride, [=](int32_t i, int32_t v) {
        const int32_t d = (weights1[i] * weights2[i]) >> 8;
        mask[i] = (d != 0 && v * d >= limit) ? 1 : 0;
    });
}

void RandomRowValues(int32_t* values, int32_t seed, int32_t count, int32_t stride)
{
    WalkRowWide(
        seed, count, stride,
        [=](int32_t i, __m128i lo, __m128i hi) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(values + i), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(values + i + 4), hi);
        },
        [=](int32_t i, int32_t v) { values[i] = v; });
}

void RandomRowOffsets(int32_t* values, int32_t seed, int32_t count, int32_t stride)
{
    const __m128i centre = _mm_set1_epi32(16383);
    WalkRowWide(
        seed, count, stride,
        [=](int32_t i, __m128i lo, __m128i hi) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(values + i), _mm_sub_epi32(lo, centre));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(values + i + 4), _mm_sub_epi32(hi, centre));
        },
        [=](int32_t i, int32_t v) { values[i] = v - 16383; });
}

void RandomRowScaled(int32_t* values, int32_t seed, int32_t count, int32_t stride, int32_t base, int32_t range)
{
    if (range < 0 || range > 32767) {
        RandomRowValues(values, seed, count, stride);
        for (int32_t i = 0; i < count; ++i)
            values[i] = base + ((values[i] * range) >> 15);
        return;
    }
    // A draw and the range each fit a signed 16-bit lane with 0 above it, so one multiply-add
    // gives their product, below 2^30.
    const __m128i r = _mm_set1_epi32(range), b = _mm_set1_epi32(base);
    WalkRowWide(
        seed, count, stride,
        [=](int32_t i, __m128i lo, __m128i hi) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(values + i),
                             _mm_add_epi32(b, _mm_srai_epi32(_mm_madd_epi16(lo, r), 15)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(values + i + 4),
                             _mm_add_epi32(b, _mm_srai_epi32(_mm_madd_epi16(hi, r), 15)));
        },
        [=](int32_t i, int32_t v) { values[i] = base + ((v * range) >> 15); });
}
