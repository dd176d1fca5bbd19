/*
 * Runs a kernel over whole lines of pixels and renormalises where a line's ends cut taps off. The
 * constructor works out a scale and remainder for each clipped position; RunPass checks the
 * images, picks the lines and hands them to pool jobs or runs them on the calling thread. Either
 * way a band goes through the virtual band method to the row or column method, and ends in one of
 * two line kernels, chosen by the signs of the weights. passComplete tells the caller whether the
 * whole area was done.
 */
#include "filters/convolution/OneDConvolution.h"

#include "base/Host.h"
#include "filters/convolution/ConvolutionKernel.h"
#include "filters/convolution/LineBands.h"
#include "imaging/JobBatch.h"
#include "port/TryAllocate.h"

#include <algorithm>
#include <typeinfo>

PixelLine RowOf(const PixWorld& world, int32_t row)
{
    return {world.RowBase(row), 4};
}

// Lets the line kernels walk a column as they walk a row, only with a longer step: column 3 starts
// 12 bytes into the first row and moves on by the row step.
PixelLine ColumnOf(const PixWorld& world, int32_t column)
{
    return {world.RowBase(0) + 4 * ptrdiff_t(column), world.RowStep()};
}

ConvolutionLine::~ConvolutionLine() = default;

void ConvolutionLine::Run()
{
    if (column) {
        owner->ConvolveColumnBand(&source, &destination, line, lastLine + 1);
        return;
    }
    owner->ConvolveRowBand(&source, &destination, line, lastLine + 1);
}

void OneDConvolution::ConvolveRowBand(PixWorld* source, PixWorld* destination, int32_t first, int32_t end)
{
    for (int32_t y = first; y < end; ++y)
        ConvolveRow(source, destination, y);
}

void OneDConvolution::ConvolveColumnBand(PixWorld* source, PixWorld* destination, int32_t first, int32_t end)
{
    for (int32_t x = first; x < end; ++x)
        ConvolveColumn(source, destination, x);
}

OneDConvolution::OneDConvolution(Host* host, ConvolutionKernel* k, Rect passArea)
    : HostDependent(host), kernel(k), area(passArea)
{
    if (kernel == nullptr || kernel->count <= 0)
        return;
    allNonNegative = kernel->allNonNegative;
    SetNormalisation(kernel->weightSum);
    // Taps before and after the output pixel; tap leadCount lies on the pixel itself. With
    // halfCount 3, centreOffset 0 and 5 taps both counts are 2; an offset of 1 makes them 1 and 3.
    leadCount = kernel->halfCount - 1 - kernel->centreOffset;
    trailCount = kernel->halfCount - 1 + kernel->centreOffset;
    try {
        leadRemainders = new int32_t[size_t(leadCount) + 1]();
        leadScales = new int32_t[size_t(leadCount) + 1]();
        trailRemainders = new int32_t[size_t(trailCount) + 1]();
        trailScales = new int32_t[size_t(trailCount) + 1]();
    } catch (...) {
        // A constructor that throws gets no destructor call, so the arrays made so far are freed
        // here. Those not reached are null, and trailScales, the last, cannot have been made.
        delete[] leadRemainders;
        delete[] leadScales;
        delete[] trailRemainders;
        throw;
    }
    const int32_t* w = kernel->weights;
    const int32_t count = kernel->count;
    // Entry i is for the output i pixels from the line's start, where the first leadCount - i taps
    // fall off. Weights 1 2 3 2 1 sum to 6 at entry 0 and 8 at entry 1, against 9 for the full
    // kernel.
    for (int32_t i = 0; i < leadCount; ++i) {
        int32_t s = 0;
        for (int32_t j = leadCount - i; j < count; ++j)
            s += w[j];
        const EdgeNormalisation n = NormalisationFor(s, shift);
        leadScales[i] = n.scale;
        leadRemainders[i] = n.remainder;
    }
    // Entry i counts back from the line's end: the same weights at entry 0 keep the first 3 taps,
    // 1 + 2 + 3 = 6.
    for (int32_t i = 0; i < trailCount; ++i) {
        int32_t s = 0;
        for (int32_t j = 0; j < count - trailCount + i; ++j)
            s += w[j];
        const EdgeNormalisation n = NormalisationFor(s, shift);
        trailScales[i] = n.scale;
        trailRemainders[i] = n.remainder;
    }
}

OneDConvolution::~OneDConvolution()
{
    delete[] lineJobs;
    delete[] leadRemainders;
    delete[] leadScales;
    delete[] trailRemainders;
    delete[] trailScales;
}

void OneDConvolution::ConvolveRows(PixWorld* source, PixWorld* destination)
{
    RunPass(source, destination, false);
}

void OneDConvolution::ConvolveColumns(PixWorld* source, PixWorld* destination)
{
    RunPass(source, destination, true);
}

void OneDConvolution::RunPass(PixWorld* source, PixWorld* destination, bool columns)
{
    passComplete = false;
    if (!ready || kernel == nullptr || kernel->count <= 0 || source == nullptr || destination == nullptr)
        return;
    if (!source->HasPixels() || !destination->HasPixels() || source->pixels == destination->pixels)
        return;
    const int32_t width = source->Width(), height = source->Height();
    if (destination->Width() != width || destination->Height() != height)
        return;
    // Every leading position must keep all its taps inside the line.
    const int32_t length = columns ? height : width;
    // This also keeps the two clipped stretches apart: halfCount 3 needs 6 pixels, of which 2 lead
    // and 2 trail. A pixel clipped at both ends would have no table entry.
    if (2 * kernel->halfCount > length)
        return;
    // The area only picks the lines of a pass; the kernels here filter each one over its full
    // length.
    const int32_t first = std::max<int32_t>(0, columns ? area.left : area.top);
    const int32_t end = std::min<int32_t>(columns ? width : height, columns ? area.right : area.bottom);
    if (first >= end)
        return;

    PreparePass(length);
    Host* host = GetHost();
    // What a pixel of this class's pass costs, rows and columns apart, says whether the pool pays.
    JobBatch batch(host->GetWorkerPool(), WorkCostFor(&typeid(*this), columns ? 1 : 0),
                   int64_t(end - first) * length);
    if (batch.HasPool()) {
        // Eight lines to a group where they can: the box-sum passes move eight at a time.
        LineBands bands(host, first, end, batch.Shares(), 8);
        lineJobs = TryNewArray<ConvolutionLine>(size_t(bands.groupCount));
        if (lineJobs == nullptr) {
            host->ShowOutOfMemoryAlert();
            ready = false;
            return;
        }
        bool stopped = false;
        for (int32_t turn = 0; turn < bands.groupCount; ++turn) {
            if (host->CheckAbort(0, 0) != 0) {
                stopped = true;
                break;
            }
            const int32_t g = bands.GroupAt(turn);
            ConvolutionLine& job = lineJobs[g];
            job.owner = this;
            job.column = columns;
            job.line = first + bands.firstLine[g];
            job.lastLine = first + bands.lastLine[g];
            job.source = *source;
            job.destination = *destination;
            // Group 0 comes last in the turn order, so the other groups are posted before the
            // calling thread starts its own. A job the pool does not take runs here too.
            if (g == 0 || !batch.Post(&job))
                batch.RunHere(&job);
        }
        // Reached after an abort as well: jobs already posted still use lineJobs, so they must
        // finish before it is deleted.
        batch.Wait();
        delete[] lineJobs;
        lineJobs = nullptr;
        passComplete = !stopped;
        return;
    }
    // Here, 64 lines at a time, polling before and after each group of 64.
    batch.DoHere([&] {
        for (int32_t y = first; y < end;) {
            const int32_t next = std::min(end, (y / 64 + 1) * 64);
            if ((y & 63) == 0 && host->CheckAbort(0, 0) != 0)
                return;
            if (columns)
                ConvolveColumnBand(source, destination, y, next);
            else
                ConvolveRowBand(source, destination, y, next);
            if ((y & 63) == 0 && host->CheckAbort(0, 0) != 0)
                return;
            y = next;
        }
        passComplete = true;
    });
}

void OneDConvolution::PreparePass(int32_t)
{
}

void OneDConvolution::ConvolveRow(PixWorld* source, PixWorld* destination, int32_t row)
{
    if (allNonNegative)
        ConvolveLinePositive(RowOf(*source, row), RowOf(*destination, row), source->Width());
    else
        ConvolveLineSigned(RowOf(*source, row), RowOf(*destination, row), source->Width());
}

void OneDConvolution::ConvolveColumn(PixWorld* source, PixWorld* destination, int32_t column)
{
    if (allNonNegative)
        ConvolveLinePositive(ColumnOf(*source, column), ColumnOf(*destination, column), source->Height());
    else
        ConvolveLineSigned(ColumnOf(*source, column), ColumnOf(*destination, column), source->Height());
}

namespace {

// The taps of output x whose inputs x - lead + k lie on the line, and the normalisation of the
// stretch x falls in.
struct TapRange {
    int32_t first, end;
    int32_t scale, remainder;
};

inline uint8_t Channel(uint32_t p, int shift)
{
    return uint8_t(p >> shift);
}

}  // namespace

void OneDConvolution::ConvolveLinePositive(PixelLine in, PixelLine out, int32_t n) const
{
    const int32_t* w = kernel->weights;
    const int32_t count = kernel->count;
    for (int32_t x = 0; x < n; ++x) {
        int32_t sc = scale, rem = remainder;
        if (x < leadCount) {
            sc = leadScales[x];
            rem = leadRemainders[x];
        } else if (x >= n - trailCount) {
            sc = trailScales[n - 1 - x];
            rem = trailRemainders[n - 1 - x];
        }
        // The taps that read inside the line. With 5 taps and leadCount 2, x = 0 starts at tap 2,
        // which reads pixel 0, and x = n - 1 stops after tap 2, which reads the last pixel.
        const int32_t k0 = std::max<int32_t>(0, leadCount - x);
        const int32_t k1 = std::min<int32_t>(count, n - x + leadCount);
        int32_t sb = 0, sg = 0, sr = 0, sa = 0;
        for (int32_t k = k0; k < k1; ++k) {
            const uint32_t p = in[x - leadCount + k];
            sb += w[k] * int32_t(p & 255);
            sg += w[k] * int32_t(Channel(p, 8));
            sr += w[k] * int32_t(Channel(p, 16));
            sa += w[k] * int32_t(p >> 24);
        }
        // Masked, not clamped: the scale and remainder must keep the quotient within 0..255, for
        // 256 would come out as 0.
        auto norm = [&](int32_t s) { return uint32_t((int64_t(s) * sc + rem) >> 23) & 255u; };
        out[x] = norm(sb) | norm(sg) << 8 | norm(sr) << 16 | norm(sa) << 24;
    }
}

void OneDConvolution::ConvolveLineSigned(PixelLine in, PixelLine out, int32_t n) const
{
    const int32_t* w = kernel->weights;
    const int32_t count = kernel->count;
    for (int32_t x = 0; x < n; ++x) {
        int32_t sc = scale, rem = remainder;
        if (x < leadCount) {
            sc = leadScales[x];
            rem = leadRemainders[x];
        } else if (x >= n - trailCount) {
            sc = trailScales[n - 1 - x];
            rem = trailRemainders[n - 1 - x];
        }
        const int32_t k0 = std::max<int32_t>(0, leadCount - x);
        const int32_t k1 = std::min<int32_t>(count, n - x + leadCount);
        // Negative weights can push a result below 0 or above 255, hence the clamp on these wider
        // sums. Alpha is not summed; each output pixel is written opaque.
        int64_t sb = 0, sg = 0, sr = 0;
        for (int32_t k = k0; k < k1; ++k) {
            const uint32_t p = in[x - leadCount + k];
            sb += int64_t(w[k]) * int32_t(p & 255);
            sg += int64_t(w[k]) * int32_t(Channel(p, 8));
            sr += int64_t(w[k]) * int32_t(Channel(p, 16));
        }
        auto norm = [&](int64_t s) {
            const int64_t v = (s * sc + rem) >> 16;
            return uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v));
        };
        out[x] = norm(sb) | norm(sg) << 8 | norm(sr) << 16 | 0xFF000000u;
    }
}
