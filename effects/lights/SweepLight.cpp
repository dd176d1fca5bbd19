/*
 * Builds and evaluates a straight band of light, one image row at a time, in 24.8 distances and
 * 16.16 intensities. The constructor turns the settings into per-column terms and a falloff table,
 * so a row fill only combines a row term with a column term at each pixel to get its distance from
 * the centre line and its distance past the front. FillRow picks a plain or pattern-modulated
 * FillBand, which writes the row within its span, and then lets the masks weight the result.
 * FillPatternRow takes the same across-band distance into the pattern but returns colours. An
 * attenuated auxiliary row is changed in place, so it must be filled again before its row is
 * computed a second time.
 */
#include "effects/lights/SweepLight.h"

#include "effects/lights/LightFixedPoint.h"
#include "effects/shared/ThrowingEffectArray.h"
#include "imaging/PixelChooser.h"
#include "imaging/SampledPixWorld.h"
#include "imaging/SpanTable.h"
#include "port/TryAllocate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const float kRadiansPerDegree = 0.0174532925f;

// The front's fade over a distance in pixels: 1 at the front, a parabola up to the knee, then a
// straight line to 0 at the fade's end, meeting in value and slope.
FalloffCurve FrontCurve(float fade, float knee)
{
    FalloffCurve curve;
    curve.end = SaturatingTrunc(256.0f * fade);
    curve.knee24 = SaturatingTrunc(256.0f * knee);
    curve.knee = knee;
    if (knee > 0.0f) {
        // With fade 10 and knee 4, k is 1/64 and s is 1/8: the parabola gives 1 - 16/64 = 0.75 at
        // the knee and the line gives (10 - 4)/8 = 0.75 there, both falling by 1/8 per pixel.
        curve.k = 1.0f / (knee * (2.0f * fade - knee));
        curve.s = 2.0f * curve.k * knee;
    } else {
        // Without a parabola the line alone runs from 1 to 0. The curve's k is not needed then,
        // since FillBand takes the parabola only for distances above 0 and up to the knee.
        curve.s = 1.0f / fade;
    }
    curve.amplitudeSlope = curve.s;
    return curve;
}

inline int32_t Magnitude(int32_t v)
{
    // INT32_MIN has no positive counterpart, so it becomes INT32_MAX and still counts as far
    // outside the band.
    return v >= 0 ? v : (v == INT32_MIN ? INT32_MAX : -v);
}

inline int32_t SaturatingAdd(int32_t a, int32_t b)
{
    const int64_t v = int64_t(a) + b;
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : int32_t(v));
}

}  // namespace

SweepLight::SweepLight(Host* host, const SweepLightSettings& st, const SweepPatternSettings* patternSettings)
    : SpotLight(host, st.rows, st.columns, st.fieldRendering)
{
    // The comparisons are written negated so that a NaN width, fade or knee is refused as well.
    if (!(st.innerHalfWidth >= 0.0f) || !(st.outerHalfWidth >= st.innerHalfWidth) ||
        (st.frontOn && !(st.frontFade > 0.0f && st.frontKnee >= 0.0f && st.frontKnee <= st.frontFade)) ||
        st.maskCount < 0 || st.maskCount > 10 || (st.attenuateAuxiliary && !st.addAuxiliary) ||
        (st.lightKind == 3 && patternSettings == nullptr))
        throw LException(paramErr);
    for (int32_t m = 0; m < st.maskCount; ++m) {
        const PixelChooser* mask = st.masks[m];
        if (mask == nullptr || !mask->ok || mask->width != st.columns || mask->height != st.rows)
            throw LException(paramErr);
    }
    try {
        intensity = st.intensity;
        lightKind = st.lightKind;
        sweepRow = st.bandRow;
        const float angle = st.direction * kRadiansPerDegree;
        const float sine = std::sin(angle);
        const float cosine = std::cos(angle);
        // u = (row - band row) cos - (column - band column) sin across the band; beyond the front
        // f = (row - band row) sin + (column - band column) cos - front along it.
        acrossRowFactor = cosine;
        // Both along terms carry the opposite sign of f: row term plus column term is -f, and
        // FillBand negates the sum.
        alongRowFactor = -sine;
        bandAcrossColumn = NewEffectArrayOrThrow<int32_t>(columns);
        bandAlongColumn = NewEffectArrayOrThrow<int32_t>(columns);
        for (int32_t c = 0; c < columns; ++c) {
            const float dc = float(c) - st.bandColumn;
            bandAcrossColumn[c] = SaturatingTrunc(256.0f * (dc * sine));
            bandAlongColumn[c] = SaturatingTrunc(256.0f * (st.frontPosition - dc * cosine));
        }

        innerHalfWidth = SaturatingTrunc(256.0f * st.innerHalfWidth);
        outerHalfWidth = SaturatingTrunc(256.0f * st.outerHalfWidth);
        const int32_t zone = outerHalfWidth - innerHalfWidth;
        const int32_t entries = (zone >> 8) + 2;
        AllocateTableOrThrow(&bandTable, entries);
        // One entry per pixel of depth into the falloff zone. For a zone of 512 (2 pixels), entry
        // 1 has x = 0.5 and holds 32768, and entry 2 onwards holds 65536. A zone of 0 would divide
        // by zero, hence the fixed 1.0; no distance then falls strictly between the two widths, so
        // the table is not consulted.
        for (int32_t i = 0; i <= entries; ++i) {
            // Smooth from 0 at the outer half-width to 1 at the inner one.
            const double x = zone > 0 ? std::min(1.0, 256.0 * i / double(zone)) : 1.0;
            bandTable.items[i] = int32_t(65536.0 * x * x * (3.0 - 2.0 * x));
        }
        bandTable.built = 1;

        frontOn = st.frontOn;
        if (frontOn) {
            frontCurve = FrontCurve(st.frontFade, st.frontKnee);
            frontLimit = frontCurve.end;
        }

        spanStart = NewEffectArrayOrThrow<int32_t>(rows);
        spanEnd = NewEffectArrayOrThrow<int32_t>(rows);
        ownsSpans = 1;
        for (int32_t r = 0; r < rows; ++r) {
            // Spans start out covering the whole row; the fills leave columns outside them
            // untouched.
            spanStart[r] = 0;
            spanEnd[r] = columns;
        }

        addAuxiliary = st.addAuxiliary;
        attenuateAuxiliary = st.attenuateAuxiliary;
        auxiliaryWeight = st.auxiliaryWeight;
        if (addAuxiliary) {
            auxiliary = TryNew<SpanTable>(rows, columns, fieldRendering, uint8_t(1));
            if (auxiliary == nullptr || !auxiliary->ok)
                throw LException(memFullErr);
            // Zeroed so that a row the caller has not filled adds no light.
            std::memset(auxiliary->data, 0, size_t(rows) * size_t(columns) * sizeof(int32_t));
        }

        maskCount = st.maskCount;
        for (int32_t m = 0; m < maskCount; ++m) {
            PixelChooser* mask = st.masks[m];
            // The weights of the whole image, computed once so that rows may be read from any thread.
            mask->BuildSpanTable(0);
            // The choose-all and choose-none criteria are accepted without a valid table; for the
            // others a missing one is reported as lack of memory.
            if (mask->criterion != kChooseAll && mask->criterion != kChooseNone && !mask->tableValid)
                throw LException(memFullErr);
            masks[m] = mask;
        }

        if (patternSettings != nullptr) {
            AttachPattern(patternSettings->pattern, patternSettings->samplingMode);
            patternCentreRow = patternSettings->centreRow;
            patternCentreColumn = patternSettings->centreColumn;
            patternScale = patternSettings->patternScale;
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the tables made
        // so far are released here.
        FreeTables();
        throw;
    }
}

SweepLight::~SweepLight()
{
    FreeTables();
}

void SweepLight::FreeTables()
{
    bandTable.Free();
    delete[] bandAcrossColumn;
    delete[] bandAlongColumn;
    // Cleared pointers let the destructor run after an explicit FreeTables call without deleting
    // twice. The masks belong to the caller and are not deleted.
    bandAcrossColumn = nullptr;
    bandAlongColumn = nullptr;
    delete auxiliary;
    delete secondRaster;
    auxiliary = nullptr;
    secondRaster = nullptr;
}

uint32_t SweepLight::SamplePattern(int32_t p, int32_t q) const
{
    if (samplingMode == SampledPixWorld::kNearestSampling) {
        // Division truncates towards zero, so positions -255 to -1 still read index 0 and -256 is
        // the first one outside.
        const int32_t i = p / 256;
        const int32_t j = q / 256;
        if (i >= 0 && i < pattern->Height() && j >= 0 && j < pattern->Width())
            return sampledPattern->rowTable[i][j];
        return 0;
    }
    const int32_t position[2] = {p, q};
    uint32_t out;
    sampledPattern->SampleBilinear(position, &out);
    return out;
}

uint32_t SweepLight::PatternLuminance(int32_t p, int32_t q) const
{
    return ::PatternLuminance(SamplePattern(p, q));
}

void SweepLight::FillPatternRow(int32_t* buffer, int32_t row) const
{
    if (row < 0 || row >= rows || pattern == nullptr)
        return;
    const float d = (float(row) - sweepRow) * (fieldRendering ? 2.0f : 1.0f);
    const int32_t uRow = SaturatingTrunc(d * acrossRowFactor * 256.0f);
    for (int32_t c = spanStart[row]; c < spanEnd[row]; ++c) {
        const int32_t u = uRow - bandAcrossColumn[c];
        // Only the pattern row varies with u; the pattern column stays fixed. At a scale of 32768,
        // u = 512 (2 pixels) moves 256, one pattern row.
        buffer[c] = int32_t(SamplePattern(SaturatingAdd(patternCentreRow, FixedMultiply(u, patternScale)),
                                          patternCentreColumn));
    }
}

void SweepLight::FillRow(int32_t row, int32_t* buffer) const
{
    if (row < 0 || row >= rows)
        return;
    int32_t* aux = addAuxiliary ? auxiliary->Row(row) : nullptr;
    if (lightKind == 3)
        FillBand<true>(row, buffer, aux);
    else
        FillBand<false>(row, buffer, aux);
    for (int32_t m = 0; m < maskCount; ++m) {
        masks[m]->ApplyWeightsToRow(buffer, row);
        // The auxiliary row exists here because the constructor refuses attenuation without an
        // auxiliary raster.
        if (attenuateAuxiliary)
            masks[m]->ApplyWeightsToRow(aux, row);
    }
}

template <bool kModulated>
void SweepLight::FillBand(int32_t row, int32_t* buffer, int32_t* aux) const
{
    const float d = (float(row) - sweepRow) * (fieldRendering ? 2.0f : 1.0f);
    const int32_t uRow = SaturatingTrunc(d * acrossRowFactor * 256.0f);
    const int32_t vRow = SaturatingTrunc(d * alongRowFactor * 256.0f);
    const bool attenuate = attenuateAuxiliary != 0;
    const int32_t* band = bandTable.items;
    for (int32_t c = spanStart[row]; c < spanEnd[row]; ++c) {
        int32_t I = intensity;
        // Read before any attenuation below changes aux[c]. In the plain fill a weight of 32 adds
        // half the auxiliary value; the modulated fill adds it whole.
        if (aux != nullptr)
            I = SaturatingAdd(I, kModulated ? aux[c] : int32_t((int64_t(auxiliaryWeight) * aux[c]) >> 6));
        const int32_t u = uRow - bandAcrossColumn[c];

        if (frontOn) {
            // Summed in 64 bits because both terms may be saturated. In direction 0 with the front
            // at 10, a column 14 past the band point has terms 0 and -1024, so f = 1024, 4 pixels
            // beyond the front.
            const int64_t f = -(int64_t(vRow) + bandAlongColumn[c]);
            if (f > frontLimit) {
                buffer[c] = 0;
                if (attenuate)
                    aux[c] = 0;
                continue;
            }
            if (f > 0) {
                // 0 < f <= frontLimit fits 32 bits: its conversions to float need no 64-bit steps.
                const int32_t past = int32_t(f);
                int32_t g;
                if (past <= frontCurve.knee24) {
                    const float x = float(past) / 256.0f;
                    g = 65536 - SaturatingTrunc(frontCurve.k * (x * x) * 65536.0f);
                } else {
                    // With fade 10 and knee 4, 7 pixels past the front gives 3 x 1/8 x 65536 =
                    // 24576; at the limit itself it gives 0.
                    g = SaturatingTrunc(float(frontCurve.end - past) / 256.0f * frontCurve.s * 65536.0f);
                }
                I = int32_t((int64_t(g) * I) >> 16);
                if (attenuate)
                    aux[c] = int32_t((int64_t(g) * aux[c]) >> 16);
            }
        }

        const int32_t a = Magnitude(u);
        int32_t out;
        // Tested before the outer width, so when both widths are equal a pixel exactly at that
        // distance is lit.
        if (a <= innerHalfWidth) {
            out = I;
        } else if (a >= outerHalfWidth) {
            out = 0;
            if (attenuate)
                aux[c] = 0;
        } else {
            // The table is indexed by depth inward from the dark edge, here at least 1 and less
            // than the zone's width.
            const int32_t h = LookupWithOrigin(band, 0, outerHalfWidth - a);
            out = int32_t((int64_t(h) * I) >> 16);
            // The modulated fill keeps the auxiliary value unscaled by the band.
            if (!kModulated && attenuate)
                aux[c] = int32_t((int64_t(h) * aux[c]) >> 16);
        }

        if (kModulated) {
            const int64_t L = PatternLuminance(SaturatingAdd(patternCentreRow, FixedMultiply(u, patternScale)),
                                               patternCentreColumn);
            out = int32_t((L * out) >> 16);
            if (attenuate)
                aux[c] = int32_t((L * aux[c]) >> 16);
        }
        buffer[c] = out;
    }
}
