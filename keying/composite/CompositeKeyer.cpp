#include "keying/composite/CompositeKeyer.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace keying {
namespace composite {

namespace {

inline int Clamp255(int v) { return v > 255 ? 255 : v; }
inline int Clamp0(int v) { return v < 0 ? 0 : v; }
inline int Max3(int a, int b, int c) { return std::max(a, std::max(b, c)); }

// The parabolic mid-tone bend: 0 and 255 stay in place.
inline int Bend(int x, float g)
{
    return x + int(g / 255 / 255 * float(255 - x) * float(x));
}

// Byte offset of a colour channel (red 0, green 1, blue 2) in a blue-green-red-alpha pixel.
inline int ByteOf(int channel) { return 2 - channel; }

}  // namespace

int CompositeKeyer::RawMatte(int s, int p1, int p2) const
{
    const int k = Max3(mDA[p1 & 255], mDB[p2 & 255], std::min(p1, p2) & 255);
    const int d = s - mMD[k] - mBlackGloss;
    return d <= 0 ? 0 : std::min(d, int(mLimit[s & 255]));
}

int CompositeKeyer::SampleScale(int raw) const
{
    return (mSampleScale * raw + 255) >> 8;
}

void CompositeKeyer::PrePass(CntrlRecord& record, bool preview, int32_t frameWidth)
{
    mRecord = record;
    CompositeClampRecord(mRecord);
    const CntrlRecord& r = mRecord;

    // P1: the clean-up split between foreground and background.
    cleanFg = 4 * r.cleanUp;
    cleanBg = 3 * r.cleanUp;
    if (r.cleanUpBalance > 50)
        cleanFg = float((100 - r.cleanUpBalance) * cleanFg * 0.02);
    else if (r.cleanUpBalance < 50)
        cleanBg = float(r.cleanUpBalance * cleanBg * 0.02);
    mBgGain = r.bgLevelBalance + cleanBg;

    switch (r.backingType) {
    case kRedBacking: mS = kRed; mP1 = kBlue; mP2 = kGreen; break;
    case kGreenBacking: mS = kGreen; mP1 = kRed; mP2 = kBlue; break;
    default: mS = kBlue; mP1 = kRed; mP2 = kGreen; break;
    }
    mBlackGloss = int(r.blackGloss);

    // P2: the 256-entry tables.
    for (int i = 0; i < 256; ++i) {
        const int o = 255 - i;
        mMD[i] = uint8_t(Clamp255(int(float(i) * r.matteDensity)));
        mDA[i] = uint8_t(Clamp255(int(float(i) * r.densityA)));
        mDB[i] = uint8_t(Clamp255(int(float(i) * r.densityB)));
        mLowered[i] = int16_t(i - int(float(255 - i) * r.blackGloss2 / 255));
        const int c = i + int(r.blackBalance * float(o) / 255);
        mFlare[i] = uint8_t(Clamp255(Clamp0(int(r.whiteBalance * float(Bend(c, r.grayBalance))))));
        mG13[i] = uint8_t(int(float(i) * r.gate13));
        mG13C[i] = uint8_t(int(float(i) * (1 - r.gate13)));
        mG2[i] = uint8_t(int(float(i) * r.gate2));
        for (int ch = 0; ch < 3; ++ch) {
            mFgBlack[ch][i] = int16_t(int(r.fgBlack[ch] * float(o) / 255));
            mFg[ch][i] = uint8_t(Clamp255(Clamp0(int(float(Bend(i, r.fgGamma[ch])) * r.fgLevel[ch]))));
            const int j = Clamp0(int(r.bgBlack[ch] * float(o) / 255 + float(i)));
            mBackground[ch][i] = uint8_t(Clamp255(Clamp0(int(float(Bend(j, r.bgGamma[ch])) * r.bgLevel[ch]))));
        }
    }

    // P3: the backing reference, its backing channel lowered by Black Gloss 2.
    int backing[3] = {r.backingRed, r.backingGreen, r.backingBlue};
    const int sb = backing[mS];
    backing[mS] = std::max(0, sb - int(r.blackGloss2 * float(255 - sb) / 255));
    const int sref = backing[mS];

    // P4, P5: the raw matte of the backing itself, and the level that counts as full matte.
    const int kb = Max3(mDA[backing[mP1]], mDB[backing[mP2]], std::min(backing[mP1], backing[mP2]));
    const float rawB = float(sref) - r.blackGloss - float(mMD[kb]);
    mBackingMatteLevel = r.shadowNoise * rawB;
    if (mBackingMatteLevel < 1)
        mBackingMatteLevel = 1;
    record.backingMatteLevel = mBackingMatteLevel;
    // A backing channel of 0 has no matte to limit: the ceiling then follows the pixel.
    const float limitRatio = sref > 0 ? mBackingMatteLevel / float(sref) : 1.0f;
    mLimitRatio = limitRatio;
    mMatteScale = 255 / mBackingMatteLevel;
    mSampleScale = int32_t(65280 / mBackingMatteLevel);

    // P6: the matte-indexed tables and the ceiling.
    for (int i = 0; i < 256; ++i)
        mLimit[i] = int16_t(int(float(i) * limitRatio) + 1);
    for (int raw = 0; raw <= 256; ++raw)
        mMatteOfRaw[raw] = int32_t(float(raw) * mMatteScale);
    for (int m = 0; m < 512; ++m)
        mGained[m] = uint8_t(Clamp255(int(float(m) * mBgGain)));
    const float screen[3] = {r.screenRed, r.screenGreen, r.screenBlue};
    for (int ch = 0; ch < 3; ++ch) {
        const float unit = (float(backing[ch]) - screen[ch]) / 255;
        mScreenUnit[ch] = unit;
        for (int k = 0; k < 512; ++k)
            mScreen[ch][k] = int16_t(Clamp255(Clamp0(int(unit * float(k)))));
    }

    // The sizing factor: the preview is a third-of-a-frame picture; a render's grows with its
    // width up to a 720-pixel frame, and stays capped at 1 beyond.
    float c = preview ? r.sizing * 0.44444445f : float(frameWidth) * r.sizing / 720;
    mSizing = c > 1.0f ? 1.0f : c;

    mAnyFgSaturation = r.fgSaturation[0] != 1.0f || r.fgSaturation[1] != 1.0f || r.fgSaturation[2] != 1.0f;
    mAnyBgSaturation = r.bgSaturation[0] != 1.0f || r.bgSaturation[1] != 1.0f || r.bgSaturation[2] != 1.0f;
    mAnyFgBlack = r.fgBlack[0] != 0 || r.fgBlack[1] != 0 || r.fgBlack[2] != 0;

    mLoweredIsIdentity = mDensitiesAreIdentity = mFgIsIdentity = mBackgroundIsIdentity = mFlareIsPlain = true;
    mGatesArePlain = true;
    for (int i = 0; i < 256; ++i) {
        mGatesArePlain = mGatesArePlain && mG13[i] == i && mG13C[i] == 0 && mG2[i] == 0;
        mFlareIsPlain = mFlareIsPlain && mFlare[i] == i && mG13[i] == i && mG13C[i] == 0 && mG2[i] == 0;
        mLoweredIsIdentity = mLoweredIsIdentity && mLowered[i] == i;
        mDensitiesAreIdentity = mDensitiesAreIdentity && mMD[i] == i && mDA[i] == i && mDB[i] == i;
        for (int ch = 0; ch < 3; ++ch) {
            mFgIsIdentity = mFgIsIdentity && mFg[ch][i] == i;
            mBackgroundIsIdentity = mBackgroundIsIdentity && mBackground[ch][i] == i;
        }
    }
}

namespace {

// trunc(m / 255 x v) for mattes and channel values 0-255: the background's share, the same for
// every record.
struct WeightTable {
    uint8_t share[256][256];
    WeightTable()
    {
        for (int m = 0; m < 256; ++m) {
            const float weight = float(m) / 255;
            for (int v = 0; v < 256; ++v)
                share[m][v] = uint8_t(int(weight * float(v)));
        }
    }
};

const WeightTable& Weights()
{
    static const WeightTable table;
    return table;
}

}  // namespace

void CompositeKeyer::ProcessRows(const CompositeFrame& f, int32_t firstRow, int32_t rows) const
{
    if (!f.preview && !mAnyFgSaturation && !mAnyFgBlack && !mAnyBgSaturation) {
        switch (mS) {
        case kRed: KeyRowsWide<kRed, kBlue, kGreen>(f, firstRow, rows); break;
        case kGreen: KeyRowsWide<kGreen, kRed, kBlue>(f, firstRow, rows); break;
        default: KeyRowsWide<kBlue, kRed, kGreen>(f, firstRow, rows); break;
        }
        return;
    }
    switch (mS) {
    case kRed: KeyRows<kRed, kBlue, kGreen>(f, firstRow, rows); break;
    case kGreen: KeyRows<kGreen, kRed, kBlue>(f, firstRow, rows); break;
    default: KeyRows<kBlue, kRed, kGreen>(f, firstRow, rows); break;
    }
}

namespace {

// Four 32-bit lanes; SSE2 has no 32-bit min, max or select of its own.
inline __m128i Select(__m128i mask, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
inline __m128i Min32(__m128i a, __m128i b) { return Select(_mm_cmpgt_epi32(a, b), b, a); }
inline __m128i Max32(__m128i a, __m128i b) { return Select(_mm_cmpgt_epi32(a, b), a, b); }
inline __m128i Clamp0V(__m128i v) { return _mm_and_si128(v, _mm_cmpgt_epi32(v, _mm_setzero_si128())); }
inline __m128i AbsV(__m128i v)
{
    const __m128i sign = _mm_srai_epi32(v, 31);
    return _mm_sub_epi32(_mm_xor_si128(v, sign), sign);
}
// trunc(f x v), as int(f * float(v)) does it.
inline __m128i TruncMul(__m128 f, __m128i v) { return _mm_cvttps_epi32(_mm_mul_ps(f, _mm_cvtepi32_ps(v))); }

// Table entries of four indices (each within the table, so below 65536).
template <typename T>
inline __m128i Gather(const T* table, __m128i index)
{
    return _mm_setr_epi32(table[_mm_extract_epi16(index, 0)], table[_mm_extract_epi16(index, 2)],
                          table[_mm_extract_epi16(index, 4)], table[_mm_extract_epi16(index, 6)]);
}

inline __m128i ByteLane(__m128i pixels, int byte)
{
    return _mm_and_si128(_mm_srli_epi32(pixels, 8 * byte), _mm_set1_epi32(255));
}

}  // namespace

template <int S, int P1, int P2>
void CompositeKeyer::KeyRowsWide(const CompositeFrame& f, int32_t firstRow, int32_t rows) const
{
    const CntrlRecord& r = mRecord;
    const int32_t width = f.width;
    const __m128i zero = _mm_setzero_si128(), v255 = _mm_set1_epi32(255), v511 = _mm_set1_epi32(511);
    const __m128i one = _mm_set1_epi32(1), gloss = _mm_set1_epi32(mBlackGloss);
    const __m128 f255 = _mm_set1_ps(255.0f), fOne = _mm_set1_ps(1.0f);
    const __m128 limitRatio = _mm_set1_ps(mLimitRatio), matteScale = _mm_set1_ps(mMatteScale);
    const __m128 sampleScale = _mm_set1_ps(float(mSampleScale)), sizing = _mm_set1_ps(mSizing);
    const __m128 clean = _mm_set1_ps(cleanFg), gain = _mm_set1_ps(mBgGain);
    const __m128 unit[3] = {_mm_set1_ps(mScreenUnit[0]), _mm_set1_ps(mScreenUnit[1]), _mm_set1_ps(mScreenUnit[2])};
    const __m128i testColour[3] = {_mm_set1_epi32(int(r.bgTestRed)), _mm_set1_epi32(int(r.bgTestGreen)),
                                   _mm_set1_epi32(int(r.bgTestBlue))};
    const int fgMatteSource = r.fgMatteSource, bgMatteSource = r.bgMatteSource;
    const bool fgMatteInvert = r.fgMatteInvert != 0, bgMatteInvert = r.bgMatteInvert != 0;
    const bool matteOnly = r.matteOnly != 0, matteOutEnable = r.matteOutEnable != 0;
    const bool matteOutInvert = r.matteOutInvert != 0, bgTest = r.bgTestEnabled != 0;
    const bool sized = mSizing != 0, cleaning = cleanFg != 0;
    const bool loweredIsIdentity = mLoweredIsIdentity, densitiesAreIdentity = mDensitiesAreIdentity;
    const bool fgIsIdentity = mFgIsIdentity, backgroundIsIdentity = mBackgroundIsIdentity;
    const bool flareIsPlain = mFlareIsPlain, gatesArePlain = mGatesArePlain;
    const __m128i lastX = _mm_set1_epi32(width - 1);
    const int sByte = ByteOf(S), p1Byte = ByteOf(P1), p2Byte = ByteOf(P2);

    // The raw matte of s against p1 and p2: the difference above the densities and the gloss,
    // up to the ceiling of s (s is above 0 wherever the difference is).
    auto raw = [&](__m128i s, __m128i p1, __m128i p2) {
        const __m128i k = densitiesAreIdentity
                              ? Max32(p1, p2)
                              : Gather(mMD, Max32(Max32(Gather(mDA, p1), Gather(mDB, p2)), Min32(p1, p2)));
        const __m128i d = _mm_sub_epi32(_mm_sub_epi32(s, k), gloss);
        const __m128i limit = _mm_add_epi32(TruncMul(limitRatio, s), one);
        return _mm_and_si128(_mm_cmpgt_epi32(d, zero), Min32(d, limit));
    };

    // Sizing reads each neighbour's matte as an eyedropper sample sees it: one row of them, with
    // a spare entry before the first pixel and room for a whole last group of four.
    std::vector<int32_t> samples(sized ? size_t(width) + 8 : 0);

    for (int32_t y = firstRow; y < firstRow + rows; ++y) {
        const uint8_t* a = f.imageA + y * f.strideA;
        const uint8_t* b = f.imageB + y * f.strideB;
        uint8_t* out = f.output + y * f.outputStride;

        if (sized) {
            for (int32_t x = 0; x < width; x += 4) {
                alignas(16) uint8_t staged[16] = {};
                const int n = std::min(4, int(width - x));
                const uint8_t* pa = a + 4 * x;
                if (n < 4) {
                    std::memcpy(staged, pa, size_t(n) * 4);
                    pa = staged;
                }
                const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa));
                const __m128i m = raw(ByteLane(px, sByte), ByteLane(px, p1Byte), ByteLane(px, p2Byte));
                const __m128i scaled = _mm_srai_epi32(
                    _mm_add_epi32(_mm_cvttps_epi32(_mm_mul_ps(sampleScale, _mm_cvtepi32_ps(m))), v255), 8);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(samples.data() + 1 + x), scaled);
            }
        }

        for (int32_t x = 0; x < width; x += 4) {
            const int n = std::min(4, int(width - x));
            alignas(16) uint8_t stagedA[16], stagedB[16], stagedOut[16];
            const uint8_t* pa = a + 4 * x;
            const uint8_t* pb = b + 4 * x;
            uint8_t* po = out + 4 * x;
            if (n < 4) {
                std::memset(stagedA, 0, 16);
                std::memset(stagedB, 0, 16);
                std::memset(stagedOut, 0, 16);
                std::memcpy(stagedA, pa, size_t(n) * 4);
                std::memcpy(stagedB, pb, size_t(n) * 4);
                std::memcpy(stagedOut, po, size_t(n) * 4);
                pa = stagedA;
                pb = stagedB;
                po = stagedOut;
            }
            const __m128i pxA = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa));
            const __m128i pxB = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb));
            __m128i ch[3] = {ByteLane(pxA, 2), ByteLane(pxA, 1), ByteLane(pxA, 0)};

            // 1-2: the raw matte from the lowered backing channel, then to scale.
            const __m128i sLowered = loweredIsIdentity ? ch[S] : Gather(mLowered, ch[S]);
            ch[S] = sLowered;
            __m128i m = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(raw(sLowered, ch[P1], ch[P2])), matteScale));

            // 3: sizing, not at the row's ends.
            if (sized) {
                const __m128i xs = _mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3));
                const __m128i inner = _mm_and_si128(_mm_cmpgt_epi32(xs, zero), _mm_cmplt_epi32(xs, lastX));
                const __m128i nl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples.data() + x));
                const __m128i nr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples.data() + x + 2));
                const __m128i spread = Max32(AbsV(_mm_sub_epi32(m, nl)), AbsV(_mm_sub_epi32(m, nr)));
                m = _mm_add_epi32(m, _mm_and_si128(inner, TruncMul(sizing, spread)));
            }

            // 4: a holdout matte from an image's alpha.
            if (fgMatteSource != 0) {
                __m128i h = _mm_srli_epi32(fgMatteSource == 1 ? pxA : pxB, 24);
                if (fgMatteInvert)
                    h = _mm_sub_epi32(v255, h);
                m = Min32(m, h);
            }

            // 5: the backing colour removed in proportion to the matte (the tables' first
            // entries are 0, so a matte of 0 removes nothing).
            const __m128i mi = Min32(m, v511);
            const __m128 mif = _mm_cvtepi32_ps(mi);
            for (int c = 0; c < 3; ++c) {
                const __m128i screen = Min32(Clamp0V(_mm_cvttps_epi32(_mm_mul_ps(unit[c], mif))), v255);
                const __m128i removed = Clamp0V(_mm_sub_epi32(ch[c], screen));
                // Only a lowered backing channel can be below 0, and it stays so under a matte of 0.
                ch[c] = c == S && !loweredIsIdentity ? Select(_mm_cmpeq_epi32(m, zero), ch[c], removed) : removed;
            }

            // 6: flare suppression of the backing channel. A backing channel below 0 (lowered,
            // with no matte) comes out 0 whatever the flare, so its table index is taken at 0.
            {
                const __m128i q1 = ch[P1], q2 = ch[P2], s = ch[S];
                const __m128i below = _mm_cmplt_epi32(q1, q2);
                const __m128i gap = AbsV(_mm_sub_epi32(q1, q2));
                __m128i fl;
                if (flareIsPlain) {
                    fl = _mm_sub_epi32(_mm_sub_epi32(s, q2), _mm_and_si128(below, gap));
                } else if (gatesArePlain) {
                    fl = _mm_sub_epi32(_mm_sub_epi32(Gather(mFlare, Clamp0V(s)), q2), _mm_and_si128(below, gap));
                } else {
                    fl = _mm_sub_epi32(Gather(mFlare, Clamp0V(s)), Gather(mG13, q2));
                    fl = _mm_sub_epi32(fl, Gather(mG13C, Select(below, q1, q2)));
                    fl = _mm_sub_epi32(fl, Select(below, Gather(mG13, gap), Gather(mG2, gap)));
                }
                ch[S] = Clamp0V(_mm_sub_epi32(s, Clamp0V(fl)));
            }

            // 9: foreground level and gamma.
            if (!fgIsIdentity)
                for (int c = 0; c < 3; ++c)
                    ch[c] = Gather(mFg[c], Min32(ch[c], v255));

            // 10: clean-up and the background matte.
            const __m128i gained = Min32(_mm_cvttps_epi32(_mm_mul_ps(mif, gain)), v255);
            const __m128i matteZero = _mm_cmpeq_epi32(m, zero);
            if (bgMatteSource == 0) {
                if (cleaning) {
                    const __m128 t = _mm_div_ps(_mm_mul_ps(_mm_cvtepi32_ps(m), clean), f255);
                    const __m128 keep = _mm_andnot_ps(_mm_cmpgt_ps(t, fOne), _mm_sub_ps(fOne, t));
                    for (int c = 0; c < 3; ++c)
                        ch[c] = TruncMul(keep, ch[c]);
                }
                m = _mm_andnot_si128(matteZero, gained);
            } else {
                __m128i q = _mm_srli_epi32(bgMatteSource == 1 ? pxA : pxB, 24);
                if (bgMatteInvert)
                    q = _mm_sub_epi32(v255, q);
                const __m128i e = Max32(TruncMul(clean, m), q);
                const __m128 keep = _mm_div_ps(_mm_cvtepi32_ps(Clamp0V(_mm_sub_epi32(v255, e))), f255);
                for (int c = 0; c < 3; ++c)
                    ch[c] = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(ch[c]), keep));
                m = Max32(_mm_andnot_si128(matteZero, gained), q);
            }

            // 11: the background through the matte (a matte of 0 adds nothing).
            const __m128 weight = _mm_div_ps(_mm_cvtepi32_ps(m), f255);
            if (bgTest) {
                for (int c = 0; c < 3; ++c)
                    ch[c] = _mm_add_epi32(ch[c], TruncMul(weight, testColour[c]));
            } else {
                __m128i bg[3] = {ByteLane(pxB, 2), ByteLane(pxB, 1), ByteLane(pxB, 0)};
                for (int c = 0; c < 3; ++c) {
                    if (!backgroundIsIdentity)
                        bg[c] = Gather(mBackground[c], bg[c]);
                    ch[c] = _mm_add_epi32(ch[c], TruncMul(weight, bg[c]));
                }
            }

            // 12: out.
            const __m128i shown = matteOutInvert ? _mm_sub_epi32(v255, m) : m;
            __m128i pixels;
            if (matteOnly) {
                const __m128i grey = _mm_and_si128(shown, v255);
                const __m128i keptAlpha = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(po)),
                                                        _mm_set1_epi32(int32_t(0xFF000000u)));
                pixels = _mm_or_si128(_mm_or_si128(grey, _mm_slli_epi32(grey, 8)),
                                      _mm_or_si128(_mm_slli_epi32(grey, 16), keptAlpha));
            } else {
                // Channels are at least 0 here; the packs saturate them at 255 and interleave the
                // four pixels' blue, green, red and alpha.
                const __m128i alpha = matteOutEnable ? shown : zero;
                const __m128i blueGreen = _mm_packs_epi32(ch[2], ch[1]);
                const __m128i redAlpha = _mm_packs_epi32(ch[0], alpha);
                const __m128i blueRed = _mm_unpacklo_epi16(blueGreen, redAlpha);
                const __m128i greenAlpha = _mm_unpackhi_epi16(blueGreen, redAlpha);
                pixels = _mm_packus_epi16(_mm_unpacklo_epi16(blueRed, greenAlpha), _mm_unpackhi_epi16(blueRed, greenAlpha));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(po), pixels);
            if (n < 4)
                std::memcpy(out + 4 * x, stagedOut, size_t(n) * 4);
        }
    }
}

// One band of rows with the channel roles fixed: S the backing channel, P1 and P2 the others.
template <int S, int P1, int P2>
void CompositeKeyer::KeyRows(const CompositeFrame& f, int32_t firstRow, int32_t rows) const
{
    const CntrlRecord& r = mRecord;
    const int sByte = ByteOf(S), p1Byte = ByteOf(P1), p2Byte = ByteOf(P2);
    const int32_t width = f.width;
    const float fgSat[3] = {r.fgSaturation[0], r.fgSaturation[1], r.fgSaturation[2]};
    const float bgSat[3] = {r.bgSaturation[0], r.bgSaturation[1], r.bgSaturation[2]};
    const float fgBlack[3] = {r.fgBlack[0], r.fgBlack[1], r.fgBlack[2]};
    const int testColour[3] = {int(r.bgTestRed), int(r.bgTestGreen), int(r.bgTestBlue)};
    const int fgMatteSource = r.fgMatteSource, bgMatteSource = r.bgMatteSource;
    const bool fgMatteInvert = r.fgMatteInvert != 0, bgMatteInvert = r.bgMatteInvert != 0;
    const bool matteOnly = r.matteOnly != 0, matteOutEnable = r.matteOutEnable != 0;
    const bool matteOutInvert = r.matteOutInvert != 0, bgTest = r.bgTestEnabled != 0;
    const bool preview = f.preview;
    const float sizing = mSizing, cleanForeground = cleanFg;
    const bool anyFgSaturation = mAnyFgSaturation, anyBgSaturation = mAnyBgSaturation, anyFgBlack = mAnyFgBlack;
    const int gloss = mBlackGloss;
    const bool loweredIsIdentity = mLoweredIsIdentity, densitiesAreIdentity = mDensitiesAreIdentity;
    const bool fgIsIdentity = mFgIsIdentity, backgroundIsIdentity = mBackgroundIsIdentity;
    const bool flareIsPlain = mFlareIsPlain;
    const uint8_t(*share)[256] = Weights().share;

    for (int32_t y = firstRow; y < firstRow + rows; ++y) {
        const uint8_t* a = f.imageA + y * f.strideA;
        const uint8_t* b = f.imageB + y * f.strideB;
        uint8_t* out = f.output + y * f.outputStride;
        uint8_t* matteRow = f.matte != nullptr ? f.matte + y * f.matteStride : nullptr;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* pa = a + 4 * x;
            const uint8_t* pb = b + 4 * x;
            int ch[3] = {pa[2], pa[1], pa[0]};

            // 1-2: the raw matte from the lowered backing channel, then to scale.
            const int sLowered = loweredIsIdentity ? ch[S] : mLowered[ch[S]];
            ch[S] = sLowered;
            const int d = densitiesAreIdentity
                              ? sLowered - std::max(ch[P1], ch[P2]) - gloss
                              : sLowered - mMD[Max3(mDA[ch[P1]], mDB[ch[P2]], std::min(ch[P1], ch[P2]))] - gloss;
            int m = d <= 0 ? 0 : mMatteOfRaw[std::min(d, int(mLimit[sLowered]))];

            // 3: sizing widens the matte toward the larger difference to a neighbour.
            if (sizing != 0 && x > 0 && x < width - 1) {
                const uint8_t* left = pa - 4;
                const uint8_t* right = pa + 4;
                const int nl = SampleScale(RawMatte(left[sByte], left[p1Byte], left[p2Byte]));
                const int nr = SampleScale(RawMatte(right[sByte], right[p1Byte], right[p2Byte]));
                m = m + int(sizing * float(std::max(std::abs(m - nl), std::abs(m - nr))));
            }

            // 4: a holdout matte from an image's alpha.
            if (fgMatteSource != 0) {
                int h = fgMatteSource == 1 ? pa[3] : pb[3];
                if (fgMatteInvert)
                    h = 255 - h;
                m = std::min(m, h);
            }

            // 5: the backing colour removed in proportion to the matte; a matte beyond the
            // table's end takes its last entry.
            const int mi = m > 511 ? 511 : m;
            if (m != 0) {  // the tables' first entries are 0
                ch[0] = Clamp0(ch[0] - mScreen[0][mi]);
                ch[1] = Clamp0(ch[1] - mScreen[1][mi]);
                ch[2] = Clamp0(ch[2] - mScreen[2][mi]);
            }

            // 6: flare suppression of the backing channel. When P1 < P2 the flare is
            // FLARE[S] - G13C[P1] - G13[P2] - G13[P2 - P1], else FLARE[S] - G13[P2] - G13C[P2] -
            // G2[P1 - P2]: written without a branch, as the two channels near the backing take
            // either order at random.
            {
                const int q1 = ch[P1], q2 = ch[P2], s = ch[S];
                const bool below = q1 < q2;
                const int gap = below ? q2 - q1 : q1 - q2;
                const int fl = flareIsPlain ? s - q2 - (below ? gap : 0)
                                            : mFlare[s < 0 ? 0 : s] - mG13[q2] - mG13C[below ? q1 : q2] - (below ? mG13[gap] : mG2[gap]);
                ch[S] = Clamp0(s - Clamp0(fl));
            }

            // 7: foreground saturation against the luma.
            if (anyFgSaturation) {
                const float luma = float(0.299 * ch[0] + 0.587 * ch[1] + 0.114 * ch[2]);
                for (int c = 0; c < 3; ++c)
                    if (fgSat[c] != 1.0f)
                        ch[c] = Clamp255(Clamp0(int(fgSat[c] * float(ch[c]) + (1 - fgSat[c]) * luma)));
            }

            // 8: foreground black lift where the foreground shows.
            if (anyFgBlack) {
                const float w = m <= 255 ? float(255 - m) / 255 : 0.0f;
                for (int c = 0; c < 3; ++c)
                    if (fgBlack[c] != 0)
                        ch[c] = Clamp0(ch[c] + int(float(mFgBlack[c][ch[c]]) * w));
            }

            // 9: foreground level and gamma.
            if (!fgIsIdentity) {
                ch[0] = mFg[0][Clamp255(ch[0])];
                ch[1] = mFg[1][Clamp255(ch[1])];
                ch[2] = mFg[2][Clamp255(ch[2])];
            }

            // 10: clean-up and the background matte.
            bool background = true;
            if (bgMatteSource == 0) {
                if (cleanForeground != 0) {
                    const float t = float(m) * cleanForeground / 255;
                    const float keep = t > 1 ? 0.0f : 1 - t;
                    for (int c = 0; c < 3; ++c)
                        ch[c] = int(keep * float(ch[c]));
                }
                if (m == 0)
                    background = false;
                else
                    m = mGained[mi];
            } else {
                int q = bgMatteSource == 1 ? pa[3] : pb[3];
                if (bgMatteInvert)
                    q = 255 - q;
                const int e = std::max(int(cleanForeground * float(m)), q);
                const float keep = float(Clamp0(255 - e)) / 255;
                for (int c = 0; c < 3; ++c)
                    ch[c] = int(float(ch[c]) * keep);
                if (m != 0)
                    m = mGained[mi];
                m = std::max(m, q);
            }

            // 11: the background through the matte.
            if (background && m != 0) {
                int bg[3];
                if (bgTest) {
                    bg[0] = testColour[0];
                    bg[1] = testColour[1];
                    bg[2] = testColour[2];
                    const float weight = float(m) / 255;
                    for (int c = 0; c < 3; ++c)
                        ch[c] += int(weight * float(bg[c]));
                } else {
                    bg[0] = pb[2];
                    bg[1] = pb[1];
                    bg[2] = pb[0];
                    if (anyBgSaturation) {
                        const float luma = float(0.299 * bg[0] + 0.587 * bg[1] + 0.114 * bg[2]);
                        for (int c = 0; c < 3; ++c)
                            if (bgSat[c] != 1.0f)
                                bg[c] = Clamp255(Clamp0(int(bgSat[c] * float(bg[c]) + (1 - bgSat[c]) * luma)));
                    }
                    const uint8_t* weighted = share[m];
                    if (backgroundIsIdentity) {
                        ch[0] += weighted[bg[0]];
                        ch[1] += weighted[bg[1]];
                        ch[2] += weighted[bg[2]];
                    } else {
                        ch[0] += weighted[mBackground[0][bg[0]]];
                        ch[1] += weighted[mBackground[1][bg[1]]];
                        ch[2] += weighted[mBackground[2][bg[2]]];
                    }
                }
            }

            // 12: out.
            uint8_t* po = out + 4 * x;
            if (preview) {
                po[0] = uint8_t(Clamp255(ch[2]));
                po[1] = uint8_t(Clamp255(ch[1]));
                po[2] = uint8_t(Clamp255(ch[0]));
                if (matteRow != nullptr) {
                    uint8_t* pm = matteRow + 4 * x;
                    pm[0] = pm[1] = pm[2] = uint8_t(m);
                }
            } else {
                const int shown = matteOutInvert ? 255 - m : m;
                if (matteOnly) {
                    po[0] = po[1] = po[2] = uint8_t(shown);
                } else {
                    po[0] = uint8_t(Clamp255(ch[2]));
                    po[1] = uint8_t(Clamp255(ch[1]));
                    po[2] = uint8_t(Clamp255(ch[0]));
                    po[3] = uint8_t(matteOutEnable ? shown : 0);
                }
            }
        }
    }
}

}  // namespace composite
}  // namespace keying
