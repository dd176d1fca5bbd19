// The loader's exports: one cache slot each, and the engine ordinal each one forwards to (the
// export's own ordinal).
#pragma once
#include <windows.h>

enum LoaderEntry {
    kEntryXEffect,
    kEntryXMotionist,
    kEntryXEffectQuery,
    kEntryEntryPoint,
    kEntryAvQueryInterface,
    kEntryAvOpen,
    kEntryAvClose,
    kEntryAvAbout,
    kEntryAvSetupVideo,
    kEntryAvGetInfo,
    kEntryAvExecuteVideo,
    kEntryVxGetEffInfo,
    kEntryVxApplyEffect,
    kEntryVxGetDefault,
    kEntryPiAboutPlugin,
    kEntryPiAboutTrack,
    kEntryPiTerminate,
    kEntryPiShowDialog,
    kEntryPiComputeFrame,
    kEntryPiGetSize,
    kEntryPiSetContext,
    kEntryPiSetUserData,
    kEntryPiGetUserData,
    kLoaderEntryCount
};

inline WORD LoaderEntryOrdinal(LoaderEntry entry)
{
    static const WORD kOrdinals[kLoaderEntryCount] = {
        32, 33, 36,                      // Premiere family
        34, 37, 38, 39, 40, 41, 42, 43,  // Razor and Razor 4
        64, 65, 66,                      // Ulead
        1, 2, 3, 4, 5, 6, 7, 8, 9        // MCXpress
    };
    return kOrdinals[entry];
}
