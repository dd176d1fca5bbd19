// The control record on disk, raw: the user preference file (a bare name in the host's current
// folder, which the file dialogs leave as it is) and control files chosen in the file dialogs.
// Every read takes at most the record's size and brings the fields into range; failures are told
// in task-modal boxes and change nothing else.
#pragma once
#include <windows.h>

namespace keying {

// Writes the record to the preference file; false (after a box) on failure.
bool WritePreferenceFile(const void* record);
// Reads the preference file into the record; a missing or unreadable file gives the defaults,
// which are then written. A shorter file leaves the rest of the record as it was.
void ReadPreferenceFile(void* record);
// Writes the factory defaults to the preference file, leaving the record as it is.
void ResetControlsToDefaults(const void* record);

// Control files. Saving writes beside the file and swaps it in, replacing one that exists (the
// save dialog has asked). Loading refuses, with a box, a file that is not a control file of this
// effect: another extension, no header value, or longer than the record. False (after a box) on
// failure.
bool SaveControlFileTo(HWND owner, const char* path, const void* record);
bool LoadControlFileFrom(HWND owner, const char* path, void* record);
// The save and open dialogs; true when a file was saved or loaded. The save dialog asks before
// replacing an existing file.
bool SaveControlFile(HWND dialog, const void* record);
bool LoadControlFile(HWND dialog, void* record);

}  // namespace keying
