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
    // Opaque boxes' colour sums (B G R A) and area, kept apart by Corners and AddOpaque. A box of
    // four or six pixels adds less than 2^19 to each, and one pixel's totals take at most sixteen
    // boxes: 32 bits hold them, and a 32-bit build adds them without carries.
    __m128i opaqueColours = _mm_setzero_si128();
    uint32_t opaqueArea = 0;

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
    // The corners t[0], t[1], b[0], b[1] in one register, and whether all four are opaque.
    static inline __attribute__((always_inline)) __m128i CornerPixels(const uint32_t* t, const uint32_t* b)
    {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
    }
    static inline __attribute__((always_inline)) bool AllOpaque(__m128i pixels)
    {
        const __m128i opaque = _mm_cmpeq_epi32(_mm_or_si128(pixels, _mm_set1_epi32(0x00FFFFFF)), _mm_set1_epi32(-1));
        return _mm_movemask_epi8(opaque) == 0xFFFF;
    }
    // The top and bottom pairs' 16-bit colour sums, widened into the opaque corners' sums (B G R A).
    inline __attribute__((always_inline)) void AddOpaqueSums(__m128i sTop, __m128i sBottom)
    {
        const __m128i zero = _mm_setzero_si128();
        opaqueColours = _mm_add_epi32(
            opaqueColours, _mm_add_epi32(_mm_add_epi32(_mm_unpacklo_epi16(sTop, zero), _mm_unpackhi_epi16(sTop, zero)),
                                         _mm_add_epi32(_mm_unpacklo_epi16(sBottom, zero),
                                                       _mm_unpackhi_epi16(sBottom, zero))));
    }
    // (c x a x 257) >> 16 for four opaque corners whose areas are below 65536, given as 16-bit
    // lanes (the top pair's [left x 4, right x 4], then the bottom pair's): each byte paired with
    // itself is c x 257, so one high product a row pair.
    inline __attribute__((always_inline)) void AddHighProducts(__m128i pixels, __m128i topAreas, __m128i bottomAreas)
    {
        AddOpaqueSums(_mm_mulhi_epu16(_mm_unpacklo_epi8(pixels, pixels), topAreas),
                      _mm_mulhi_epu16(_mm_unpackhi_epi8(pixels, pixels), bottomAreas));
    }
    // The four corners of a box two pixels wide and two high, top row t, bottom row b from column
    // 0. Opaque corners weigh their colours by a x 257 alone, and c x a x 257 stays below 2^32, so
    // (c x w) >> 16 is c x (w >> 16) + mulhi(c, w & 65535) in 16-bit lanes, all four at once, or
    // mulhi(c x 257, a) while every area is below 65536 (all but a whole top-left corner). The
    // pixels are read two by two, their weights made in lanes and their sums kept in 32 bits until
    // AddTo: a box adds less than 2^19 to a lane.
    inline __attribute__((always_inline)) void Corners(const uint32_t* t, const uint32_t* b, uint32_t wl, uint32_t wr, uint32_t wt, uint32_t wb)
    {
        const __m128i pixels = CornerPixels(t, b);
        if (!AllOpaque(pixels)) {
            Corner(t[0], wl * wt);
            Corner(t[1], wr * wt);
            Corner(b[0], wl * wb);
            Corner(b[1], wr * wb);
            return;
        }
        const __m128i zero = _mm_setzero_si128();
        // wl wr wl wr times wt wt wb wb, each below 2^9, by madd of 16-bit halves.
        const __m128i across = _mm_unpacklo_epi16(_mm_cvtsi32_si128(int32_t(wl | wr << 16)), zero);
        const __m128i down = _mm_unpacklo_epi16(_mm_cvtsi32_si128(int32_t(wt | wb << 16)), zero);
        const __m128i areas = _mm_madd_epi16(_mm_unpacklo_epi64(across, across), _mm_unpacklo_epi32(down, down));
        if ((wl & wt) != 256u) {
            // Every area below 65536, in the low half of its lane.
            const __m128i top = _mm_unpacklo_epi64(areas, areas), bottom = _mm_unpackhi_epi64(areas, areas);
            AddHighProducts(pixels, _mm_shufflehi_epi16(_mm_shufflelo_epi16(top, 0x00), 0xAA),
                            _mm_shufflehi_epi16(_mm_shufflelo_epi16(bottom, 0x00), 0xAA));
            opaqueArea += (wl + wr) * (wt + wb);
            return;
        }
        const __m128i w = _mm_add_epi32(_mm_slli_epi32(areas, 8), areas);  // a x 257
        // A pixel's weight in each of its four channel lanes: low halves, then high halves.
        const __m128i wTop = _mm_unpacklo_epi32(w, w), wBottom = _mm_unpackhi_epi32(w, w);
        const __m128i lowTop = _mm_shufflehi_epi16(_mm_shufflelo_epi16(wTop, 0x00), 0x00);
        const __m128i highTop = _mm_shufflehi_epi16(_mm_shufflelo_epi16(wTop, 0x55), 0x55);
        const __m128i lowBottom = _mm_shufflehi_epi16(_mm_shufflelo_epi16(wBottom, 0x00), 0x00);
        const __m128i highBottom = _mm_shufflehi_epi16(_mm_shufflelo_epi16(wBottom, 0x55), 0x55);
        const __m128i top = _mm_unpacklo_epi8(pixels, zero), bottom = _mm_unpackhi_epi8(pixels, zero);
        const __m128i sTop = _mm_add_epi16(_mm_mullo_epi16(top, highTop), _mm_mulhi_epu16(top, lowTop));
        const __m128i sBottom = _mm_add_epi16(_mm_mullo_epi16(bottom, highBottom), _mm_mulhi_epu16(bottom, lowBottom));
        AddOpaqueSums(sTop, sBottom);
        opaqueArea += (wl + wr) * (wt + wb);
    }
    // Corners for areas below 65536, given as 16-bit lanes: the top pair's [left x 4, right x 4]
    // and the bottom pair's, and their total. Each byte paired with itself is c x 257, so
    // (c x a x 257) >> 16 is one high product. False, with nothing added, unless all four pixels are
    // opaque.
    inline __attribute__((always_inline)) bool OpaqueCorners(const uint32_t* t, const uint32_t* b, __m128i topAreas,
                                                             __m128i bottomAreas, uint32_t area)
    {
        const __m128i pixels = CornerPixels(t, b);
        if (!AllOpaque(pixels))
            return false;
        AddHighProducts(pixels, topAreas, bottomAreas);
        opaqueArea += area;
        return true;
    }
    // Colour sums of two opaque pixels of area weights ap and aq (at most 65536, so that no pixel
    // is whole), B G R A in 32-bit lanes; the products as in Corners.
    static __m128i OpaquePair(uint32_t p, uint32_t q, uint32_t ap, uint32_t aq)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i channels = _mm_unpacklo_epi8(_mm_set_epi32(0, 0, int32_t(q), int32_t(p)), zero);
        const __m128i w = _mm_set_epi32(int32_t(aq * 257u), int32_t(aq * 257u), int32_t(ap * 257u), int32_t(ap * 257u));
        const __m128i low = _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, 0x00), 0x00);
        const __m128i high = _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, 0x55), 0x55);
        const __m128i sums = _mm_add_epi16(_mm_mullo_epi16(channels, high), _mm_mulhi_epu16(channels, low));
        return _mm_add_epi32(_mm_unpacklo_epi16(sums, zero), _mm_unpackhi_epi16(sums, zero));
    }
    // Opaque pixels' colour sums from OpaquePair and their total area weight a.
    void AddOpaque(__m128i colours, uint32_t a)
    {
        opaqueColours = _mm_add_epi32(opaqueColours, colours);
        opaqueArea += a;
    }
    // A box three pixels wide and two high (t and b its rows from column 0), or two wide and three
    // high (t, m and b), when all six pixels are opaque: an opaque edge pixel weighs as a corner of
    // its area. False, with nothing added, when any is not.
    bool OpaqueSixWide(const uint32_t* t, const uint32_t* b, uint32_t wl, uint32_t wr, uint32_t wt, uint32_t wb)
    {
        if ((t[0] & t[1] & t[2] & b[0] & b[1] & b[2]) < 0xFF000000u)
            return false;
        const uint32_t at = wl * wt, mt = 256u * wt, rt = wr * wt, ab = wl * wb, mb = 256u * wb, rb = wr * wb;
        AddOpaque(_mm_add_epi32(_mm_add_epi32(OpaquePair(t[0], t[1], at, mt), OpaquePair(t[2], b[0], rt, ab)),
                                OpaquePair(b[1], b[2], mb, rb)),
                  at + mt + rt + ab + mb + rb);
        return true;
    }
    bool OpaqueSixTall(const uint32_t* t, const uint32_t* m, const uint32_t* b, uint32_t wl, uint32_t wr, uint32_t wt,
                       uint32_t wb)
    {
        if ((t[0] & t[1] & m[0] & m[1] & b[0] & b[1]) < 0xFF000000u)
            return false;
        const uint32_t tl = wl * wt, tr = wr * wt, ml = wl * 256u, mr = wr * 256u, bl = wl * wb, br = wr * wb;
        AddOpaque(_mm_add_epi32(_mm_add_epi32(OpaquePair(t[0], t[1], tl, tr), OpaquePair(m[0], m[1], ml, mr)),
                                OpaquePair(b[0], b[1], bl, br)),
                  tl + tr + ml + mr + bl + br);
        return true;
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
    // Whether nothing but opaque boxes of four or six went in, or only nothing besides them.
    bool OnlyOpaque() const
    {
        const __m128i rest = _mm_or_si128(blueRed, greenAlpha);
        return _mm_movemask_epi8(_mm_cmpeq_epi32(rest, _mm_setzero_si128())) == 0xFFFF &&
               (alphaSum | alphaWeight | area) == 0;
    }
    void AddTo(CoverageSum* sum) const
    {
        uint32_t opaque[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(opaque), opaqueColours);
        sum->blue += opaque[0];
        sum->green += opaque[1];
        sum->red += opaque[2];
        sum->alphaSum += opaqueArea;
        sum->area += opaqueArea;
        sum->alphaWeight += opaqueArea;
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
