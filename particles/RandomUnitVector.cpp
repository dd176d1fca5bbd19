/*
 * Turns one draw of a reference generator into the sine and cosine of an angle; the forms without
 * a generator argument pass on the thread's own.
 */
#include "particles/RandomUnitVector.h"

#include "imaging/ReferenceRandom.h"
#include "imaging/SineTable.h"
#include "particles/ParticleMath.h"

#include <cmath>

using namespace particle_math;

void RandomUnitVector(double* sine, double* cosine)
{
    RandomUnitVector(ThreadReferenceRandom(), sine, cosine);
}

void RandomUnitVectorFixed(int32_t* sine, int32_t* cosine)
{
    RandomUnitVectorFixed(ThreadReferenceRandom(), sine, cosine);
}

void RandomUnitVector(ReferenceRandom& random, double* sine, double* cosine)
{
    // The last factor is 1 / 32767, so a draw of 16384 lands just past pi.
    const double a = double(random.Next()) * 6.28318530718 * 3.051850947599719e-05;
    *sine = std::sin(a);
    *cosine = std::cos(a);
}
