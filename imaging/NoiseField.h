// The generator record of the pixel noise filters: colour noise (Luma, RGB), alpha noise and ink
// noise. Every row reseeds the reference generator from a seed kept for that row of the full-size
// noise pattern, so a frame's noise depends only on the seed, and a render smaller than the frame
// (rowRatio, stride > 1) samples every rowRatio-th row and stride-th number of the same pattern.
// Up to two pixel choosers thin out the changed pixels and scale the noise.
//
// Life: construct on the stack, fill with one Make...NoiseField, test ok, apply once, destroy.
#pragma once
#include <cstdint>

class Host;
class PixWorld;
class PixelChooser;

struct NoiseField {
    static constexpr int32_t kMaxChoosers = 2;

    PixWorld* source;        // the unfiltered image, read
    PixWorld* destination;   // written; the source must be at least as large, or be the destination
    PixelChooser* choosers[kMaxChoosers];
    int32_t chooserCount;
    int32_t activeCount;     // choosers that do not select everything
    int32_t lastActive;      // index of the last of them, -1 when none
    float pixelFraction;     // share of pixels to change, 0.0 .. 1.0
    int32_t seed;
    int32_t amountRed, amountGreen, amountBlue;   // colour kind
    int32_t alphaAmount, alphaOffset;             // alpha kind
    int32_t minOpacity, maxOpacity;               // ink kind, 0 .. 256
    int32_t opacityRange;                         // maxOpacity - minOpacity, never negative
    uint8_t inkMode;                              // blend mode of the ink
    uint32_t inkColour;                           // B, G, R, A; opaque black in the other kinds
    bool linked;             // colour: one noise value for all three channels
    bool clip;               // colour: results limited to 0..255 instead of wrapping
    int32_t noiseColumns, noiseRows;              // size of the full-size noise pattern
    int32_t width, height;                        // of the destination
    int32_t rowRatio;        // noiseRows / height
    int32_t stride;          // noiseColumns / width: numbers consumed per pixel
    int32_t* maskSeeds;      // per noise row
    int32_t* redSeeds;       // colour kind (red alone is used when linked)
    int32_t* greenSeeds;
    int32_t* blueSeeds;
    int32_t* valueSeeds;     // alpha and ink kinds
    bool ok;                 // filled completely; apply only when true
    int32_t threshold;       // trunc((1.0 - pixelFraction) * 32768)
    uint8_t action;          // alpha: 0 lower, 1 raise, 2 both
    bool chooserMask;        // an active chooser limits the mask
    bool chooserScale;       // an active chooser scales the noise values

    NoiseField();
    ~NoiseField();

    NoiseField(const NoiseField&) = delete;
    NoiseField& operator=(const NoiseField&) = delete;
};

// Amounts and offsets are truncated. ok stays false when an allocation fails or when the
// destination or the noise pattern has no rows or columns.
void MakeColorNoiseField(NoiseField* field, PixWorld* source, PixWorld* destination, float pixelFraction,
                         float amountRed, float amountGreen, float amountBlue, bool linked, bool clip, int32_t seed,
                         int32_t noiseRows, int32_t noiseColumns, PixelChooser* const* choosers,
                         int32_t chooserCount);
void MakeAlphaNoiseField(NoiseField* field, PixWorld* source, PixWorld* destination, float pixelFraction,
                         float alphaAmount, float alphaOffset, uint8_t action, int32_t seed, int32_t noiseRows,
                         int32_t noiseColumns, PixelChooser* const* choosers, int32_t chooserCount);
// A minOpacity above maxOpacity is taken as maxOpacity: every pixel gets maxOpacity.
void MakeInkNoiseField(NoiseField* field, PixWorld* source, PixWorld* destination, float pixelFraction,
                       uint32_t inkColour, int32_t minOpacity, int32_t maxOpacity, uint8_t inkMode, int32_t seed,
                       int32_t noiseRows, int32_t noiseColumns, PixelChooser* const* choosers,
                       int32_t chooserCount);

// Each writes the whole destination; nothing happens when the field is not ok. When a row buffer
// cannot be allocated the destination receives the unchanged source. With a host whose worker
// pool pays for the work, the rows run in bands on the pool; the bytes, and where the thread's
// reference generator is left, are those of the one-thread run.
void ApplyColorNoise(NoiseField* field, Host* host = nullptr);
void ApplyAlphaNoise(NoiseField* field, Host* host = nullptr);
void ApplyInkNoise(NoiseField* field, Host* host = nullptr);
