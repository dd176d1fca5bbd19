#include "keying/shell/SettingsFiles.h"

#include "keying/shell/KeyerEffect.h"
#include "keying/shell/ShellEntry.h"
#include "keying/shell/ShellState.h"

#include <commdlg.h>

#include <cstring>
#include <string>
#include <vector>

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

// The file's name after its folder.
std::string NameOf(const char* path)
{
    const std::string p(path);
    const size_t slash = p.find_last_of("\\/:");
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// A control file is the raw record this effect writes: its extension, its header value first and
// no more bytes than the record (a shorter one loads over the start of the record).
bool LooksLikeControlFile(const char* path, const std::vector<uint8_t>& bytes)
{
    const KeyerEffect& effect = Effect();
    const std::string name = NameOf(path);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || lstrcmpiA(name.c_str() + dot + 1, effect.extension) != 0)
        return false;
    if (bytes.size() < sizeof(float) || bytes.size() > size_t(effect.recordSize))
        return false;
    const float header = 200.0f;
    return std::memcmp(bytes.data(), &header, sizeof header) == 0;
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
    // Written beside under a name of its own, then swapped in: an existing file is replaced
    // whole or not at all.
    const std::string target(path);
    const size_t slash = target.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    char temporary[MAX_PATH + 1] = {};
    if (GetTempFileNameA(folder.c_str(), "ctl", 0, temporary) == 0) {
        Problem(owner, "Unable to create file!");
        return false;
    }
    HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFileA(temporary);
        Problem(owner, "Unable to create file!");
        return false;
    }
    bool ok = WriteAll(file, record, DWORD(Effect().recordSize));
    ok = FlushFileBuffers(file) && ok;
    CloseHandle(file);
    if (!ok) {
        DeleteFileA(temporary);
        Problem(owner, "Unable to write file!");
        return false;
    }
    if (!MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temporary);
        Problem(owner, "Unable to replace file!");
        return false;
    }
    return true;
}

bool LoadControlFileFrom(HWND owner, const char* path, void* record)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Problem(owner, "Unable to OPEN file!");
        return false;
    }
    // One byte more than the record shows a file that is too long.
    std::vector<uint8_t> bytes(size_t(Effect().recordSize) + 1);
    DWORD got = 0;
    const bool read = ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, nullptr) != FALSE;
    CloseHandle(file);
    if (!read) {
        Problem(owner, "Unable to read file!");
        return false;
    }
    bytes.resize(got);
    if (!LooksLikeControlFile(path, bytes)) {
        const std::string text = "\"" + NameOf(path) + "\" is not a control file of this effect (*." +
                                 Effect().extension + ").\nThe settings were not changed.";
        Problem(owner, text.c_str());
        return false;
    }
    std::memcpy(record, bytes.data(), bytes.size());
    Effect().ClampRecord(record);
    return true;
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
    // Asks before an existing file is replaced; the host's current folder, where the preference
    // file lives, stays where it was.
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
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
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameA(&ofn))
        return false;
    return LoadControlFileFrom(dialog, path, record);
}

}  // namespace keying
