// An AVX instance: declares its parameters (bound to its own fields, which the host writes) and
// processes frames over a rectangle on the host's thread. The virtual slots are in the order the
// host calls them by.
#pragma once
#include "sdk/avx/AvxHostLibrary.h"
#include "sdk/avx/avxImage.h"
#include "sdk/avx/avxParameters.h"

class avxInstance_v1 {
public:
    avxInstance_v1()
    {
        if (AvxHost().instanceConstruct != nullptr)
            AvxHost().instanceConstruct(this);
    }
    virtual ~avxInstance_v1()
    {
        if (AvxHost().instanceDestruct != nullptr)
            AvxHost().instanceDestruct(this);
    }
    avxInstance_v1(const avxInstance_v1&) = delete;
    avxInstance_v1& operator=(const avxInstance_v1&) = delete;

    virtual bool ProcessFrame(const avxRect* rect) = 0;
    virtual bool DefineParameters() = 0;
    virtual bool IsReady() = 0;
    virtual bool InPlace() { return false; }
    virtual bool PreProcess() { return true; }
    virtual bool PostProcess() { return true; }
    virtual bool ShowUIWindow() { return false; }
    virtual bool GetInputSize(int32_t, avxRect*) { return false; }
    virtual bool GetOutputSize(avxRect*) { return false; }
    virtual bool CopyInstance(avxInstance_v1*) { return false; }

protected:
    // Adds a parameter to a group (null: at the top); answers the parameter.
    avxParameter* AddParameter(avxParameter* parameter, avxParameter* group)
    {
        return AvxHost().instanceAddParameter != nullptr
                   ? static_cast<avxParameter*>(AvxHost().instanceAddParameter(this, parameter, group))
                   : nullptr;
    }
    avxImage* GetInput(int32_t index)
    {
        return AvxHost().instanceGetInput != nullptr ? static_cast<avxImage*>(AvxHost().instanceGetInput(this, index))
                                                     : nullptr;
    }
    avxImage* GetOutput(int32_t index)
    {
        return AvxHost().instanceGetOutput != nullptr
                   ? static_cast<avxImage*>(AvxHost().instanceGetOutput(this, index))
                   : nullptr;
    }
    bool Aborted() { return AvxHost().instanceAborted != nullptr && AvxHost().instanceAborted(this) != 0; }
};
