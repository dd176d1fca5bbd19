// The AVX host library avx.dll as the plug-ins reach it: plain C entries, looked up at run time
// in the library the host has loaded (else the one beside the host's program, by its full path:
// never one the search finds in the current folder or along the path), so a plug-in imports
// system libraries only. An entry the library lacks is null, and the class layer then does
// nothing (or answers null / false).
#pragma once
#include <cstdint>
#include <windows.h>

#define AVX_CALL __cdecl
#define AVX_HOST_LIBRARY_NAME "avx.dll"

struct AvxHostApi {
    void(AVX_CALL* modelConstruct)(void* model);
    void(AVX_CALL* modelDestruct)(void* model);
    void(AVX_CALL* modelSetType)(void* model, int32_t type);
    void(AVX_CALL* modelSetName)(void* model, const char* name);
    void(AVX_CALL* modelSetPluginVersion)(void* model, double version);
    void(AVX_CALL* modelSetVendor)(void* model, const char* vendor);
    void(AVX_CALL* modelSetCategory)(void* model, const char* category);
    void(AVX_CALL* modelAddFormat)(void* model, int32_t colorSpace, int32_t bits, const char* name,
                                   int32_t imageFormat);
    void(AVX_CALL* modelAddInput)(void* model, int32_t index, const char* name, const char* id, int32_t dataType);
    void(AVX_CALL* modelAddOutput)(void* model, int32_t index, const char* name, const char* id, int32_t dataType);
    void(AVX_CALL* instanceConstruct)(void* instance);
    void(AVX_CALL* instanceDestruct)(void* instance);
    void*(AVX_CALL* instanceAddParameter)(void* instance, void* parameter, void* group);
    void*(AVX_CALL* instanceGetInput)(void* instance, int32_t index);
    void*(AVX_CALL* instanceGetOutput)(void* instance, int32_t index);
    int32_t(AVX_CALL* instanceAborted)(void* instance);
    void*(AVX_CALL* newGroup)(const char* name, const char* id, int32_t flags);
    void*(AVX_CALL* newNumber)(const char* name, const char* id, void* field, int32_t size, double minimum,
                               double maximum, double step, int32_t precision, int32_t flags);
    void*(AVX_CALL* newList)(const char* name, const char* id, void* field, int32_t size, const char* const* items,
                             int32_t flags);
    void*(AVX_CALL* newBoolean)(const char* name, const char* id, void* field, int32_t size);
    void*(AVX_CALL* newColorRGB)(const char* name, const char* id, void* field, int32_t size);
    void*(AVX_CALL* imageGetPixelPtr)(void* image, int32_t x, int32_t y, int32_t plane);
    int32_t(AVX_CALL* imageGetPixelDelta)(void* image, int32_t plane);
};

// The entries' export names, in the order of AvxHostApi.
#define AVX_HOST_EXPORTS                                                                                     \
    "avx_ModelConstruct", "avx_ModelDestruct", "avx_ModelSetType", "avx_ModelSetName",                      \
        "avx_ModelSetPluginVersion", "avx_ModelSetVendor", "avx_ModelSetCategory", "avx_ModelAddFormat",    \
        "avx_ModelAddInput", "avx_ModelAddOutput", "avx_InstanceConstruct", "avx_InstanceDestruct",         \
        "avx_InstanceAddParameter", "avx_InstanceGetInput", "avx_InstanceGetOutput", "avx_InstanceAborted", \
        "avx_NewGroup", "avx_NewNumber", "avx_NewList", "avx_NewBoolean", "avx_NewColorRGB",                \
        "avx_ImageGetPixelPtr", "avx_ImageGetPixelDelta"

// The host library beside the host's program, by its full path; null when there is none.
inline HMODULE LoadAvxHostLibraryBesideProgram()
{
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return nullptr;  // a cut path would name another folder
    DWORD slash = n;
    while (slash > 0 && path[slash - 1] != '\\' && path[slash - 1] != '/')
        --slash;
    const char name[] = AVX_HOST_LIBRARY_NAME;
    if (slash == 0 || slash + sizeof name > sizeof path)
        return nullptr;
    for (size_t i = 0; i < sizeof name; ++i)
        path[slash + i] = name[i];
    return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

inline AvxHostApi LoadAvxHostApi()
{
    AvxHostApi api = {};
    HMODULE module = GetModuleHandleA(AVX_HOST_LIBRARY_NAME);
    if (module == nullptr)
        module = LoadAvxHostLibraryBesideProgram();
    if (module == nullptr)
        return api;
    static const char* const kNames[] = {AVX_HOST_EXPORTS};
    static_assert(sizeof kNames / sizeof kNames[0] * sizeof(void*) == sizeof(AvxHostApi), "one name per entry");
    void** slots = reinterpret_cast<void**>(&api);
    for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i)
        slots[i] = reinterpret_cast<void*>(GetProcAddress(module, kNames[i]));
    return api;
}

// Looked up once per plug-in module.
inline const AvxHostApi& AvxHost()
{
    static const AvxHostApi api = LoadAvxHostApi();
    return api;
}
