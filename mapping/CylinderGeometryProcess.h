// The row-parallel driver of the cylinder's geometry: mesh rows in one group per share of the
// host's worker pool when there is one and the mesh is worth it (the calling thread maps one of
// them), else in one group here.
#pragma once
#include "imaging/LineGroup.h"

class CylinderSupport;

class CylinderGeometryLineSequence : public LineSequence {
public:
    void Init(CylinderSupport* support_, bool multiprocessor_)
    {
        support = support_;
        multiprocessor = multiprocessor_;
    }
    void Run() override;

    CylinderSupport* support = nullptr;
    bool multiprocessor = false;
};

class CylinderGeometryProcess : public LineGroup {
public:
    CylinderGeometryProcess(Host* host, CylinderSupport* support);
    // Fills every mesh row; `ready` is false when the jobs could not be had (alert shown).
    void Process();

    CylinderSupport* support;
};
