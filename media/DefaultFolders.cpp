/*
 * Answers which folders media and settings files were last chosen in, from two registry values.
 * Both getters go through ReadFolder, which asks the registry only while the kept text is empty
 * and then hands that text out. ForgetDefaultFolders empties both texts, so the next call of
 * either getter reads again.
 */
#include "media/DefaultFolders.h"
#include "port/StringHelpers.h"
#include <string>
#include <windows.h>

const char* const kDefaultMediaPathKey = "Zelko.FX\\DefaultMediaPath";
const char* const kDefaultSettingsPathKey = "Zelko.FX\\DefaultSettingsPath";

namespace {

// Registry values are outside input: a folder longer than this is not a folder the engine uses.
const DWORD kLargestValue = 4096;

std::string gMediaFolder;
std::string gSettingsFolder;

void ReadFolder(const char* key, std::string& cache, StringPtr out)
{
    if (cache.empty()) {
        HKEY opened = nullptr;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &opened) == ERROR_SUCCESS) {
            DWORD type = 0, size = 0;
            if (RegQueryValueExA(opened, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
                type == REG_SZ && size <= kLargestValue) {
                std::string value(size_t(size) + 1, '\0');
                // Room for a terminator the stored value may lack.
                DWORD got = size + 1;
                // The value may change between the two queries, so type and size are tested again.
                // One that grew past the buffer makes this call fail and leaves the cache empty
                // for a later try.
                if (RegQueryValueExA(opened, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(&value[0]), &got) ==
                        ERROR_SUCCESS &&
                    type == REG_SZ && got <= size + 1) {
                    TrimStringToCLength(value);
                    cache = value;
                }
            }
            RegCloseKey(opened);
        }
    }
    StringToPString(cache, out);
}

}  // namespace

void GetDefaultMediaFolder(StringPtr out)
{
    ReadFolder(kDefaultMediaPathKey, gMediaFolder, out);
}

void GetDefaultSettingsFolder(StringPtr out)
{
    ReadFolder(kDefaultSettingsPathKey, gSettingsFolder, out);
}

void ForgetDefaultFolders()
{
    gMediaFolder.clear();
    gSettingsFolder.clear();
}
