// Limits a filter to chosen pixels of one image: per row, a mask byte per pixel (hard choice) or a
// weight 0..256 per pixel (soft choice, 256 = all of the filtered pixel), by a colour measure or by
// where the pixel lies. One thread at a time uses a chooser: every row call rewrites its single
// row buffer. Threads may share only what is built before they start (the weight table, corner
// weights), which is read-only afterwards.
#pragma once
#include <cstdint>

#include "imaging/AngleRowRecord.h"
#include "imaging/FilterGeneralSettings.h"
#include "port/MacTypes.h"

class PixWorld;
struct SpanTable;

// The test the constructor picks once so that the pixel loops carry no invert or bound tests.
enum ChooserMode : uint8_t {
    kModeAbove = 0,    // inverted, no lower bound: value > high
    kModeBelow = 1,    // value <= high
    kModeInside = 2,   // low <= value <= high
    kModeOutside = 3,  // inverted: value < low or value > high
};

// Each byte: out = q + (((p - q) * w) >> 8).
void LerpPixel(uint32_t* out, const uint32_t* p, const uint32_t* q, int w);

class PixelChooser {
public:
    // A source is required. When ok is false afterwards, no other operation may be used.
    PixelChooser(bool fieldRows, FilterGeneralSettings settings, PixWorld* source);
    ~PixelChooser();

    // Rows count from the top of source whatever its row order.
    void RowMask(int16_t row);
    void RowWeights(int16_t row);
    void ChooseRowByColor(const uint32_t* pixels);
    void WeighRowByColor(const uint32_t* pixels);
    void ChooseRowByShape(int row);   // shapes always go by weights: nothing
    void WeighRowByShape(int row);
    void SelectAllPixels();
    void SelectNoPixels();
    void SetFullWeights();
    void ClearWeights();
    void ScaleWeights(int factor);

    // Pixel rectangle (from 0) outside which a not inverted Point or Rectangle weighs 0; else
    // the source's bounds.
    void AffectedBounds(Rect* out) const;

    // Mixes filtered (in place) with unfiltered; measured is the row whose colours are measured.
    void MixRow(const uint32_t* unfiltered, uint32_t* filtered, const uint32_t* measured, int row);
    void MixRowWithAmount(const uint32_t* unfiltered, uint32_t* filtered, const uint32_t* measured, int row,
                          int amount);
    void MixPixWorlds(PixWorld& unfiltered, PixWorld& filtered);
    void MixPixWorldsWithAmount(PixWorld& unfiltered, PixWorld& filtered, int amount);
    void MixPixWorldsByAmount(PixWorld& unfiltered, PixWorld& filtered, int amount);

    // The row's weights into out[0 .. width - 1]; with extra also out[width] (repeats the last).
    void CopyRowWeights(int row, int32_t* out, bool extra);
    // Averages of neighbouring rows for rows firstRow .. lastRow - 1, rows of width + 1 entries.
    void BuildCornerWeights(int32_t* out, int firstRow, int lastRow);
    void AverageWeightRows(const int32_t* a, const int32_t* b, int32_t* out) const;

    // Computes the weights of the whole image once (not for criteria 0 and 99); afterwards row
    // queries read the table. The argument is not read.
    void BuildSpanTable(int32_t unused);
    // values[c] = (values[c] * weight) >> 8 for the table row. Without a valid table the row
    // counts as weight 0 (except criterion 0, which leaves the values).
    void ApplyWeightsToRow(int32_t* values, int32_t row) const;

    // Weight of a distance in 24.8 by the mode and the distance fields.
    int32_t DistanceWeight(int mode, int32_t d) const;
    // The inverted rectangle (mode 3).
    int32_t RectOutsideRingWeight(int32_t dy, int32_t dx) const;

    // Angle criterion geometry.
    void SetUpAngle();
    void SortAngleBoundaries();
    void FillAngleRow(int32_t r);
    // At most seven runs of pixel row r from column 0; the last may end before width.
    void GetAngleRowSpans(int32_t r, AngleSpan spans[7], int32_t* count) const;
    // Coverage 0..256 of pixel (r, c) by the chosen side of the low or the high edge.
    int32_t AngleEdgeWeight(int32_t r, int32_t c, uint8_t lowEdge) const;

    PixelChooser(const PixelChooser&) = delete;
    PixelChooser& operator=(const PixelChooser&) = delete;

    bool fieldRows;
    FilterGeneralSettings settings;
    PixWorld* source;
    int width, height;
    uint8_t criterion;
    uint8_t mode;
    bool invert;
    bool selectAll;
    bool colourKind;
    bool soft;
    bool shape;
    bool ok;
    float low, high;
    int lowI, highI, softI, midI;
    int highPlusSoft, highMinusSoft, lowPlusSoft, lowMinusSoft;
    int hueSpan, hueMid, hueInner;
    int low256, high256;
    uint32_t colour;   // B, G, R, A like a pixel
    uint8_t* mask;
    int32_t* weights;

    // Shape criteria; distances in 24.8.
    int centreY256, centreX256;
    int lowDist, highDist, midDist;
    int band;
    int outerDist, innerHighDist, outerLowDist, innerLowDist;
    int highDistSq, outerDistSq;
    bool stretchX, stretchY;
    float stretch;
    int stretch16;
    float pixelAspect;
    int angleBand;
    int angleSpan, angleHalfSpan, angleInner, angleCore;
    float lowF, highF, midF, spanF, softF;

    // Angle set-up.
    uint8_t angleSpanKinds[2][2];
    int32_t angleSpanCount[2];
    float angleBoundaries[4];
    float angleCrossings[2][6];   // at most 4 are used per half; room for both horizontals besides
    int32_t angleCrossingCount[2];
    float loNorm, hiNorm;
    float loSoftNorm, hiSoftNorm;
    int32_t hiNorm256, loNorm256;
    int32_t angleBoundaryCount;
    uint8_t fullCircle;
    uint8_t noCore;
    uint8_t halfOut[2];
    uint8_t halfIn[2];
    uint8_t halfSoft[2];
    AngleRowRecord* angleRows;   // height + 1 row lines

    SpanTable* weightTable;
    bool tableValid;

private:
    void SetUpShape(float rawSoftness);
    void WeighPointRow(int row);
    void WeighRectangleRow(int row);
    void WeighEdgeRow(int row);
    void WeighAngleRow(int row);
    void GetAngleRowSpansFrom(int32_t r, int32_t start, AngleSpan spans[7], int32_t* count) const;
    int32_t AngleWeightAt(int32_t r, int32_t c, int32_t dy, uint8_t kind) const;
    int32_t ScaleByStretch(int32_t v) const;
    const int32_t* TableRow(int row) const;
    void WeightsForMix(const uint32_t* measured, int row);
};
