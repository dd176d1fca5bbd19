// Filters an image along rows or columns with a ConvolutionKernel in fixed point. Pixels beyond
// the line's ends are left out of a sum, and the sum is normalised by the weight of the taps that
// remain (tables made once per object). A pass cuts its lines into groups, one per thread of the
// host's worker pool when there is one (the calling thread runs the first group itself), polling
// the host's abort before each; without a pool it runs the lines here, 64 at a time, polling
// before and after each 64. It returns when every line is done.
#pragma once
#include "base/HostDependent.h"
#include "filters/convolution/Convolution.h"
#include "imaging/PixWorld.h"
#include "imaging/WorkerPool.h"

#include <cstddef>
#include <cstdint>

class ConvolutionKernel;
class OneDConvolution;

// Lines line .. lastLine of a pass: the owner's row (or column) kernel over views of the caller's
// two images.
class ConvolutionLine : public Job {
public:
    ~ConvolutionLine() override;
    void Run() override;

    OneDConvolution* owner = nullptr;
    int32_t line = 0;
    int32_t lastLine = 0;
    bool column = false;
    PixWorld source;
    PixWorld destination;
};

// A line of pixels: the first one and the distance in bytes from one to the next.
struct PixelLine {
    uint8_t* first;
    ptrdiff_t step;
    uint32_t& operator[](int32_t i) const { return *reinterpret_cast<uint32_t*>(first + i * step); }
};

class OneDConvolution : public HostDependent, public Convolution {
public:
    // area: the rows (top .. bottom - 1) a row pass and the columns (left .. right - 1) a column
    // pass convolves, as pixel indices from the image's top-left. The kernel must outlive the
    // object and stay as it is. A null host throws 'nilP'.
    OneDConvolution(Host* host, ConvolutionKernel* kernel, Rect area);
    ~OneDConvolution() override;
    OneDConvolution(const OneDConvolution&) = delete;
    OneDConvolution& operator=(const OneDConvolution&) = delete;

    // A whole pass from source into destination: two different images of one size. Nothing when
    // not ready, when the kernel has no taps or is too long for the lines, or when the images do
    // not fit.
    void ConvolveRows(PixWorld* source, PixWorld* destination);
    void ConvolveColumns(PixWorld* source, PixWorld* destination);

    // One line; every pixel of it for the direct kernels.
    virtual void ConvolveRow(PixWorld* source, PixWorld* destination, int32_t row);
    virtual void ConvolveColumn(PixWorld* source, PixWorld* destination, int32_t column);
    // Rows (columns) first .. end - 1, each as ConvolveRow (ConvolveColumn) would.
    virtual void ConvolveRowBand(PixWorld* source, PixWorld* destination, int32_t first, int32_t end);
    virtual void ConvolveColumnBand(PixWorld* source, PixWorld* destination, int32_t first, int32_t end);

    ConvolutionKernel* kernel;
    bool ready = true;
    // The last pass wrote every line of its area: it was neither refused, stopped by the host nor
    // short of memory.
    bool passComplete = false;
    ConvolutionLine* lineJobs = nullptr;
    int32_t leadCount = 0;
    int32_t* leadRemainders = nullptr;
    int32_t* leadScales = nullptr;
    Rect area;
    int32_t trailCount = 0;
    int32_t* trailRemainders = nullptr;
    int32_t* trailScales = nullptr;

protected:
    // Called once before the lines of a pass run, with the length of its lines.
    virtual void PreparePass(int32_t length);

    // The direct kernels over a line of n pixels.
    void ConvolveLinePositive(PixelLine in, PixelLine out, int32_t n) const;
    void ConvolveLineSigned(PixelLine in, PixelLine out, int32_t n) const;

private:
    void RunPass(PixWorld* source, PixWorld* destination, bool columns);
};

PixelLine RowOf(const PixWorld& world, int32_t row);
PixelLine ColumnOf(const PixWorld& world, int32_t column);
