#include "keying/shell/ShellEntry.h"

#include "keying/shell/DialogShell.h"
#include "keying/shell/HostCall.h"
#include "keying/shell/KeyerEffect.h"
#include "keying/shell/PremiereLibrary.h"
#include "keying/shell/SettingsFiles.h"
#include "keying/shell/ShellState.h"
#include "keying/shell/ZoneThreads.h"

#include <cstring>

namespace keying {

namespace {

// The source frame copied whole into the destination, as the host's copy function does.
void CopySourceToDestination(const HostCall& call)
{
    HostPixels source, destination;
    if (!ReadHostPixels(call.source1, source) || !ReadHostPixels(call.destination, destination))
        return;
    PrRect area = {0, 0, destination.record->right, destination.record->bottom};
    if (call.utilities != nullptr && call.utilities->copyPixels != nullptr) {
        PrRect sourceArea = area;
        call.utilities->copyPixels(source.record, destination.record, &sourceArea, &area, 0, 0);
        return;
    }
    // A host without the copy function: the common rows and columns, row by row.
    const int32_t width = source.width < destination.width ? source.width : destination.width;
    const int32_t height = source.height < destination.height ? source.height : destination.height;
    for (int32_t y = 0; y < height; ++y)
        std::memmove(destination.base + y * destination.stride, source.base + y * source.stride, size_t(width) * 4);
}

// A handle whose size the host states and that cannot hold the whole control record. Hosts whose
// library has no size service are taken at their word.
bool HostHandleTooSmall(PrHandle handle, int32_t recordSize)
{
    const PremiereLibrary& library = HostLibrary();
    return handle != nullptr && library.getHandleSize != nullptr && library.getHandleSize(handle) < recordSize;
}

// Returns the set-up call's result after the dialog resources, the hook and the lock are gone.
// A first set-up that does not end with OK leaves the effect as the host had it, without
// settings: the handle made for it goes, and the host's renders go on passing the frame through.
int32_t EndSetup(int32_t result, PrHandle settings, PrHandle* madeHere)
{
    RemoveKeyboardHook();
    ReleaseDialogResources();
    const PremiereLibrary& library = HostLibrary();
    if (settings != nullptr && library.unlockHandle != nullptr)
        library.unlockHandle(settings);
    if (result != 0 && madeHere != nullptr && *madeHere == settings) {
        *madeHere = nullptr;
        gShell.record = nullptr;
        if (library.disposeHandle != nullptr)
            library.disposeHandle(settings);
    }
    return result;
}

}  // namespace

void ShellMessage(HWND owner, const char* text, const char* caption, UINT icon)
{
    MessageBoxA(owner, text, caption, MB_OK | icon | MB_TASKMODAL);
}

BOOL KeyerDllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH)
        gShell.instance = instance;
    // Unloaded by the host: the zone threads, which each held the module, have ended by now, and
    // only what needs no other thread is let go. At the process's end (reserved set) the system
    // has already stopped them.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr)
        ReleaseZoneHandles();
    return TRUE;
}

int32_t RenderCall(void* hostRecordHandle)
{
    HostCall call;
    if (!ReadHostCall(hostRecordHandle, Effect().filterEntry, call))
        return 0;
    if (*call.settingsSlot == nullptr || HostHandleTooSmall(*call.settingsSlot, Effect().recordSize)) {
        // Never set up, or a record cut short: the frame passes through.
        CopySourceToDestination(call);
        return 0;
    }
    gShell.renderRecord = reinterpret_cast<uint8_t*>(**call.settingsSlot);
    gShell.source1 = call.source1;
    gShell.source2 = call.source2;
    gShell.destination = call.destination;
    gShell.hostRecordHandle = hostRecordHandle;
    if (gShell.renderRecord != nullptr)
        Effect().LaunchZoneThreads();
    return 0;
}

int32_t SetupCall(void* hostRecordHandle)
{
    const KeyerEffect& effect = Effect();
    HostCall call;
    if (!ReadHostCall(hostRecordHandle, effect.filterEntry, call) || !call.HasFetch()) {
        ShellMessage(nullptr, "Callback function not found, check Fopt resource.", "PROBLEM", MB_ICONERROR);
        return 1;
    }
    const PremiereLibrary& library = HostLibrary();
    PrHandle settings = *call.settingsSlot;
    // The host's settings slot when this call makes the handle.
    PrHandle* madeHere = nullptr;
    if (settings == nullptr) {
        settings = library.newHandle != nullptr ? library.newHandle(effect.recordSize) : nullptr;
        if (settings == nullptr || *settings == nullptr) {
            ShellMessage(nullptr, "Failed to create buffer for CntrlRecord.", "PROBLEM", MB_ICONERROR);
            return 1;
        }
        *call.settingsSlot = settings;
        madeHere = call.settingsSlot;
        if (library.lockHandle != nullptr)
            library.lockHandle(settings);
        gShell.hostRecordHandle = hostRecordHandle;
        gShell.record = reinterpret_cast<uint8_t*>(*settings);
        ReadPreferenceFile(gShell.record);
        gShell.originFlag = 0;
    } else if (HostHandleTooSmall(settings, effect.recordSize)) {
        // Too short for the record: grown to its size and started afresh, as a new record is.
        if (library.setHandleSize == nullptr || library.setHandleSize(settings, effect.recordSize) != 0 ||
            HostHandleTooSmall(settings, effect.recordSize) || *settings == nullptr) {
            ShellMessage(nullptr, "Failed to create buffer for CntrlRecord.", "PROBLEM", MB_ICONERROR);
            return 1;
        }
        if (library.lockHandle != nullptr)
            library.lockHandle(settings);
        gShell.hostRecordHandle = hostRecordHandle;
        gShell.record = reinterpret_cast<uint8_t*>(*settings);
        std::memset(gShell.record, 0, size_t(effect.recordSize));
        ReadPreferenceFile(gShell.record);
        gShell.originFlag = 0;
    } else {
        if (*settings == nullptr) {
            ShellMessage(nullptr, "Failed to create buffer for CntrlRecord.", "PROBLEM", MB_ICONERROR);
            return 1;
        }
        if (library.lockHandle != nullptr)
            library.lockHandle(settings);
        gShell.hostRecordHandle = hostRecordHandle;
        gShell.record = reinterpret_cast<uint8_t*>(*settings);
        // A record from the host is outside input like a file.
        effect.ClampRecord(gShell.record);
        gShell.originFlag = 1;
    }
    effect.CopyControlRecord(gShell.cancelCopy, gShell.record);

    InstallKeyboardHook();
    if (!AllocateGuiRecord()) {
        ShellMessage(nullptr, "Memory allocation of GUIrecord failed.", "PROBLEM", MB_ICONINFORMATION);
        return EndSetup(1, settings, madeHere);
    }
    HWND owner = nullptr;
    if (library.mainWindow != nullptr) {
        HWND main = library.mainWindow();
        owner = main != nullptr ? GetLastActivePopup(main) : nullptr;
    }
    const INT_PTR result = DialogBoxParamA(gShell.instance, MAKEINTRESOURCEA(1000), owner, effect.dialogProc,
                                           reinterpret_cast<LPARAM>(hostRecordHandle));
    // A dialog that could not be made (-1) has changed nothing: "not saved".
    return EndSetup(result == 0 ? 0 : 1, settings, madeHere);
}

int32_t ShellEntry(int16_t selector, void* hostRecordHandle)
{
    // Nothing may unwind into the host.
    int32_t result = 0;
    try {
        GetSystemInfo(&gShell.systemInfo);
        gShell.callState = selector;
        if (HasKeyerEffect()) {
            FindPremiereLibrary();
            if (selector == prSelectorExecute)
                result = RenderCall(hostRecordHandle);
            else if (selector == prSelectorSetup)
                result = SetupCall(hostRecordHandle);
        }
    } catch (...) {
        result = 1;
    }
    gShell.callState = 1;
    return int32_t(int16_t(result));
}

}  // namespace keying
