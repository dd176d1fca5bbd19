// What the imaging core asks of the host of a call. The host classes sit in a layer above imaging;
// their layer installs these calls when it makes its first host, so a Host* handed to the imaging
// core always comes with them.
#pragma once
#include <cstdint>

class Host;
class WorkerPool;

struct HostCalls {
    int32_t (*checkAbort)(Host* host);  // the host's abort check; non-zero stops the work
    bool (*isFieldRendering)(Host* host);
    uint8_t (*renderQuality)(Host* host);  // 0 wireframe, 1 draft, 2 best
    void (*showOutOfMemoryAlert)(Host* host);
    WorkerPool* (*workerPool)(Host* host);  // null: run on this thread
};

void SetHostCalls(const HostCalls& calls);
const HostCalls& GetHostCalls();
