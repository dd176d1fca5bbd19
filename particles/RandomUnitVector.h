// A random direction as sine and cosine, one draw of the thread's reference generator each.
#pragma once
#include "imaging/ReferenceRandom.h"
#include "imaging/SineTable.h"
#include "particles/ParticleMath.h"

#include <cstdint>

// Doubles: angle = draw x 2 pi / 32767 radians.
void RandomUnitVector(double* sine, double* cosine);
// 16.16 from the shared sine table, which the caller has built: angle = draw x 23040 / 8191 in
// 8.8 degrees, wrapped to a turn.
void RandomUnitVectorFixed(int32_t* sine, int32_t* cosine);

// The same from a generator of the caller's.
void RandomUnitVector(ReferenceRandom& random, double* sine, double* cosine);
// Inline: the particles' motion set-up draws one for each particle.
inline void RandomUnitVectorFixed(ReferenceRandom& random, int32_t* sine, int32_t* cosine)
{
    using namespace particle_math;
    const int32_t a = random.Next() * 23040 / 8191;
    *sine = SineAt88(gSineTable.value, WrapModulo(a, kFullTurn88));
    *cosine = SineAt88(gSineTable.value, WrapModulo(a + kQuarterTurn88, kFullTurn88));
}
