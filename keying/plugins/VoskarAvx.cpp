// The Voskar plug-in for AVX hosts: the adapter's model with the Voskar instance.
#include "keying/avx/VoskarInstance.h"
#include "keying/avx/PluginModel.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        keying::avx::SetPluginDescription(&keying::avx::voskar::kDescription);
    return TRUE;
}

extern "C" avxModel_v1* AVX_CALL avxNewModel_v1()
{
    return keying::avx::NewPluginModel();
}
