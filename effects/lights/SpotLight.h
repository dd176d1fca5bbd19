// The pool of light a cone-shaped source throws onto the image plane, one image row at a time:
// FillRow writes 16.16 intensities (a falloff across the elliptical pool times an attenuation with
// the distance from the light, optionally times the luminance of a projected pattern image) and
// FillPatternRow the projected pattern's colours. Both write a caller's row buffer indexed by
// absolute column and touch only the row's lit span. The row operations change nothing in the
// light, so rows may be filled in any order and from several threads once the light is built.
#pragma once
#include "base/HostDependent.h"
#include "effects/shared/FixedPoint.h"
#include "effects/lights/LightCone.h"
#include "effects/lights/SpotLightLanes.h"
#include "imaging/LookupTables.h"

#include <cstdint>

class PixWorld;
class SampledPixWorld;

// A falloff profile over a normalised radius rho: a parabola about m up to the knee, a straight
// line down to 0 at rho = 1 beyond it. The sweep light reads end and knee24 (24.8) with k and s
// over a distance in pixels.
struct FalloffCurve {
    int32_t end = 0;
    int32_t knee24 = 0;
    float k = 0.0f;
    float s = 0.0f;
    float m = 0.0f;
    float knee = 0.0f;
    float amplitude = 1.0f;
    float amplitudeSlope = 0.0f;  // s x amplitude

    // 16.16.
    int32_t PlainValue(float rho) const
    {
        if (rho <= knee) {
            const float d = rho - m;
            return 65536 - SaturatingTrunc(k * (d * d) * 65536.0f);
        }
        return SaturatingTrunc((1.0f - rho) * s * 65536.0f);
    }
    float ScaledValue(float rho) const
    {
        if (rho <= knee) {
            const float d = rho - m;
            return (1.0f - k * (d * d)) * amplitude * 65536.0f;
        }
        return (1.0f - rho) * amplitudeSlope * 65536.0f;
    }

    // Implementer's choice of set-up: 1 at rho = centre, falling through the knee to 0 at rho = 1
    // with the parabola and the line meeting in value and slope; centre < knee < 1.
    static FalloffCurve Smooth(float centre, float knee, float amplitude);
};

// One table entry per pixel of a 24.8 coordinate from the origin on.
struct OriginTable {
    IntBuffer table;
    int32_t origin = 0;
};

// Implementer's choice of the explicit fields a spot light is built from.
struct SpotLightSettings {
    int32_t rows = 0;
    int32_t columns = 0;
    uint8_t fieldRendering = 0;
    // The light stands height pixels above (lightRow, lightColumn) and aims at (aimRow, aimColumn).
    float lightRow = 0.0f;
    float lightColumn = 0.0f;
    float height = 100.0f;
    float aimRow = 0.0f;
    float aimColumn = 0.0f;
    float coneAngle = 30.0f;  // full angle, degrees, 0 < angle < 180
    int32_t distanceScale = 25600;  // a 24.8 distance: the attenuation is 1 at this distance
    int32_t intensity = 32768;      // 32768: a factor of 1 on the attenuation
    uint8_t twoProfiles = 0;
    float blendZone = 0.0f;
    int32_t innerLevel = 0;
    float hotSpot = 0.0f;
    uint8_t ring = 0;
    float ringInner = 0.0f;
    float ringRiseEnd = 0.0f;
    float ringPlateauEnd = 0.0f;
    FalloffCurve profileA;
    FalloffCurve profileB;
    uint8_t lightKind = 0;  // 3: modulated by the pattern
};

// A coordinate of the projection as a linear term: entry i = trunc(256 (start + step i)).
struct LinearTerm {
    float start = 0.0f;
    float step = 0.0f;
};

// A table of count values over a 24.8 coordinate: value i at origin + 256 i.
struct SampledTerm {
    const int32_t* values = nullptr;
    int32_t count = 0;
    int32_t origin = 0;
};

// Implementer's choice of the explicit fields of a projected pattern. The pattern image and the
// pattern row scale table are the caller's and must outlive the light.
struct SpotPatternSettings {
    const PixWorld* pattern = nullptr;
    int32_t centreRow = 0;     // 24.8 pattern position of the projection's axis
    int32_t centreColumn = 0;
    int32_t rowLimit = 0;      // 24.8: pattern rows at or above it are outside
    uint8_t samplingMode = 1;  // 2 nearest, else bilinear
    LinearTerm alongColumn, acrossColumn, depthColumn;  // per image column
    LinearTerm acrossRow, alongRow, depthRow;           // per image row
    SampledTerm along;  // along coordinate -> pattern-row offset (24.8)
    SampledTerm depth;  // depth coordinate -> 16.16 scale of the across coordinate
    const IntBuffer* rowScale = nullptr;  // per pattern row (24.8, origin 0): 16.16 column scale
};

class SpotLight : public HostDependent, public EllipseClass {
public:
    // Implementer's choice: the pool by InitLightCone with the image row as the first coordinate,
    // the ellipse's own span tables, the attenuation from the light's position and height. A
    // pattern is needed for FillPatternRow and light kind 3. Throws the memory exception when a
    // table cannot be had and paramErr for settings that describe no light (no rows or columns, a
    // cone angle outside 0 .. 180, a height not above 0, a pattern whose tables do not cover the
    // image).
    SpotLight(Host* host, const SpotLightSettings& settings, const SpotPatternSettings* pattern = nullptr);
    ~SpotLight() override;

    // Pattern colours (B, G, R, A) of the row's span into buffer[span start .. span end - 1].
    virtual void FillPatternRow(int32_t* buffer, int32_t row) const;
    // 16.16 intensities of the row's span into buffer[span start .. span end - 1].
    virtual void FillRow(int32_t row, int32_t* buffer) const;

    // The projected pattern colour at pixel (row, column).
    uint32_t SamplePattern(int32_t row, int32_t column) const;

    void FreeTables();

    uint8_t fieldRendering = 0;
    float lightRow = 0.0f;
    int32_t distanceScale = 0;
    int32_t intensity = 0;
    uint8_t twoProfiles = 0;
    float blendZone = 0.0f;
    int32_t innerLevel = 0;
    float hotSpot = 0.0f;
    uint8_t ring = 0;
    float ringInner = 0.0f;
    float ringRiseEnd = 0.0f;
    float ringPlateauEnd = 0.0f;
    int32_t heightTerm = 1;
    int32_t* columnLightDistance = nullptr;
    uint8_t lightKind = 0;
    const PixWorld* pattern = nullptr;
    int32_t patternCentreRow = 0;
    int32_t patternCentreColumn = 0;
    int32_t patternRowLimit = 0;
    int32_t* spanStart = nullptr;  // per row
    int32_t* spanEnd = nullptr;
    uint8_t ownsSpans = 0;
    int32_t* alongColumn = nullptr;
    int32_t* acrossColumn = nullptr;
    int32_t* acrossRow = nullptr;
    int32_t* alongRow = nullptr;
    int32_t* depthColumn = nullptr;
    int32_t* depthRow = nullptr;
    const IntBuffer* patternRowScale = nullptr;
    SampledPixWorld* sampledPattern = nullptr;
    uint8_t samplingMode = 1;
    FalloffCurve profileA;
    FalloffCurve profileB;
    OriginTable alongTable;
    OriginTable depthTable;
    int32_t rows = 0;
    int32_t columns = 0;
    // The attenuated intensity by integer root of the squared distance, from rootLow on: the
    // division of every pixel done once per distance.
    int32_t* baseByRoot = nullptr;
    uint32_t rootLow = 0;
    uint32_t rootCount = 0;
    // The pattern's terms for the eight-lane read; no pixels where it cannot serve (nearest
    // sampling, rows not evenly spaced).
    SpotPatternLaneTerms patternLanes;
    // The 24.8 pattern row of each column, when the along coordinate's row term is the same on every
    // row and so the row depends on the column alone; none otherwise.
    int32_t* patternRowByColumn = nullptr;
    // The depth coordinate's column term is the same on every column: the depth scale is the row's.
    uint8_t depthByRow = 0;
    // The falloff's terms for the eight-lane form; none for a light of another shape.
    SpotFalloffLaneTerms falloffLanes;
    SpotAttenuationLaneTerms attenuationLanes;

    SpotLight(const SpotLight&) = delete;
    SpotLight& operator=(const SpotLight&) = delete;

protected:
    // The rows and columns only, for a light of another shape: no pool, no tables.
    SpotLight(Host* host, int32_t rows, int32_t columns, uint8_t fieldRendering);

    // The row terms of FillRow.
    struct RowTerms {
        int32_t row;
        int32_t rowDistance16;  // 16 (row - light row)^2
        int32_t dy8;            // 256 (row - pool centre row)
        float dy2;              // (row - pool centre row)^2
        int32_t dx8;            // 256 (span start - pool centre column)
    };

    void FillRowPlain(int32_t* buffer, int32_t first, int32_t end, const RowTerms& terms) const;
    void FillRowModulated(int32_t* buffer, int32_t first, int32_t end, const RowTerms& terms) const;
    // A pattern for a derived light: the image, its sampled form and the sampling mode.
    void AttachPattern(const PixWorld* image, uint8_t mode);

private:
    // The 24.8 column offset from the pool's centre of the pixel `step` columns after the span
    // start: the start's offset advanced by 256 a column, in both passes, so that a pixel's value
    // does not depend on the pass that reaches it.
    static int32_t ColumnOffset(const RowTerms& terms, int32_t step)
    {
        return int32_t(uint32_t(terms.dx8) + 256u * uint32_t(step));
    }
    template <bool kModulated>
    void FillSpan(int32_t* buffer, int32_t first, int32_t end, const RowTerms& terms) const;
    // FillSpan a block of columns at a time, the falloff, attenuation and outputs in lanes.
    template <bool kModulated>
    void FillSpanLanes(int32_t* buffer, int32_t first, int32_t end, const RowTerms& terms) const;
    // The outputs of columns c .. c + 7, whose falloffs are F, into out.
    template <bool kModulated>
    void ValuesLanes(int32_t c, const int32_t* F, const RowTerms& terms, int32_t* out) const;
    template <bool kModulated>
    void FillSpanRing(int32_t* buffer, int32_t first, int32_t end, const RowTerms& terms) const;
    // The falloff F (16.16) of the pixel at column c with column offset dx8.
    int32_t Falloff(int32_t c, int32_t dx8, const RowTerms& terms) const;
    // Falloff of the pixels at columns c .. c + 4 groups - 1 (groups 1 .. kMaxFalloffGroups), dx8
    // the first one's column offset.
    static const int32_t kMaxFalloffGroups = 4;
    void FalloffLanes(int32_t c, int32_t dx8, const RowTerms& terms, int32_t* F, int32_t groups) const;
    // The falloff at the normalised radius rho.
    int32_t FalloffAt(float rho) const;
    // SamplePattern, inline for the row fills.
    uint32_t PatternAt(int32_t row, int32_t column) const;
    // PatternAt from the pattern position {pr, pc}, pr inside the pattern's rows.
    uint32_t PatternAtPosition(int32_t pr, int32_t pc) const;
    // PatternLuminance (PatternAt) of the pixels at columns c .. c + count - 1.
    void PatternLuminances(int32_t row, int32_t c, int32_t count, int32_t* out) const;
    // PatternLuminances with the pattern rows of patternRowByColumn.
    void PatternLuminancesByColumn(int32_t row, int32_t c, int32_t count, int32_t* out) const;
    // The falloffs and outputs a pass over a span reads, worked a block of lane groups at a time in
    // its direction.
    template <bool kModulated>
    class PassValues;
    // The attenuated intensity without the falloff.
    int32_t Attenuation(int32_t c, const RowTerms& terms) const;
    // Attenuation of the pixels at columns c .. c + 4 groups - 1 (groups 1 or 2).
    void AttenuationLanes(int32_t c, const RowTerms& terms, int32_t* out, int32_t groups) const;
    void BuildPatternTables(const SpotPatternSettings& settings);
    void SetUpPatternLanes();
    void SetUpPatternRowByColumn();
    void SetUpFalloffLanes();
    void BuildAttenuationTable();
    static uint64_t SquaredDistance(int32_t rowDistance16, int32_t columnDistance16, int32_t heightTerm);
};
