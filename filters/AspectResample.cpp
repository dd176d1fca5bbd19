/*
 * Resizes rows horizontally with per-column tables that the constructor builds once for all rows.
 * For each destination column they hold the first source column and the weights, in 1/256, of the
 * pixels from there on. ResampleRow applies them to one row and Run does so for the whole image,
 * polling the host. ResampleRow does not test ok, so the caller must do so first.
 */
#include "filters/AspectResample.h"

#include "base/Host.h"
#include "imaging/PixWorld.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Per byte c + (((a - c) x w) >> 8), the shift towards minus infinity.
inline uint32_t Lerp(uint32_t a, uint32_t c, int32_t w)
{
    // Weight 256 gives a and 0 gives c: bytes 200 and 100 at weight 64 give 100 + (6400 >> 8) =
    // 125.
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t av = int32_t((a >> shift) & 255u);
        const int32_t cv = int32_t((c >> shift) & 255u);
        const int32_t v = cv + (((av - cv) * w) >> 8);
        result |= (uint32_t(v) & 255u) << shift;
    }
    return result;
}

inline uint32_t Weigh3(uint32_t a, int32_t wa, uint32_t c, int32_t wc, uint32_t d, int32_t wd)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // The tables' three weights add up to 256, so the shifted sum never exceeds 255.
        const int32_t v = (int32_t((a >> shift) & 255u) * wa + int32_t((c >> shift) & 255u) * wc +
                           int32_t((d >> shift) & 255u) * wd) >> 8;
        result |= (uint32_t(v) & 255u) << shift;
    }
    return result;
}

} // namespace

AspectResample::AspectResample(Host* host, PixWorld* source_, PixWorld* destination_)
    : HostDependent(host), source(source_), destination(destination_)
{
    const int32_t sourceWidth = source->Width();
    width = destination->Width();
    lastSourceColumn = sourceWidth - 1;
    ok = true;
    enlarging = width > sourceWidth;
    if (width == sourceWidth) {
        sameWidth = true;
        return;
    }
    const size_t count = size_t(std::max(width, int32_t(1)));
    firstColumn = new (std::nothrow) int32_t[count];
    firstWeight = new (std::nothrow) int32_t[count];
    if (!enlarging) {
        secondWeight = new (std::nothrow) int32_t[count];
        thirdWeight = new (std::nothrow) int32_t[count];
    }
    if (firstColumn == nullptr || firstWeight == nullptr ||
        (!enlarging && (secondWeight == nullptr || thirdWeight == nullptr))) {
        // Tables that were allocated before the failure stay in their fields for the destructor to
        // free.
        ok = false;
        return;
    }
    if (enlarging)
        BuildEnlargingTables(sourceWidth);
    else
        BuildReducingTables(sourceWidth);
}

AspectResample::~AspectResample()
{
    delete[] firstColumn;
    delete[] firstWeight;
    delete[] secondWeight;
    delete[] thirdWeight;
}

void AspectResample::BuildEnlargingTables(int32_t sourceWidth)
{
    const int64_t step = int64_t(sourceWidth - 1) * 256;
    for (int32_t i = 0; i < width; ++i) {
        // Maps the first and last columns onto each other. From 3 columns to 5, step is 512: i = 1
        // gives p = 128, so column 0 at weight 128, and i = 2 gives p = 256, so column 1 at full
        // weight.
        const int32_t p = int32_t(int64_t(i) * step / (width - 1));
        firstColumn[i] = p >> 8;
        firstWeight[i] = 256 - (p & 255);
    }
}

void AspectResample::BuildReducingTables(int32_t sourceWidth)
{
    const int64_t step = int64_t(sourceWidth - 1) * 256;
    for (int32_t i = 0; i < width; ++i) {
        // Destination column i covers source positions b .. e in 1/256.
        const int32_t b = int32_t(int64_t(i) * step / width);
        // The end of one column is the start of the next, so spans leave no gaps. As the source is
        // wider, each span is at least 256 long and the divisions by e - b never meet zero.
        const int32_t e = int32_t(int64_t(i + 1) * step / width);
        const int32_t f = b >> 8;
        firstColumn[i] = f;
        firstWeight[i] = std::min(256, ((f + 1) * 256 - b) * 256 / (e - b));
        if (((e - 1) >> 8) > f + 1) {
            // Whatever lies beyond the second pixel all goes to the third.
            secondWeight[i] = 65536 / (e - b);
            thirdWeight[i] = 256 - firstWeight[i] - secondWeight[i];
        } else {
            thirdWeight[i] = 0;
            secondWeight[i] = 256 - firstWeight[i];
        }
    }
}

void AspectResample::ResampleRow(int16_t row)
{
    const uint32_t* in = source->PixelRow(row);
    uint32_t* out = destination->PixelRow(row);
    if (sameWidth) {
        std::memcpy(out, in, size_t(width) * 4);
        return;
    }
    if (enlarging) {
        for (int32_t i = 0; i < width - 1; ++i) {
            const int32_t c = firstColumn[i];
            out[i] = Lerp(in[c], in[c + 1], firstWeight[i]);
        }
        // The last column lies exactly on the last source pixel; blending it like the others would
        // read past the row's end.
        out[width - 1] = in[lastSourceColumn];
        return;
    }
    for (int32_t i = 0; i < width; ++i) {
        const int32_t c = firstColumn[i];
        // A zero third weight marks a span of two pixels, whose weights add up to 256 as Lerp
        // needs; in[c + 2] is then not read.
        if (thirdWeight[i] == 0)
            out[i] = Lerp(in[c], in[c + 1], firstWeight[i]);
        else
            out[i] = Weigh3(in[c], firstWeight[i], in[c + 1], secondWeight[i], in[c + 2], thirdWeight[i]);
    }
}

void AspectResample::Run()
{
    Host* host = GetHost();
    const int32_t rows = destination->Height();
    for (int32_t row = 0; row < rows; ++row) {
        // The poll at row 0 lets an abort already pending stop the work before anything is
        // written. A later abort leaves the remaining rows as they were.
        if ((row & 63) == 0 && host->CheckAbort(0, 0) != 0)
            return;
        ResampleRow(int16_t(row));
        if (host->CheckAbort(0, 0) != 0)
            return;
    }
}
