/*
 * Turns a module index and an exported name into a callable plug-in procedure. Bind or assignment
 * stores the names, then Resolve loads the DLL if needed and looks the procedure up; CallEntry can
 * forward commands once that has succeeded. From GetSerialValue on, the accessors look the
 * registry record up by module id at each call, so entries bound to one plug-in share its global
 * data, parameters and set-up flag.
 */
#include "aehost/CPluginFilterEntrypoint.h"

#include "aehost/PluginModule.h"
#include "aehost/PluginRegistry.h"
#include "port/LException.h"

CPluginFilterEntrypoint& CPluginFilterEntrypoint::operator=(const CPluginFilterEntrypoint& other)
{
    if (&other == this)
        return *this;
    mModuleIndex = other.mModuleIndex;
    mModuleId = other.mModuleId;
    mEntryName = other.mEntryName;
    if (other.IsValid()) {
        // Cleared before Resolve, which can throw: the target is then left invalid instead of
        // keeping the procedure of its former module.
        mResolved = false;
        mProc = nullptr;
        Resolve();
        mResolved = true;
    } else {
        mResolved = false;
        mProc = nullptr;
    }
    return *this;
}

void CPluginFilterEntrypoint::Bind(int32_t moduleIndex, uint8_t moduleId, const std::string& entryName)
{
    if (IsValid())
        Unresolve();
    mModuleIndex = moduleIndex;
    mModuleId = moduleId;
    mResolved = false;
    mProc = nullptr;
    mEntryName = entryName;
    // With index -1 Resolve returns without a procedure. mResolved still becomes true, but IsValid
    // stays false because it tests the index too.
    Resolve();
    mResolved = true;
}

int32_t CPluginFilterEntrypoint::Resolve()
{
    PluginModule* module = GetPluginModule(mModuleIndex);
    if (module == nullptr)
        return 0;
    LoadPluginModule(module);
    mModule = module->handle;
    FARPROC proc = GetProcAddress(mModule, mEntryName.c_str());
    if (proc == nullptr)
        throw LException('nilP');
    mProc = reinterpret_cast<PF_EntryFunc>(reinterpret_cast<void (*)()>(proc));
    mResolved = true;
    return 0;
}

PF_Err CPluginFilterEntrypoint::CallEntry(PF_Cmd command, PF_InData* in, PF_OutData* out, PF_ParamDef** params,
                                          PF_LayerDef* output, void* extra) const
{
    // ClearProc drops the procedure but leaves mResolved set, so a valid entry can still have a
    // null mProc; both are tested.
    if (!IsValid() || mProc == nullptr)
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    try {
        return mProc(command, in, out, params, output, extra);
    } catch (...) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}

void CPluginFilterEntrypoint::GetPluginFile(FileSpec& out) const
{
    const PluginModule* module = GetPluginModule(mModuleIndex);
    out = module != nullptr ? module->file : FileSpec();
}

uint32_t CPluginFilterEntrypoint::GetSerialValue() const
{
    return GetPluginRecord(mModuleId).serialValue;
}

PF_Handle CPluginFilterEntrypoint::GetGlobalData() const
{
    return GetPluginRecord(mModuleId).globalData;
}

// Const because the entry itself does not change; the write goes to the shared registry record.
void CPluginFilterEntrypoint::SetGlobalData(PF_Handle data) const
{
    GetPluginRecord(mModuleId).globalData = data;
}

bool CPluginFilterEntrypoint::HasParamList() const
{
    // Looks without creating, whereas GetParamList makes the list on first use.
    return GetPluginRecord(mModuleId).params != nullptr;
}

AEParamList& CPluginFilterEntrypoint::GetParamList() const
{
    return GetPluginRecord(mModuleId).GetParamList();
}

bool CPluginFilterEntrypoint::AddParamDef(int32_t index, const AEParamEntry& entry) const
{
    return GetPluginRecord(mModuleId).AddParamDef(index, entry);
}

bool CPluginFilterEntrypoint::ValidateParamList(uint32_t count) const
{
    return GetPluginRecord(mModuleId).ValidateParamList(count);
}

bool CPluginFilterEntrypoint::IsGloballySetUp() const
{
    return GetPluginRecord(mModuleId).globallySetUp;
}

void CPluginFilterEntrypoint::MarkGloballySetUp() const
{
    GetPluginRecord(mModuleId).globallySetUp = true;
}
