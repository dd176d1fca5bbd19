/*
 * Turns a kernel, an angle and an image size into the grid of weights, the tap list and the
 * normalisation tables that a pass reads. The constructor clips the region, sizes the grid, has
 * Rasterise lay the line, and makes sure the origin cell has a weight. BuildEdgeTables follows,
 * since its sums must include that cell, and PairTaps comes last. If the input is unusable or
 * memory runs out, `ready` is false; an exception frees the arrays and goes on to the caller.
 */
#include "filters/convolution/TwoDConvolution.h"

#include "filters/convolution/ConvolutionKernel.h"
#include "imaging/PixWorld.h"
#include "port/TryAllocate.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Gives an odd size above v, so that the grid has a middle cell: 0 gives 3, 4 gives 5, 5 gives 7.
int32_t OddAtLeastThree(int32_t v)
{
    v = std::max(v, int32_t(2)) + 1;
    return (v & 1) == 0 ? v + 1 : v;
}

}  // namespace

TwoDConvolution::TwoDConvolution(Host* host, ConvolutionKernel* kernel, float radians, bool field, PixWorld* world,
                                 bool offsetOrigin, bool withRegion, Rect passRegion, bool weighted)
    : HostDependent(host), angle(radians), fieldRendering(field), useRegion(withRegion), region(passRegion)
{
    alphaWeighted = weighted;
    if (world != nullptr) {
        imageWidth = int32_t(int16_t(world->bounds.right - world->bounds.left));
        imageHeight = int32_t(int16_t(world->bounds.bottom - world->bounds.top));
    }
    // Rows and columns count from the image's first ones whatever its bounds' origin.
    if (!useRegion)
        region = Rect{0, 0, int16_t(imageHeight), int16_t(imageWidth)};
    // Each far side is held to at least its near side, which is clipped first, so an inverted
    // region becomes empty: top 10 and bottom 4 end as 10 and 10.
    region.top = int16_t(std::min(std::max<int32_t>(region.top, 0), imageHeight));
    region.bottom = int16_t(std::min(std::max<int32_t>(region.bottom, region.top), imageHeight));
    region.left = int16_t(std::min(std::max<int32_t>(region.left, 0), imageWidth));
    region.right = int16_t(std::min(std::max<int32_t>(region.right, region.left), imageWidth));
    regionWidth = std::max(0, region.right - region.left);
    if (kernel == nullptr || kernel->count <= 0 || imageWidth <= 0 || imageHeight <= 0) {
        ready = false;
        return;
    }

    const double length = double(kernel->count + 1);
    const double cosine = std::cos(double(angle)), sine = std::sin(double(angle));
    // The grid is the box around the slanted line. A count of 20 at 30 degrees gives 21 x 0.866,
    // cut to 18, and 21 x 0.5, cut to 10; OddAtLeastThree makes them 19 and 11.
    kernelWidth = int32_t(length * std::fabs(cosine));
    // Rows per column. Near the vertical the tangent grows without bound, so about 1000 with the
    // sine's sign takes its place.
    float slope = std::fabs(cosine) > 0.001 ? float(std::tan(double(angle))) : float(sine * 1000.0);
    if (fieldRendering) {
        kernelHeight = int32_t(length * std::fabs(sine) * 0.5);
        slope = slope / 2.0f;
    } else {
        kernelHeight = int32_t(length * std::fabs(sine));
    }
    // The cap can leave an even size: an image 21 wide allows 10. It also keeps the left and right
    // edge zones, kernelWidth - 1 columns together, from meeting; the same holds for the rows.
    kernelWidth = std::min(OddAtLeastThree(kernelWidth), (imageWidth - 1) / 2);
    kernelHeight = std::min(OddAtLeastThree(kernelHeight), (imageHeight - 1) / 2);
    // An image under 3 pixels across leaves no grid.
    if (kernelWidth < 1 || kernelHeight < 1) {
        ready = false;
        return;
    }
    tapCount = kernelWidth * kernelHeight;

    // The destructor does not run for a constructor that throws, so the catch must free the arrays
    // itself. The vector in Rasterise and the plain new in BuildEdgeTables can both throw.
    try {
        weights = TryNewArray<int32_t>(size_t(tapCount));
        weightRows = TryNewArray<int32_t*>(size_t(kernelHeight));
        tapRows = TryNewArray<int32_t>(size_t(tapCount) + 1);
        tapColumns = TryNewArray<int32_t>(size_t(tapCount) + 1);
        tapWeights = TryNewArray<int32_t>(size_t(tapCount) + 1);
        cornerSums = TryNewArray<int64_t>(size_t(kernelHeight + 1) * size_t(kernelWidth + 1));
        if (weights == nullptr || weightRows == nullptr || tapRows == nullptr || tapColumns == nullptr ||
            tapWeights == nullptr || cornerSums == nullptr) {
            FreeArrays();
            ready = false;
            return;
        }
        centreRow = kernelHeight / 2;
        centreColumn = kernelWidth / 2;
        for (int32_t r = 0; r < kernelHeight; ++r)
            weightRows[r] = weights + r * kernelWidth;
        Rasterise(*kernel, slope);

        // The shift is half the centre index, about a quarter of the grid. With 19 columns and a
        // positive cosine, the centre is 9, the shift -4 and columnOffset -13, so the output pixel
        // sits on grid column 13. The origin cell stays inside the grid at any size.
        if (offsetOrigin) {
            if (sine > 0.0)
                originShiftRow = -(centreRow / 2);
            else if (sine < 0.0)
                originShiftRow = centreRow / 2;
            if (cosine > 0.0)
                originShiftColumn = -(centreColumn / 2);
            else if (cosine < 0.0)
                originShiftColumn = centreColumn / 2;
        }
        rowOffset = originShiftRow - centreRow;
        columnOffset = originShiftColumn - centreColumn;
        // The origin cell always weighs, so no partial sum of a non-negative kernel is 0.
        int32_t& origin = weightRows[-rowOffset][-columnOffset];
        // The grid and the tap list must agree, so the cell is entered in both. Rasterise left it
        // out of the list as a zero, so the list still holds at most tapCount taps.
        if (origin == 0) {
            origin = 1;
            tapRows[tapListLength] = -rowOffset;
            tapColumns[tapListLength] = -columnOffset;
            tapWeights[tapListLength] = 1;
            ++tapListLength;
        }
        BuildEdgeTables();
        PairTaps();
    } catch (...) {
        FreeArrays();
        throw;
    }
}

TwoDConvolution::~TwoDConvolution()
{
    FreeArrays();
}

// The pointers are nulled because the destructor calls this again after a failed allocation in the
// constructor.
void TwoDConvolution::FreeArrays()
{
    for (int32_t** p : {&leftRemainder, &leftScale, &rightRemainder, &rightScale, &topRemainder, &topScale,
                        &bottomRemainder, &bottomScale, &weights, &tapRows, &tapColumns, &tapWeights}) {
        delete[] *p;
        *p = nullptr;
    }
    delete[] weightRows;
    weightRows = nullptr;
    delete[] cornerSums;
    cornerSums = nullptr;
    delete[] lineJobs;
    lineJobs = nullptr;
}

// Distance along the line from the centre cell to this one: 2 columns and 1 row away at 30 degrees
// is 2 x 0.866 + 0.5 = 2.232. With fieldRendering a row counts twice, giving 2.732.
float TwoDConvolution::ProjectOffset(int32_t row, int32_t column) const
{
    const double cosine = std::cos(double(angle)), sine = std::sin(double(angle));
    const float rowTerm = float(row - centreRow) * (fieldRendering ? 2.0f : 1.0f) * float(sine);
    return float(double(column - centreColumn) * cosine + double(rowTerm));
}

// Gives weight to cells less than one cell from the line, measured along the row in a tall grid
// and along the column otherwise. The kernel is sampled at the cell's own distance along the line.
void TwoDConvolution::Rasterise(const ConvolutionKernel& kernel, float slope)
{
    // Called for every cell, zeros too, because the origin test and BuildEdgeTables read the whole
    // grid.
    auto put = [&](int32_t r, int32_t c, int32_t w) {
        weightRows[r][c] = w;
        if (w != 0) {
            tapRows[tapListLength] = r;
            tapColumns[tapListLength] = c;
            tapWeights[tapListLength] = w;
            ++tapListLength;
        }
    };
    // The line's position in each row (tall grid) or column (otherwise).
    std::vector<float> linePosition(size_t(std::max(kernelWidth, kernelHeight)));
    // A horizontal line in a grid cut taller than wide has no column per row: lay it by columns.
    if (kernelHeight > kernelWidth && slope != 0.0f) {
        for (int32_t i = 0; i < kernelHeight; ++i) {
            linePosition[size_t(i)] = float(i - centreRow) / slope + float(centreColumn);
            for (int32_t j = 0; j < kernelWidth; ++j) {
                const float d = std::fabs(float(j) - linePosition[size_t(i)]);
                int32_t w = 0;
                if (d < 1.0f) {
                    const int32_t s = kernel.SampleAt(ProjectOffset(i, j) + float(kernel.centre));
                    // Neighbouring cells share the line by closeness: where both sample 100 and
                    // the line is 0.25 from one, they get 75 and 25. The fraction is cut off.
                    w = int32_t(float(s) * (1.0f - d));
                }
                put(i, j, w);
            }
        }
        return;
    }
    for (int32_t i = 0; i < kernelWidth; ++i)
        linePosition[size_t(i)] = float(i - centreColumn) * slope + float(centreRow);
    // Column by column, as the tap list is read.
    for (int32_t i = 0; i < kernelWidth; ++i) {
        for (int32_t j = 0; j < kernelHeight; ++j) {
            const float d = std::fabs(float(j) - linePosition[size_t(i)]);
            put(j, i, d < 1.0f ? kernel.SampleAt(ProjectOffset(j, i) + float(kernel.centre)) : 0);
        }
    }
}

// Sum over rows row0 .. row1 - 1 and columns column0 .. column1 - 1, from four corner sums. On a 3
// x 3 grid of ones, rows and columns 1 .. 2 give 9 - 3 - 3 + 1 = 4. Ranges are clipped to the
// grid, and an empty one gives 0.
int64_t TwoDConvolution::GridSum(int32_t row0, int32_t row1, int32_t column0, int32_t column1) const
{
    row0 = std::max(row0, int32_t(0));
    column0 = std::max(column0, int32_t(0));
    row1 = std::min(row1, kernelHeight);
    column1 = std::min(column1, kernelWidth);
    if (row0 >= row1 || column0 >= column1)
        return 0;
    const int32_t stride = kernelWidth + 1;
    return cornerSums[row1 * stride + column1] - cornerSums[row0 * stride + column1] -
           cornerSums[row1 * stride + column0] + cornerSums[row0 * stride + column0];
}

void TwoDConvolution::BuildEdgeTables()
{
    allNonNegative = true;
    int64_t sum = 0;
    int32_t largest = 0;
    const int32_t stride = kernelWidth + 1;
    // The loop below writes from row 1 and column 1 on, so the zero borders that it and GridSum
    // read must be set here.
    std::fill(cornerSums, cornerSums + size_t(stride) * size_t(kernelHeight + 1), int64_t(0));
    for (int32_t r = 0; r < kernelHeight; ++r) {
        int64_t rowSum = 0;
        for (int32_t c = 0; c < kernelWidth; ++c) {
            const int32_t w = weightRows[r][c];
            if (w < 0)
                allNonNegative = false;
            largest = std::max(largest, w);
            sum += w;
            rowSum += w;
            cornerSums[(r + 1) * stride + c + 1] = cornerSums[r * stride + c + 1] + rowSum;
        }
    }
    smallWeights = allNonNegative && largest <= 255;
    SetNormalisation(int32_t(sum));

    // Columns on each side where part of the grid hangs outside the image. With 19 columns and
    // columnOffset -13 that is 13 on the left and 5 on the right.
    leftEdgeColumns = -columnOffset;
    rightEdgeColumns = kernelWidth + columnOffset - 1;
    topEdgeRows = -rowOffset;
    bottomEdgeRows = kernelHeight + rowOffset - 1;
    // The extra element keeps an edge of 0 from making an empty array. Each array goes into its
    // member before the next new, so the constructor's catch can free it if that one throws.
    auto table = [&](int32_t edge, int32_t*& remainders, int32_t*& scales, auto partialSum) {
        remainders = new int32_t[size_t(edge) + 1]();
        scales = new int32_t[size_t(edge) + 1]();
        for (int32_t k = 0; k < edge; ++k) {
            const EdgeNormalisation n = NormalisationFor(int32_t(partialSum(k)), shift);
            scales[k] = n.scale;
            remainders[k] = n.remainder;
        }
    };
    // Entry i serves the pixel i columns from the left: with 9 edge columns and i = 2, grid
    // columns 0 .. 6 fall outside and the sum starts at 7.
    table(leftEdgeColumns, leftRemainder, leftScale,
          [&](int32_t i) { return GridSum(0, kernelHeight, leftEdgeColumns - i, kernelWidth); });
    // Entry 0 is the image's last column and j counts inwards: with 19 grid columns and 9 at the
    // edge, j = 0 keeps grid columns 0 .. 9.
    table(rightEdgeColumns, rightRemainder, rightScale,
          [&](int32_t j) { return GridSum(0, kernelHeight, 0, kernelWidth - rightEdgeColumns + j); });
    table(topEdgeRows, topRemainder, topScale,
          [&](int32_t k) { return GridSum(topEdgeRows - k, kernelHeight, 0, kernelWidth); });
    // Like the right side, l counts upwards from the image's last row, so each step keeps one more
    // grid row.
    table(bottomEdgeRows, bottomRemainder, bottomScale,
          [&](int32_t l) { return GridSum(0, kernelHeight - bottomEdgeRows + l, 0, kernelWidth); });
}
