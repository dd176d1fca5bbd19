// A straight band of light across the image: full in a core, falling off through a table towards
// the band's sides, dark beyond; along the band an optional front behind which the light is full
// and beyond which it fades to dark. Like the spot light it fills one row at a time: FillRow writes
// 16.16 intensities (optionally adding an auxiliary raster of intensities and attenuating it in
// step, optionally modulated by a pattern's luminance) and finishes the row with up to ten pixel
// chooser masks; FillPatternRow writes the colours of a pattern whose rows lie across the band.
#pragma once
#include "effects/lights/SpotLight.h"
#include "imaging/LookupTables.h"

#include <cstdint>

class PixelChooser;
struct SpanTable;

// Implementer's choice of the explicit fields a sweep light is built from. Distances in pixels.
struct SweepLightSettings {
    int32_t rows = 0;
    int32_t columns = 0;
    uint8_t fieldRendering = 0;
    float bandRow = 0.0f;     // a point on the band's centre line
    float bandColumn = 0.0f;
    float direction = 0.0f;   // degrees, along the band, from the column axis towards increasing rows
    float innerHalfWidth = 0.0f;  // full light up to this distance from the centre line
    float outerHalfWidth = 0.0f;  // dark from this distance on; not below the inner half-width
    int32_t intensity = 65536;
    uint8_t frontOn = 0;
    float frontPosition = 0.0f;  // along the direction from the band point
    float frontFade = 0.0f;      // beyond the front, the distance over which the light fades out (> 0)
    float frontKnee = 0.0f;      // where the fade's parabola meets its straight part, 0 .. frontFade
    uint8_t lightKind = 0;       // 3: modulated by the pattern's luminance
    uint8_t addAuxiliary = 0;
    uint8_t attenuateAuxiliary = 0;  // only with addAuxiliary
    int32_t auxiliaryWeight = 64;    // in 1/64, plain fill only
    PixelChooser* masks[10] = {};    // the caller's, of the image's size; outlive the light
    int32_t maskCount = 0;
};

// The pattern laid across the band: pattern row centreRow + u x scale for the signed across-band
// coordinate u, at pattern column centreColumn (24.8).
struct SweepPatternSettings {
    const PixWorld* pattern = nullptr;  // the caller's; outlives the light
    int32_t centreRow = 0;
    int32_t centreColumn = 0;
    int32_t patternScale = 65536;  // 16.16 pattern rows per unit of u
    uint8_t samplingMode = 1;      // 2 nearest, else bilinear
};

class SweepLight : public SpotLight {
public:
    // Implementer's choice. Throws the memory exception when a table cannot be had and paramErr for
    // settings that describe no light.
    SweepLight(Host* host, const SweepLightSettings& settings, const SweepPatternSettings* pattern = nullptr);
    ~SweepLight() override;

    void FillPatternRow(int32_t* buffer, int32_t row) const override;
    void FillRow(int32_t row, int32_t* buffer) const override;

    // The pattern colour at a 24.8 pattern position.
    uint32_t SamplePattern(int32_t patternRow, int32_t patternColumn) const;
    uint32_t PatternLuminance(int32_t patternRow, int32_t patternColumn) const;

    void FreeTables();

    // The auxiliary raster's rows (columns entries each), zero until the caller fills them.
    SpanTable* Auxiliary() const { return auxiliary; }

    float sweepRow = 0.0f;
    float alongRowFactor = 0.0f;
    float acrossRowFactor = 0.0f;
    int32_t innerHalfWidth = 0;  // 24.8
    int32_t outerHalfWidth = 0;
    IntBuffer bandTable;              // 16.16 by (outer half-width - distance), origin 0
    int32_t* bandAcrossColumn = nullptr;  // 24.8 per column
    int32_t* bandAlongColumn = nullptr;
    int32_t patternScale = 0;
    SpanTable* auxiliary = nullptr;
    SpanTable* secondRaster = nullptr;  // owned; not read by the row operations
    uint8_t addAuxiliary = 0;
    uint8_t attenuateAuxiliary = 0;
    PixelChooser* masks[10] = {};
    int32_t maskCount = 0;
    int32_t frontLimit = 0;  // 24.8
    uint8_t frontOn = 0;
    int32_t auxiliaryWeight = 64;
    FalloffCurve frontCurve;

private:
    template <bool kModulated>
    void FillBand(int32_t row, int32_t* buffer, int32_t* aux) const;
};
