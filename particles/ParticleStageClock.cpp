/*
 * Keeps the clock pointer, initially null, that stage timers read at construction.
 */
#include "particles/ParticleStageClock.h"

namespace {
ParticleStageClock* gClock = nullptr;
}

void SetParticleStageClock(ParticleStageClock* clock)
{
    gClock = clock;
}

ParticleStageClock* InstalledParticleStageClock()
{
    return gClock;
}
