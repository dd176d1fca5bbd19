// The renderer plug-in library: its entry routine and the four functions the host enumerates its
// classes with (exported by ordinals 1 to 4).
#include "vector3d/max/StrokonModule.h"

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    // Counting only: the user-interface set-up waits for the first LibClassDesc, outside the
    // loader lock.
    StrokonDllEntry(instance, reason);
    return TRUE;
}

extern "C" __declspec(dllexport) const char* LibDescription()
{
    return LibDescriptionText();
}

extern "C" __declspec(dllexport) int LibNumberClasses()
{
    return LibNumberClassesValue();
}

extern "C" __declspec(dllexport) ClassDesc* LibClassDesc(int i)
{
    try {
        return LibClassDescFor(i);
    } catch (...) {
        return nullptr;
    }
}

extern "C" __declspec(dllexport) ULONG LibVersion()
{
    return LibVersionValue();
}
