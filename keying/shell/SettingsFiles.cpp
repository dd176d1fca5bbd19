#include "keying/shell/SettingsFiles.h"

#include "keying/shell/KeyerEffect.h"
#include "keying/shell/ShellEntry.h"
#include "keying/shell/ShellState.h"

#include <commdlg.h>

#include <cstring>
#include <string>

namespace keying {

namespace {

void Problem(HWND owner, const char* text)
{
    ShellMessage(owner, text, "PROBLEM", MB_ICONINFORMATION);
}

bool WriteAll(HANDLE file, const void* data, DWORD size)
{
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

// Reads at most the record's size; what the file lacks keeps its old value.
bool ReadRecord(HANDLE file, void* record)
{
    const KeyerEffect& effect = Effect();
    uint8_t buffer[kMaxRecordSize];
    DWORD got = 0;
    if (!ReadFile(file, buffer, DWORD(effect.recordSize), &got, nullptr))
        return false;
    if (got > DWORD(effect.recordSize))
        got = DWORD(effect.recordSize);
    std::memcpy(record, buffer, got);
    effect.ClampRecord(record);
    return true;
}

// The file dialogs' filter: "<text>\0*.<ext>\0\0".
std::string Filter()
{
    const KeyerEffect& effect = Effect();
    std::string filter = effect.filterText;
    filter.push_back('\0');
    filter += std::string("*.") + effect.extension;
    filter.push_back('\0');
    filter.push_back('\0');
    return filter;
}

}  // namespace

bool WritePreferenceFile(const void* record)
{
    HANDLE file = CreateFileA(Effect().preferenceFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Problem(nullptr, "Unable to create Preference file!");
        return false;
    }
    const bool ok = WriteAll(file, record, DWORD(Effect().recordSize));
    CloseHandle(file);
    if (!ok)
        Problem(nullptr, "Unable to write Preference file!");
    return ok;
}

void ReadPreferenceFile(void* record)
{
    HANDLE file = CreateFileA(Effect().preferenceFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Effect().SetDefaults(record);
        WritePreferenceFile(record);
        return;
    }
    const bool ok = ReadRecord(file, record);
    CloseHandle(file);
    if (!ok) {
        Effect().SetDefaults(record);
        WritePreferenceFile(record);
    }
}

void ResetControlsToDefaults(const void* record)
{
    // The defaults go to the file from a scratch record: the record in use, and with it what
    // Cancel restores, stays as it is.
    uint8_t scratch[kMaxRecordSize];
    std::memcpy(scratch, record, size_t(Effect().recordSize));
    Effect().SetDefaults(scratch);
    WritePreferenceFile(scratch);
}

bool SaveControlFileTo(HWND owner, const char* path, const void* record)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Problem(owner, "Unable to create file!");
        return false;
    }
    const bool ok = WriteAll(file, record, DWORD(Effect().recordSize));
    CloseHandle(file);
    if (!ok)
        Problem(owner, "Unable to write file!");
    return ok;
}

bool LoadControlFileFrom(HWND owner, const char* path, void* record)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Problem(owner, "Unable to OPEN file!");
        return false;
    }
    const bool ok = ReadRecord(file, record);
    CloseHandle(file);
    if (!ok)
        Problem(owner, "Unable to read file!");
    return ok;
}

bool SaveControlFile(HWND dialog, const void* record)
{
    char path[260] = {};
    char title[260] = {};
    const std::string filter = Filter();
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrDefExt = Effect().extension;
    ofn.Flags = OFN_HIDEREADONLY;
    if (!GetSaveFileNameA(&ofn))
        return false;
    return SaveControlFileTo(dialog, path, record);
}

bool LoadControlFile(HWND dialog, void* record)
{
    char path[260] = {};
    char title[260] = {};
    const std::string filter = Filter();
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrDefExt = Effect().extension;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&ofn))
        return false;
    return LoadControlFileFrom(dialog, path, record);
}

}  // namespace keying
