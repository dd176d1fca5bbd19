// A motion blur box's coverage sums gathered straight into 64-bit totals, for the resampler's
// IntegrateBox.
#pragma once
#include "effects/shared/CoverageSum.h"

#include <cstdint>

#include <emmintrin.h>

// A box's sums gathered straight into 64-bit totals: the colours two lanes at a time, each
// channel times its weight as a 64-bit product shifted down by 16, which is the 32-bit product of
// the row sums wherever that fits (every weight below 2^32 / 255). A row's 32-bit sums cannot wrap
// while it is narrower than 65535 pixels, so adding pixel by pixel gives the row sums' totals.
struct BoxTotals {
    __m128i blueRed = _mm_setzero_si128();
    __m128i greenAlpha = _mm_setzero_si128();
    uint64_t alphaSum = 0;
    uint64_t alphaWeight = 0;
    uint64_t area = 0;

    void Colour(uint32_t p, uint32_t w)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i channels =
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(p)), zero), zero);  // B G R A
        const __m128i weight = _mm_set1_epi32(int32_t(w));
        blueRed = _mm_add_epi64(blueRed, _mm_srli_epi64(_mm_mul_epu32(channels, weight), 16));
        greenAlpha = _mm_add_epi64(greenAlpha, _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(channels, 32), weight), 16));
    }
    // CoverageSum::AddAreaPixelCorner.
    void Corner(uint32_t p, uint32_t a)
    {
        const AlphaShare share = CornerShare(p >> 24, a);
        alphaSum += share.alpha;
        const uint32_t b = share.weight;
        Colour(p, b * 257u);
        alphaWeight += b;
        area += a;
    }
    // CoverageSum::AddAreaPixelEdge.
    void Edge(uint32_t p, uint32_t a)
    {
        const AlphaShare share = EdgeShare(p >> 24, a);
        alphaSum += share.alpha;
        const uint32_t b = share.weight;
        Colour(p, b * 257u);
        alphaWeight += b;
        area += a * 256u;
    }
    // CoverageSum::AddAreaPixel: (c x 65794) >> 8 is (c x 65794 x 256) >> 16.
    void Whole(uint32_t p)
    {
        const uint32_t A = p >> 24;
        if (A == 255u) {
            alphaSum += 65536u;
            Colour(p, 65794u * 256u);
            alphaWeight += 65536u;
        } else {
            alphaSum += (A * 65794u) >> 8;
            Colour(p, A * 65792u);
            alphaWeight += A * 256u;
        }
        area += 65536u;
    }
    void AddTo(CoverageSum* sum) const
    {
        uint64_t lanes[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), blueRed);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes + 2), greenAlpha);
        sum->blue += lanes[0];
        sum->red += lanes[1];
        sum->green += lanes[2];
        sum->alphaSum += alphaSum;
        sum->area += area;
        sum->alphaWeight += alphaWeight;
    }
};
