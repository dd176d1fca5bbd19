// The AVX model: what a plug-in file gives its host through avxNewModel_v1. The host asks it to
// describe itself and its inputs and to make and delete instances. The virtual slots are in the
// order the host calls them by.
#pragma once
#include "sdk/avx/AvxHostLibrary.h"
#include "sdk/avx/avxInstance_v1.h"

class avxModel_v1 {
public:
    avxModel_v1()
    {
        if (AvxHost().modelConstruct != nullptr)
            AvxHost().modelConstruct(this);
    }
    virtual ~avxModel_v1()
    {
        if (AvxHost().modelDestruct != nullptr)
            AvxHost().modelDestruct(this);
    }
    avxModel_v1(const avxModel_v1&) = delete;
    avxModel_v1& operator=(const avxModel_v1&) = delete;

    virtual bool Describe() = 0;
    virtual avxInstance_v1* NewInstance() = 0;
    virtual bool DescribeIO() = 0;
    virtual void DeleteInstance(avxInstance_v1* instance) = 0;
    virtual const char* GetInitString() { return nullptr; }
    virtual bool HasUI() { return false; }
    virtual bool UseHardwareList() { return false; }
    virtual bool UseLibraryList() { return false; }

protected:
    void SetType(int32_t type) { if (AvxHost().modelSetType) AvxHost().modelSetType(this, type); }
    void SetName(const char* name) { if (AvxHost().modelSetName) AvxHost().modelSetName(this, name); }
    void SetPluginVersion(double version)
    {
        if (AvxHost().modelSetPluginVersion)
            AvxHost().modelSetPluginVersion(this, version);
    }
    void SetVendor(const char* vendor) { if (AvxHost().modelSetVendor) AvxHost().modelSetVendor(this, vendor); }
    void SetCategory(const char* category)
    {
        if (AvxHost().modelSetCategory)
            AvxHost().modelSetCategory(this, category);
    }
    void AddFormat(int32_t colorSpace, int32_t bits, const char* name, int32_t imageFormat)
    {
        if (AvxHost().modelAddFormat)
            AvxHost().modelAddFormat(this, colorSpace, bits, name, imageFormat);
    }
    void AddInput(int32_t index, const char* name, const char* id, int32_t dataType)
    {
        if (AvxHost().modelAddInput)
            AvxHost().modelAddInput(this, index, name, id, dataType);
    }
    void AddOutput(int32_t index, const char* name, const char* id, int32_t dataType)
    {
        if (AvxHost().modelAddOutput)
            AvxHost().modelAddOutput(this, index, name, id, dataType);
    }
};

// The plug-in file's one export.
typedef avxModel_v1*(AVX_CALL* avxNewModelProc)();
#define AVX_EXPORT_NEW_MODEL "avxNewModel_v1"
