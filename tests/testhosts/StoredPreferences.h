// The engine's preferences as a test sets them in the ini file while it lives; the entry it found
// (or its absence) is put back afterwards. Stand-in hosts read the file, so a run that depends on a
// preference (the frame size, the worker pool) sets it rather than take what an earlier program
// left there.
#pragma once
#include "base/IniPreferenceStore.h"
#include "base/UserPrefs.h"
#include "port/IniFile.h"

#include <windows.h>

#include <string>

class StoredPreferences {
public:
    explicit StoredPreferences(UserPrefs prefs = UserPrefs())
    {
        char previous[4096];
        GetPrivateProfileStringA("Preferences", "Hex", "", previous, sizeof previous, mFile.c_str());
        mPrevious = previous;
        written = IniPreferenceStore::SavePreferencesToIni(prefs) == 0;
    }
    ~StoredPreferences()
    {
        WritePrivateProfileStringA("Preferences", "Hex", mPrevious.empty() ? nullptr : mPrevious.c_str(),
                                   mFile.c_str());
    }
    StoredPreferences(const StoredPreferences&) = delete;
    StoredPreferences& operator=(const StoredPreferences&) = delete;

    bool written = false;

private:
    const std::string mFile = IniFile().FileName();
    std::string mPrevious;
};
