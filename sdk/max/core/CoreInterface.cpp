// The core interface the host installs, and the class directory behind CreateInstance.
#include "sdk/max/Interface.h"

#include <vector>

namespace {

// Keeps the installed interface pointer and a list of class descriptors, none of them owned, and
// builds objects by asking the first descriptor that matches both IDs.
Interface* gInterface = nullptr;
std::vector<ClassDesc*> gClasses;

}  // namespace

Interface* GetCOREInterface()
{
    return gInterface;
}

void SetCOREInterface(Interface* ip)
{
    gInterface = ip;
}

void RegisterClassDesc(ClassDesc* cd)
{
    if (cd == nullptr)
        return;
    // A descriptor registered twice is listed once; the comparison is by address, not by ID.
    for (ClassDesc* c : gClasses)
        if (c == cd)
            return;
    gClasses.push_back(cd);
}

void ClearClassDirectory()
{
    gClasses.clear();
}

void* CreateInstance(SClass_ID superClassID, Class_ID classID)
{
    for (ClassDesc* c : gClasses) {
        if (c->SuperClassID() == superClassID && c->ClassID() == classID)
            return c->Create(FALSE);
    }
    return nullptr;
}
