// What a keying effect gives the shell: its files, record sizes and the hooks through which the
// shell reaches it. Each plug-in file installs its one effect when it is loaded.
#pragma once
#include <cstdint>
#include <windows.h>

namespace keying {

struct KeyerEffect {
    const char* preferenceFile;  // bare name, opened in the current folder
    const char* extension;       // of control files
    const char* filterText;      // the file dialogs' filter name
    const char* helpFile;
    int32_t recordSize;          // bytes of the control record
    int32_t guiRecordSize;       // bytes of the dialog-state record
    bool filterEntry;            // called as xFilter with the filter record and one source

    // Resets the effect's working globals (sample statistics) at set-up.
    void (*LoadGlobals)();
    // Copies the effect's fields of one control record into another.
    void (*CopyControlRecord)(void* target, const void* source);
    // Factory defaults into a record.
    void (*SetDefaults)(void* record);
    // Brings every field of a record read from outside into range.
    void (*ClampRecord)(void* record);
    // Runs the effect over one frame: the host's (call state 0) or the preview's.
    void (*LaunchZoneThreads)();
    // The effect's dialog procedure for template 1000.
    DLGPROC dialogProc;
};

// The record hooks above made from an effect's functions of its own record type.
template <typename Record, void (*copy)(Record&, const Record&)>
void CopyRecordAs(void* target, const void* source)
{
    copy(*static_cast<Record*>(target), *static_cast<const Record*>(source));
}
template <typename Record, void (*change)(Record&)>
void ChangeRecordAs(void* record)
{
    change(*static_cast<Record*>(record));
}

// The effect of this module; set once at load.
void SetKeyerEffect(const KeyerEffect* effect);
bool HasKeyerEffect();
const KeyerEffect& Effect();

}  // namespace keying
