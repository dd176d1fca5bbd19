// The geometry step of a sphere pass: for every mesh vertex the disc covers, where its point on the
// sphere falls in the source (and its light), written into the support's mesh and light grid. The
// rows are paired about the centre (lines) and split into groups, one job each, on the host's
// worker pool when there is one.
#pragma once
#include "imaging/LineGroup.h"

#include <cstdint>

class Host;
class SphereSupport;

class SphereGeometryLineSequence : public LineSequence {
public:
    // The host stored is the support's.
    void Init(Host* host, SphereSupport* support, bool multiprocessor);
    void Run() override;

    SphereSupport* support = nullptr;
    uint8_t multiprocessor = 0;  // runs on a pool thread: never polls the host
    Host* host = nullptr;
};

class SphereGeometryProcess : public LineGroup {
public:
    // A null host throws 'nilP'.
    SphereGeometryProcess(Host* host, SphereSupport* support);
    ~SphereGeometryProcess() override;

    // Runs every line; afterwards `ready` tells success (false: no memory for the jobs).
    void Process();

    SphereSupport* support;
};

