/*
 * Transforms an image row by row through lookup tables, offsets or a subclass's row operation,
 * limited to the pixels the chooser picks. The lookup drivers write straight to the destination
 * when everything is selected. The row-operation drivers first fill the chooser's mask or weights,
 * then build the new pixels in rowBuffer and combine them with the source, so source and
 * destination can be one image. Blur mode differs: it skips rowBuffer and combines what the
 * destination already holds with the source. The tables start unfilled, so the caller has to fill
 * those its driver reads.
 */
#include "filters/pixel/PixelFilter.h"

#include "filters/pixel/RowCombiner.h"
#include "filters/pixel/WeightedBlend.h"
#include "base/Host.h"
#include "imaging/PixWorld.h"
#include "imaging/PixelChooser.h"
#include "port/TryAllocate.h"

#include <emmintrin.h>

#include <cstring>

namespace {

// Must stay one less than a power of two, since it is used as a bit mask on the row number.
const int32_t kAbortPollMask = 63;

inline uint32_t LookupColours(const uint8_t* t, uint32_t p)
{
    return (p & 0xFF000000u) | uint32_t(t[PixelRed(p)]) << 16 | uint32_t(t[PixelGreen(p)]) << 8 | t[PixelBlue(p)];
}

inline uint32_t LookupAlpha(const uint8_t* t, uint32_t p)
{
    return (p & 0x00FFFFFFu) | uint32_t(t[PixelAlpha(p)]) << 24;
}

inline uint32_t LookupChannels(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint32_t p)
{
    return (p & 0xFF000000u) | uint32_t(r[PixelRed(p)]) << 16 | uint32_t(g[PixelGreen(p)]) << 8 | b[PixelBlue(p)];
}

// Codes beyond the first seven all end as inverse blue, so TransformRow sends only the four
// inverse codes here and handles unknown ones itself.
inline uint32_t ToneIndex(uint8_t input, uint32_t p)
{
    switch (input) {
    case kToneLuminance:
        return PixelLuminance(p);
    case kToneRed:
        return PixelRed(p);
    case kToneGreen:
        return PixelGreen(p);
    case kToneBlue:
        return PixelBlue(p);
    case kToneLumaInverse:
        return 255u - PixelLuminance(p);
    case kToneRedInverse:
        return 255u - PixelRed(p);
    case kToneGreenInverse:
        return 255u - PixelGreen(p);
    default:
        return 255u - PixelBlue(p);
    }
}

// Taking the index as a template parameter gives each direct tone its own loop, with no switch per
// pixel. The pixel is read before out is written, so s and out may be the same row.
template <class Index>
void ToneRow(const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint32_t* s, uint32_t* out, int32_t n,
             Index index)
{
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t p = s[i];
        const uint32_t k = index(p);
        out[i] = (p & 0xFF000000u) | uint32_t(r[k]) << 16 | uint32_t(g[k]) << 8 | b[k];
    }
}

}  // namespace

// A positive offset adds with saturation and a negative one subtracts with saturation, sixteen
// bytes at a time.
void AddOffsetsRow(const int32_t* offsets, const uint32_t* source, uint32_t* destination, int32_t n)
{
    // The fourth byte stays 0 in both arrays, which is what keeps alpha unchanged.
    uint8_t up[4] = {0, 0, 0, 0}, down[4] = {0, 0, 0, 0};
    for (int c = 0; c < 3; ++c) {
        const int32_t o = offsets[c];
        // Limiting to 255 before narrowing matters: 300 cast directly to a byte would become 44.
        up[c] = uint8_t(o > 0 ? (o > 255 ? 255 : o) : 0);
        down[c] = uint8_t(o < 0 ? (o < -255 ? 255 : -o) : 0);
    }
    const __m128i add = _mm_set1_epi32(int32_t(up[0] | up[1] << 8 | up[2] << 16));
    const __m128i sub = _mm_set1_epi32(int32_t(down[0] | down[1] << 8 | down[2] << 16));
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        // For each channel at most one of the two operands is nonzero, so the first saturation
        // never distorts the second. An offset of -40 adds 0 and subtracts 40, and a byte of 30
        // ends at 0.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), _mm_subs_epu8(_mm_adds_epu8(v, add), sub));
    }
    // The last one to three pixels go through the same arithmetic one at a time, so nothing past n
    // is read or written.
    for (; i < n; ++i) {
        const __m128i v = _mm_cvtsi32_si128(int32_t(source[i]));
        destination[i] = uint32_t(_mm_cvtsi128_si32(_mm_subs_epu8(_mm_adds_epu8(v, add), sub)));
    }
}

// The all-pixels rows of the lookup drivers, byte by byte: three table reads and four byte
// writes a pixel, no shifts. The source and destination may be one row.
void LookupColoursRow(const uint8_t* t, const uint32_t* source, uint32_t* destination, int32_t n)
{
    const uint8_t* s = reinterpret_cast<const uint8_t*>(source);
    uint8_t* d = reinterpret_cast<uint8_t*>(destination);
    for (int32_t i = 0; i < n; ++i, s += 4, d += 4) {
        // All four bytes are read before the first is written, which is what makes working in
        // place possible.
        const uint8_t b = t[s[0]], g = t[s[1]], r = t[s[2]], a = s[3];
        d[0] = b;
        d[1] = g;
        d[2] = r;
        d[3] = a;
    }
}

// The three tables joined end to end (blue, green, red) so the loop holds one table address:
// the 32-bit build has too few registers for three.
void LookupChannelsRow(const uint8_t* joined, const uint32_t* source, uint32_t* destination, int32_t n)
{
    const uint8_t* s = reinterpret_cast<const uint8_t*>(source);
    uint8_t* d = reinterpret_cast<uint8_t*>(destination);
    // A negative n is taken as 0. The loop stops on equality, so an end placed before s would
    // never be met.
    const uint8_t* const end = s + 4 * size_t(n > 0 ? n : 0);
    for (; s != end; s += 4, d += 4) {
        const uint8_t b = joined[s[0]], g = joined[256 + s[1]], r = joined[512 + s[2]], a = s[3];
        d[0] = b;
        d[1] = g;
        d[2] = r;
        d[3] = a;
    }
}

int32_t MixWeight(float mixPercent)
{
    // In double, so 100 gives 256 and 50 gives 128; a damaged value is kept to a sane range.
    const double f = double(mixPercent) * 2.56;
    // Only a NaN differs from itself; converting one to an integer is undefined, so it counts as
    // no mix.
    if (!(f == f))
        return 0;
    // These limits keep the integer conversion defined and the caller's 256 - f free of overflow.
    // They do not hold the weight to 0..256.
    if (f >= 65536.0)
        return 65536;
    if (f <= -65536.0)
        return -65536;
    return int32_t(f);
}

// The source and the chooser are dereferenced here, so neither may be null. Width and height come
// from the source, and rowBuffer is sized from that width.
PixelFilter::PixelFilter(PixWorld* sourceIn, PixWorld* destinationIn, PixWorld* choice, float mix, int16_t modeIn,
                         PixelChooser* chooserIn, uint8_t alphaOnlyIn)
    : width(sourceIn->Width()),
      height(sourceIn->Height()),
      source(sourceIn),
      destination(destinationIn),
      chooser(chooserIn),
      alphaOnly(alphaOnlyIn),
      choiceImage(choice),
      mixPercent(mix),
      mode(modeIn),
      fieldRendering(chooserIn->fieldRows ? 1 : 0)
{
    AllocateRowBuffer();
}

PixelFilter::PixelFilter(PixWorld* sourceIn, PixWorld* destinationIn, PixWorld* choice, float mix, int16_t modeIn,
                         PixelChooser* chooserIn, uint8_t alphaOnlyIn, uint8_t toneInputIn)
    : PixelFilter(sourceIn, destinationIn, choice, mix, modeIn, chooserIn, alphaOnlyIn)
{
    toneInput = toneInputIn;
}

PixelFilter::PixelFilter(PixWorld* sourceIn, PixWorld* destinationIn, PixWorld* choice, float mix, int16_t modeIn,
                         PixelChooser* chooserIn, uint8_t alphaOnlyIn, PixWorld* scratch, int32_t amountH,
                         int32_t amountV)
    : PixelFilter(sourceIn, destinationIn, choice, mix, modeIn, chooserIn, alphaOnlyIn)
{
    blurScratch = scratch;
    blurAmountH = amountH;
    // fieldRendering was already set by the delegated constructor. The division truncates, so a
    // vertical amount of 9 becomes 4 for a field.
    blurAmountV = fieldRendering ? amountV / 2 : amountV;
    // Without the scratch image the engine is not ready, even though the row buffer was obtained;
    // the destructor still frees that buffer.
    if (blurScratch == nullptr)
        ready = 0;
}

PixelFilter::~PixelFilter()
{
    delete[] rowBuffer;
}

void PixelFilter::AllocateRowBuffer()
{
    // At least one pixel is requested, because a negative width turned into size_t would ask for
    // an enormous array.
    rowBuffer = TryNewArray<uint32_t>(size_t(width > 0 ? width : 1));
    ready = rowBuffer != nullptr ? 1 : 0;
    if (rowBuffer != nullptr)
        for (int32_t i = 0; i < (width > 0 ? width : 1); ++i)
            rowBuffer[i] = kOpaqueBlackPixel;
}

bool PixelFilter::Aborted(Host* host, int32_t y) const
{
    // The row test comes first, so the host is called only on every 64th row. It is not tested for
    // null, so a driver needs a real host. Only the low 16 bits of the answer count.
    return (y & kAbortPollMask) == 0 && int16_t(host->CheckAbort(0, 0)) != 0;
}

// ---------------------------------------------------------------------------------------------
// Row operations

void PixelFilter::TransformRowAt(const uint32_t*, uint32_t*, int32_t) {}

// The count is the destination's width, while rowBuffer holds the source's width. When out is
// rowBuffer, the destination must therefore be no wider than the source.
void PixelFilter::TransformRow(const uint32_t* s, uint32_t* out)
{
    const int32_t n = destination->Width();
    const uint8_t* r = table0;
    const uint8_t* g = table1;
    const uint8_t* b = table2;
    switch (toneInput) {
    case kToneLuminance:
        ToneRow(r, g, b, s, out, n, [](uint32_t p) { return PixelLuminance(p); });
        break;
    case kToneRed:
        ToneRow(r, g, b, s, out, n, [](uint32_t p) { return PixelRed(p); });
        break;
    case kToneGreen:
        ToneRow(r, g, b, s, out, n, [](uint32_t p) { return PixelGreen(p); });
        break;
    case kToneBlue:
        ToneRow(r, g, b, s, out, n, [](uint32_t p) { return PixelBlue(p); });
        break;
    case kToneLumaInverse:
    case kToneRedInverse:
    case kToneGreenInverse:
    case kToneBlueInverse: {
        const uint8_t input = toneInput;
        ToneRow(r, g, b, s, out, n, [input](uint32_t p) { return ToneIndex(input, p); });
        break;
    }
    default:
        // An input the menu does not have leaves the pixel as it was.
        for (int32_t i = 0; i < n; ++i)
            out[i] = s[i];
        break;
    }
}

// Does nothing by default. A subclass used in Make Alpha mode has to write the whole of out, or
// the alpha lookup that follows works on whatever the buffer held before.
void PixelFilter::ProcessRow(const uint32_t*, uint32_t*, int32_t) {}

// Reads the chooser's weights as they stand, so the driver must have weighed this very row first.
void PixelFilter::MixRow(const uint32_t* s, uint32_t* d)
{
    BlendRowByWeights(s, rowBuffer, chooser->weights, d, width);
}

void PixelFilter::SelectRow(const uint32_t* s, uint32_t* d)
{
    SelectRowByMask(s, rowBuffer, chooser->mask, d, width);
}

// Writes to rowBuffer and never to the destination, so the source row survives for the blend even
// when both images are one. Blur has no case here because its drivers take another path.
void PixelFilter::TransformRowByMode(const uint32_t* s, int32_t row)
{
    uint32_t* out = rowBuffer;
    const int32_t n = width;
    switch (mode) {
    case kPixelModeToneCurve:
    case kPixelModeBrightContrast:
    case kPixelModeLevels:
        // The same table serves both cases: with alphaOnly it reshapes alpha and keeps the
        // colours, otherwise the reverse.
        if (alphaOnly) {
            for (int32_t i = 0; i < n; ++i)
                out[i] = LookupAlpha(table0, s[i]);
        } else {
            for (int32_t i = 0; i < n; ++i)
                out[i] = LookupColours(table0, s[i]);
        }
        break;
    case kPixelModeColorBalance:
        // Balance mode 2 works from the offsets and never reads the tables; the other balance
        // modes need all three tables filled.
        if (balanceMode == 2) {
            AddOffsetsRow(balanceOffsets, s, out, n);
        } else {
            for (int32_t i = 0; i < n; ++i)
                out[i] = LookupChannels(table0, table1, table2, s[i]);
        }
        break;
    case kPixelModeTint:
    case kPixelModeTritone:
        TransformRow(s, out);
        break;
    case kPixelModeShiftChannels:
        if (combiner != nullptr)
            combiner->ShiftChannelsRow(s, out);
        else
            for (int32_t i = 0; i < n; ++i)
                out[i] = s[i];
        break;
    case kPixelModeMakeAlpha:
        // The order matters: ProcessRow first puts the new alpha into out, and the table is then
        // applied to that alpha, not to the source's.
        ProcessRow(s, out, row);
        for (int32_t i = 0; i < n; ++i)
            out[i] = LookupAlpha(table0, out[i]);
        break;
    case kPixelModeMultiTone:
    case kPixelModeMultiToneAt:
        TransformRowAt(s, out, row);
        break;
    case kPixelModePosterizeOneTable:
        for (int32_t i = 0; i < n; ++i)
            out[i] = LookupColours(table0, s[i]);
        break;
    case kPixelModePosterizeThreeTables:
        for (int32_t i = 0; i < n; ++i)
            out[i] = LookupChannels(table0, table1, table2, s[i]);
        break;
    default:
        // A mode without a transform leaves the pixels as they were.
        for (int32_t i = 0; i < n; ++i)
            out[i] = s[i];
        break;
    }
}

// Works on a destination that already holds the processed picture and puts the source back where
// the mask is 0. The source must be a separate image still holding the original pixels, or the
// copy changes nothing.
void PixelFilter::KeepOriginalWhereMasked(const uint32_t* s, uint32_t* d)
{
    const uint8_t* mask = chooser->mask;
    for (int32_t i = 0; i < width; ++i)
        if (mask[i] == 0)
            d[i] = s[i];
}

void PixelFilter::MixRowMasked(const uint32_t* s, uint32_t* d)
{
    // The destination row is both the processed input and the output of the blend, so it must hold
    // the processed pixels beforehand.
    BlendRowByWeights(s, d, chooser->weights, d, width);
}

// ---------------------------------------------------------------------------------------------
// Drivers

bool PixelFilter::PrepareMask(const uint32_t* choiceRow, int32_t y)
{
    // A colour selection wins when the chooser has both a colour kind and a shape.
    if (chooser->colourKind) {
        chooser->ChooseRowByColor(choiceRow);
        return true;
    }
    if (chooser->shape) {
        chooser->ChooseRowByShape(y);
        return true;
    }
    // With neither kind there is no mask; RunMaskedLookup then leaves the row untouched but still
    // counts it as done.
    return false;
}

// The shared loop of the plain lookups: allRow handles a whole row when everything is selected, op
// a single pixel under a mask. Both must compute the same result, or a full mask and "select all"
// would look different.
template <class Op, class AllRow>
void PixelFilter::RunMaskedLookup(Host* host, Op op, AllRow allRow)
{
    // Reset first, so an abort at row 0 reports 0 rows instead of the previous run's count.
    rowsDone = 0;
    const int32_t rows = destination->Height();
    const int32_t n = destination->Width();
    const bool all = chooser->selectAll || selectAll;
    for (int32_t y = 0; y < rows; ++y) {
        if (Aborted(host, y))
            return;
        const uint32_t* s = source->PixelRow(y);
        uint32_t* d = destination->PixelRow(y);
        if (all) {
            // The choice image's row is fetched even for a shape selection, so that image is
            // needed whenever not everything is selected.
            allRow(s, d, n);
        } else if (PrepareMask(choiceImage->PixelRow(y), y)) {
            const uint8_t* mask = chooser->mask;
            for (int32_t i = 0; i < n; ++i)
                d[i] = mask[i] != 0 ? op(s[i]) : s[i];
        }
        rowsDone = y + 1;
    }
}

void PixelFilter::RunAlphaLookup(Host* host)
{
    const uint8_t* t = table0;
    RunMaskedLookup(host, [t](uint32_t p) { return LookupAlpha(t, p); },
                    [t](const uint32_t* s, uint32_t* d, int32_t n) {
                        for (int32_t i = 0; i < n; ++i)
                            d[i] = LookupAlpha(t, s[i]);
                    });
}

void PixelFilter::RunLookup(Host* host)
{
    const uint8_t* t = table0;
    RunMaskedLookup(host, [t](uint32_t p) { return LookupColours(t, p); },
                    [t](const uint32_t* s, uint32_t* d, int32_t n) { LookupColoursRow(t, s, d, n); });
}

void PixelFilter::RunChannelLookup(Host* host)
{
    const uint8_t* r = table0;
    const uint8_t* g = table1;
    const uint8_t* b = table2;
    // Blue comes first to match the byte order of a pixel in memory. The copy is taken when the
    // driver starts and lives on the stack until the rows are done, so the tables must be final
    // before the call.
    uint8_t joined[768];
    std::memcpy(joined, b, 256);
    std::memcpy(joined + 256, g, 256);
    std::memcpy(joined + 512, r, 256);
    const uint8_t* j = joined;
    RunMaskedLookup(host, [r, g, b](uint32_t p) { return LookupChannels(r, g, b, p); },
                    [j](const uint32_t* s, uint32_t* d, int32_t n) { LookupChannelsRow(j, s, d, n); });
}

void PixelFilter::RunToneLookup(Host* host)
{
    rowsDone = 0;
    const int32_t rows = destination->Height();
    const int32_t n = destination->Width();
    const bool all = chooser->selectAll || selectAll;
    for (int32_t y = 0; y < rows; ++y) {
        if (Aborted(host, y))
            return;
        const uint32_t* s = source->PixelRow(y);
        uint32_t* d = destination->PixelRow(y);
        if (all) {
            // With everything selected no source pixel is needed afterwards, so the result goes
            // straight to the destination.
            TransformRow(s, d);
        } else {
            if (chooser->colourKind)
                chooser->ChooseRowByColor(choiceImage->PixelRow(y));
            else
                chooser->ChooseRowByShape(y);
            // Goes through rowBuffer because the selection still needs the source pixels; writing
            // to d first would destroy them when both images are one.
            TransformRow(s, rowBuffer);
            SelectRowByMask(s, rowBuffer, chooser->mask, d, n);
        }
        rowsDone = y + 1;
    }
}

// Unlike the lookup drivers, this one treats every chooser without a colour kind as a shape, so no
// row is skipped.
void PixelFilter::RunRowOperation(Host* host)
{
    rowsDone = 0;
    const int32_t rows = destination->Height();
    const bool all = chooser->selectAll || selectAll;
    for (int32_t y = 0; y < rows; ++y) {
        if (Aborted(host, y))
            return;
        const uint32_t* s = source->PixelRow(y);
        uint32_t* d = destination->PixelRow(y);
        // The mask is filled even when everything is selected, because SelectRow and the blur path
        // read it in either case.
        if (all)
            chooser->SelectAllPixels();
        else if (chooser->colourKind)
            chooser->ChooseRowByColor(choiceImage->PixelRow(y));
        else
            chooser->ChooseRowByShape(y);
        if (mode == kPixelModeBlur) {
            KeepOriginalWhereMasked(s, d);
        } else {
            TransformRowByMode(s, y);
            SelectRow(s, d);
        }
        rowsDone = y + 1;
    }
}

void PixelFilter::RunRowOperationWithMix(Host* host)
{
    rowsDone = 0;
    const int32_t f = MixWeight(mixPercent);
    // The share left to the processed pixels: a mix of 25 gives f = 64 and g = 192.
    const int32_t g = 256 - f;
    const int32_t rows = destination->Height();
    const bool all = chooser->selectAll || selectAll;
    for (int32_t y = 0; y < rows; ++y) {
        if (Aborted(host, y))
            return;
        const uint32_t* s = source->PixelRow(y);
        uint32_t* d = destination->PixelRow(y);
        // The weights are set anew for each row before they are scaled, and both steps come before
        // the blend that reads them.
        if (all)
            chooser->SetFullWeights();
        else if (chooser->colourKind)
            chooser->WeighRowByColor(choiceImage->PixelRow(y));
        else
            chooser->WeighRowByShape(y);
        // At f = 0 the factor would be a full 256, so scaling is skipped.
        if (f != 0)
            chooser->ScaleWeights(g);
        if (mode == kPixelModeBlur) {
            MixRowMasked(s, d);
        } else {
            TransformRowByMode(s, y);
            MixRow(s, d);
        }
        // Set only after the row is written, so after an abort it equals the number of finished
        // rows.
        rowsDone = y + 1;
    }
}
