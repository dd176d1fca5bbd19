/*
 * Keeps the module's instance handle, load count and window hook, and answers the host's library
 * queries. StrokonDllEntry does only the counting and the final unhooking; the larger set-up waits
 * in EnsureUiSetUp, which LibClassDescFor triggers. Resource strings pass through one shared
 * buffer, so a returned pointer keeps its text only until the next load.
 */
#include "vector3d/max/StrokonModule.h"

#include "sdk/max/CustomControls.h"
#include "sdk/max/MaxDebug.h"
#include "vector3d/max/MaxMenuHook.h"
#include "vector3d/max/SplashScreen.h"
#include "vector3d/max/StrokonIds.h"
#include "vector3d/max/StyleRollup.h"
#include "vector3d/max/VectorRendererClassDesc.h"

#include <commctrl.h>

#include <cstdio>

namespace {

HINSTANCE gInstance = nullptr;
int gLoadCount = 0;
HHOOK gHook = nullptr;
bool gInitialised = false;
char gDescription[256];

}  // namespace

HINSTANCE StrokonInstance()
{
    // Linked into a program rather than loaded as a library, the program's own resources serve.
    return gInstance != nullptr ? gInstance : GetModuleHandleA(nullptr);
}

int LoadCount()
{
    return gLoadCount;
}

HHOOK StrokonHook()
{
    return gHook;
}

bool UiSetUpDone()
{
    return gInitialised;
}

void StrokonDllEntry(HINSTANCE instance, DWORD reason)
{
    gInstance = instance;
    if (reason == DLL_PROCESS_DETACH) {
        DebugPrint("*** Decrementing dll load count\n");
        if (--gLoadCount == 0) {
            if (gHook != nullptr) {
                DebugPrint("*** Unhooking hook proc from MAX window\n");
                UnhookWindowsHookEx(gHook);
            }
            // A menu frame that outlives the module must not call into it.
            RestoreMenuFrame();
        }
    } else if (reason == DLL_PROCESS_ATTACH) {
        ++gLoadCount;
        DebugPrint("*** Incrementing dll load count\n");
    }
}

void EnsureUiSetUp()
{
    if (gInitialised)
        return;
    // Set before the work starts: the message box below runs a message loop, and a call
    // re-entering through it must not add a second hook or splash.
    gInitialised = true;
    InitCustomControls(StrokonInstance());
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_ANIMATE_CLASS};
    InitCommonControlsEx(&controls);
    DebugPrint("*** Started S3D DllMain code.\n");
    SetLastRollupRefreshTime(GetTickCount());
    DebugPrint("*** Adding hook proc to MAX window...");
    // A hook on a thread of the same process takes a null module. It sees only that thread's
    // windows, so the first call has to come from the thread that owns the host's window.
    gHook = SetWindowsHookExA(WH_CALLWNDPROCRET, MaxWindowHook, nullptr, GetCurrentThreadId());
    if (gHook == nullptr) {
        DebugPrint("failed.\n");
        char text[1024];
        std::snprintf(text, sizeof text,
                      "There was an internal error, and it will not be possible to use the Strokon3D menu within 3D "
                      "Studio Max.\n\nAll other Strokon3D functionality will still work.\n\n(The error code was "
                      "0x%lx).",
                      GetLastError());
        MessageBoxA(nullptr, text, "Strokon3D", MB_ICONEXCLAMATION);
    } else {
        DebugPrint("succeeded.\n");
    }
    StartSplash();
    DebugPrint("*** Ended S3D DllMain code.\n");
}

const char* GetResourceString(int id)
{
    // A string too long for the buffer is cut to 255 characters plus the terminator.
    if (LoadStringA(StrokonInstance(), UINT(id), gDescription, sizeof gDescription) <= 0)
        return nullptr;
    return gDescription;
}

const char* LibDescriptionText()
{
    // Tests the stored handle itself, because StrokonInstance would fall back on the program's
    // resources.
    if (gInstance == nullptr)
        return nullptr;
    return GetResourceString(IDS_LIB_DESCRIPTION);
}

int LibNumberClassesValue()
{
    return 1;
}

ClassDesc* LibClassDescFor(int i)
{
    EnsureUiSetUp();
    // Index 0 is the one valid index, in step with the count from LibNumberClassesValue.
    return i == 0 ? &TheVectorRendererClassDesc() : nullptr;
}

ULONG LibVersionValue()
{
    // Release 3000 in the high word, plug-in interface 7, revision 0.
    return 0x0BB80700;
}
