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

int AvailableProcessors()
{
    int count = int(gShell.systemInfo.dwNumberOfProcessors);
    // Looked up, not imported: the oldest systems the hosts run on may lack it.
    typedef BOOL(WINAPI * AffinityCall)(HANDLE, DWORD_PTR*, DWORD_PTR*);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    AffinityCall affinity = kernel != nullptr ? reinterpret_cast<AffinityCall>(reinterpret_cast<void*>(
                                                    GetProcAddress(kernel, "GetProcessAffinityMask")))
                                              : nullptr;
    DWORD_PTR processMask = 0, systemMask = 0;
    if (affinity != nullptr && affinity(GetCurrentProcess(), &processMask, &systemMask) && processMask != 0) {
        int bits = 0;
        for (; processMask != 0; processMask &= processMask - 1)
            ++bits;
        if (count <= 0 || bits < count)
            count = bits;
    }
    return count > 0 ? count : 1;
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
