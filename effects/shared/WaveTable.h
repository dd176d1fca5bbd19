// One period of a wave shape, sampled per whole degree in 16.16 (65536 = 1.0) like the sine table,
// optionally crossfaded with a chaos shape, normalised and hardened or softened. The wave and
// ripple renders each build one on their stack and read it with 1/256-degree interpolation.
#pragma once
#include <cstdint>

// Waveform numbers as the filters store them (menu item n is waveform n - 1).
enum : uint8_t {
    kWaveSine = 0,
    kWaveTriangle = 1,
    kWaveSquare = 2,
    kWaveSawtooth = 3,
    kWaveCircle = 4,
    kWaveSemiCircle = 5,
    kWaveUncircle = 6,
    kWaveHalfSine = 7,
    kWaveSpectrum1 = 8,   // .. Spectrum 14 = 21
    kWavePulse180 = 22,   // three ramps the menu does not offer
    kWavePulse90 = 23,
    kWavePulse45 = 24,
};

struct WaveTable {
    bool built = false;
    int32_t entries[362];  // entry 360 repeats entry 0, 361 repeats entry 1
    int32_t maxValue = 0;
    int32_t minValue = 0;

    // A crossfaded to B by mix 0..1.
    void BlendWaveforms(uint8_t waveformA, uint8_t waveformB, float mix);
    // Waveform A crossfaded to the other table by mix 0..1.
    void BlendWithTable(uint8_t waveformA, const WaveTable& other, float mix);
    // The Spectrum shape chosen by the chaos value (1 gives Spectrum 1, 14 and above Spectrum 14).
    void BuildChaos(float chaos);
    // The waveform crossfaded to the chaos shape by chaosBlend 0..1.
    void BuildBlended(uint8_t waveform, float chaos, float chaosBlend);
    void FindRange();
    // Scales so that the largest magnitude becomes 65536.
    void Normalize();
    // amount > 0 hardens towards a square wave, < 0 softens towards pointed peaks; -1..1.
    void ApplyDistortion(float amount);
};

// Fills the table with the waveform unless it is built and rebuild is false; unknown waveforms
// give the sine.
void BuildWaveTables(WaveTable& table, uint8_t waveform, bool rebuild);
