/*
 * Records which plug-ins are hosted and binds filters to them by id or match name.
 * RegisterHostedPlugin checks a registration and stores it; the lookups then find the record and
 * let BindEntry resolve the caller's entry, which loads the DLL if it is not loaded yet.
 * UnloadHostedPlugins undoes all of this, so entries bound earlier must not be called after it.
 */
#include "aehost/PluginRegistry.h"

#include "aehost/AEPluginHandler.h"
#include "aehost/CPluginFilterEntrypoint.h"
#include "aehost/PluginModule.h"
#include "port/LException.h"
#include <cstring>

std::map<uint32_t, PluginRecord>& PluginRecords()
{
    // Map nodes do not move, so a PluginRecord pointer stays good while other plug-ins are added.
    static std::map<uint32_t, PluginRecord> records;
    return records;
}

namespace {

void CopyName(char (&out)[32], const char* text)
{
    // Zeroing all 32 bytes and then copying at most 31 keeps the text terminated: a 40-character
    // name is stored as its first 31.
    std::memset(out, 0, sizeof out);
    if (text != nullptr)
        std::strncpy(out, text, sizeof out - 1);
}

}  // namespace

bool PluginRecord::BindEntry(CPluginFilterEntrypoint& entry) const
{
    entry.Bind(moduleIndex, moduleId, entryName);
    return entry.IsValid();
}

AEParamList& PluginRecord::GetParamList()
{
    // Made on first use, so params stays null until the list is asked for, validated or given a
    // definition.
    if (!params)
        params.reset(new AEParamList);
    return *params;
}

bool PluginRecord::AddParamDef(int32_t index, const AEParamEntry& entry)
{
    return GetParamList().Put(index, entry);
}

bool PluginRecord::ValidateParamList(uint32_t count)
{
    return GetParamList().Validate(count);
}

PluginRecord* FindPluginRecord(uint32_t moduleId)
{
    std::map<uint32_t, PluginRecord>& records = PluginRecords();
    auto found = records.find(moduleId);
    return found == records.end() ? nullptr : &found->second;
}

PluginRecord& GetPluginRecord(uint32_t moduleId)
{
    PluginRecord* record = FindPluginRecord(moduleId);
    if (record == nullptr)
        throw LException('asrt');
    return *record;
}

bool FindPluginEntrypoint(uint32_t moduleId, CPluginFilterEntrypoint& entry)
{
    if (const PluginRecord* record = FindPluginRecord(moduleId))
        return record->BindEntry(entry);
    // An unknown id resets the caller's entry, so it cannot go on calling the plug-in it was bound
    // to before.
    entry = CPluginFilterEntrypoint();
    return entry.IsValid();
}

bool FindPluginIdByMatchName(const std::string& matchName, uint8_t& foundId)
{
    for (const auto& item : PluginRecords()) {
        // Whole text, byte for byte: letter case counts.
        if (matchName == item.second.matchName) {
            foundId = uint8_t(item.first);
            return true;
        }
    }
    return false;
}

// The id counts only if its record also carries the wanted match name; otherwise the name alone
// decides. With saved id 3 and name "Blur", where record 3 is "Glow" and record 5 is "Blur",
// foundId becomes 5. When nothing matches, foundId and entry are left as they were.
bool AcquirePluginEntrypoint(uint32_t moduleId, const std::string& matchName, const FileSpec& /*file*/,
                             uint8_t& foundId, CPluginFilterEntrypoint& entry)
{
    // The stored file is never consulted: saved settings must not choose which DLL runs.
    if (moduleId != 0) {
        const PluginRecord* record = FindPluginRecord(moduleId);
        if (record != nullptr && matchName == record->matchName) {
            const bool valid = record->BindEntry(entry);
            foundId = uint8_t(moduleId);
            return valid;
        }
    }
    uint8_t id = 0;
    if (!FindPluginIdByMatchName(matchName, id))
        return false;
    const bool valid = GetPluginRecord(id).BindEntry(entry);
    foundId = id;
    return valid;
}

void GetPluginDisplayName(uint32_t moduleId, std::string& out)
{
    const PluginRecord* record = FindPluginRecord(moduleId);
    out = record != nullptr ? record->displayName : "";
}

void GetPluginMatchName(uint32_t moduleId, std::string& out)
{
    const PluginRecord* record = FindPluginRecord(moduleId);
    out = record != nullptr ? record->matchName : "";
}

bool RegisterHostedPlugin(const HostedPluginRegistration& registration)
{
    // Id 0 would give its parameters the engine's own parameter ids.
    if (registration.moduleId == 0 || FindPluginRecord(registration.moduleId) != nullptr)
        return false;
    // A full path that the file reference holds whole (255 characters) and the platform-data
    // callback can hand on.
    if (!IsFullPluginPath(registration.path) || std::strlen(registration.path) > kMaxPluginPathLength)
        return false;
    if (registration.entryName == nullptr || registration.entryName[0] == 0)
        return false;
    PluginRecord record;
    record.file = FileSpec(registration.path);
    CopyName(record.displayName, registration.displayName);
    CopyName(record.matchName, registration.matchName);
    record.moduleId = registration.moduleId;
    record.entryName = registration.entryName;
    record.serialValue = registration.serialValue;
    // Done after all the checks, so a refusal leaves no module behind. A path already in the table
    // gives its existing index.
    record.moduleIndex = AddPluginModule(record.file);
    PluginRecords().emplace(uint32_t(registration.moduleId), std::move(record));
    return true;
}

void UnloadHostedPlugins()
{
    std::map<uint32_t, PluginRecord>& records = PluginRecords();
    // Set-down calls into the plug-ins, so it must come while their records and DLLs are still
    // there; the modules are freed last.
    for (auto& item : records) {
        if (item.second.globallySetUp)
            SendGlobalSetdown(item.second);
    }
    records.clear();
    ClearPluginModules();
}
