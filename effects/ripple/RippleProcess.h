// Turns the tables of a FixedRippleSupport into the coordinate map and, with the light on, the
// light map: the support's table rows are cut into row groups and filled by row jobs on the host's
// worker pool, first the map pass, then the light pass.
#pragma once
#include "imaging/LineGroup.h"

#include <cstdint>

class FixedRippleSupport;
class Host;

class RippleProcess : public LineGroup {
public:
    RippleProcess(Host* host, FixedRippleSupport* support);
    ~RippleProcess() override;

    // Frees the displacement, polar and light cell tables once they are used. Clears the support's
    // ok when the light map could not be had.
    virtual void Process();

    FixedRippleSupport* support;
};

class RippleMapLineSequence : public LineSequence {
public:
    void Run() override;
    FixedRippleSupport* support = nullptr;
};

class RippleLightLineSequence : public LineSequence {
public:
    void Run() override;
    FixedRippleSupport* support = nullptr;
};
