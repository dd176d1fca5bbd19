// The FL-SPKLR plug-in: the keying shell with the grain effect, called by Premiere-family hosts
// through xFilter.
#include "keying/grain/GrainEffect.h"
#include "keying/shell/ShellEntry.h"
#include "sdk/premiere/PremiereRecords.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH)
        keying::grain::InstallGrainEffect();
    return keying::KeyerDllMain(instance, reason, reserved);
}

extern "C" int32_t PR_CALL xFilter(int16_t selector, PrFilterRecord** record)
{
    return keying::ShellEntry(selector, record);
}
