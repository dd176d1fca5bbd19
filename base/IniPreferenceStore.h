// The user's preferences kept in the engine's ini file as one hexadecimal value:
// [Preferences] Hex= holds the bytes of the record's big-endian stream, two upper-case digits each.
#pragma once

class UserPrefs;

// Stores and restores a UserPrefs record in [Preferences] Hex=. Both answer 0 or the failure code;
// nothing is shown.
class IniPreferenceStore {
public:
    static int LoadPreferencesFromIni(UserPrefs& prefs);
    static int SavePreferencesToIni(UserPrefs& prefs);
};
