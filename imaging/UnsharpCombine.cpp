/*
 * Turns a blurred image into the sharpened result, row by row, in the blur's own memory.
 * InitUnsharpCombine stores the settings and builds the choosers' weight tables;
 * ApplyUnsharpCombine then reads them, so it must run second. For each row the sharpening comes
 * first, since it needs the blur still in the destination, and the threshold then pulls the new
 * values back toward the source. Without active choosers both steps normally run in one vector
 * pass; otherwise either step may be weighted by the table of the last active chooser.
 */
#include "imaging/UnsharpCombine.h"

#include "imaging/BlurLanes.h"
#include "imaging/PixelChooser.h"
#include "imaging/RowKernels.h"
#include "imaging/SpanTable.h"

#include <emmintrin.h>

namespace {

// Row of weights of the last active chooser, or null when it has no table to read (a chooser
// that chooses nothing builds none): null counts as weight 0.
const int32_t* ChooserWeightRow(const CompositeParams* p, int32_t row)
{
    const int32_t i = p->lastActiveChooser;
    if (p->choosers == nullptr || i < 0 || i >= p->chooserCount)
        return nullptr;
    const PixelChooser* chooser = p->choosers[i];
    if (chooser == nullptr || !chooser->tableValid || chooser->weightTable == nullptr)
        return nullptr;
    const SpanTable* table = chooser->weightTable;
    if (row < 0 || row >= table->rows)
        return nullptr;
    return table->Row(row);
}

// Works out s + (s - d) * k / 256 per channel, alpha included. With s = 100, d = 80 and k = 128, v
// is 38400 - 10240 = 28160, which gives 110.
inline uint32_t SharpenPixel(uint32_t s, uint32_t d, int32_t k)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t sc = int32_t((s >> shift) & 255);
        const int32_t dc = int32_t((d >> shift) & 255);
        const int32_t v = (256 + k) * sc - k * dc;
        // 65280 is 255 * 256, so clamping before the shift gives the same bytes as the saturating
        // packs of the vector path.
        const int32_t c = v >= 65280 ? 255 : (v <= 0 ? 0 : v >> 8);
        out |= uint32_t(c) << shift;
    }
    return out;
}

inline uint32_t StepPixel(uint32_t s, uint32_t d, int32_t limit)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int sc = int((s >> shift) & 255);
        const int dc = int((d >> shift) & 255);
        out |= uint32_t(StepToward(dc, sc, limit) & 255) << shift;
    }
    return out;
}

// The sharpening of a channel pair-wise: s and d interleaved as 16-bit pairs times (256 + k, -k)
// give v = (256 + k) s - k d; the saturating packs of v >> 8 are the clamp to 0..255.
inline __m128i SharpenWords(__m128i s, __m128i d, __m128i factors)
{
    const __m128i first = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(s, d), factors), 8);
    const __m128i second = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(s, d), factors), 8);
    return _mm_packs_epi32(first, second);
}

// The plain sharpening and the threshold of one row in a single pass: BlendRowsOpacity mode 25,
// then StepRowToward, without writing the sharpened row in between. amount 0..10000 keeps both
// factors in 16 bits; limit 0..255.
void SharpenAndStepRow(const uint32_t* S, uint32_t* D, int32_t count, int32_t amount, int32_t limit)
{
    // At amount 10000 k is 30000, so 256 + k = 30256 and -k both fit a signed 16-bit factor.
    const int32_t k = 3 * amount;
    // The low half must hold 256 + k and the high half -k, matching the s, d order of the
    // interleaved words.
    const __m128i factors = _mm_set1_epi32(int32_t(uint32_t(uint16_t(256 + k)) | uint32_t(uint16_t(-k)) << 16));
    const __m128i reach = _mm_set1_epi8(int8_t(uint8_t(limit)));
    const __m128i zero = _mm_setzero_si128();
    int32_t x = 0;
    if (BlurLanesInUse() >= 8) {
        // Whole groups of eight go to the AVX2 routine and the loops below finish the row: of 21
        // pixels it takes 16, the next loop 4 and the last loop 1.
        x = count & ~7;
        SharpenAndStepRowAvx2(S, D, x, amount, limit);
    }
    for (; x + 4 <= count; x += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S + x));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(D + x));
        const __m128i low = SharpenWords(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), factors);
        const __m128i high = SharpenWords(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), factors);
        const __m128i sharp = _mm_packus_epi16(low, high);
        // Each byte moved back toward the source by at most the limit.
        const __m128i down = _mm_min_epu8(_mm_subs_epu8(sharp, s), reach);
        // The subtractions saturate at 0, so at most one of down and up is non-zero per byte.
        // Sharp 110 over source 100 with limit 4 gives down = 4, up = 0 and a result of 106.
        const __m128i up = _mm_min_epu8(_mm_subs_epu8(s, sharp), reach);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(D + x), _mm_add_epi8(_mm_sub_epi8(sharp, down), up));
    }
    for (; x < count; ++x)
        D[x] = StepPixel(S[x], SharpenPixel(S[x], D[x], k), limit);
}

}  // namespace

void InitUnsharpCombine(CompositeParams* p, PixWorld* source, PixWorld* destination, int32_t mix, int32_t amount,
                        uint8_t chooserUse, PixelChooser** choosers, int32_t chooserCount)
{
    p->source = source;
    p->destination = destination;
    p->useDestination = 1;
    p->mode = 25;
    p->mix = mix;
    p->opacity = amount;
    p->choosers = choosers;
    p->chooserCount = chooserCount;
    p->activeChoosers = 0;
    p->lastActiveChooser = -1;
    p->chooserUse = chooserUse;
    // A chooserUse of 0 weights the sharpening, 1 the threshold and 2 both; with other values both
    // steps run unweighted.
    p->sharpenWeighted = (chooserUse == 0 || chooserUse == 2) ? 1 : 0;
    p->thresholdWeighted = (chooserUse == 1 || chooserUse == 2) ? 1 : 0;
    p->width = source->Width();
    for (int32_t i = 0; i < chooserCount; ++i) {
        PixelChooser* chooser = choosers[i];
        // Skipped choosers do not count as active, so a list holding only these takes the
        // unweighted path.
        if (chooser == nullptr || chooser->selectAll)
            continue;
        ++p->activeChoosers;
        // Each active chooser overwrites this, so the weights come from the last one alone; they
        // are not combined.
        p->lastActiveChooser = i;
        chooser->BuildSpanTable(0);
    }
}

bool ApplyUnsharpCombine(CompositeParams* p)
{
    PixWorld* source = p->source;
    PixWorld* destination = p->destination;
    // Either zero makes the result the source itself: amount 0 adds no sharpening, and mix 0 gives
    // a limit of 255, which takes back any change a byte can hold.
    if (p->opacity == 0 || p->mix == 0) {
        source->CopyInto(*destination);
        return true;
    }
    const int32_t rows = source->Height();
    const int32_t w = source->Width();
    const int32_t base = 255 - p->mix;
    for (int32_t i = 0; i < rows; ++i) {
        const uint32_t* S = source->PixelRow(i);
        uint32_t* D = destination->PixelRow(i);
        if (p->activeChoosers != 0) {
            if (p->sharpenWeighted)
                SharpenRowWeighted(p, S, D, i);
            else
                BlendRowsOpacity(S, D, w, p->opacity, 25);
            if (p->thresholdWeighted)
                StepRowTowardWeighted(S, D, w, base, ChooserWeightRow(p, i));
            else
                StepRowToward(S, D, w, base);
        } else if (p->opacity >= 0 && p->opacity <= 10000 && base >= 0 && base <= 255) {
            // Reached only with amount and limit in the ranges the 16-bit factors and byte-wide
            // limit need; other settings use the two separate passes below.
            SharpenAndStepRow(S, D, w, p->opacity, base);
        } else {
            BlendRowsOpacity(S, D, w, p->opacity, 25);
            StepRowToward(S, D, w, base);
        }
    }
    return true;
}

void SharpenRowWeighted(const CompositeParams* p, const uint32_t* S, uint32_t* D, int32_t row)
{
    const int32_t n = p->width;
    const int32_t* W = ChooserWeightRow(p, row);
    if (W == nullptr) {
        // Weight 0: (256 x s) >> 8 is the source itself.
        for (int32_t x = 0; x < n; ++x)
            D[x] = S[x];
        return;
    }
    // The weight scales the factor, not the finished pixel: amount 128 at weight 128 gives k =
    // (384 * 128) >> 8 = 192.
    const int32_t k3 = 3 * p->opacity;
    for (int32_t x = 0; x < n; ++x)
        D[x] = SharpenPixel(S[x], D[x], (k3 * W[x]) >> 8);
}

void StepRowTowardWeighted(const uint32_t* S, uint32_t* D, int32_t count, int32_t base, const int32_t* W)
{
    if (W == nullptr) {
        // Weight 0 means t = 256, and 256 cubed >> 16 is 256, so one limit serves the whole row.
        StepRowToward(S, D, count, base + 256);
        return;
    }
    for (int32_t x = 0; x < count; ++x) {
        // The cube makes the extra limit fall quickly as the weight rises: weight 0 adds 256,
        // weight 128 adds 32 and weight 256 adds nothing, leaving base.
        const int32_t t = 256 - W[x];
        D[x] = StepPixel(S[x], D[x], base + ((t * t * t) >> 16));
    }
}
