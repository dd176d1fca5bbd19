#include "aehost/HostedParamDescriptions.h"

#include <map>
#include <mutex>

namespace {

// Rows are never moved once made, so a found row stays valid while render threads read it.
std::mutex gLock;
std::map<int32_t, ParamDescription>& Rows()
{
    static std::map<int32_t, ParamDescription> rows;
    return rows;
}

}  // namespace

void SetHostedParamDescription(int32_t id, const ParamDescription& description)
{
    std::lock_guard<std::mutex> hold(gLock);
    Rows()[id] = description;
}

const ParamDescription* FindHostedParamDescription(int32_t id)
{
    std::lock_guard<std::mutex> hold(gLock);
    auto found = Rows().find(id);
    return found == Rows().end() ? nullptr : &found->second;
}

void ClearHostedParamDescriptions()
{
    std::lock_guard<std::mutex> hold(gLock);
    Rows().clear();
}

void InstallHostedParamDescriptions()
{
    ParamDescriptionTable::SetExtraFinder(FindHostedParamDescription);
}
