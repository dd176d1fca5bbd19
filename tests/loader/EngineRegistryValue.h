// Names the engine library for one host family, as the installer does: a text value under the
// product's key in HKEY_LOCAL_MACHINE, removed again when the object goes. Tests that use it
// take the CTest lock of zfx_engine_registry_test().
#pragma once
#include <windows.h>
#include <string>

class EngineRegistryValue {
public:
    static constexpr const char* kKey = "Software\\Tavrin Software Inc.\\Zelko FX(tm)";

    EngineRegistryValue(const char* valueName, const std::string& path) : mName(valueName)
    {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
            ERROR_SUCCESS) {
            mWritten = RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                      DWORD(path.size() + 1)) == ERROR_SUCCESS;
            RegCloseKey(key);
        }
    }
    ~EngineRegistryValue() { Remove(mName.c_str()); }
    EngineRegistryValue(const EngineRegistryValue&) = delete;
    EngineRegistryValue& operator=(const EngineRegistryValue&) = delete;

    bool Written() const { return mWritten; }

    static void Remove(const char* valueName)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, valueName);
            RegCloseKey(key);
        }
    }

    // No family names an engine any more.
    static void RemoveAll()
    {
        for (const char* name : {"PRM", "RZR", "ULD", "MCX"})
            Remove(name);
    }

private:
    std::string mName;
    bool mWritten = false;
};
