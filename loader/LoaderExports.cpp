// The loader's 23 exports. Each passes its arguments, as pointer-sized slots in the caller's order
// (32-bit slots in the product), to the engine entry of its own ordinal and returns the engine's
// result unchanged. Nothing may escape into the host: a failure inside the loader gives the result
// of an engine that cannot be loaded.
#include "loader/LoaderApp.h"
#include <cstdint>

namespace {

// Nothing checks Fn against the real entry, so the calling convention, the argument count and the
// result width written at each use must match the engine's function. The cast goes through void*
// because a FARPROC carries no signature of its own.
template <typename Fn>
Fn As(FARPROC entry)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(entry));
}

// Entries answer 32 bits, read as such before they are widened.
intptr_t CallCdecl0(FARPROC entry, const uintptr_t*)
{
    // The int32_t result is sign-extended to intptr_t, so an engine answer of -1 stays -1 in a
    // 64-bit slot, whatever the upper half of the return register held.
    return As<int32_t(__cdecl*)()>(entry)();
}

// No slot count is passed along: the export must supply at least as many slots as the helper it
// names reads, here one.
intptr_t CallCdecl1(FARPROC entry, const uintptr_t* a)
{
    return As<int32_t(__cdecl*)(uintptr_t)>(entry)(a[0]);
}

intptr_t CallCdecl2(FARPROC entry, const uintptr_t* a)
{
    return As<int32_t(__cdecl*)(uintptr_t, uintptr_t)>(entry)(a[0], a[1]);
}

intptr_t CallCdecl3(FARPROC entry, const uintptr_t* a)
{
    return As<int32_t(__cdecl*)(uintptr_t, uintptr_t, uintptr_t)>(entry)(a[0], a[1], a[2]);
}

// Under 32-bit __stdcall the callee pops its own arguments. Calling such an entry through a
// __cdecl type would pop them twice and unbalance the stack, so ENTRYPOINT needs this helper
// rather than CallCdecl3.
intptr_t CallStdcall3(FARPROC entry, const uintptr_t* a)
{
    return As<int32_t(__stdcall*)(uintptr_t, uintptr_t, uintptr_t)>(entry)(a[0], a[1], a[2]);
}

// MCXpress answers the user data's address, a pointer-sized result.
intptr_t CallCdecl0Address(FARPROC entry, const uintptr_t*)
{
    // Reading this result as int32_t, as the other helpers do, would cut a 64-bit address down to
    // its lower half.
    return As<intptr_t(__cdecl*)()>(entry)();
}

uintptr_t Slot(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// The 16-bit selector travels on sign-extended.
uintptr_t Selector(int16_t selector)
{
    // Selector -1 becomes a slot with all bits set, 0xFFFFFFFF in 32 bits, so an entry that reads
    // 16 or 32 bits of it still sees -1.
    return uintptr_t(intptr_t(selector));
}

// The -1 in the handler equals ForwardRazor's answer for an engine that did not load. Building the
// engine path allocates memory and can throw; the handler itself shows no box.
intptr_t Razor(LoaderEntry entry, bool showBox, LoaderApp::EngineCall call, const uintptr_t* args)
{
    try {
        return TheLoaderApp().ForwardRazor(entry, showBox, call, args);
    } catch (...) {
        return -1;
    }
}

// `lacking` is returned only when the engine loaded without the entry; a failed load or an
// exception gives 0.
intptr_t Ulead(LoaderEntry entry, int32_t lacking, LoaderApp::EngineCall call, const uintptr_t* args)
{
    try {
        return TheLoaderApp().ForwardQuiet(entry, "ULD", lacking, call, args);
    } catch (...) {
        return 0;
    }
}

// With 0 passed as `lacking`, a missing engine, a missing entry and an exception all look the same
// to the host.
intptr_t MCXpress(LoaderEntry entry, LoaderApp::EngineCall call, const uintptr_t* args)
{
    try {
        return TheLoaderApp().ForwardQuiet(entry, "MCX", 0, call, args);
    } catch (...) {
        return 0;
    }
}

// 1 stands for an engine that did not load, keeping it distinct from ForwardPremiere's 2 for a
// missing entry.
intptr_t Premiere(LoaderEntry entry, bool showBox, LoaderApp::EngineCall call, const uintptr_t* args)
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
    const uintptr_t a[] = {Selector(selector), Slot(record)};
    // Only selector 1 may raise the missing-engine box. Other selectors still return 1 but leave
    // the once-per-process box unspent for a later call.
    return int32_t(Premiere(kEntryXEffect, selector == 1, CallCdecl2, a));
}

int32_t __cdecl xMotionist(int16_t selector, void* record)
{
    const uintptr_t a[] = {Selector(selector), Slot(record)};
    // Here selector 0 is the one that may raise the box, unlike xEffect's 1.
    return int32_t(Premiere(kEntryXMotionist, selector == 0, CallCdecl2, a));
}

int32_t __cdecl xEffectQuery(void* query)
{
    const uintptr_t a[] = {Slot(query)};
    return int32_t(Premiere(kEntryXEffectQuery, false, CallCdecl1, a));
}

// Razor.
int32_t __stdcall ENTRYPOINT(uintptr_t a0, uintptr_t a1, uintptr_t a2)
{
    // The slots live in this stack frame, which is enough because the forward returns only after
    // the engine call has finished.
    const uintptr_t a[] = {a0, a1, a2};
    return int32_t(Razor(kEntryEntryPoint, true, CallStdcall3, a));
}

// Razor 4.
int32_t __cdecl AVFILE_QueryInterfaceEffect(uintptr_t a0)
{
    const uintptr_t a[] = {a0};
    // Of the AVFILE exports only this one may show the box; the others report a missing engine by
    // -1 alone.
    return int32_t(Razor(kEntryAvQueryInterface, true, CallCdecl1, a));
}

int32_t __cdecl AVFILE_OpenEffect(uintptr_t a0, uintptr_t a1, uintptr_t a2)
{
    const uintptr_t a[] = {a0, a1, a2};
    return int32_t(Razor(kEntryAvOpen, false, CallCdecl3, a));
}

int32_t __cdecl AVFILE_CloseEffect(uintptr_t a0, uintptr_t a1, uintptr_t a2)
{
    const uintptr_t a[] = {a0, a1, a2};
    return int32_t(Razor(kEntryAvClose, false, CallCdecl3, a));
}

int32_t __cdecl AVFILE_AboutEffect(uintptr_t a0, uintptr_t a1)
{
    const uintptr_t a[] = {a0, a1};
    return int32_t(Razor(kEntryAvAbout, false, CallCdecl2, a));
}

int32_t __cdecl AVFILE_SetupEffectParamsVideo(uintptr_t a0, uintptr_t a1, uintptr_t a2)
{
    const uintptr_t a[] = {a0, a1, a2};
    return int32_t(Razor(kEntryAvSetupVideo, false, CallCdecl3, a));
}

int32_t __cdecl AVFILE_GetInfoEffect(uintptr_t a0, uintptr_t a1, uintptr_t a2)
{
    const uintptr_t a[] = {a0, a1, a2};
    return int32_t(Razor(kEntryAvGetInfo, false, CallCdecl3, a));
}

int32_t __cdecl AVFILE_ExecuteEffectVideo(uintptr_t a0, uintptr_t a1, uintptr_t a2)
{
    const uintptr_t a[] = {a0, a1, a2};
    return int32_t(Razor(kEntryAvExecuteVideo, false, CallCdecl3, a));
}

// Ulead.
int32_t __cdecl vxDLLGetEffInfo(uintptr_t a0)
{
    const uintptr_t a[] = {a0};
    // -1 lets the host tell an engine without this entry from one that did not load, which gives
    // 0.
    return int32_t(Ulead(kEntryVxGetEffInfo, -1, CallCdecl1, a));
}

int32_t __cdecl vxDLLApplyEffect(uintptr_t a0, uintptr_t a1, uintptr_t a2)
{
    const uintptr_t a[] = {a0, a1, a2};
    return int32_t(Ulead(kEntryVxApplyEffect, 0, CallCdecl3, a));
}

int32_t __cdecl vxDLLGetDefault(uintptr_t a0)
{
    const uintptr_t a[] = {a0};
    return int32_t(Ulead(kEntryVxGetDefault, 0, CallCdecl1, a));
}

// MCXpress.
int32_t __cdecl PI_AboutPlugin(uintptr_t a0)
{
    const uintptr_t a[] = {a0};
    // The enum value picks the ordinal: this one is 14, and kOrdinals[14] is 1. Reordering the
    // enum without the table would forward to the wrong entry.
    return int32_t(MCXpress(kEntryPiAboutPlugin, CallCdecl1, a));
}

int32_t __cdecl PI_AboutTrack(uintptr_t a0)
{
    const uintptr_t a[] = {a0};
    return int32_t(MCXpress(kEntryPiAboutTrack, CallCdecl1, a));
}

int32_t __cdecl PI_Terminate()
{
    // A null argument array is fine here because CallCdecl0 never reads it.
    return int32_t(MCXpress(kEntryPiTerminate, CallCdecl0, nullptr));
}

int32_t __cdecl PI_ShowDialog(uintptr_t a0, uintptr_t a1)
{
    const uintptr_t a[] = {a0, a1};
    return int32_t(MCXpress(kEntryPiShowDialog, CallCdecl2, a));
}

int32_t __cdecl PI_ComputeFrame(uintptr_t a0, uintptr_t a1)
{
    const uintptr_t a[] = {a0, a1};
    return int32_t(MCXpress(kEntryPiComputeFrame, CallCdecl2, a));
}

int32_t __cdecl PI_GetSize()
{
    return int32_t(MCXpress(kEntryPiGetSize, CallCdecl0, nullptr));
}

int32_t __cdecl PI_SetContext(uintptr_t a0)
{
    const uintptr_t a[] = {a0};
    return int32_t(MCXpress(kEntryPiSetContext, CallCdecl1, a));
}

int32_t __cdecl PI_SetUserData(uintptr_t a0)
{
    const uintptr_t a[] = {a0};
    return int32_t(MCXpress(kEntryPiSetUserData, CallCdecl1, a));
}

intptr_t __cdecl PI_GetUserData()
{
    // Unlike the other exports, the result is not narrowed to int32_t, so the whole address
    // reaches the host; a missing engine or entry gives a null address.
    return MCXpress(kEntryPiGetUserData, CallCdecl0Address, nullptr);
}

} // extern "C"
