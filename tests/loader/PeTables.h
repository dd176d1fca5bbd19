// Reading the export and import tables of a module mapped as an image (loaded, or mapped with
// DONT_RESOLVE_DLL_REFERENCES), straight from its headers.
#pragma once
#include <windows.h>
#include <map>
#include <string>
#include <vector>

namespace pe_tables {

inline const IMAGE_NT_HEADERS* Headers(HMODULE module)
{
    const BYTE* base = reinterpret_cast<const BYTE*>(module);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    return reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
}

inline const BYTE* At(HMODULE module, DWORD rva)
{
    return reinterpret_cast<const BYTE*>(module) + rva;
}

inline const IMAGE_EXPORT_DIRECTORY* ExportDirectory(HMODULE module)
{
    const IMAGE_DATA_DIRECTORY& dir = Headers(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (dir.VirtualAddress == 0 || dir.Size == 0)
        return nullptr;
    return reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(At(module, dir.VirtualAddress));
}

// Every exported ordinal with its name ("" for an export by number only).
inline std::map<WORD, std::string> Exports(HMODULE module)
{
    std::map<WORD, std::string> out;
    const IMAGE_EXPORT_DIRECTORY* dir = ExportDirectory(module);
    if (dir == nullptr)
        return out;
    const DWORD* functions = reinterpret_cast<const DWORD*>(At(module, dir->AddressOfFunctions));
    const DWORD* names = reinterpret_cast<const DWORD*>(At(module, dir->AddressOfNames));
    const WORD* nameOrdinals = reinterpret_cast<const WORD*>(At(module, dir->AddressOfNameOrdinals));
    for (DWORD i = 0; i < dir->NumberOfFunctions; ++i) {
        if (functions[i] != 0)
            out[WORD(dir->Base + i)] = std::string();
    }
    for (DWORD j = 0; j < dir->NumberOfNames; ++j)
        out[WORD(dir->Base + nameOrdinals[j])] = reinterpret_cast<const char*>(At(module, names[j]));
    return out;
}

// The module name the export directory gives.
inline std::string ExportName(HMODULE module)
{
    const IMAGE_EXPORT_DIRECTORY* dir = ExportDirectory(module);
    return dir == nullptr ? std::string() : reinterpret_cast<const char*>(At(module, dir->Name));
}

inline std::vector<std::string> ImportedLibraries(HMODULE module)
{
    std::vector<std::string> out;
    const IMAGE_DATA_DIRECTORY& dir = Headers(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0)
        return out;
    for (const IMAGE_IMPORT_DESCRIPTOR* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(At(module, dir.VirtualAddress));
         d->Name != 0; ++d)
        out.push_back(reinterpret_cast<const char*>(At(module, d->Name)));
    return out;
}

// The names of the functions the module imports by name, from every library.
inline std::vector<std::string> ImportedFunctionNames(HMODULE module)
{
    std::vector<std::string> out;
    const IMAGE_DATA_DIRECTORY& dir = Headers(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0)
        return out;
    for (const IMAGE_IMPORT_DESCRIPTOR* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(At(module, dir.VirtualAddress));
         d->Name != 0; ++d) {
        // The lookup table, or the address table where the linker left none (not yet bound in a
        // mapped image).
        const DWORD table = d->OriginalFirstThunk != 0 ? d->OriginalFirstThunk : d->FirstThunk;
        for (const IMAGE_THUNK_DATA* t = reinterpret_cast<const IMAGE_THUNK_DATA*>(At(module, table));
             t->u1.AddressOfData != 0; ++t) {
            if (IMAGE_SNAP_BY_ORDINAL(t->u1.Ordinal))
                continue;
            const IMAGE_IMPORT_BY_NAME* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(At(module, DWORD(t->u1.AddressOfData)));
            out.push_back(reinterpret_cast<const char*>(byName->Name));
        }
    }
    return out;
}

// A library of the system: present in the system folder.
inline bool IsSystemLibrary(const std::string& name)
{
    char folder[MAX_PATH] = {};
    UINT n = GetSystemDirectoryA(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return false;
    std::string path = std::string(folder) + "\\" + name;
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace pe_tables
