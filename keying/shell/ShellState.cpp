/*
 * Holds the shared shell state and the pointer to the effect, and works out the zone count and the
 * clock that zone runs use.
 */
#include "keying/shell/ShellState.h"

#include "keying/shell/KeyerEffect.h"
#include "port/XProcessors.h"

namespace keying {

ShellState gShell;

namespace {
const KeyerEffect* gEffect = nullptr;
}

void SetKeyerEffect(const KeyerEffect* effect)
{
    gEffect = effect;
}

bool HasKeyerEffect()
{
    return gEffect != nullptr;
}

// Needs a non-null SetKeyerEffect first; HasKeyerEffect tells whether that holds.
const KeyerEffect& Effect()
{
    return *gEffect;
}

int AvailableProcessors()
{
    return AffinityLimitedProcessorCount(int(gShell.systemInfo.dwNumberOfProcessors));
}

int64_t MicrosecondClock()
{
    static LONGLONG frequency = 0;
    if (frequency == 0) {
        LARGE_INTEGER f;
        frequency = QueryPerformanceFrequency(&f) && f.QuadPart > 0 ? f.QuadPart : 1000;
    }
    LARGE_INTEGER t;
    if (!QueryPerformanceCounter(&t))
        return int64_t(GetTickCount()) * 1000;
    // In double: as 64-bit integers, ticks times a million would overflow after about 10.7 days at
    // 10 MHz.
    return int64_t(double(t.QuadPart) * 1.0e6 / double(frequency));
}

int ZoneCount()
{
    // More zones than processors would only take turns on them.
    int n = gShell.zoneCountOverride > 0 ? gShell.zoneCountOverride : AvailableProcessors();
    if (n < 1)
        n = 1;
    return n > kMaxZones ? kMaxZones : n;
}

}  // namespace keying
