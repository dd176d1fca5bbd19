// The worker-pool jobs of the particle passes. Each job writes only its own particles, or only
// its own rows of the destination, and catches its own failures into a flag, so that no error
// ever reaches a pool thread and the pass that posted them looks at the flags after waiting.
#pragma once
#include "imaging/LineGroup.h"
#include "imaging/PixWorld.h"
#include "imaging/WorkerPool.h"

#include <atomic>
#include <cstdint>

class Particle;
class ParticleMap;
class ScatterMap;
class ScatterParticle;

// Puts the particles of a band of grid rows on their home positions.
class ResetParticleList : public Job {
public:
    ResetParticleList() = default;
    void Set(int32_t firstColumn, int32_t firstRow, int32_t endColumn, int32_t endRow, float columnStep,
             float rowStep, Particle* first, ParticleMap* map);
    void Run() override;

    int32_t firstColumn = 0, firstRow = 0, endColumn = 0, endRow = 0;
    float columnStep = 1.0f, rowStep = 1.0f;
    Particle* first = nullptr;
    ParticleMap* map = nullptr;
};

// Gives a range of particles their random motion and drift divisors. Every particle receives the
// same draws of the sequence that starts at srand(seed) whichever job it falls into: the job seeds
// its own thread's generator and skips the draws of the particles before its range.
class InitScatterList : public Job {
public:
    InitScatterList() = default;
    void Set(int32_t first, int32_t end, ScatterMap* map, int32_t seed, uint8_t motionMode, uint8_t gravityMode);
    void Run() override;

    uint8_t failed = 0;
    int32_t first = 0;
    int32_t end = 0;
    ScatterMap* map = nullptr;
    int32_t seed = 0;
    int32_t drawsPerParticle = 1;
};

// Moves the particles at positions first .. last - 1 to their places for the frame's time; with
// an emission mode along the map's sweep order, each released a little later than the one before.
class MoveScatterList : public Job {
public:
    MoveScatterList() = default;
    void Set(int32_t first, int32_t last, int32_t particleOffset, ScatterMap* map, uint8_t emissionMode,
             float emissionRamp, float time);
    void Run() override;

    int32_t first = 0, last = 0;
    int32_t particleOffset = 0;
    ScatterMap* map = nullptr;
    uint8_t emissionMode = 0;
    float emissionRamp = 0.0f;
    float time = 0.0f;
    uint8_t ok = 1;
};

// The bands of a pooled draw pass and, when they could be had, the particles that reach each band
// in the drawing order. The jobs take the bands one after another from the shared counter, so a
// thread that starts late or runs slowly leaves its bands to the others.
struct DrawBandQueue {
    int32_t bandCount = 0;
    const int32_t* firstLine = nullptr;  // per band
    const int32_t* lastLine = nullptr;   // per band, inclusive
    const int32_t* start = nullptr;      // bandCount + 1 offsets into indices; null: every particle
    const int32_t* indices = nullptr;
    std::atomic<int32_t> next{0};
};

// Draws the particles at positions first .. last - 1, in the drawing order, into the destination
// rows firstLine .. lastLine (the job's band; the whole frame on one thread). Every band job draws
// every particle in the same order, so the frame is the same however it is cut.
class ResampleDrawScatterList : public LineSequence {
public:
    ResampleDrawScatterList() = default;
    ~ResampleDrawScatterList() override;
    void Set(int32_t first, int32_t last, uint32_t* scratchImage, const PixWorld& destination, const PixWorld& source,
             ScatterMap* map, uint8_t drawingOrder, int32_t particleOpacity, float tileScale);
    void Run() override;

    ScatterMap* map = nullptr;
    uint32_t* scratchImage = nullptr;
    PixWorld destination;
    PixWorld source;
    int32_t first = 0, last = 0;
    uint8_t ok = 1;
    uint8_t drawingOrder = 0;
    int32_t particleOpacity = 65280;
    float tileScale = 1.0f;
    // With a queue the job draws the bands it takes from it instead of its own rows.
    DrawBandQueue* queue = nullptr;

private:
    void DrawInOrder();
    void DrawOne(int32_t index);
    // Asks for the destination and source rows the particle's drawing will read.
    void PrefetchRows(const ScatterParticle& p) const;
};
