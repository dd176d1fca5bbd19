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
struct DrawBandRows;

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

// Makes the particles first .. end - 1 in the array's storage, places them on their home positions
// and gives them their random motion and drift divisors: ResetParticleList and InitScatterList over
// a run of the particle array, in one pass. `done` is set once the run's particles are ready. With
// `claimLines` set the run first stores into each cache line of its storage, for runs on the pool:
// other processors last wrote that storage, and their caches hand its lines over far sooner when
// asked for all at once than when the set-up's stores ask for them one after another. With `move`
// set each particle is also moved to the frame's time while it is still in this processor's cache,
// a few hundred at a time, rather than by a later pass that finds the array elsewhere.
class SetUpScatterList : public Job {
public:
    SetUpScatterList() = default;
    void Set(int32_t first, int32_t end, float columnStep, float rowStep, ScatterMap* map, int32_t seed,
             uint8_t motionMode, uint8_t gravityMode);
    // Moves the particles to `time` (MoveScatterList's time) once they are set up.
    void MoveTo(float time);
    // With the move, also writes each moved particle's first and last band of `rows` (as BandsOf
    // gives them; 1 and 0 for none) at 2 x its index in `pairs`.
    void NoteBands(const DrawBandRows* rows, uint8_t* pairs);
    void Run() override;

    int32_t first = 0, end = 0;
    uint8_t move = 0;
    int32_t moveTime = 0;
    const DrawBandRows* bandRows = nullptr;
    uint8_t* bandPairs = nullptr;
    float columnStep = 1.0f, rowStep = 1.0f;
    ScatterMap* map = nullptr;
    InitScatterList motion;
    uint8_t claimLines = 0;
    uint8_t failed = 0;
    std::atomic<int32_t> done{0};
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

// The destination rows of a pooled draw pass cut into bands, and the bands a particle's drawing
// may reach: from the band whose rows end at or after the row above its top row (a band also takes
// a particle starting on the row below it) to the band holding the last row it may reach, as the
// draw job's own test reckons them. Read-only while the jobs run.
struct DrawBandRows {
    int32_t bandCount = 0;
    int32_t height = 0;
    int32_t reach = 0;                          // rows below its top row a particle may draw on
    const int32_t* firstLine = nullptr;         // per band
    const int32_t* lastLine = nullptr;          // per band, inclusive
    const uint8_t* bandOfRow = nullptr;         // per row
    // False when the particle's rows meet no band; else its first and last band.
    bool BandsOf(int32_t y, int32_t* b0, int32_t* b1) const
    {
        const int32_t py = y >> 8;
        if (py > height || py + reach < 0)
            return false;
        *b0 = py <= 0 ? 0 : bandOfRow[py - 1 < height - 1 ? py - 1 : height - 1];
        *b1 = bandOfRow[py + reach < height - 1 ? py + reach : height - 1];
        return true;
    }
};

// Sorts the particles at drawing positions first .. last - 1 into the bands their drawing reaches,
// in the drawing order, after moving each to the frame's time when `move` is set (the move along a
// sweep order is a pass of its own). Each job writes only its own particles and its own lists, in
// room it is given: 3 x (last - first) + kSpareRoom entries.
class BandScatterList : public Job {
public:
    static constexpr int32_t kSpareRoom = 4096;
    static int64_t RoomFor(int32_t positions) { return 3 * int64_t(positions) + kSpareRoom; }

    BandScatterList() = default;
    void Set(int32_t first, int32_t last, ScatterMap* map, uint8_t drawingOrder, const DrawBandRows* rows, bool move,
             float time, int32_t* room);
    // The particles' bands as the set-up noted them (SetUpScatterList::NoteBands), read in place of
    // the particles themselves: in random order those lie all over their array. Not with `move`.
    void ReadBands(const uint8_t* pairs) { notedPairs = pairs; }
    void Run() override;

    int32_t first = 0, last = 0;
    ScatterMap* map = nullptr;
    uint8_t drawingOrder = 0;
    const DrawBandRows* rows = nullptr;
    const uint8_t* notedPairs = nullptr;
    bool move = false;
    float time = 0.0f;
    int32_t* room = nullptr;
    // After Run: band b's particles are indices[start[b]] .. indices[start[b + 1] - 1]. With `walk`
    // set the particles reach so many bands that the lists did not fit: each band walks the
    // positions first .. last - 1 itself.
    int32_t start[LineGroup::kMaxGroups + 1] = {};
    const int32_t* indices = nullptr;
    uint8_t walk = 0;
    uint8_t ok = 1;
    // Set by the pooled draw once the lists above are complete.
    std::atomic<int32_t> sorted{0};
};

// The bands of a pooled draw pass and, when there are, the band lists of the runs of positions
// in the order of their positions. The draw jobs first take the runs still to be sorted (and
// moved) from one shared counter, then bands from another. A band draws the lists run after run
// as each is sorted: one whose next run is not sorted yet is left waiting for whichever job finds
// that run sorted, and the job goes on with another band. So a thread that loses its processor
// while sorting holds up only the runs after its own, and a thread that starts late or runs
// slowly leaves its share to the others, in one hand-over to the pool.
struct DrawBandQueue {
    enum : int32_t { kBandFresh, kBandHeld, kBandWaiting, kBandDone };
    struct Band {
        std::atomic<int32_t> state{kBandFresh};
        std::atomic<int32_t> runsDrawn{0};  // written by the job holding the band
    };

    int32_t bandCount = 0;
    const int32_t* firstLine = nullptr;  // per band
    const int32_t* lastLine = nullptr;   // per band, inclusive
    BandScatterList* lists = nullptr;    // null: every band walks every particle
    int32_t listCount = 0;
    // With lists, the particles may still wait for their places and motion: runs of the particle
    // array (chunk particles each, the last taking the rest), taken first. A run of positions is
    // sorted once the particles it reaches are ready, and in random order once the order is built.
    SetUpScatterList* setUps = nullptr;  // null: the particles are ready
    int32_t setUpCount = 0;
    int32_t setUpChunk = 1;
    std::atomic<int32_t> nextSetUp{0};
    std::atomic<int32_t> orderReady{1};  // the map's random order, if wanted, is built
    std::atomic<int32_t> nextList{0};
    std::atomic<int32_t> next{0};
    std::atomic<int32_t> failed{0};  // a job failed: the others stop waiting
    Band bands[LineGroup::kMaxGroups];
};

// The runs of positions a pooled draw of `positions` particles sorts with `jobs` jobs: several a
// job, so that a run held up costs less; at least 1 and at most one a position.
int32_t DrawRunCount(int32_t jobs, int32_t positions);
// Test seam: so many runs in place of the usual count (0 = the usual count).
void SetDrawRunCountForTest(int32_t runs);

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
    // Counter ticks the job spent with no band to draw while runs were being sorted.
    LONGLONG waitTicks = 0;
    // With `timed` set (and a queue of lists), the counter at the job's start and its ticks setting
    // up particles, sorting runs (waits for the set-up included) and drawing bands.
    uint8_t timed = 0;
    LONGLONG startTick = 0;
    LONGLONG setUpTicks = 0, sortTicks = 0, drawTicks = 0;

private:
    // The positions first .. last - 1 of the drawing order, each particle tested for the job's rows.
    void DrawPositions(int32_t from, int32_t to);
    void DrawInOrder();
    void DrawOne(int32_t index);
    // With a queue of lists: sets up the particle runs left, sorts runs while any are left, then
    // draws bands as their runs are sorted.
    void SetUpParticles();
    // Waits until the particles the run's positions reach are set up; false when a job failed.
    bool WaitForSetUp(const BandScatterList& list);
    void SortRuns();
    void DrawSortedBands();
    // Takes a band left waiting whose next run is sorted now; -1 when there is none, and then
    // whether any band waits at all.
    int32_t TakeWaitingBand(bool* anyWaiting);
    // The particles of the run's list that reach the band, into the band's rows.
    void DrawRun(int32_t band, const BandScatterList& list);
    // Asks for the destination and source rows the particle's drawing will read.
    void PrefetchRows(const ScatterParticle& p) const;
};
