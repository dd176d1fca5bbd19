// A plug-in class as the host lists and creates it.
#pragma once
#include "sdk/max/Animatable.h"

class ClassDesc {
public:
    virtual ~ClassDesc() {}
    virtual int IsPublic() = 0;
    virtual void* Create(BOOL loading = FALSE) = 0;
    virtual const char* ClassName() = 0;
    virtual SClass_ID SuperClassID() = 0;
    virtual Class_ID ClassID() = 0;
    virtual const char* Category() = 0;
    virtual int BeginCreate(class Interface* ip) { return 0; }
    virtual int EndCreate(class Interface* ip) { return 0; }
    virtual BOOL OkToCreate(class Interface* ip) { return TRUE; }
    virtual int NumParamBlockDescs() { return 0; }
    virtual BOOL NeedsToSave() { return FALSE; }
    virtual IOResult Save(ISave* isave) { return IO_OK; }
    virtual IOResult Load(ILoad* iload) { return IO_OK; }
    // 0x7FFFFFFF: the class keeps no rollup page state of its own.
    virtual DWORD InitialRollupPageState() { return 0x7FFFFFFF; }
    virtual const char* InternalName() { return nullptr; }
    virtual HINSTANCE HInstance() { return nullptr; }
};
