// The last stage of a cylinder face: destination pixels from the support's mesh. Each row is read
// from the source under its mesh cells (area resampling through the mesh resampler, or the
// nearest source pixel), its outline ends are softened, it is lit, and it is written or
// composited over the destination. Row groups run as jobs on the host's worker pool when there
// is one. A job that cannot have its buffers fails the whole face: the host's out-of-memory alert
// and an opaque black destination, never a half-drawn or silently unchanged one.
#pragma once
#include "imaging/FilterProcess.h"

#include <cstdint>
#include <functional>

class CoordinateMap;
class CylinderGeometryProcess;
class CylinderResampleLineSequence;
class CylinderSupport;
class JobBatch;
class NudgePixWorld;
class NudgeFollower;
class RotateResample;
class SampledPixWorld;

class CylinderResampleProcess : public FilterProcess {
public:
    CylinderResampleProcess(Host* host, PixWorld* destination, PixWorld* source, CoordinateMap* mesh,
                            SampledPixWorld* sampler, bool meshSampling, CylinderSupport* support);

    void Process() override;

    CoordinateMap* mesh;
    SampledPixWorld* sampler;
    bool meshSampling;
    CylinderSupport* support;
    // Prepared, not yet run: each chunk maps its mesh rows, then draws the rows within them, in
    // one batch with no wait between the stages. Null: the mesh is already mapped.
    CylinderGeometryProcess* geometry = nullptr;
    // With the geometry: the process draws into this shifter's scratch, and each of the shifter's
    // target rows is shifted in the same batch once both scratch rows it reads are drawn. The
    // scratch need not start clear. Null: no shift.
    NudgePixWorld* nudge = nullptr;
    // With the geometry, on the pool: the turn of the process's destination that this makes once
    // the jobs have their buffers is drawn in the same batch, each band of it once the rows it
    // reads are drawn. The turn's pixels weigh the batch. Null, or null made: no turn.
    const std::function<RotateResample*()>* makeTurn = nullptr;
    int64_t turnPixels = 0;
    bool drawn = false;  // every job ran
    bool turned = false;  // the turn ran in the batch (it may have stopped at the host's abort)

private:
    // The chunks of the geometry's cut: rows mapped, then drawn once both their mesh rows are.
    void MapAndDraw(JobBatch& batch, int32_t shares, CylinderResampleLineSequence* jobs, NudgeFollower* follower,
                    RotateResample* turn);
    // The face could not be drawn: opaque black over the destination and the out-of-memory alert.
    void Fail();
};

class CylinderResampleLineSequence : public FilterLineSequence {
public:
    ~CylinderResampleLineSequence() override;

    // The job's width and mesh resampler; ok is 0 when the resampler or its buffers could not be had.
    void Init(CylinderResampleProcess* owner);
    void Run() override;
    // Rows first .. last (none when last < first), the first of them with the full row routine.
    void Draw(int32_t first, int32_t last);

    uint32_t* rowBuffer = nullptr;  // destination width pixels, only when the support composites
    SamplerScratch* resampler = nullptr;
    CylinderSupport* support = nullptr;
    CoordinateMap* mesh = nullptr;
    SampledPixWorld* sourceSampler = nullptr;
    bool meshSampling = false;
    bool clearRows = false;  // each destination row cleared before it is drawn

private:
    void NearestRow(const MappedPoint* points, uint32_t* out, int32_t start, int32_t end) const;
};

// Test seam: the routines a job calls for its first resampled row and for every later one (null
// restores ResampleMesh and ResampleMeshClipped).
using MeshRowRoutine = void (*)(SamplerScratch*, const MappedPoint*, const MappedPoint*, uint32_t*, int32_t,
                                int32_t, int32_t, int32_t);
void SetCylinderMeshRoutinesForTest(MeshRowRoutine first, MeshRowRoutine later);

// The support's resample into its work image, mapped by `geometry` (prepared). On the pool the
// turn `makeTurn` gives (reading the work image; `turnPixels` in size) is drawn in the same batch
// and *turned is set. False as RunCylinderResample is.
bool RunCylinderResampleTurned(CylinderSupport& support, const std::function<RotateResample*()>& makeTurn,
                               int64_t turnPixels, CylinderGeometryProcess* geometry, bool* turned);

// The support's resample into a shifter's scratch, mapped by `geometry` (prepared) and shifted
// into the shifter's target in the same batch. False as RunCylinderResample is.
bool RunCylinderResampleNudged(CylinderSupport& support, NudgePixWorld* nudge, CylinderGeometryProcess* geometry);
