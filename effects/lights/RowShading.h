// The light of a curved surface applied to a resampled destination row: per pixel a diffuse and a
// specular factor (computed while the surface was mapped) multiply and add the light into the
// colour. The formula is chosen once per render, so the pixel loop does only the arithmetic it
// needs. Alpha is never changed.
#pragma once
#include <cstdint>

// One per destination pixel (a buffer of width + 1 cells per row).
struct LightCell {
    int32_t diffuse;   // 256 = full
    int32_t specular;  // 0..256
};

class RowShading {
public:
    enum : uint8_t {
        kFlat = 0,               // (ch a) >> 8
        kWhiteDiffuse = 1,       // (ch (a + d)) >> 8
        kColouredDiffuse = 2,    // (c ch d) >> 16
        kColouredAmbient = 3,    // ((c d + A) ch) >> 16
        kColouredHighlight = 4,  // (c s 256 + ch A) >> 16
        kWhiteHighlight = 5,     // (ch (a + d) + s 256) >> 8
        kColouredBoth = 6        // ((c d + A) ch +- c s 256) >> 16
    };

    // Fills the record: ambient 256 = full; colour a pixel (B, G, R, A); the mode follows.
    void Set(int32_t ambientLevel, bool diffuse, bool specular, uint32_t lightColour, bool subtract);

    // Pixels start .. end - 1 of the row with the cells lights[start .. end - 1]; lights may be null
    // in the flat mode, which reads no cell.
    void ApplyShadingToRow(uint32_t* row, const LightCell* lights, int32_t start, int32_t end) const;

    uint8_t subtractSpecular = 0;
    int32_t ambient = 256;
    int32_t ambientWide = 256 << 8;
    uint8_t diffuseOn = 0;
    uint8_t specularOn = 0;
    uint32_t colour = 0xFFFFFFFFu;
    uint8_t coloured = 0;
    uint8_t mode = kFlat;
};
