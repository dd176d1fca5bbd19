// The FX-VOSKR plug-in: the keying shell with the composite effect, called by Premiere-family hosts
// through xEffect.
#include "keying/composite/CompositeEffect.h"
#include "keying/shell/ShellEntry.h"
#include "sdk/premiere/PremiereRecords.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH)
        keying::composite::InstallCompositeEffect();
    return keying::KeyerDllMain(instance, reason, reserved);
}

extern "C" int32_t PR_CALL xEffect(int16_t selector, PrEffectRecord** record)
{
    return keying::ShellEntry(selector, record);
}
