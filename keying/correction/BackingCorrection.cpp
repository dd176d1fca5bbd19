#include "keying/correction/BackingCorrection.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace keying {
namespace correction {

void BackingCorrection::Prepare(const CntrlRecord& record)
{
    mRecord = record;
    CorrectionClampRecord(mRecord);
    const CntrlRecord& r = mRecord;
    switch (r.backingType) {
    case 0: mDom = 0; mO1 = 1; mO2 = 2; break;
    case 1: mDom = 1; mO1 = 2; mO2 = 0; break;
    default: mDom = 2; mO1 = 1; mO2 = 0; break;
    }
    const int backing[3] = {r.backingRed, r.backingGreen, r.backingBlue};
    const int domB = backing[mDom];
    float dref = float(0.95 * (float(domB) - r.blackGloss - r.matteDensity * float(std::max(backing[mO1], backing[mO2]))));
    if (dref <= 10)
        dref = 10;
    // A black backing has no share to give: the foreground then passes unchanged.
    mHasScale = domB > 0;
    mShare = mHasScale ? dref / float(domB) : 0.0f;
    mGloss = int(r.blackGloss);
}

int BackingCorrection::Excess(const uint8_t* p) const
{
    const int dom = p[2 - mDom];
    const int o = std::max(p[2 - mO1], p[2 - mO2]);
    int e = dom - int16_t(int(mRecord.matteDensity * float(o))) - int16_t(mGloss);
    if (e <= 0)
        return 0;
    return std::min(e, int(mShare * float(dom)));
}

namespace {

inline __m128i ByteLane(__m128i pixels, int byte)
{
    return _mm_and_si128(_mm_srli_epi32(pixels, 8 * byte), _mm_set1_epi32(255));
}
inline __m128i Select(__m128i mask, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
inline __m128i Min32(__m128i a, __m128i b) { return Select(_mm_cmpgt_epi32(a, b), b, a); }
inline __m128i Max32(__m128i a, __m128i b) { return Select(_mm_cmpgt_epi32(a, b), a, b); }
// The low 16 bits, sign-extended: what a 16-bit store keeps.
inline __m128i Short(__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); }

}  // namespace

// Four pixels at a time; every lane works the arithmetic of Excess() and of the correction.
void BackingCorrection::ProcessRows(const CorrectionFrame& f, int32_t firstRow, int32_t rows) const
{
    const __m128i zero = _mm_setzero_si128(), v255 = _mm_set1_epi32(255);
    const __m128 density = _mm_set1_ps(mRecord.matteDensity), share = _mm_set1_ps(mShare);
    const __m128 fOne = _mm_set1_ps(1.0f), f255 = _mm_set1_ps(255.0f);
    const __m128i gloss = _mm_set1_epi32(int16_t(mGloss));
    const __m128 backing[3] = {_mm_set1_ps(float(mRecord.backingBlue)), _mm_set1_ps(float(mRecord.backingGreen)),
                               _mm_set1_ps(float(mRecord.backingRed))};  // by byte
    const int domByte = 2 - mDom, o1Byte = 2 - mO1, o2Byte = 2 - mO2;
    const bool hasScale = mHasScale;
    auto excess = [&](__m128i pixels) {
        const __m128i dom = ByteLane(pixels, domByte);
        const __m128i o = Max32(ByteLane(pixels, o1Byte), ByteLane(pixels, o2Byte));
        const __m128i e = _mm_sub_epi32(_mm_sub_epi32(dom, Short(_mm_cvttps_epi32(_mm_mul_ps(density, _mm_cvtepi32_ps(o))))), gloss);
        const __m128i cap = _mm_cvttps_epi32(_mm_mul_ps(share, _mm_cvtepi32_ps(dom)));
        return _mm_and_si128(_mm_cmpgt_epi32(e, zero), Min32(e, cap));
    };
    for (int32_t y = firstRow; y < firstRow + rows; ++y) {
        const uint8_t* fg = f.foreground + y * f.foregroundStride;
        const uint8_t* ref = f.reference + y * f.referenceStride;
        uint8_t* out = f.output + y * f.outputStride;
        uint8_t* matte = f.matteView != nullptr ? f.matteView + y * f.matteStride : nullptr;
        for (int32_t x = 0; x < f.width; x += 4) {
            const int n = std::min(4, int(f.width - x));
            alignas(16) uint8_t stagedS[16] = {}, stagedC[16] = {}, result[16], grey[16];
            const uint8_t* ps = fg + 4 * x;
            const uint8_t* pc = ref + 4 * x;
            if (n < 4) {
                std::memcpy(stagedS, ps, size_t(n) * 4);
                std::memcpy(stagedC, pc, size_t(n) * 4);
                ps = stagedS;
                pc = stagedC;
            }
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ps));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pc));
            const __m128i referenceExcess = hasScale ? excess(c) : zero;
            const __m128i corrected = _mm_cmpgt_epi32(referenceExcess, zero);
            // u = min(excess / reference excess, 1) where the reference holds backing, else 0.
            __m128 u = _mm_div_ps(_mm_cvtepi32_ps(excess(s)), _mm_cvtepi32_ps(referenceExcess));
            u = _mm_and_ps(_mm_castsi128_ps(corrected), _mm_min_ps(u, fOne));
            __m128i pixels = zero;
            for (int byte = 0; byte < 3; ++byte) {
                const __m128i sb = ByteLane(s, byte);
                const __m128 gap = _mm_sub_ps(backing[byte], _mm_cvtepi32_ps(ByteLane(c, byte)));
                __m128i v = _mm_add_epi32(sb, _mm_cvttps_epi32(_mm_mul_ps(u, gap)));
                v = Min32(_mm_and_si128(v, _mm_cmpgt_epi32(v, zero)), v255);
                pixels = _mm_or_si128(pixels, _mm_slli_epi32(Select(corrected, v, sb), 8 * byte));
            }
            if (n == 4) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), pixels);
            } else {
                _mm_store_si128(reinterpret_cast<__m128i*>(result), pixels);
                std::memcpy(out + 4 * x, result, size_t(n) * 4);
            }
            if (matte != nullptr) {
                const __m128i m = _mm_and_si128(_mm_cvttps_epi32(_mm_mul_ps(u, f255)), v255);
                const __m128i g = _mm_or_si128(_mm_or_si128(m, _mm_slli_epi32(m, 8)), _mm_slli_epi32(m, 16));
                _mm_store_si128(reinterpret_cast<__m128i*>(grey), g);
                std::memcpy(matte + 4 * x, grey, size_t(n) * 4);
            }
        }
    }
}

}  // namespace correction
}  // namespace keying
