/*
 * Holds one shared copy of the host calls, null until set.
 */
#include "imaging/HostCalls.h"

namespace {

HostCalls gHostCalls = {};

}  // namespace

void SetHostCalls(const HostCalls& calls)
{
    gHostCalls = calls;
}

const HostCalls& GetHostCalls()
{
    return gHostCalls;
}
