// The vector width of the blur kernels (the box-sum passes and the unsharp combine): eight lanes of
// AVX2 where the processor and the system have them, else four of SSE2, the floor of every build.
// Every width gives the same bytes.
#pragma once
#include <cstdint>

// The lanes the blur kernels use now: 8 or 4.
int32_t BlurLanesInUse();
// Test seam: at most this many lanes (4 or 8) even where more are there.
void SetBlurLaneLimitForTest(int32_t lanes);
