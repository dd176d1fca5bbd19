#include "engine/HostDependent.h"
#include "framework/LException.h"
#include "hosts/Host.h"

HostDependent::HostDependent(Host* host) : mHost(ThrowIfNil(host)) {}

HostDependent::~HostDependent()
{
    mHost = nullptr;
}

void HostDependent::SetHost(Host* host)
{
    mHost = ThrowIfNil(host);
}

namespace {

// The base host shows no alerts; host classes that can, answer ShowAlert.
template <class H>
auto CallShowAlert(H* host, int16_t item, int) -> decltype(host->ShowAlert(item), void())
{
    host->ShowAlert(item);
}

template <class H>
void CallShowAlert(H*, int16_t, long)
{
}

}  // namespace

void ShowHostAlert(Host* host, int16_t item)
{
    if (host != nullptr)
        CallShowAlert(host, item, 0);
}
