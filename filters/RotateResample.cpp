#include "filters/RotateResample.h"

#include "base/Host.h"
#include "filters/convolution/LineBands.h"
#include "imaging/JobBatch.h"
#include "imaging/PixWorld.h"
#include "imaging/SampledPixWorld.h"
#include "port/TryAllocate.h"

#include <cmath>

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
    WorkerPool* pool = host->GetWorkerPool();
    if (pool != nullptr && lineJobs != nullptr) {
        LineBands bands(host, 0, destinationHeight);
        JobBatch batch(pool);
        for (int32_t g = 0; g < bands.groupCount; ++g) {
            if (host->CheckAbort(0, 0) != 0)
                break;
            RotateResampleLine& job = lineJobs[g];
            job.owner = this;
            job.row = bands.firstLine[g];
            job.lastRow = bands.lastLine[g];
            if (!batch.Post(&job))
                job.Run();
        }
        batch.Wait();
        return true;
    }
    for (int32_t y = 0; y < destinationHeight; ++y) {
        if ((y & 63) == 0 && host->CheckAbort(0, 0) != 0)
            break;
        ResampleRow(y, destination->PixelRow(y));
        if (host->CheckAbort(0, 0) != 0)
            break;
    }
    return true;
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

void RotateResample::ResampleRow(int32_t y, uint32_t* target) const
{
    if (reserved || !mTablesOk || y < 0 || y >= destinationHeight)
        return;
    const int32_t a = rowOrigin + rowCos[y];
    const int32_t b = columnOrigin + rowSin[y];
    const bool whole = rowScale == 1.0f;
    const bool exact = IsPowerOfTwo(rowScale);
    const double inverse = 1.0 / double(rowScale);
    for (int32_t x = 0; x < destinationWidth; ++x) {
        const int32_t sx = b + columnCos[x];
        const int32_t d = a - columnSin[x];
        const int32_t sy = whole ? d : Trunc(exact ? double(d) * inverse : double(d) / double(rowScale));
        if (bilinear) {
            target[x] = SampleBilinear(sx, sy);
            continue;
        }
        const int32_t i = sx / 256, j = sy / 256;
        target[x] = i >= 0 && i < sourceWidth && j >= 0 && j < sourceHeight ? sampler->rowTable[j][i] : 0u;
    }
}
