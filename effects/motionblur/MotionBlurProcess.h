// Renders a motion-blurred picture of a moving source into a destination, row group by row group
// on the host's worker pool when there is one. Mesh mode: every destination pixel corner moves from
// its start mesh position to its end mesh position; quad mode: the whole source, placed on a
// rectangle, moves from a start quad to an end quad. Each thread's row job builds and owns its
// resampler and renders the row groups that thread takes.
#pragma once
#include "effects/motionblur/MotionBlurResample.h"
#include "imaging/FilterProcess.h"

#include <atomic>
#include <cstdint>
#include <memory>

class MotionBlurProcess : public FilterProcess {
public:
    // Implementer's choice. Mesh mode: the meshes hold destination height + 1 rows of destination
    // width + 1 corners; the end mesh may be null with n = 0 at quality 0, which never reads it. The
    // rows to render and their spans come from the meshes' valid rows and spans. n 0 .. 4, quality
    // 0 .. 2 (mesh mode has no quality 3). Throws paramErr for anything else and the memory
    // exception when the row arrays cannot be had.
    MotionBlurProcess(Host* host, PixWorld* destination, PixWorld* source, const MeshGrid* startMesh,
                      const MeshGrid* endMesh, int32_t n, uint8_t quality);
    // Quad mode: the corners top-left, top-right, bottom-right, bottom-left of the placed source at
    // the opening and the closing of the shutter. n 0 .. 4, quality 0 .. 3.
    MotionBlurProcess(Host* host, PixWorld* destination, PixWorld* source, const FloatPoint* startQuad,
                      const FloatPoint* endQuad, int32_t n, uint8_t quality);
    ~MotionBlurProcess() override;

    // Renders every row group (on the pool, several a share). A resampler that cannot be built
    // passes its exception on after the jobs are destroyed; aborted tells afterwards whether any
    // job was stopped by the host.
    void Process() override;

    const MeshGrid* startMesh = nullptr;
    const MeshGrid* endMesh = nullptr;
    uint8_t aborted = 0;
    int32_t n = 0;
    uint8_t* rowFlags = nullptr;  // destination height + 1 entries
    int32_t* spanStarts = nullptr;
    int32_t* spanEnds = nullptr;  // exclusive
    uint8_t quality = 0;
    uint8_t quadMode = 0;
    const FloatPoint* startQuad = nullptr;
    const FloatPoint* endQuad = nullptr;

    // Set by any job the host stopped.
    std::atomic<uint8_t> jobAborted{0};

private:
    void BuildRowSpans();
    // The groups cut at equal shares of the rows' work in place of equal numbers of rows.
    void CutGroupsByWork();
};

class MotionBlurLineSequence : public FilterLineSequence {
public:
    // Binds the job to the process and builds its resampler; throws when it cannot be had.
    void Init(MotionBlurProcess* process);
    void Run() override;

    MotionBlurProcess* blurProcess = nullptr;
    uint8_t aborted = 0;
    std::unique_ptr<MotionBlurResample> resampler;
};
