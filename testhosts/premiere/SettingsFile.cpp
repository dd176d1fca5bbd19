/*
 * Moves whole settings files between disk and memory and reports failure by returning false; Read
 * checks the size against its limits before it allocates, and hands back either the complete blob
 * or an empty one.
 */
#include "testhosts/premiere/SettingsFile.h"

#include <windows.h>

bool SettingsFile::Read(const std::string& path, std::vector<uint8_t>& blob, std::string& error)
{
    blob.clear();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "cannot open the settings file";
        return false;
    }
    LARGE_INTEGER size = {};
    bool ok = GetFileSizeEx(file, &size) != 0;
    if (!ok) {
        error = "cannot read the settings file's size";
    } else if (size.QuadPart < kMinimumSize) {
        error = "the settings file is too short to hold a settings record";
        ok = false;
    } else if (size.QuadPart > kMaximumSize) {
        error = "the settings file is too large";
        ok = false;
    }
    if (ok) {
        blob.resize(size_t(size.QuadPart));
        size_t done = 0;
        // ReadFile may deliver less than asked, so each round goes on from done. Success with 0
        // bytes means the file ended before its stated size. The 64 MB limit keeps the remainder
        // within a DWORD.
        while (ok && done < blob.size()) {
            DWORD got = 0;
            const DWORD want = DWORD(blob.size() - done);
            if (!ReadFile(file, blob.data() + done, want, &got, nullptr) || got == 0) {
                error = "the settings file could not be read completely";
                ok = false;
            }
            done += got;
        }
    }
    CloseHandle(file);
    if (!ok)
        blob.clear();
    return ok;
}

bool SettingsFile::Write(const std::string& path, const void* bytes, uint32_t size)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // For size 0 no write is made: written stays 0 and CREATE_ALWAYS has already emptied the file.
    const bool ok = (size == 0 || WriteFile(file, bytes, size, &written, nullptr)) && written == size;
    CloseHandle(file);
    return ok;
}
