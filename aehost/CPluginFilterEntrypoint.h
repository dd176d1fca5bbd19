// A hosted filter's handle on its plug-in: a module of the module table and the name of the
// procedure it exports, resolved to a callable address, plus the accessors of the registry record
// it was bound to. An entry never owns its module.
#pragma once
#include "media/FileSpec.h"
#include "sdk/aefx/AEPluginInterface.h"
#include <cstdint>
#include <string>
#include <windows.h>

class AEParamEntry;
class AEParamList;

class CPluginFilterEntrypoint {
public:
    CPluginFilterEntrypoint() = default;
    CPluginFilterEntrypoint(const CPluginFilterEntrypoint& other) { *this = other; }
    virtual ~CPluginFilterEntrypoint() { Unresolve(); }
    // Copies index, id and name; a valid source is resolved again, an invalid one gives no procedure.
    CPluginFilterEntrypoint& operator=(const CPluginFilterEntrypoint& other);

    // Unresolves a valid entry first; a failed resolution throws and leaves the new names, unresolved.
    void Bind(int32_t moduleIndex, uint8_t moduleId, const std::string& entryName);
    int32_t Resolve();
    void Unresolve()
    {
        mProc = nullptr;
        mResolved = false;
    }
    void ClearProc() { mProc = nullptr; }

    bool IsValid() const { return mModuleIndex != -1 && mResolved; }
    int32_t GetModuleIndex() const { return mModuleIndex; }
    uint8_t GetModuleId() const { return mModuleId; }
    const std::string& GetEntryName() const { return mEntryName; }
    HMODULE GetModuleHandle() const { return mModule; }

    // The plug-in's result; 512 without calling anything when the entry is not valid or the call
    // raised a C++ exception.
    PF_Err CallEntry(PF_Cmd command, PF_InData* in, PF_OutData* out, PF_ParamDef** params, PF_LayerDef* output,
                     void* extra) const;
    // Empty for an entry without module.
    void GetPluginFile(FileSpec& out) const;

    // The registry record of the entry's module id; each throws LException 'asrt' without one.
    uint32_t GetSerialValue() const;
    PF_Handle GetGlobalData() const;
    void SetGlobalData(PF_Handle data) const;
    bool HasParamList() const;
    AEParamList& GetParamList() const;
    bool AddParamDef(int32_t index, const AEParamEntry& entry) const;
    bool ValidateParamList(uint32_t count) const;
    // Whether the plug-in was sent its global set-up; set once per plug-in.
    bool IsGloballySetUp() const;
    void MarkGloballySetUp() const;

private:
    int32_t mModuleIndex = -1;
    std::string mEntryName;
    uint8_t mModuleId = 0;
    bool mResolved = false;
    PF_EntryFunc mProc = nullptr;
    HMODULE mModule = nullptr;
};
