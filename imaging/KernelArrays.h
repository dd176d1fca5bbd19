// Integer-array helpers with which the blur kernels, distortion edge curves and posterize curves
// are built and shaped. Float-to-integer conversions truncate towards zero.
#pragma once
#include <cstdint>

// Each entry to the nearest multiple of d, halves away from zero. d = 0 leaves the array.
void DivideRoundArray(int32_t* a, int32_t n, int32_t d);
// Snaps a falling profile in percent to 100 / step levels. step < 1 leaves the array.
void QuantizeArrayLevels(int32_t* a, int32_t n, int32_t step);
// Scales so that the largest entry becomes top; all entries become top when none is positive.
void NormalizeArrayToMax(int32_t* a, int32_t n, int32_t top);
// a[i] = (a[i] * b[i]) >> 8.
void MultiplyArrays8(int32_t* a, const int32_t* b, int32_t n);
// Linear interpolation of t at |x|; t must hold entry trunc(|x|) + 1 unless x is whole.
int32_t InterpolateIntTable(const int32_t* t, float x);
// Zeroes every entry but those at multiples of k and the last. k < 1 leaves the array.
void KeepEveryNth(int32_t* a, int32_t n, int32_t k);
// Zeroes every entry but those at start + multiples of k. k < 1 leaves the array.
void KeepEveryNthFrom(int32_t* a, int32_t n, int32_t k, int32_t start);
// out[i] = trunc(a[i] * (1 - t) + b[i] * t).
void LerpIntArrays(const int32_t* a, const int32_t* b, int32_t* out, int32_t n, float t);
// Returns the smallest v[i] not yet used (lowest index on a tie) and marks it used; returns 1e20
// and marks nothing when no entry qualifies.
float TakeSmallestRemaining(const float* v, uint8_t* used, int32_t n);
// Three- or five-tap smoothing of the n + 1 entries a[0..n]; closed arrays wrap (a[n] is a[0]).
void SmoothIntArray(int32_t* a, float strength, int32_t n, bool closed);
// Box smoothing of a byte curve, results clamped to 0..255.
void SmoothByteCurve(uint8_t* curve, float radius, int32_t n);
// Moving average with a fractional radius; the window shrinks at both ends.
void BoxSmoothFloats(float* a, float radius, int32_t n);
