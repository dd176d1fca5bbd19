// Reads a settings file the user chooses, whole, for Open Settings and Insert Settings.
#pragma once
#include "port/MemoryHandles.h"

class Host;

// True with a new handle (the caller's) holding the whole file; false with a null handle when the
// user cancels or the file cannot be read, each failure told to the user.
bool ChooseAndReadSettingsFile(Host& host, Handle& settings);
