/*
 * Keeps a host pointer it does not own; ThrowIfNil runs before the assignment, so a rejected null
 * changes nothing.
 */
#include "base/HostDependent.h"
#include "port/LException.h"
#include "base/Host.h"

HostDependent::HostDependent(Host* host) : mHost(ThrowIfNil(host)) {}

HostDependent::~HostDependent()
{
    mHost = nullptr;
}

void HostDependent::SetHost(Host* host)
{
    mHost = ThrowIfNil(host);
}

void ShowHostAlert(Host* host, int16_t item)
{
    if (host != nullptr)
        host->ShowAlert(item);
}
