// The per-pixel engine of the colour, tone and key filters. A kernel builds one on its stack for
// one render over a source, a destination (may be the source) and a choice image (the one the
// chooser measures colours on), tests `ready`, fills the tables or extra fields, calls one driver
// and destroys it. A driver walks the destination's rows from the top, polls the host for an abort
// before rows 0, 64, 128 ..., asks the chooser which pixels of the row count (a mask byte or a
// weight 0..256 each), transforms the row and writes it back blended with the source. Calling
// thread only.
#pragma once
#include "filters/pixel/Pixel32.h"
#include <cstdint>

class Host;
class PixelChooser;
class PixWorld;
class RowCombiner;

// Modes of the row transform.
enum : int16_t {
    kPixelModeBlur = 2,
    kPixelModeToneCurve = 8,
    kPixelModeBrightContrast = 10,
    kPixelModeColorBalance = 11,
    kPixelModeTint = 12,
    kPixelModeTritone = 13,
    kPixelModeLevels = 14,
    kPixelModeShiftChannels = 16,
    kPixelModeMakeAlpha = 18,
    kPixelModeMultiTone = 1000,
    kPixelModePosterizeOneTable = 1001,
    kPixelModePosterizeThreeTables = 1002,
    kPixelModeMultiToneAt = 1003,
};

// toneInput: what indexes the three tables. Inverse means 255 - v.
enum : uint8_t {
    kToneLuminance = 0,
    kToneRed = 1,
    kToneGreen = 2,
    kToneBlue = 3,
    kToneLumaInverse = 4,
    kToneRedInverse = 5,
    kToneGreenInverse = 6,
    kToneBlueInverse = 7,
};

class PixelFilter {
public:
    PixelFilter(PixWorld* source, PixWorld* destination, PixWorld* choiceImage, float mixPercent, int16_t mode,
                PixelChooser* chooser, uint8_t alphaOnly);
    // Tone: the tables are indexed by toneInput.
    PixelFilter(PixWorld* source, PixWorld* destination, PixWorld* choiceImage, float mixPercent, int16_t mode,
                PixelChooser* chooser, uint8_t alphaOnly, uint8_t toneInput);
    // Blur: the kernel's scratch image and amounts; the vertical amount is halved for one field.
    PixelFilter(PixWorld* source, PixWorld* destination, PixWorld* choiceImage, float mixPercent, int16_t mode,
                PixelChooser* chooser, uint8_t alphaOnly, PixWorld* blurScratch, int32_t blurAmountH,
                int32_t blurAmountV);
    virtual ~PixelFilter();
    PixelFilter(const PixelFilter&) = delete;
    PixelFilter& operator=(const PixelFilter&) = delete;

    // Row operations a subclass may replace; the drivers call them through the table.
    virtual void TransformRowAt(const uint32_t* source, uint32_t* out, int32_t row);
    // Three-table lookup by toneInput; a toneInput above 7 copies the source pixel.
    virtual void TransformRow(const uint32_t* source, uint32_t* out);
    virtual void ProcessRow(const uint32_t* source, uint32_t* out, int32_t row);
    // Destination = rowBuffer blended with the source by the chooser's weights.
    virtual void MixRow(const uint32_t* source, uint32_t* destination);
    // Destination = rowBuffer where the chooser's mask is set, else the source.
    virtual void SelectRow(const uint32_t* source, uint32_t* destination);

    // Drivers. Each needs a ready engine.
    void RunAlphaLookup(Host* host);     // alpha through table0; colours kept
    void RunLookup(Host* host);          // red, green, blue through table0
    void RunToneLookup(Host* host);      // the three tables by toneInput
    void RunChannelLookup(Host* host);   // red, green, blue through table0, table1, table2
    void RunRowOperation(Host* host);    // the mode's transform, then the mask
    void RunRowOperationWithMix(Host* host);  // the mode's transform, then weights and mix

    // rowBuffer from one source row by the mode.
    void TransformRowByMode(const uint32_t* source, int32_t row);
    void KeepOriginalWhereMasked(const uint32_t* source, uint32_t* destination);
    void MixRowMasked(const uint32_t* source, uint32_t* destination);

    // Table builders of the colour filters (each defined with its filter).
    void BuildBrightContrastMap(float brightness, float contrast);
    void BuildLevelsMap(float inputBlack, float inputWhite, float gamma, float outputBlack, float outputWhite);
    void BuildColorBalanceMaps(float red, float green, float blue, uint8_t mode);
    void BuildTintMaps(const uint32_t* black, const uint32_t* white, float loops, uint8_t colorLoop);
    void BuildTritoneMaps(const uint32_t* black, const uint32_t* middle, const uint32_t* white, float midpoint,
                          float loops, uint8_t colorLoop);

    RowCombiner* combiner = nullptr;  // mode 16
    int32_t width;
    int32_t height;
    uint8_t table0[256];  // the one table, or red
    uint8_t table1[256];  // green
    uint8_t table2[256];  // blue
    uint8_t toneInput = kToneLuminance;
    PixWorld* source;
    PixWorld* destination;
    uint32_t* rowBuffer = nullptr;  // width pixels, opaque black when made
    PixelChooser* chooser;
    uint8_t alphaOnly;
    uint8_t ready = 0;
    PixWorld* choiceImage;
    PixWorld* blurScratch = nullptr;
    int32_t blurAmountH = 0;
    int32_t blurAmountV = 0;
    float mixPercent;
    int16_t mode;
    uint8_t balanceMode = 0;  // mode 11: 2 adds balanceOffsets
    uint8_t selectAll = 0;    // every pixel counts as chosen, whatever the chooser says
    uint8_t fieldRendering;
    int32_t balanceOffsets[4] = {0, 0, 0, 0};  // blue, green, red; the fourth is never read
    // Rows the last driver finished, from the top: all of them unless the host aborted.
    int32_t rowsDone = 0;

private:
    void AllocateRowBuffer();
    bool Aborted(Host* host, int32_t y) const;
    // Per row of a mask driver: the chooser's mask for row y; false when the row stays as it is.
    bool PrepareMask(const uint32_t* choiceRow, int32_t y);
    template <class Op, class AllRow>
    void RunMaskedLookup(Host* host, Op op, AllRow allRow);
};

// Each colour byte plus its offset (blue, green, red), held to 0..255; alpha kept. n pixels.
void AddOffsetsRow(const int32_t* offsets, const uint32_t* source, uint32_t* destination, int32_t n);

// "Mix With Original" 0..100 as a weight: trunc(mix x 2.56), so 100 gives 256 and 0.3 gives 0.
int32_t MixWeight(float mixPercent);
