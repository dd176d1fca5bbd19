// Four consecutive surface points as three lanes of x, y and z, from three unaligned loads.
#pragma once
#include "mapping/SphereSupport.h"

#include <emmintrin.h>

static_assert(sizeof(SurfacePoint) == 12, "surface points are packed as three int32");

inline void LoadSurfacePoints(const SurfacePoint* points, __m128i& x, __m128i& y, __m128i& z)
{
    // a = x0 y0 z0 x1, b = y1 z1 x2 y2, c = z2 x3 y3 z3.
    const __m128 a = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(points)));
    const __m128 b = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(points) + 1));
    const __m128 c = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(points) + 2));
    const __m128 xs = _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2));
    x = _mm_castps_si128(_mm_shuffle_ps(a, xs, _MM_SHUFFLE(2, 0, 3, 0)));
    const __m128 y0 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1));
    const __m128 y1 = _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3));
    y = _mm_castps_si128(_mm_shuffle_ps(y0, y1, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128 z0 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2));
    const __m128 z1 = _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0));
    z = _mm_castps_si128(_mm_shuffle_ps(z0, z1, _MM_SHUFFLE(2, 0, 2, 0)));
}
