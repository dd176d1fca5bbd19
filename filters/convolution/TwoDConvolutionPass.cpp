// The pass of a TwoDConvolution: on the pool, chunks of destination rows taken by the threads as
// they come, each thread's share with its own window or accumulators.
#include "filters/convolution/TwoDConvolution.h"

#include "base/Host.h"
#include "filters/convolution/LineBands.h"
#include "filters/convolution/TapPairLanes.h"
#include "filters/convolution/TapPairWindow.h"
#include "imaging/JobBatch.h"
#include "imaging/PixWorld.h"
#include "port/TryAllocate.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

// Prepare leaves at most one of the two allocated. Both pointers must start out null, because when
// preparing fails midway Convolve deletes the whole array, jobs that Prepare never reached
// included.
TwoDConvolutionLine::~TwoDConvolutionLine()
{
    delete window;
    delete[] accumulators;
}

// Gives the job scratch memory of its own, so that threads do not share sums. The pair window is
// tried first; when there are no pairs, or the window is too large or cannot be allocated, one
// image row of accumulators takes its place. False means that neither could be had, and Convolve
// then does the work on the calling thread.
bool TwoDConvolutionLine::Prepare(TwoDConvolution* owner)
{
    lineOwner = owner;
    window = TryNew<TapPairWindow>();
    if (window != nullptr && owner->MakePairWindow(*window))
        return true;
    delete window;
    window = nullptr;
    accumulators = TryNewArray<ChannelSums>(size_t(owner->imageWidth));
    return accumulators != nullptr;
}

// Whether a window exists decides the pass, so Prepare must have returned true first. Both line
// and lastLine are included. Polling is off here because the chunk loop in Convolve asks the host
// itself, and only from share 0.
void TwoDConvolutionLine::Run()
{
    if (window != nullptr) {
        lineOwner->ConvolveRowsThroughWindow(*window, &source, &destination, line, lastLine, false);
        return;
    }
    for (int32_t y = line; y <= lastLine; ++y)
        lineOwner->ConvolveRow(&source, destination.PixelRow(y), y, accumulators);
}

void TwoDConvolution::Convolve(PixWorld* source, PixWorld* destination)
{
    // Shared pixel memory is refused because a destination row is computed from several source
    // rows: written in place, it would be read again as source by the rows after it.
    if (!ready || source == nullptr || destination == nullptr || !source->HasPixels() ||
        !destination->HasPixels() || source->pixels == destination->pixels)
        return;
    if (source->Width() != imageWidth || source->Height() != imageHeight ||
        destination->Width() != imageWidth || destination->Height() != imageHeight)
        return;
    Host* host = GetHost();
    // Taken before the pool is tried, so the pass on this thread still has its row of sums when
    // the jobs cannot be prepared.
    ChannelSums* inline_ = TryNewArray<ChannelSums>(size_t(imageWidth));
    if (inline_ == nullptr) {
        host->ShowOutOfMemoryAlert();
        return;
    }
    // A row costs about its width times the taps.
    static WorkCost cost;
    JobBatch batch(host->GetWorkerPool(), cost,
                   int64_t(std::max(0, region.bottom - region.top)) * imageWidth * std::max<int32_t>(tapListLength, 1));
    if (batch.HasPool() && region.bottom > region.top) {
        // More chunks than shares, taken as threads come: woken threads arrive one after another,
        // and one that comes late takes fewer. This thread polls the host before each chunk it
        // takes; once it has seen an abort no chunk starts.
        const int32_t shares = batch.Shares();
        LineBands bands(host, region.top, region.bottom, LineGroup::kMaxGroups);
        lineJobs = TryNewArray<TwoDConvolutionLine>(size_t(shares));
        bool prepared = lineJobs != nullptr;
        for (int32_t s = 0; prepared && s < shares; ++s) {
            prepared = lineJobs[s].Prepare(this);
            lineJobs[s].column = false;
            lineJobs[s].source = *source;
            lineJobs[s].destination = *destination;
        }
        if (prepared) {
            volatile LONG stopped = 0;
            // An abort only keeps further chunks from starting; those already running finish their
            // rows. The destination may then hold finished rows with gaps between them.
            batch.RunChunks(shares, bands.groupCount, [&](int32_t share, int32_t g) {
                if (share == 0 && host->CheckAbort(0, 0) != 0)
                    InterlockedExchange(&stopped, 1);
                if (stopped != 0)
                    return;
                TwoDConvolutionLine& job = lineJobs[share];
                job.line = region.top + bands.firstLine[g];
                job.lastLine = region.top + bands.lastLine[g];
                job.Run();
            });
            delete[] lineJobs;
            lineJobs = nullptr;
            delete[] inline_;
            return;
        }
        // Preparing failed: the jobs' memory goes back before the pass below asks for a window of
        // its own.
        delete[] lineJobs;
        lineJobs = nullptr;
    }
    batch.DoHere([&] {
        // False comes back only before the first row is written, so the row-by-row loop starts on
        // an untouched destination. An aborted pass returns true and is not repeated. The return
        // leaves just the lambda, so the clean-up below still runs.
        if (region.bottom > region.top &&
            ConvolveRowsInPairs(source, destination, region.top, region.bottom - 1, true))
            return;
        for (int32_t y = region.top; y < region.bottom; ++y) {
            if ((y & 15) == 0 && host->CheckAbort(0, 0) != 0)
                return;
            ConvolveRow(source, destination->PixelRow(y), y, inline_);
            if ((y & 15) == 0 && host->CheckAbort(0, 0) != 0)
                return;
        }
    });
    delete[] lineJobs;
    lineJobs = nullptr;
    delete[] inline_;
}

// Computes one row without a window: clears the region's sums, adds every tap's source row to
// them, then normalises. The accumulators are indexed by image column, not from the region's left
// edge, so they need imageWidth entries.
void TwoDConvolution::ConvolveRow(PixWorld* source, uint32_t* destinationRow, int32_t y,
                                  ChannelSums* accumulators) const
{
    if (regionWidth > 0)
        std::fill(accumulators + region.left, accumulators + region.left + regionWidth, ChannelSums());
    for (int32_t t = 0; t < tapListLength; ++t) {
        // Taps above or below the image add nothing; WriteRow makes up for their missing weight
        // with the edge scales. With rowOffset -1, tap row 0 of destination row 0 would read row
        // -1 and is skipped.
        const int32_t sr = y + tapRows[t] + rowOffset;
        if (sr < 0 || sr >= imageHeight)
            continue;
        if (alphaWeighted)
            AccumulateRowAlphaWeighted(accumulators, source->PixelRow(sr), tapWeights[t], tapColumns[t] + columnOffset);
        else
            AccumulateRow(accumulators, source->PixelRow(sr), tapWeights[t], tapColumns[t] + columnOffset);
    }
    const uint32_t* sourceRow = source->PixelRow(y);
    std::copy(sourceRow, sourceRow + region.left, destinationRow);
    std::copy(sourceRow + region.right, sourceRow + imageWidth, destinationRow + region.right);
    WriteRow(accumulators, destinationRow, y);
}

namespace {

// The columns x of the region whose source column x + shift lies inside the image.
inline void TapColumns(const Rect& region, int32_t width, int32_t shift, int32_t* first, int32_t* end)
{
    *first = std::max<int32_t>(region.left, -shift);
    *end = std::min<int32_t>(region.right, width - shift);
}

inline __m128i Widen(uint32_t p)
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(p)), zero);  // b, g, r, a as 16-bit
}

// Four 16-bit lanes (b, g, r, a in lanes 0, 2, 4, 6 after interleaving with 0) times the four
// weights, summed into 32-bit lanes.
inline __m128i WeightedLanes(uint32_t p, __m128i weights)
{
    // The zeros between the channels make each multiply-add yield one channel times the low half
    // of its weight, the high half being multiplied by 0. The weight must therefore fit in a
    // signed 16-bit number: -3 has the halves -3 and -1, and a channel of 200 gives 200 x -3 + 0 x
    // -1 = -600.
    return _mm_madd_epi16(_mm_unpacklo_epi16(Widen(p), _mm_setzero_si128()), weights);
}

inline __m128i Weights(int32_t colour, int32_t alpha)
{
    return _mm_setr_epi32(colour, colour, colour, alpha);
}

}  // namespace

void TwoDConvolution::AccumulateRow(ChannelSums* accumulators, const uint32_t* sourceRow, int32_t weight,
                                    int32_t shift) const
{
    int32_t first, end;
    TapColumns(region, imageWidth, shift, &first, &end);
    // From here in[x] is source column x + shift, valid only from first up to end. With shift -2,
    // first is at least 2, so in[2] is the row's first pixel.
    const uint32_t* in = sourceRow + shift;
    if (weight >= -32768 && weight <= 32767) {
        const __m128i w = Weights(weight, weight);
        for (int32_t x = first; x < end; ++x) {
            // The cast relies on ChannelSums being four 32-bit sums in the order blue, green, red,
            // alpha. The unaligned load and store ask no 16-byte alignment of the array.
            __m128i* acc = reinterpret_cast<__m128i*>(accumulators + x);
            _mm_storeu_si128(acc, _mm_add_epi32(_mm_loadu_si128(acc), WeightedLanes(in[x], w)));
        }
        return;
    }
    for (int32_t x = first; x < end; ++x) {
        const uint32_t p = in[x];
        ChannelSums& a = accumulators[x];
        a.blue += weight * int32_t(p & 255);
        a.green += weight * int32_t((p >> 8) & 255);
        a.red += weight * int32_t((p >> 16) & 255);
        a.alpha += weight * int32_t(p >> 24);
    }
}

// Each colour is weighed by weight x alpha / 255 but alpha by the plain weight, so the colour of a
// nearly transparent pixel hardly counts. A fully transparent pixel adds nothing at all.
void TwoDConvolution::AccumulateRowAlphaWeighted(ChannelSums* accumulators, const uint32_t* sourceRow,
                                                 int32_t weight, int32_t shift) const
{
    int32_t first, end;
    TapColumns(region, imageWidth, shift, &first, &end);
    const uint32_t* in = sourceRow + shift;
    // The unsigned arithmetic of this path needs smallWeights to rule out negative weights and
    // larger products. Weight 100 at alpha 128 gives 12,800 x 32,897 >> 23 = 50, the same as
    // 12,800 / 255 cut to a whole number.
    if (smallWeights) {
        const __m128i opaque = Weights(weight, weight);
        for (int32_t x = first; x < end; ++x) {
            const uint32_t p = in[x];
            const uint32_t a = p >> 24;
            if (a == 0)
                continue;
            // Below 66,299 the multiply-and-shift is an exact division by 255.
            const __m128i w = a == 255 ? opaque : Weights(int32_t((uint32_t(weight) * a * 32897u) >> 23), weight);
            __m128i* acc = reinterpret_cast<__m128i*>(accumulators + x);
            _mm_storeu_si128(acc, _mm_add_epi32(_mm_loadu_si128(acc), WeightedLanes(p, w)));
        }
        return;
    }
    for (int32_t x = first; x < end; ++x) {
        const uint32_t p = in[x];
        const int32_t a = int32_t(p >> 24);
        ChannelSums& s = accumulators[x];
        s.alpha += weight * a;
        if (a == 0)
            continue;
        // The product is formed in 64 bits because a large weight times alpha can pass 32 bits.
        // The division truncates toward zero, so -100 at alpha 128 becomes -50.
        const int32_t e = a == 255 ? weight : int32_t(int64_t(weight) * a / 255);
        s.blue += e * int32_t(p & 255);
        s.green += e * int32_t((p >> 8) & 255);
        s.red += e * int32_t((p >> 16) & 255);
    }
}

namespace {

// The scale has 23 fraction bits. For weights adding up to 16 it is 524,288, and a sum of 3,200
// with remainder 0 gives 200. The result is masked, not clamped, so scale and remainder must keep
// it within 255: 256 would come out as 0.
inline uint32_t PlainPixel(const ChannelSums& s, int32_t scale, int32_t remainder)
{
    auto n = [&](int32_t v) { return uint32_t((int64_t(v) * scale + remainder) >> 23) & 255u; };
    return n(s.blue) | n(s.green) << 8 | n(s.red) << 16 | n(s.alpha) << 24;
}

// Here the scale has 16 fraction bits, not 23, so the two kinds cannot exchange normalisations.
// Negative weights can push a result out of range, hence the clamp: -40 becomes 0 and 300 becomes
// 255. Alpha is written as opaque whatever its sum.
inline uint32_t SignedPixel(const ChannelSums& s, int32_t scale, int32_t remainder)
{
    auto n = [&](int32_t v) {
        const int64_t r = (int64_t(v) * scale + remainder) >> 16;
        return uint32_t(r < 0 ? 0 : (r > 255 ? 255 : r));
    };
    return n(s.blue) | n(s.green) << 8 | n(s.red) << 16 | 0xFF000000u;
}

}  // namespace

void TwoDConvolution::WriteRow(const ChannelSums* accumulators, uint32_t* destinationRow, int32_t y) const
{
    // A negative weight anywhere decides first: such a kernel is written as signed and opaque even
    // when it is alpha-weighted.
    const int kind = !allNonNegative ? 2 : (alphaWeighted ? 1 : 0);
    auto emit = [&](int32_t x, int32_t sc, int32_t rem) {
        const ChannelSums& s = accumulators[x];
        if (kind == 0)
            destinationRow[x] = PlainPixel(s, sc, rem);
        else if (kind == 1)
            destinationRow[x] = StoreAlphaWeighted(s.blue, s.green, s.red, s.alpha, sc, rem);
        else
            destinationRow[x] = SignedPixel(s, sc, rem);
    };
    // A run of one normalisation, in lanes where the kind has them.
    auto run = [&](int32_t from, int32_t to, int32_t sc, int32_t rem) {
        if (to <= from)
            return;
        if (kind == 0 && sc >= 0 && rem >= 0)
            StorePlainPixels(accumulators + from, to - from, sc, rem, destinationRow + from);
        else if (kind == 1 && sc >= 0 && rem >= 0)
            StoreAlphaWeightedPixels(accumulators + from, to - from, sc, rem, destinationRow + from);
        else
            for (int32_t x = from; x < to; ++x)
                emit(x, sc, rem);
    };
    // Edge pixels of one kind but their own normalisation: the alpha-weighted colours do not depend
    // on it, so the lanes make them and each alpha byte is set after.
    auto edge = [&](int32_t from, int32_t to, bool rightSide) {
        // The right-hand tables count inward from the image's last column: in an image 100 wide,
        // column 98 has index 1.
        auto at = [&](int32_t x) { return rightSide ? imageWidth - 1 - x : x; };
        const int32_t* scales = rightSide ? rightScale : leftScale;
        const int32_t* remainders = rightSide ? rightRemainder : leftRemainder;
        if (kind != 1 || to - from < 4 || scale < 0 || remainder < 0) {
            for (int32_t x = from; x < to; ++x)
                emit(x, scales[at(x)], remainders[at(x)]);
            return;
        }
        StoreAlphaWeightedPixels(accumulators + from, to - from, scale, remainder, destinationRow + from);
        for (int32_t x = from; x < to; ++x) {
            // A pixel whose alpha sum is 0 stays as the lanes wrote it.
            const int32_t a = accumulators[x].alpha;
            if (a != 0)
                destinationRow[x] = (destinationRow[x] & 0x00FFFFFFu) |
                                    (uint32_t((int64_t(a) * scales[at(x)] + remainders[at(x)]) >> 23) & 255u) << 24;
        }
    };
    const int32_t left = region.left, right = region.right;
    // The clamps keep left <= leftEnd <= middleEnd <= right for a region that is not empty, so no
    // column is written twice. With 3 edge columns on each side of an image 4 wide, columns 0 to 2
    // count as left, column 3 as right, and the middle is empty.
    const int32_t leftEnd = std::min(std::max(leftEdgeColumns, left), right);
    const int32_t middleEnd = std::min(std::max(imageWidth - rightEdgeColumns, leftEnd), right);
    const bool interior = y >= topEdgeRows && y < imageHeight - bottomEdgeRows;
    if (interior) {
        edge(left, leftEnd, false);
        run(leftEnd, middleEnd, scale, remainder);
        edge(middleEnd, right, true);
        return;
    }
    // In an image so low that both edges cover a row, the top tables win. The bottom ones count
    // upward from the last row.
    const bool top = y < topEdgeRows;
    const int32_t sc = top ? topScale[y] : bottomScale[imageHeight - 1 - y];
    const int32_t rem = top ? topRemainder[y] : bottomRemainder[imageHeight - 1 - y];
    // Corners: the part of the kernel whose source pixels lie inside the image, per pixel.
    const int32_t row0 = -y - rowOffset, row1 = imageHeight - y - rowOffset;
    // Kernel column c reads source column x + c + columnOffset, so the columns inside the image
    // start at -x - columnOffset and end before imageWidth - x - columnOffset. At x = 0 with
    // columnOffset -2 the first is kernel column 2.
    auto corner = [&](int32_t x) {
        const int64_t s = GridSum(row0, row1, -x - columnOffset, imageWidth - x - columnOffset);
        const EdgeNormalisation n = NormalisationFor(int32_t(s), shift);
        emit(x, n.scale, n.remainder);
    };
    for (int32_t x = left; x < leftEnd; ++x)
        corner(x);
    // Between the corners only whole kernel rows are missing, so one normalisation serves the
    // entire run.
    run(leftEnd, middleEnd, sc, rem);
    for (int32_t x = middleEnd; x < right; ++x)
        corner(x);
}
