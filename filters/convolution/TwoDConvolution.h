// A one-dimensional kernel laid along a straight line at an angle as a two-dimensional grid, and
// its pass over an image. Only the grid's non-zero cells (the tap list) are visited; sums come
// back to 8 bits with the whole kernel's normalisation inside the image and with the normalisation
// of the part that stays inside near the edges and corners. Built once, then only read, so the
// jobs of a pass (groups of rows on the host's worker pool) share it.
#pragma once
#include "filters/convolution/Convolution.h"
#include "filters/convolution/OneDConvolution.h"

#include <cstdint>
#include <vector>

class TwoDConvolution;

class TapPairWindow;

// One share of a pass on the pool: destination rows line .. lastLine, the chunk it runs now,
// through its own window of tap-pair rows (kept from chunk to chunk), or row by row with its own
// accumulators where the pairs are not used.
class TwoDConvolutionLine : public ConvolutionLine {
public:
    ~TwoDConvolutionLine() override;
    void Run() override;
    // The window, or else the accumulators, for the owner's pass; false when neither could be had.
    bool Prepare(TwoDConvolution* owner);

    TwoDConvolution* lineOwner = nullptr;
    ChannelSums* accumulators = nullptr;
    TapPairWindow* window = nullptr;
};

class TwoDConvolution : public HostDependent, public Convolution {
public:
    // angle in radians (0 along increasing columns, positive towards increasing rows); the world
    // gives the image size; offsetOrigin moves the output pixel's cell back along the direction;
    // region (pixel indices) bounds the rows and columns convolved when useRegion is set. A null
    // host throws 'nilP'. Test `ready` before Convolve.
    TwoDConvolution(Host* host, ConvolutionKernel* kernel, float angle, bool fieldRendering, PixWorld* world,
                    bool offsetOrigin, bool useRegion, Rect region, bool alphaWeighted);
    ~TwoDConvolution() override;
    TwoDConvolution(const TwoDConvolution&) = delete;
    TwoDConvolution& operator=(const TwoDConvolution&) = delete;

    float ProjectOffset(int32_t row, int32_t column) const;
    void BuildEdgeTables();
    void FreeArrays();

    // Source into destination, two different images of the constructor's size: the region's rows
    // are written (columns outside the region get the source row), other rows are not touched.
    void Convolve(PixWorld* source, PixWorld* destination);
    void ConvolveRow(PixWorld* source, uint32_t* destinationRow, int32_t y, ChannelSums* accumulators) const;

    bool ready = true;
    TwoDConvolutionLine* lineJobs = nullptr;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    float angle;
    bool fieldRendering;
    int32_t kernelWidth = 0;
    int32_t kernelHeight = 0;
    int32_t tapCount = 0;
    int32_t centreRow = 0;
    int32_t centreColumn = 0;
    int32_t* weights = nullptr;
    int32_t** weightRows = nullptr;
    int32_t originShiftRow = 0;
    int32_t originShiftColumn = 0;
    int32_t rowOffset = 0;
    int32_t columnOffset = 0;
    int32_t topEdgeRows = 0;
    int32_t bottomEdgeRows = 0;
    int32_t leftEdgeColumns = 0;
    int32_t rightEdgeColumns = 0;
    int32_t* leftRemainder = nullptr;
    int32_t* leftScale = nullptr;
    int32_t* rightRemainder = nullptr;
    int32_t* rightScale = nullptr;
    int32_t* topRemainder = nullptr;
    int32_t* topScale = nullptr;
    int32_t* bottomRemainder = nullptr;
    int32_t* bottomScale = nullptr;
    int32_t* tapRows = nullptr;
    int32_t* tapColumns = nullptr;
    int32_t* tapWeights = nullptr;
    int32_t tapListLength = 0;
    bool useRegion;
    Rect region;
    int32_t regionWidth = 0;
    // Sums of the grid's weights over [0, r) x [0, c), (kernelHeight + 1) x (kernelWidth + 1),
    // for the partial kernels of corner pixels.
    int64_t* cornerSums = nullptr;
    // Every weight lies in 0..255, so alpha x weight / 255 may be taken by multiply and shift.
    bool smallWeights = false;
    // The taps two at a time for the 16-bit lanes: the first of pair k at grid cell (pairRows[k],
    // pairColumns[k]), its partner one row down (pairsDown) or one column across, the two weights
    // packed in pairWeights[k] (the first in the low 16 bits; 0 where there is no partner). None
    // when a weight does not fit 16 bits, or an alpha-weighted kernel has one outside 0..255.
    std::vector<int32_t> pairRows, pairColumns, pairWeights;
    bool pairsDown = true;
    // Taken down, pairs 2i and 2i + 1 below this count weigh their entries with the same weights
    // (see TapPairWindow: a row's entries are swapped as its parity is), so their entries may be
    // added before the multiply-add: a symmetric kernel's pair and its mirror image.
    int32_t coupledPairs = 0;

    // Rows first .. last through the tap pairs; false, with nothing written, when their window's
    // memory could not be had. pollAbort polls the host around every 16th row, as the row-by-row
    // pass does on the calling thread.
    bool ConvolveRowsInPairs(PixWorld* source, PixWorld* destination, int32_t first, int32_t last,
                             bool pollAbort) const;
    // The window ConvolveRowsInPairs sums through; false when the pairs are not used or its memory
    // could not be had.
    bool MakePairWindow(TapPairWindow& window) const;
    // Rows first .. last through a window MakePairWindow made for this pass; any rows it holds
    // from earlier rows of the same source are used as they are.
    void ConvolveRowsThroughWindow(TapPairWindow& window, PixWorld* source, PixWorld* destination, int32_t first,
                                   int32_t last, bool pollAbort) const;

private:
    void PairTaps();
    void ConvolveRowInPairs(TapPairWindow& window, PixWorld* source, uint32_t* destinationRow, int32_t y) const;
    void Rasterise(const ConvolutionKernel& kernel, float slope);
    void AccumulateRow(ChannelSums* accumulators, const uint32_t* sourceRow, int32_t weight,
                       int32_t columnShift) const;
    void AccumulateRowAlphaWeighted(ChannelSums* accumulators, const uint32_t* sourceRow, int32_t weight,
                                    int32_t columnShift) const;
    void WriteRow(const ChannelSums* accumulators, uint32_t* destinationRow, int32_t y) const;
    int64_t GridSum(int32_t row0, int32_t row1, int32_t column0, int32_t column1) const;
};
