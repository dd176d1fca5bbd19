// The loader's 23 exports. Each passes its arguments, as 32-bit slots in the caller's order, to the
// engine entry of its own ordinal and returns the engine's result unchanged. Nothing may escape
// into the host: a failure inside the loader gives the result of an engine that cannot be loaded.
#include "loader/LoaderApp.h"
#include <cstdint>

static_assert(sizeof(void*) == 4, "the host interfaces pass 32-bit slots");

namespace {

template <typename Fn>
Fn As(FARPROC entry)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(entry));
}

int32_t CallCdecl0(FARPROC entry, const uint32_t*)
{
    return As<int32_t(__cdecl*)()>(entry)();
}

int32_t CallCdecl1(FARPROC entry, const uint32_t* a)
{
    return As<int32_t(__cdecl*)(uint32_t)>(entry)(a[0]);
}

int32_t CallCdecl2(FARPROC entry, const uint32_t* a)
{
    return As<int32_t(__cdecl*)(uint32_t, uint32_t)>(entry)(a[0], a[1]);
}

int32_t CallCdecl3(FARPROC entry, const uint32_t* a)
{
    return As<int32_t(__cdecl*)(uint32_t, uint32_t, uint32_t)>(entry)(a[0], a[1], a[2]);
}

int32_t CallStdcall3(FARPROC entry, const uint32_t* a)
{
    return As<int32_t(__stdcall*)(uint32_t, uint32_t, uint32_t)>(entry)(a[0], a[1], a[2]);
}

uint32_t Slot(const void* p)
{
    return uint32_t(reinterpret_cast<uintptr_t>(p));
}

// The 16-bit selector travels on as a sign-extended 32-bit value.
uint32_t Selector(int16_t selector)
{
    return uint32_t(int32_t(selector));
}

int32_t Razor(LoaderEntry entry, bool showBox, LoaderApp::EngineCall call, const uint32_t* args)
{
    try {
        return TheLoaderApp().ForwardRazor(entry, showBox, call, args);
    } catch (...) {
        return -1;
    }
}

int32_t Ulead(LoaderEntry entry, int32_t lacking, LoaderApp::EngineCall call, const uint32_t* args)
{
    try {
        return TheLoaderApp().ForwardQuiet(entry, "ULD", lacking, call, args);
    } catch (...) {
        return 0;
    }
}

int32_t MCXpress(LoaderEntry entry, LoaderApp::EngineCall call, const uint32_t* args)
{
    try {
        return TheLoaderApp().ForwardQuiet(entry, "MCX", 0, call, args);
    } catch (...) {
        return 0;
    }
}

int32_t Premiere(LoaderEntry entry, bool showBox, LoaderApp::EngineCall call, const uint32_t* args)
{
    try {
        return TheLoaderApp().ForwardPremiere(entry, showBox, call, args);
    } catch (...) {
        return 1;
    }
}

} // namespace

extern "C" {

// Premiere family.
int32_t __cdecl xEffect(int16_t selector, void* record)
{
    const uint32_t a[] = {Selector(selector), Slot(record)};
    return Premiere(kEntryXEffect, selector == 1, CallCdecl2, a);
}

int32_t __cdecl xMotionist(int16_t selector, void* record)
{
    const uint32_t a[] = {Selector(selector), Slot(record)};
    return Premiere(kEntryXMotionist, selector == 0, CallCdecl2, a);
}

int32_t __cdecl xEffectQuery(void* query)
{
    const uint32_t a[] = {Slot(query)};
    return Premiere(kEntryXEffectQuery, false, CallCdecl1, a);
}

// Razor.
int32_t __stdcall ENTRYPOINT(uint32_t a0, uint32_t a1, uint32_t a2)
{
    const uint32_t a[] = {a0, a1, a2};
    return Razor(kEntryEntryPoint, true, CallStdcall3, a);
}

// Razor 4.
int32_t __cdecl AVFILE_QueryInterfaceEffect(uint32_t a0)
{
    const uint32_t a[] = {a0};
    return Razor(kEntryAvQueryInterface, true, CallCdecl1, a);
}

int32_t __cdecl AVFILE_OpenEffect(uint32_t a0, uint32_t a1, uint32_t a2)
{
    const uint32_t a[] = {a0, a1, a2};
    return Razor(kEntryAvOpen, false, CallCdecl3, a);
}

int32_t __cdecl AVFILE_CloseEffect(uint32_t a0, uint32_t a1, uint32_t a2)
{
    const uint32_t a[] = {a0, a1, a2};
    return Razor(kEntryAvClose, false, CallCdecl3, a);
}

int32_t __cdecl AVFILE_AboutEffect(uint32_t a0, uint32_t a1)
{
    const uint32_t a[] = {a0, a1};
    return Razor(kEntryAvAbout, false, CallCdecl2, a);
}

int32_t __cdecl AVFILE_SetupEffectParamsVideo(uint32_t a0, uint32_t a1, uint32_t a2)
{
    const uint32_t a[] = {a0, a1, a2};
    return Razor(kEntryAvSetupVideo, false, CallCdecl3, a);
}

int32_t __cdecl AVFILE_GetInfoEffect(uint32_t a0, uint32_t a1, uint32_t a2)
{
    const uint32_t a[] = {a0, a1, a2};
    return Razor(kEntryAvGetInfo, false, CallCdecl3, a);
}

int32_t __cdecl AVFILE_ExecuteEffectVideo(uint32_t a0, uint32_t a1, uint32_t a2)
{
    const uint32_t a[] = {a0, a1, a2};
    return Razor(kEntryAvExecuteVideo, false, CallCdecl3, a);
}

// Ulead.
int32_t __cdecl vxDLLGetEffInfo(uint32_t a0)
{
    const uint32_t a[] = {a0};
    return Ulead(kEntryVxGetEffInfo, -1, CallCdecl1, a);
}

int32_t __cdecl vxDLLApplyEffect(uint32_t a0, uint32_t a1, uint32_t a2)
{
    const uint32_t a[] = {a0, a1, a2};
    return Ulead(kEntryVxApplyEffect, 0, CallCdecl3, a);
}

int32_t __cdecl vxDLLGetDefault(uint32_t a0)
{
    const uint32_t a[] = {a0};
    return Ulead(kEntryVxGetDefault, 0, CallCdecl1, a);
}

// MCXpress.
int32_t __cdecl PI_AboutPlugin(uint32_t a0)
{
    const uint32_t a[] = {a0};
    return MCXpress(kEntryPiAboutPlugin, CallCdecl1, a);
}

int32_t __cdecl PI_AboutTrack(uint32_t a0)
{
    const uint32_t a[] = {a0};
    return MCXpress(kEntryPiAboutTrack, CallCdecl1, a);
}

int32_t __cdecl PI_Terminate()
{
    return MCXpress(kEntryPiTerminate, CallCdecl0, nullptr);
}

int32_t __cdecl PI_ShowDialog(uint32_t a0, uint32_t a1)
{
    const uint32_t a[] = {a0, a1};
    return MCXpress(kEntryPiShowDialog, CallCdecl2, a);
}

int32_t __cdecl PI_ComputeFrame(uint32_t a0, uint32_t a1)
{
    const uint32_t a[] = {a0, a1};
    return MCXpress(kEntryPiComputeFrame, CallCdecl2, a);
}

int32_t __cdecl PI_GetSize()
{
    return MCXpress(kEntryPiGetSize, CallCdecl0, nullptr);
}

int32_t __cdecl PI_SetContext(uint32_t a0)
{
    const uint32_t a[] = {a0};
    return MCXpress(kEntryPiSetContext, CallCdecl1, a);
}

int32_t __cdecl PI_SetUserData(uint32_t a0)
{
    const uint32_t a[] = {a0};
    return MCXpress(kEntryPiSetUserData, CallCdecl1, a);
}

int32_t __cdecl PI_GetUserData()
{
    return MCXpress(kEntryPiGetUserData, CallCdecl0, nullptr);
}

} // extern "C"
