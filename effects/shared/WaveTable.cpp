/*
 * Evaluates a wave shape once per whole degree as a float, stores it as 16.16 integers, and
 * reworks such tables in place. BuildWaveTables fills a table from a single shape, while the
 * blending methods first build their inputs in temporary tables and then mix them entry by entry
 * with integer weights. Normalize and ApplyDistortion work on whatever the entries hold, so a
 * shape has to be built before either runs. Blending, scaling and distortion leave the built flag
 * as it was.
 */
#include "effects/shared/WaveTable.h"

#include <cmath>

namespace {

// 2 pi and 1/360 as floats; angles are formed from them in extended precision.
const long double kTwoPi = 6.2831854820251465f;
const long double kPerDegree = 0.0027777778450399637f;
const long double kPi = 3.1415927410125732f;
const long double kInv180 = 0.0055555556900799274f;
const long double kInv90 = 0.011111111380159855f;
const long double kInv45 = 0.02222222276031971f;

// sin(k a degrees).
double S(int k, float a)
{
    return std::sin(double((long double)k * (long double)a * kTwoPi * kPerDegree));
}

// The Spectrum shapes round their sum, then their quotient, to float.
float Spectrum(int number, float a)
{
    const double s1 = S(1, a);
    double sum;
    double divisor;
    switch (number) {
    case 1: sum = s1 + 0.5 * S(2, a); divisor = 1.5; break;
    case 2: sum = s1 + 0.25 * S(3, a); divisor = 1.25; break;
    case 3: sum = s1 + 0.25 * S(2, a); divisor = 1.25; break;
    case 4: sum = s1 + 0.25 * S(2, a) + 0.25 * S(3, a); divisor = double(1.55f); break;
    case 5: sum = s1 + 0.125 * S(3, a) + double(0.06f) * S(5, a); divisor = double(1.185f); break;
    case 6: sum = s1 + 0.5 * S(3, a); divisor = 1.5; break;
    case 7: sum = s1 + 0.5 * S(2, a) + 0.5 * S(4, a); divisor = 2.0; break;
    case 8: sum = s1 + S(2, a); divisor = 2.0; break;
    case 9: sum = 0.5 * s1 + S(2, a); divisor = 1.5; break;
    case 10: sum = 0.5 * s1 + S(3, a); divisor = 1.5; break;
    case 11: sum = s1 + S(3, a); divisor = 2.0; break;
    case 12: sum = s1 + 0.5 * S(2, a) + 0.5 * S(3, a); divisor = 2.0; break;
    case 13: sum = s1 + 0.5 * S(3, a) + 0.5 * S(5, a); divisor = 2.0; break;
    // ShapeValue passes 1 to 14, so this branch is shape 14.
    default: sum = s1 + 0.5 * S(3, a) + 0.5 * S(5, a) + 0.5 * S(7, a); divisor = 2.5; break;
    }
    return float(double(float(sum)) / divisor);
}

// Half circles of radius 90 degrees.
double Arc(double radiusSquared, double offset)
{
    // The offset must not exceed the radius, or the root would be NaN. With 8100 and an offset of
    // 0 the result is 90 / 90 = 1, and at an offset of 90 it is 0.
    return std::sqrt(radiusSquared - offset * offset) / 90.0;
}

// Expects a in 0..359, which BuildWaveTables ensures with its modulo.
float ShapeValue(uint8_t waveform, float a)
{
    const long double x = a;
    switch (waveform) {
    case kWaveTriangle:
        // Rises from -1 at 0 through 0 at 90 to 1 at 180, then falls back through 0 at 270.
        return float(a <= 180.0f ? (x - 90) * 2 * kInv180 : (270 - x) * 2 * kInv180);
    case kWaveSquare:
        return a <= 180.0f ? 1.0f : -1.0f;
    case kWaveSawtooth:
        return float((x - 180) * kInv180);
    case kWaveCircle:
        return float(a <= 180.0f ? Arc(8100.0, double(a) - 90.0) : -Arc(8100.0, double(a) - 270.0));
    case kWaveSemiCircle:
        // The radius is 180 degrees here but Arc still divides by 90, so the arc spans 0..2 and
        // subtracting 1 brings it to -1..1.
        return float(Arc(32400.0, double(a) - 180.0) - 1.0);
    case kWaveUncircle:
        return float(a <= 180.0f ? 1.0 - Arc(8100.0, double(a) - 90.0) : Arc(8100.0, double(a) - 270.0) - 1.0);
    case kWaveHalfSine:
        // Half a sine period is stretched over the 360 degrees: 0 gives -1 and 180 gives 2 * 1 - 1
        // = 1.
        return float(2.0 * std::sin(double(x * kPi * kPerDegree)) - 1.0);
    case kWavePulse180:
        return a < 180.0f ? float((x - 180) * kInv180) : 0.0f;
    case kWavePulse90:
        return a < 90.0f ? float((x - 90) * kInv90) : 0.0f;
    case kWavePulse45:
        return a < 45.0f ? float((x - 45) * kInv45) : 0.0f;
    default:
        // Waveforms 8 to 21 become Spectrum numbers 1 to 14; numbers above the pulses fall through
        // to the sine.
        if (waveform >= kWaveSpectrum1 && waveform < kWavePulse180)
            return Spectrum(waveform - kWaveSpectrum1 + 1, a);
        return float(S(1, a));
    }
}

// A mix 0..1 as a weight 0..256.
int32_t MixWeight(float mix)
{
    // The negated test also sends NaN to weight 0.
    if (!(mix > 0.0f))
        return 0;
    if (mix >= 1.0f)
        return 256;
    // Truncates, so a mix below 1 stays below 256: 0.3 gives 19660 >> 8 = 76.
    return int32_t(mix * 65536.0f) >> 8;
}

// Saturating conversion for the distortion's products.
int32_t Trunc(double v)
{
    // Converting an out-of-range double to int32_t is undefined, hence the limits before the cast;
    // NaN fails this comparison and becomes 0.
    if (!(v > -2147483648.0))
        return v != v ? 0 : INT32_MIN;
    if (v >= 2147483647.0)
        return INT32_MAX;
    return int32_t(v);
}

}  // namespace

void BuildWaveTables(WaveTable& table, uint8_t waveform, bool rebuild)
{
    if (table.built && !rebuild)
        return;
    // The modulo gives entries 360 and 361 the values of 0 and 1, so interpolation from index 360
    // can still read its right-hand neighbour.
    for (int i = 0; i <= 361; ++i) {
        const float v = ShapeValue(waveform, float(i % 360));
        table.entries[i] = int32_t(v * 65536.0f);
    }
    table.entries[360] = table.entries[0];
    table.built = true;
}

void WaveTable::BlendWaveforms(uint8_t waveformA, uint8_t waveformB, float mix)
{
    WaveTable a, b;
    BuildWaveTables(a, waveformA, true);
    BuildWaveTables(b, waveformB, true);
    // The two weights add up to 256, and 65536 * 256 is 2^24, so the weighted sum of full-scale
    // entries fits in 32 bits.
    const int32_t w = MixWeight(mix);
    for (int i = 0; i < 362; ++i)
        entries[i] = (b.entries[i] * w + a.entries[i] * (256 - w)) >> 8;
}

void WaveTable::BlendWithTable(uint8_t waveformA, const WaveTable& other, float mix)
{
    WaveTable a;
    BuildWaveTables(a, waveformA, true);
    const int32_t w = MixWeight(mix);
    for (int i = 0; i < 362; ++i)
        entries[i] = (other.entries[i] * w + a.entries[i] * (256 - w)) >> 8;
}

void WaveTable::BuildChaos(float chaos)
{
    float t = chaos - 1.0f;
    if (!(t > 0.0f))
        t = 0.0f;  // also NaN
    if (t >= 13.0f)
        t = 13.0f;
    // The whole part picks the lower shape and the fraction the crossfade: chaos 2.5 gives t =
    // 1.5, halfway between Spectrum 2 and 3. At the upper limit of 13 the fraction is 0, so the
    // shape after Spectrum 14 is not reached.
    const float f = float(std::fmod(double(t), 1.0));
    const int k = int(t);
    const uint8_t lower = uint8_t(kWaveSpectrum1 + k);
    if (f < 0.001f)
        BuildWaveTables(*this, lower, true);
    else if (f > 0.999f)
        BuildWaveTables(*this, uint8_t(lower + 1), true);
    else
        BlendWaveforms(lower, uint8_t(lower + 1), f);
}

void WaveTable::BuildBlended(uint8_t waveform, float chaos, float chaosBlend)
{
    // Written as a negation so that a NaN blend selects the plain waveform.
    if (!(chaosBlend >= 0.001f)) {
        BuildWaveTables(*this, waveform, true);
    } else if (chaosBlend > 0.999f) {
        BuildChaos(chaos);
    } else {
        WaveTable shape;
        shape.BuildChaos(chaos);
        BlendWithTable(waveform, shape, chaosBlend);
    }
}

void WaveTable::FindRange()
{
    // Starting from 0 keeps maxValue at 0 or above and minValue at 0 or below, which Normalize
    // relies on for its magnitude.
    maxValue = 0;
    minValue = 0;
    for (int i = 0; i < 362; ++i) {
        if (entries[i] > maxValue)
            maxValue = entries[i];
        if (entries[i] < minValue)
            minValue = entries[i];
    }
}

void WaveTable::Normalize()
{
    FindRange();
    const int32_t m = maxValue > -minValue ? maxValue : -minValue;
    const float f = float(m) / 65536.0f;
    // A flat table has nothing to scale.
    if (f == 1.0f || m == 0)
        return;
    // One factor for both signs keeps zero crossings in place. A peak of 32768 gives f = 0.5 and
    // doubles the entries; maxValue and minValue keep the range from before scaling.
    const long double reciprocal = 1.0L / (long double)f;
    for (int i = 0; i < 362; ++i)
        entries[i] = int32_t((long double)entries[i] * reciprocal);
}

void WaveTable::ApplyDistortion(float amount)
{
    // Stored amounts beyond the slider's -1..1 would push entries out of -65536..65536.
    if (amount > 1.0f)
        amount = 1.0f;
    if (amount < -1.0f)
        amount = -1.0f;
    if (amount == 0.0f || amount != amount)
        return;
    // Takes the weaker of a steep gain and a line ending at full scale. With amount 0.5, entry
    // 16384 has gain 32768 and blend 8192 + 32768 = 40960, so it becomes 32768, while 65536 stays
    // 65536.
    if (amount > 0.0f) {
        const double p = double(float(2.0 * double(amount) + 1.0));
        const double q = double(float(1.0 - double(amount)));
        const double m = 65536.0 * double(amount);
        for (int i = 0; i < 362; ++i) {
            const int32_t e = entries[i];
            if (e > 0) {
                const int32_t blend = Trunc(double(e) * q + m);
                const int32_t gain = Trunc(double(e) * p);
                entries[i] = blend < gain ? blend : gain;
            } else if (e < 0) {
                // Mirror image for negative entries, where the weaker result is the larger number.
                const int32_t blend = Trunc(double(e) * q - m);
                const int32_t gain = Trunc(double(e) * p);
                entries[i] = blend > gain ? blend : gain;
            }
        }
        return;
    }
    // Mixes x with its cube; the weights add up to 1, so peaks at -1 and 1 stay put while values
    // between shrink. With amount -0.5, x = 0.5 becomes 0.25 + 0.0625 = 0.3125.
    const double b = -double(amount);
    const double r = double(float(1.0 - b));
    for (int i = 0; i < 362; ++i) {
        const double x = double(float(double(entries[i]) / 65536.0));
        entries[i] = Trunc(65536.0 * (r * x + b * x * x * x));
    }
}
