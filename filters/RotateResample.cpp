#include "filters/RotateResample.h"

#include "base/Host.h"
#include "filters/convolution/LineBands.h"
#include "imaging/JobBatch.h"
#include "imaging/PixWorld.h"
#include "imaging/SampledPixWorld.h"
#include "port/TryAllocate.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Truncation toward zero, held to +-2^29 (far outside any image), so that the sums of a position's
// terms stay inside 32 bits.
int32_t Trunc(double v)
{
    const double limit = 536870912.0;
    if (v != v)
        return 0;
    if (v <= -limit)
        return -int32_t(limit);
    if (v >= limit)
        return int32_t(limit);
    return int32_t(v);
}

// A power of two, whose reciprocal multiplies exactly as the division would.
bool IsPowerOfTwo(float v)
{
    int exponent = 0;
    return std::frexp(v, &exponent) == 0.5f;
}

}  // namespace

RotateResampleLine::~RotateResampleLine() = default;

void RotateResampleLine::Run()
{
    for (int32_t y = row; y <= lastRow; ++y)
        owner->ResampleRow(y, owner->destination->PixelRow(y));
}

RotateResample::RotateResample(Host* host, PixWorld* src, PixWorld* dst, float angle, float cx, float cy,
                               float scale, float px, float py, bool reservedFlag, bool useBilinear, bool extra)
    : HostDependent(host), source(src), destination(dst), reserved(reservedFlag), bilinear(useBilinear),
      flag(extra), rowScale(scale > 0.0f && std::isfinite(scale) ? scale : 1.0f)
{
    if (source == nullptr || destination == nullptr || !source->HasPixels() || !destination->HasPixels())
        return;
    destinationWidth = destination->Width();
    destinationHeight = destination->Height();
    sourceWidth = source->Width();
    sourceHeight = source->Height();
    if (destinationWidth <= 0 || destinationHeight <= 0)
        return;
    // Single-precision turn, so that quarter turns map whole pixels onto whole pixels.
    const float theta = angle * 0.017453292f;
    const float c = std::cos(theta), s = std::sin(theta);
    columnCos = TryNewArray<int32_t>(size_t(destinationWidth));
    columnSin = TryNewArray<int32_t>(size_t(destinationWidth));
    rowCos = TryNewArray<int32_t>(size_t(destinationHeight));
    rowSin = TryNewArray<int32_t>(size_t(destinationHeight));
    sampler = TryNew<SampledPixWorld>(*source, sourceHeight, sourceWidth, uint8_t(0),
                                      uint8_t(SampledPixWorld::kBilinearSampling));
    if (columnCos == nullptr || columnSin == nullptr || rowCos == nullptr || rowSin == nullptr ||
        sampler == nullptr || !sampler->ok || sampler->rowTable == nullptr)
        return;
    for (int32_t x = 0; x < destinationWidth; ++x) {
        const float u = float(x) - px + cx;
        columnCos[x] = Trunc(double(256.0f * c * u));
        columnSin[x] = Trunc(double(256.0f * s * u));
    }
    mColumnSinLeast = *std::min_element(columnSin, columnSin + destinationWidth);
    mColumnSinMost = *std::max_element(columnSin, columnSin + destinationWidth);
    for (int32_t y = 0; y < destinationHeight; ++y) {
        const float v = float(y) - py + cy;
        rowCos[y] = Trunc(double(256.0f * c * rowScale * v));
        rowSin[y] = Trunc(double(256.0f * s * rowScale * v));
    }
    rowOrigin = Trunc(double(float(Trunc(double(256.0f * py))) * rowScale));
    columnOrigin = Trunc(double(256.0f * px));
    mTablesOk = true;
    if (host->GetWorkerPool() != nullptr) {
        lineJobs = TryNewArray<RotateResampleLine>(size_t(LineGroup::kMaxGroups));
        if (lineJobs == nullptr)
            host->ShowOutOfMemoryAlert();
    }
}

RotateResample::~RotateResample()
{
    delete[] columnCos;
    delete[] columnSin;
    delete[] rowCos;
    delete[] rowSin;
    delete[] lineJobs;
    delete sampler;
}

bool RotateResample::Run()
{
    if (!mTablesOk)
        return false;
    Host* host = GetHost();
    static WorkCost cost;
    JobBatch batch(host->GetWorkerPool(), cost, int64_t(destinationHeight) * destinationWidth);
    if (batch.HasPool() && lineJobs != nullptr) {
        // More chunks than shares, taken as threads come: one that wakes late takes fewer. This
        // thread polls the host before each chunk it takes; once it has seen an abort no chunk starts.
        LineBands bands(host, 0, destinationHeight, LineGroup::kMaxGroups);
        volatile LONG stopped = 0;
        batch.RunChunks(batch.Shares(), bands.groupCount, [&](int32_t share, int32_t g) {
            if (share == 0 && host->CheckAbort(0, 0) != 0)
                InterlockedExchange(&stopped, 1);
            if (stopped != 0)
                return;
            RotateResampleLine& job = lineJobs[g];
            job.owner = this;
            job.row = bands.firstLine[g];
            job.lastRow = bands.lastLine[g];
            job.Run();
        });
        return true;
    }
    batch.DoHere([&] {
        for (int32_t y = 0; y < destinationHeight; ++y) {
            if ((y & 63) == 0 && host->CheckAbort(0, 0) != 0)
                return;
            ResampleRow(y, destination->PixelRow(y));
            if (host->CheckAbort(0, 0) != 0)
                return;
        }
    });
    return true;
}

void RotateResample::RowsRead(int32_t first, int32_t last, int32_t* top, int32_t* bottom) const
{
    *top = 0;
    *bottom = -1;
    first = std::max(first, int32_t(0));
    last = std::min(last, destinationHeight - 1);
    if (!mTablesOk || reserved || first > last)
        return;
    // A row's vertical positions run from a - most to a - least of the column terms; the division
    // by the row scale and the truncation keep their order.
    int32_t least = rowCos[first], most = rowCos[first];
    for (int32_t y = first + 1; y <= last; ++y) {
        least = std::min(least, rowCos[y]);
        most = std::max(most, rowCos[y]);
    }
    const auto position = [this](int64_t d) {
        const int32_t held = int32_t(std::max<int64_t>(std::min<int64_t>(d, INT32_MAX), INT32_MIN));
        return rowScale == 1.0f ? held : Trunc(double(held) / double(rowScale));
    };
    const int32_t low = position(int64_t(rowOrigin) + least - mColumnSinMost);
    const int32_t high = position(int64_t(rowOrigin) + most - mColumnSinLeast);
    // Floor of the lowest; the row below the highest for the bilinear neighbour (and the nearest
    // lookup's truncation toward zero never lies outside these).
    const int32_t from = std::max(low >> 8, int32_t(0));
    const int32_t to = std::min((high >> 8) + 1, sourceHeight - 1);
    if (from <= to) {
        *top = from;
        *bottom = to;
    }
}

// The four pixels around the position weighted by its fractions; a neighbour outside the source
// counts as transparent black, so edges fade over one pixel and nothing outside is read.
uint32_t RotateResample::SampleBilinear(int32_t x, int32_t y) const
{
    const int32_t i = x >> 8, j = y >> 8;
    const uint32_t fx = uint32_t(x) & 255u, fy = uint32_t(y) & 255u;
    const uint32_t w11 = (fx * fy) >> 8;
    const uint32_t w10 = fx - w11, w01 = fy - w11, w00 = 256u - fx - fy + w11;
    uint32_t p00 = 0, p10 = 0, p01 = 0, p11 = 0;
    if (i >= 0 && i + 1 < sourceWidth && j >= 0 && j + 1 < sourceHeight) {
        const uint32_t* a = sampler->rowTable[j] + i;
        const uint32_t* b = sampler->rowTable[j + 1] + i;
        p00 = a[0];
        p10 = a[1];
        p01 = b[0];
        p11 = b[1];
    } else {
        if (i < -1 || i >= sourceWidth || j < -1 || j >= sourceHeight)
            return 0;
        auto at = [&](int32_t c, int32_t r) {
            return c >= 0 && c < sourceWidth && r >= 0 && r < sourceHeight ? sampler->rowTable[r][c] : 0u;
        };
        p00 = at(i, j);
        p10 = at(i + 1, j);
        p01 = at(i, j + 1);
        p11 = at(i + 1, j + 1);
    }
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sum = ((p00 >> shift) & 255u) * w00 + ((p10 >> shift) & 255u) * w10 +
                             ((p01 >> shift) & 255u) * w01 + ((p11 >> shift) & 255u) * w11;
        out |= (sum >> 8) << shift;
    }
    return out;
}

namespace {

// Destination pixels whose source positions are worked out together.
constexpr int32_t kChunk = 256;

// Four pixels' 2 x 2 neighbourhoods weighted by the fractions of their positions; false, with
// nothing written, unless all four neighbourhoods lie inside the source. Each channel's weighted
// sum stays below 2^16: the four weights add up to 256.
inline bool BlendFour(const uint32_t* const* rows, int32_t width, int32_t height, const int32_t* xs,
                      const int32_t* ys, uint32_t* out)
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(xs));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ys));
    // 0 <= i < width - 1 and 0 <= j < height - 1, compared without sign by moving the sign bit.
    const __m128i sign = _mm_set1_epi32(int32_t(0x80000000u));
    const __m128i column = _mm_xor_si128(_mm_srai_epi32(x, 8), sign);
    const __m128i row = _mm_xor_si128(_mm_srai_epi32(y, 8), sign);
    const __m128i inside =
        _mm_and_si128(_mm_cmplt_epi32(column, _mm_xor_si128(_mm_set1_epi32(width - 1), sign)),
                      _mm_cmplt_epi32(row, _mm_xor_si128(_mm_set1_epi32(height - 1), sign)));
    if (_mm_movemask_epi8(inside) != 0xFFFF)
        return false;
    const __m128i byte = _mm_set1_epi32(255);
    const __m128i fx = _mm_and_si128(x, byte), fy = _mm_and_si128(y, byte);
    // Fractions below 256: their product fits the low 16 bits of each lane.
    const __m128i w11 = _mm_srli_epi32(_mm_mullo_epi16(fx, fy), 8);
    const __m128i w10 = _mm_sub_epi32(fx, w11), w01 = _mm_sub_epi32(fy, w11);
    const __m128i w00 = _mm_add_epi32(_mm_sub_epi32(_mm_sub_epi32(_mm_set1_epi32(256), fx), fy), w11);
    alignas(16) int32_t i[4], j[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), _mm_srai_epi32(x, 8));
    _mm_store_si128(reinterpret_cast<__m128i*>(j), _mm_srai_epi32(y, 8));
    // Each weight as 16-bit lanes, four alike per pixel: pixels 0 and 1 in one vector, 2 and 3 in
    // the other.
    auto spread = [](__m128i w, __m128i* first, __m128i* second) {
        const __m128i words = _mm_packs_epi32(w, w);
        const __m128i pairs = _mm_unpacklo_epi16(words, words);
        *first = _mm_unpacklo_epi32(pairs, pairs);
        *second = _mm_unpackhi_epi32(pairs, pairs);
    };
    __m128i weights[4][2];
    spread(w00, &weights[0][0], &weights[0][1]);
    spread(w10, &weights[1][0], &weights[1][1]);
    spread(w01, &weights[2][0], &weights[2][1]);
    spread(w11, &weights[3][0], &weights[3][1]);
    const __m128i zero = _mm_setzero_si128();
    // Pixels k and k + 1: a pixel's left and right neighbours lie side by side in a source row.
    auto two = [&](int k, int half) {
        const __m128i upper = _mm_unpacklo_epi32(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[j[k]] + i[k])),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[j[k + 1]] + i[k + 1])));
        const __m128i lower = _mm_unpacklo_epi32(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[j[k] + 1] + i[k])),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[j[k + 1] + 1] + i[k + 1])));
        __m128i sum = _mm_mullo_epi16(_mm_unpacklo_epi8(upper, zero), weights[0][half]);
        sum = _mm_add_epi16(sum, _mm_mullo_epi16(_mm_unpackhi_epi8(upper, zero), weights[1][half]));
        sum = _mm_add_epi16(sum, _mm_mullo_epi16(_mm_unpacklo_epi8(lower, zero), weights[2][half]));
        sum = _mm_add_epi16(sum, _mm_mullo_epi16(_mm_unpackhi_epi8(lower, zero), weights[3][half]));
        sum = _mm_srli_epi16(sum, 8);
        return _mm_packus_epi16(sum, sum);
    };
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi64(two(0, 0), two(2, 1)));
    return true;
}

}  // namespace

void RotateResample::ResampleRow(int32_t y, uint32_t* target) const
{
    if (reserved || !mTablesOk || y < 0 || y >= destinationHeight)
        return;
    const int32_t a = rowOrigin + rowCos[y];
    const int32_t b = columnOrigin + rowSin[y];
    const bool whole = rowScale == 1.0f;
    const bool exact = IsPowerOfTwo(rowScale);
    const double inverse = 1.0 / double(rowScale);
    alignas(16) int32_t xs[kChunk];
    alignas(16) int32_t ys[kChunk];
    for (int32_t start = 0; start < destinationWidth; start += kChunk) {
        const int32_t count = std::min(kChunk, destinationWidth - start);
        if (whole) {
            const __m128i across = _mm_set1_epi32(b), down = _mm_set1_epi32(a);
            int32_t k = 0;
            for (; k + 4 <= count; k += 4) {
                const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columnCos + start + k));
                const __m128i si = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columnSin + start + k));
                _mm_store_si128(reinterpret_cast<__m128i*>(xs + k), _mm_add_epi32(across, c));
                _mm_store_si128(reinterpret_cast<__m128i*>(ys + k), _mm_sub_epi32(down, si));
            }
            for (; k < count; ++k) {
                xs[k] = b + columnCos[start + k];
                ys[k] = a - columnSin[start + k];
            }
        } else {
            for (int32_t k = 0; k < count; ++k) {
                const int32_t x = start + k;
                xs[k] = b + columnCos[x];
                const int32_t d = a - columnSin[x];
                ys[k] = Trunc(exact ? double(d) * inverse : double(d) / double(rowScale));
            }
        }
        uint32_t* out = target + start;
        if (!bilinear) {
            for (int32_t k = 0; k < count; ++k) {
                const int32_t i = xs[k] / 256, j = ys[k] / 256;
                out[k] = i >= 0 && i < sourceWidth && j >= 0 && j < sourceHeight ? sampler->rowTable[j][i] : 0u;
            }
            continue;
        }
        // Four at a time where all four neighbourhoods lie inside the source; the rest one by one.
        int32_t k = 0;
        for (; k + 4 <= count; k += 4) {
            if (BlendFour(sampler->rowTable, sourceWidth, sourceHeight, xs + k, ys + k, out + k))
                continue;
            for (int32_t q = k; q < k + 4; ++q)
                out[q] = SampleBilinear(xs[q], ys[q]);
        }
        for (; k < count; ++k)
            out[k] = SampleBilinear(xs[k], ys[k]);
    }
}
