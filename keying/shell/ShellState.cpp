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

const KeyerEffect& Effect()
{
    return *gEffect;
}

int AvailableProcessors()
{
    return AffinityLimitedProcessorCount(int(gShell.systemInfo.dwNumberOfProcessors));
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
