// The row-parallel driver of the cylinder's geometry: mesh rows in one group per share of the
// host's worker pool when there is one and the mesh is worth it (the calling thread maps one of
// them), else in one group here. The resample stage may instead map the rows itself, chunk by
// chunk in its own batch, through Prepare, CutRows and MapRows.
#pragma once
#include "imaging/LineGroup.h"

#include <cstdint>
#include <memory>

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
    ~CylinderGeometryProcess() override;
    // Fills every mesh row; `ready` is false when the jobs could not be had (alert shown).
    void Process();

    // The jobs alone; `ready` is false when they could not be had (alert shown).
    void Prepare();
    // The mesh rows cut into at most `groups` groups, of about equal work when the cylinder is
    // tilted; `exactly`: that many groups of about equal rows, one row each at least (for tests).
    // `ready` is kept.
    void CutRows(int32_t groups, bool exactly = false);
    // Mesh rows first .. last as `share` (0 is the calling thread, the only one that polls the host
    // when `pooled`). Prepare must have succeeded.
    void MapRows(int32_t share, bool pooled, int32_t first, int32_t last);

    CylinderSupport* support;

private:
    std::unique_ptr<CylinderGeometryLineSequence[]> mJobs;  // one per share
};

// Test seam: the face's merged batch cuts its mesh rows into exactly this many chunks (at most 16,
// one row each at least), pool or not; 0 restores the usual cut.
void SetCylinderFaceChunksForTest(int32_t chunks);
int32_t CylinderFaceChunksForTest();
