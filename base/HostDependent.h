// Base of every engine object: the Host of the current host call, never null once set.
#pragma once
#include <cstdint>

class Host;

class HostDependent {
public:
    explicit HostDependent(Host* host);  // a null host throws 'nilP'
    HostDependent() = default;           // host null until SetHost
    HostDependent(const HostDependent&) = default;
    HostDependent& operator=(const HostDependent&) = default;
    virtual ~HostDependent();

    virtual void SetHost(Host* host);  // a null host throws 'nilP' and keeps the old one

    Host* GetHost() const { return mHost; }

private:
    Host* mHost = nullptr;
};

// Host::ShowAlert (error-list item) of a host; nothing for a null host. The host decides whether
// the alert may appear in this call.
void ShowHostAlert(Host* host, int16_t item);
