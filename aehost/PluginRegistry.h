// The registry of hosted plug-ins: one record per one-byte module id, holding the plug-in's names,
// its module and entry-point name, and what all hosted filters of one plug-in share (global data,
// parameter definitions). Records are added only by RegisterHostedPlugin.
#pragma once
#include "aehost/AEParamList.h"
#include "media/FileSpec.h"
#include "sdk/aefx/AEPluginInterface.h"
#include <cstdint>
#include <memory>
#include <string>

class CPluginFilterEntrypoint;

struct PluginRecord {
    FileSpec file;
    char displayName[32] = {};
    char matchName[32] = {};
    int32_t moduleIndex = -1;
    uint8_t moduleId = 0;
    std::string entryName;
    uint32_t serialValue = 0;
    std::unique_ptr<AEParamList> params;
    PF_Handle globalData = nullptr;  // pointer-sized: it is the plug-in's handle
    bool globallySetUp = false;

    // Binds and resolves the entry to this record; answers whether it is valid.
    bool BindEntry(CPluginFilterEntrypoint& entry) const;
    AEParamList& GetParamList();
    bool AddParamDef(int32_t index, const AEParamEntry& entry);
    bool ValidateParamList(uint32_t count);
};

// Throws LException 'asrt' for an id the registry does not hold.
PluginRecord& GetPluginRecord(uint32_t moduleId);
PluginRecord* FindPluginRecord(uint32_t moduleId);

bool FindPluginEntrypoint(uint32_t moduleId, CPluginFilterEntrypoint& entry);
bool AcquirePluginEntrypoint(uint32_t moduleId, const std::string& matchName, const FileSpec& file, uint8_t& foundId,
                             CPluginFilterEntrypoint& entry);
bool FindPluginIdByMatchName(const std::string& matchName, uint8_t& foundId);
void GetPluginDisplayName(uint32_t moduleId, std::string& out);
void GetPluginMatchName(uint32_t moduleId, std::string& out);

// Visits the records in ascending id order.
template <typename Visit>
void ForEachPluginRecord(Visit visit);

// The longest path a registration may name: what a file reference holds.
constexpr size_t kMaxPluginPathLength = 255;

struct HostedPluginRegistration {
    uint8_t moduleId;
    const char* path;         // full path of the DLL
    const char* displayName;  // at most 31 characters are kept
    const char* matchName;
    const char* entryName;    // the exported entry point
    uint32_t serialValue;
};

// Puts the DLL in the module table and a record in the registry. Refused (false, nothing added):
// an id already registered, an empty or relative path, an empty entry name. The DLL is not loaded
// until a filter binds it.
bool RegisterHostedPlugin(const HostedPluginRegistration& registration);
// Unload of the hosting: every plug-in that was set up gets its global set-down, then every record
// and its parameters go and every module is freed. Calls into the plug-ins and frees libraries, so
// never from the library's entry point (the loader lock is held there).
void UnloadHostedPlugins();

// Implementation detail of ForEachPluginRecord.
#include <map>
std::map<uint32_t, PluginRecord>& PluginRecords();
template <typename Visit>
void ForEachPluginRecord(Visit visit)
{
    for (auto& item : PluginRecords())
        visit(item.second);
}
