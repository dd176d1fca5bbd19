#include "keying/shell/ShellState.h"

#include "keying/shell/KeyerEffect.h"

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

int ZoneCount()
{
    int n = gShell.zoneCountOverride > 0 ? gShell.zoneCountOverride : int(gShell.systemInfo.dwNumberOfProcessors);
    if (n < 1)
        n = 1;
    return n > kMaxZones ? kMaxZones : n;
}

}  // namespace keying
