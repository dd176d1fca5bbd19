// The two folders the engine remembers in the registry: where the last media file and the last
// settings file were chosen. Read once per engine load; only the file chooser writes them.
#pragma once
#include "port/MacTypes.h"

// Keys under HKEY_CLASSES_ROOT whose unnamed REG_SZ value holds the folder (ending in '\').
extern const char* const kDefaultMediaPathKey;
extern const char* const kDefaultSettingsPathKey;

// The remembered folder, or empty. The first answer found is kept for the rest of the engine's
// life; a key that cannot be read is asked again next time.
void GetDefaultMediaFolder(StringPtr out);
void GetDefaultSettingsFolder(StringPtr out);

// Forgets both kept answers, as a new load of the engine would.
void ForgetDefaultFolders();
