#include "keying/grain/GrainRemoval.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace keying {
namespace grain {

namespace {

// Channel values of a pixel by colour (red 0, green 1, blue 2).
inline int Channel(const uint8_t* p, int colour) { return p[2 - colour]; }

inline __m128i ByteLane(__m128i pixels, int byte)
{
    return _mm_and_si128(_mm_srli_epi32(pixels, 8 * byte), _mm_set1_epi32(255));
}
inline __m128i Max32(__m128i a, __m128i b)
{
    const __m128i gt = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(gt, a), _mm_andnot_si128(gt, b));
}

}  // namespace

void GrainRemoval::Prepare(const CntrlRecord& record)
{
    mRecord = record;
    GrainClampRecord(mRecord);
    const CntrlRecord& r = mRecord;
    // Dominant channel by backing type; the other two in the order the calibration names them.
    switch (r.backingType) {
    case 0: mDom = 0; mO1 = 1; mO2 = 2; break;
    case 1: mDom = 1; mO1 = 2; mO2 = 0; break;
    default: mDom = 2; mO1 = 1; mO2 = 0; break;
    }
    const int backing[3] = {r.backingRed, r.backingGreen, r.backingBlue};
    const float dref = float(backing[mDom]) - r.blackGloss - r.matteDensity * float(std::max(backing[mO1], backing[mO2]));
    mScale = dref > 10 ? 1 / dref : 0.1f;
    mTolerance[0] = int(r.redOffset + r.masterOffset);
    mTolerance[1] = int(r.greenOffset + r.masterOffset);
    mTolerance[2] = int(r.blueOffset + r.masterOffset);
}

// Four pixels at a time, each lane working the per-pixel arithmetic in the same order.
void GrainRemoval::MattePass(const GrainFrame& f, int32_t firstRow, int32_t rows) const
{
    const CntrlRecord& r = mRecord;
    const __m128i zero = _mm_setzero_si128(), v255 = _mm_set1_epi32(255);
    const __m128 gloss = _mm_set1_ps(r.blackGloss), density = _mm_set1_ps(r.matteDensity);
    const __m128 scale = _mm_set1_ps(mScale), f255 = _mm_set1_ps(255.0f);
    const __m128 backing[3] = {_mm_set1_ps(float(r.backingRed)), _mm_set1_ps(float(r.backingGreen)),
                               _mm_set1_ps(float(r.backingBlue))};
    const __m128i tolerance[3] = {_mm_set1_epi32(mTolerance[0]), _mm_set1_epi32(mTolerance[1]),
                                  _mm_set1_epi32(mTolerance[2])};
    const int domByte = 2 - mDom, o1Byte = 2 - mO1, o2Byte = 2 - mO2;
    for (int32_t y = firstRow; y < firstRow + rows; ++y) {
        const uint8_t* src = f.source + y * f.sourceStride;
        uint8_t* out = f.output + y * f.outputStride;
        uint8_t* matte = f.preview ? f.matteView + y * f.viewStride : nullptr;
        uint8_t* area = f.preview ? f.areaView + y * f.viewStride : nullptr;
        for (int32_t x = 0; x < f.width; x += 4) {
            const int n = std::min(4, int(f.width - x));
            alignas(16) uint8_t staged[16] = {};
            const uint8_t* ps = src + 4 * x;
            if (n < 4) {
                std::memcpy(staged, ps, size_t(n) * 4);
                ps = staged;
            }
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ps));
            const __m128 dom = _mm_cvtepi32_ps(ByteLane(p, domByte));
            const __m128 o = _mm_cvtepi32_ps(Max32(ByteLane(p, o1Byte), ByteLane(p, o2Byte)));
            __m128i d = _mm_cvttps_epi32(_mm_sub_ps(_mm_sub_ps(dom, gloss), _mm_mul_ps(density, o)));
            d = _mm_and_si128(d, _mm_cmpgt_epi32(d, zero));
            const __m128 level = _mm_mul_ps(_mm_cvtepi32_ps(d), scale);
            __m128i outside = zero;
            for (int c = 0; c < 3; ++c) {
                const __m128i allowed = _mm_add_epi32(_mm_cvttps_epi32(_mm_mul_ps(backing[c], level)), tolerance[c]);
                outside = _mm_or_si128(outside, _mm_cmpgt_epi32(_mm_sub_epi32(ByteLane(p, 2 - c), allowed), zero));
            }
            __m128i a = _mm_cvttps_epi32(_mm_mul_ps(level, f255));
            a = _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi32(a, v255), v255), _mm_andnot_si128(_mm_cmpgt_epi32(a, v255), a));
            // 0 or 255 in every byte of the lane.
            const __m128i flag = _mm_andnot_si128(_mm_or_si128(outside, _mm_cmpeq_epi32(a, zero)), _mm_set1_epi32(-1));
            alignas(16) uint8_t result[16];
            if (f.preview) {
                const __m128i grey = _mm_and_si128(a, v255);
                const __m128i all = _mm_or_si128(_mm_or_si128(grey, _mm_slli_epi32(grey, 8)),
                                                 _mm_or_si128(_mm_slli_epi32(grey, 16), _mm_slli_epi32(grey, 24)));
                _mm_store_si128(reinterpret_cast<__m128i*>(result), all);
                std::memcpy(matte + 4 * x, result, size_t(n) * 4);
                _mm_store_si128(reinterpret_cast<__m128i*>(result), flag);
                std::memcpy(area + 4 * x, result, size_t(n) * 4);
            } else {
                uint8_t* po = out + 4 * x;
                if (n < 4) {
                    std::memcpy(result, po, size_t(n) * 4);
                    po = result;
                }
                const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(po));
                const __m128i alphaMask = _mm_set1_epi32(int32_t(0xFF000000u));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(po),
                                 _mm_or_si128(_mm_andnot_si128(alphaMask, old), _mm_and_si128(alphaMask, flag)));
                if (n < 4)
                    std::memcpy(out + 4 * x, result, size_t(n) * 4);
            }
        }
    }
}

namespace {

// n / count for the tap counts (1 x 3, 1 x 5, 3 x 3, 5 x 5) and sums up to 25 x 255:
// n x ceil(2^20 / count) >> 20 is exact while n x count < 2^20.
inline int DivideByCount(uint32_t n, uint32_t reciprocal) { return int((n * reciprocal) >> 20); }
inline uint32_t Reciprocal(uint32_t count) { return ((1u << 20) + count - 1) / count; }

// Blue and red of four pixels in the two halves of each lane, green in another lane set.
inline void AddPixels(const uint8_t* p, __m128i& blueRed, __m128i& green)
{
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    blueRed = _mm_add_epi32(blueRed, _mm_and_si128(px, _mm_set1_epi32(0x00FF00FF)));
    green = _mm_add_epi32(green, _mm_and_si128(_mm_srli_epi32(px, 8), _mm_set1_epi32(0xFF)));
}

}  // namespace

namespace {

// A row's in-area flags (byte 3 of each pixel non-zero) as 0xFF or 0 bytes, for columns -2 to
// w + 1 (flag[0] is column -2). A missing one-step neighbour falls back to the centre's own
// column, so column -1 takes column 0's flag (and w takes w - 1's); a missing two-step neighbour
// is the centre itself, already among the one-step taps, so columns -2 and w + 1 count as in.
void AreaFlags(const uint8_t* pixels, int32_t w, uint8_t* flag)
{
    uint8_t* f = flag + 2;
    int32_t x = 0;
    for (; x + 16 <= w; x += 16) {
        const uint8_t* p = pixels + 4 * x;
        const __m128i q0 = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 24);
        const __m128i q1 = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), 24);
        const __m128i q2 = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), 24);
        const __m128i q3 = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), 24);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, q3));
        const __m128i out = _mm_cmpeq_epi8(bytes, _mm_setzero_si128());
        _mm_storeu_si128(reinterpret_cast<__m128i*>(f + x), _mm_xor_si128(out, _mm_set1_epi8(-1)));
    }
    for (; x < w; ++x)
        f[x] = pixels[4 * x + 3] != 0 ? 0xFF : 0;
    f[-1] = f[0];
    f[-2] = 0xFF;
    f[w] = f[w - 1];
    f[w + 1] = 0xFF;
}

// Where a row's three and five taps around each column are all in the area. The flags hold
// room for whole groups of 16 beyond the row; what is found there is never read.
void AreaRuns(const uint8_t* flag, int32_t w, uint8_t* in3, uint8_t* in5)
{
    const uint8_t* f = flag + 2;
    for (int32_t x = 0; x < w; x += 16) {
        const __m128i l2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + x - 2));
        const __m128i l1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + x - 1));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + x));
        const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + x + 1));
        const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + x + 2));
        const __m128i three = _mm_and_si128(_mm_and_si128(l1, c), r1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(in3 + x), three);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(in5 + x), _mm_and_si128(three, _mm_and_si128(l2, r2)));
    }
}

// The mean each pixel of a row takes, by the cascade that tests the nearest neighbours first.
enum TapClass : uint8_t { kCopy, kThreeTaps, kFiveTaps, kNineTaps, kTwentyFiveTaps };

}  // namespace

void GrainRemoval::FilterPass(const GrainFrame& f, int32_t firstRow, int32_t rows) const
{
    const int32_t w = f.width, h = f.height;
    if (w <= 0 || rows <= 0)
        return;
    const uint8_t* flags = f.FlagBase() + 3;
    const ptrdiff_t flagStride = f.FlagStride();
    const uint32_t reciprocal3 = Reciprocal(3), reciprocal5 = Reciprocal(5), reciprocal9 = Reciprocal(9),
                   reciprocal25 = Reciprocal(25);
    // Column sums of each row's three and five taps; room for a whole last group of four.
    const size_t columns = size_t(w) + 4;
    std::vector<uint32_t> sums(columns * 4);
    uint32_t* blueRed3 = sums.data();
    uint32_t* green3 = blueRed3 + columns;
    uint32_t* blueRed5 = green3 + columns;
    uint32_t* green5 = blueRed5 + columns;
    // The three- and five-tap runs of the rows around the one being filtered, kept by row in five
    // slots (five neighbouring rows never share one), and the tap class of each column.
    const size_t runLength = size_t(w) + 32;
    std::vector<uint8_t> runs(runLength * 11, 0);
    uint8_t* flagBytes = runs.data() + runLength * 10;
    int32_t slotRow[5] = {-1, -1, -1, -1, -1};
    auto runsOf = [&](int32_t row, bool five) {
        const int slot = row % 5;
        uint8_t* in3 = runs.data() + runLength * size_t(2 * slot);
        if (slotRow[slot] != row) {
            AreaFlags(flags - 3 + row * flagStride, w, flagBytes);
            AreaRuns(flagBytes, w, in3, in3 + runLength);
            slotRow[slot] = row;
        }
        return five ? in3 + runLength : in3;
    };
    std::vector<uint8_t> tapClass(runLength);
    for (int32_t y = firstRow; y < firstRow + rows; ++y) {
        // A missing neighbour row falls back to the centre's own row; rows are tested against
        // the frame's edges, so no band reads outside the frame however thin it is.
        const int u1 = y == 0 ? 0 : -1;
        const int d1 = y == h - 1 ? 0 : 1;
        const int u2 = y < 2 ? 0 : -2;
        const int d2 = y > h - 3 ? 0 : 2;
        const uint8_t* src = f.source + y * f.sourceStride;
        uint8_t* out = f.output + y * f.outputStride;

        const uint8_t* tapRows[5] = {src + u2 * f.sourceStride, src + u1 * f.sourceStride, src,
                                     src + d1 * f.sourceStride, src + d2 * f.sourceStride};
        for (int32_t x = 0; x < w; x += 4) {
            const int n = std::min(4, int(w - x));
            __m128i br3 = _mm_setzero_si128(), g3 = br3;
            for (int t = 1; t <= 3; ++t) {
                alignas(16) uint8_t staged[16] = {};
                const uint8_t* p = tapRows[t] + 4 * x;
                if (n < 4) {
                    std::memcpy(staged, p, size_t(n) * 4);
                    p = staged;
                }
                AddPixels(p, br3, g3);
            }
            __m128i br5 = br3, g5 = g3;
            for (int t = 0; t <= 4; t += 4) {
                alignas(16) uint8_t staged[16] = {};
                const uint8_t* p = tapRows[t] + 4 * x;
                if (n < 4) {
                    std::memcpy(staged, p, size_t(n) * 4);
                    p = staged;
                }
                AddPixels(p, br5, g5);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(blueRed3 + x), br3);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(green3 + x), g3);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(blueRed5 + x), br5);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(green5 + x), g5);
        }

        {
            const uint8_t* c3 = runsOf(y, false);
            const uint8_t* c5 = runsOf(y, true);
            const uint8_t* up3 = runsOf(y + u1, false);
            const uint8_t* up5 = runsOf(y + u1, true);
            const uint8_t* down3 = runsOf(y + d1, false);
            const uint8_t* down5 = runsOf(y + d1, true);
            const uint8_t* up25 = runsOf(y + u2, true);
            const uint8_t* down25 = runsOf(y + d2, true);
            for (int32_t x = 0; x < w; x += 16) {
                auto at = [x](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x)); };
                // Each test holds only where the ones before it do: the class is their count.
                const __m128i three = at(c3);
                const __m128i five = _mm_and_si128(three, at(c5));
                const __m128i nine = _mm_and_si128(five, _mm_and_si128(at(up3), at(down3)));
                const __m128i all = _mm_and_si128(_mm_and_si128(nine, _mm_and_si128(at(up5), at(down5))),
                                                  _mm_and_si128(at(up25), at(down25)));
                const __m128i count = _mm_sub_epi8(
                    _mm_setzero_si128(), _mm_add_epi8(_mm_add_epi8(three, five), _mm_add_epi8(nine, all)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(tapClass.data() + x), count);
            }
        }

        // One pixel, where its taps may fall back to the centre's column (the two columns at
        // each end).
        auto filterOne = [&](int32_t x) {
            const int l1 = x == 0 ? 0 : -1;
            const int r1 = x == w - 1 ? 0 : 1;
            const int l2 = x < 2 ? 0 : -2;
            const int r2 = x > w - 3 ? 0 : 2;
            const uint8_t* centre = src + 4 * x;
            uint8_t* po = out + 4 * x;
            const int taps = tapClass[size_t(x)];
            if (taps == kCopy) {
                po[0] = centre[0];
                po[1] = centre[1];
                po[2] = centre[2];
                return;
            }
            // Blue and red summed in the two halves of one word, green in another: at most 25
            // taps of 255 fit in 16 bits.
            uint32_t blueRed = 0, green = 0, reciprocal;
            auto addCentre = [&](int dx) {
                uint32_t pixel;
                std::memcpy(&pixel, centre + dx * 4, 4);
                blueRed += pixel & 0x00FF00FFu;
                green += (pixel >> 8) & 0xFFu;
            };
            if (taps == kThreeTaps) {
                // 3 taps: left, centre, right.
                addCentre(l1);
                addCentre(0);
                addCentre(r1);
                reciprocal = reciprocal3;
            } else if (taps == kFiveTaps) {
                addCentre(l2);
                addCentre(l1);
                addCentre(0);
                addCentre(r1);
                addCentre(r2);
                reciprocal = reciprocal5;
            } else {
                const int cols[5] = {l2, l1, 0, r1, r2};
                if (taps == kTwentyFiveTaps) {
                    for (int c = 0; c < 5; ++c) {
                        blueRed += blueRed5[x + cols[c]];
                        green += green5[x + cols[c]];
                    }
                    reciprocal = reciprocal25;
                } else {
                    for (int c = 1; c <= 3; ++c) {
                        blueRed += blueRed3[x + cols[c]];
                        green += green3[x + cols[c]];
                    }
                    reciprocal = reciprocal9;
                }
            }
            po[0] = uint8_t(DivideByCount(blueRed & 0xFFFFu, reciprocal));
            po[1] = uint8_t(DivideByCount(green, reciprocal));
            po[2] = uint8_t(DivideByCount(blueRed >> 16, reciprocal));
        };

        // Four inner pixels at a time: every mean is summed, and each lane keeps the one of its
        // class (a copy is the centre alone over a count of 1).
        const __m128i blueRedMask = _mm_set1_epi32(0x00FF00FF), byteMask = _mm_set1_epi32(0xFF);
        const __m128i alphaMask = _mm_set1_epi32(int32_t(0xFF000000u)), wordMask = _mm_set1_epi32(0xFFFF);
        const __m128 half = _mm_set1_ps(0.5f);
        auto words = [](const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        auto pixels = [&](int32_t x) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * x)); };
        int32_t x = 0;
        for (; x < 2 && x < w; ++x)
            filterOne(x);
        for (; x + 4 <= w - 2; x += 4) {
            __m128i blueRed[5], green[5];  // by tap class
            blueRed[kTwentyFiveTaps] = words(blueRed5 + x - 2);
            green[kTwentyFiveTaps] = words(green5 + x - 2);
            for (int dx = -1; dx <= 2; ++dx) {
                blueRed[kTwentyFiveTaps] = _mm_add_epi32(blueRed[kTwentyFiveTaps], words(blueRed5 + x + dx));
                green[kTwentyFiveTaps] = _mm_add_epi32(green[kTwentyFiveTaps], words(green5 + x + dx));
            }
            blueRed[kNineTaps] = _mm_add_epi32(_mm_add_epi32(words(blueRed3 + x - 1), words(blueRed3 + x)),
                                               words(blueRed3 + x + 1));
            green[kNineTaps] = _mm_add_epi32(_mm_add_epi32(words(green3 + x - 1), words(green3 + x)),
                                             words(green3 + x + 1));
            __m128i tapBlueRed[5], tapGreen[5];  // the centre row's pixels at -2 .. 2
            for (int dx = -2; dx <= 2; ++dx) {
                const __m128i p = pixels(x + dx);
                tapBlueRed[dx + 2] = _mm_and_si128(p, blueRedMask);
                tapGreen[dx + 2] = _mm_and_si128(_mm_srli_epi32(p, 8), byteMask);
            }
            blueRed[kCopy] = tapBlueRed[2];
            green[kCopy] = tapGreen[2];
            blueRed[kThreeTaps] = _mm_add_epi32(_mm_add_epi32(tapBlueRed[1], tapBlueRed[2]), tapBlueRed[3]);
            green[kThreeTaps] = _mm_add_epi32(_mm_add_epi32(tapGreen[1], tapGreen[2]), tapGreen[3]);
            blueRed[kFiveTaps] = _mm_add_epi32(_mm_add_epi32(blueRed[kThreeTaps], tapBlueRed[0]), tapBlueRed[4]);
            green[kFiveTaps] = _mm_add_epi32(_mm_add_epi32(green[kThreeTaps], tapGreen[0]), tapGreen[4]);

            int32_t classBytes;
            std::memcpy(&classBytes, tapClass.data() + x, 4);
            const __m128i zero = _mm_setzero_si128();
            const __m128i taps =
                _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(classBytes), zero), zero);
            __m128i sumBlueRed = blueRed[kCopy], sumGreen = green[kCopy];
            __m128 reciprocal = _mm_set1_ps(1.0f);
            const float reciprocals[5] = {1.0f, 1.0f / 3, 1.0f / 5, 1.0f / 9, 1.0f / 25};
            for (int c = kThreeTaps; c <= kTwentyFiveTaps; ++c) {
                const __m128i is = _mm_cmpeq_epi32(taps, _mm_set1_epi32(c));
                sumBlueRed = _mm_or_si128(_mm_and_si128(is, blueRed[c]), _mm_andnot_si128(is, sumBlueRed));
                sumGreen = _mm_or_si128(_mm_and_si128(is, green[c]), _mm_andnot_si128(is, sumGreen));
                reciprocal = _mm_or_ps(_mm_and_ps(_mm_castsi128_ps(is), _mm_set1_ps(reciprocals[c])),
                                       _mm_andnot_ps(_mm_castsi128_ps(is), reciprocal));
            }
            // floor(n / count) for sums below 2^13: (n + 0.5) / count lies at least 1 / 50 from
            // an integer, far beyond the error of one rounded reciprocal and product.
            auto divide = [&](__m128i n) {
                return _mm_cvttps_epi32(_mm_mul_ps(_mm_add_ps(_mm_cvtepi32_ps(n), half), reciprocal));
            };
            const __m128i blue = divide(_mm_and_si128(sumBlueRed, wordMask));
            const __m128i red = divide(_mm_srli_epi32(sumBlueRed, 16));
            const __m128i greenMean = divide(sumGreen);
            // Alpha goes back as it was read: in a render it holds the flags, which no pass
            // changes any more and which neighbouring zones read.
            uint8_t* po = out + 4 * x;
            const __m128i kept = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(po)), alphaMask);
            const __m128i result = _mm_or_si128(_mm_or_si128(blue, _mm_slli_epi32(greenMean, 8)),
                                                _mm_or_si128(_mm_slli_epi32(red, 16), kept));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(po), result);
        }
        for (; x < w; ++x)
            filterOne(x);
    }
}

}  // namespace grain
}  // namespace keying
