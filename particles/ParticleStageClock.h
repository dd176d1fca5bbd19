// Where a particle frame's time goes, for the benchmark's stage lines: while a clock is installed,
// each stage of a render adds its ticks of the performance counter to the clock. One render at a
// time only; without a clock a stage costs one load of a pointer.
#pragma once
#include "imaging/WorkCost.h"

enum ParticleStage {
    kParticleStageSetUp,   // the grid, the particle array and their home positions
    kParticleStageMotion,  // the random motion of every particle
    kParticleStageOrder,   // the random drawing order
    kParticleStageMove,    // the particles moved to the frame's time (and sorted into bands)
    kParticleStageDraw,    // the particles drawn
    kParticleStageWait,    // on the pool, the draw jobs' time waiting for runs being sorted (all jobs' sum)
    // On the pool, all jobs' sums of: their time setting up and moving particles, sorting runs into
    // bands (waits for the set-up included) and drawing bands (waits included), and the time from
    // posting the jobs to each one's start.
    kParticleStageJobSetUp,
    kParticleStageJobSort,
    kParticleStageJobDraw,
    kParticleStageJobStart,
    kParticleStageCount
};

struct ParticleStageClock {
    LONGLONG ticks[kParticleStageCount] = {};
    int32_t draws = 0;        // frames drawn
    int32_t pooledDraws = 0;  // of them, drawn by jobs on the pool
};

// Null removes the clock.
void SetParticleStageClock(ParticleStageClock* clock);
ParticleStageClock* InstalledParticleStageClock();

// Adds the time from its construction to its destruction to one stage of the installed clock.
class ParticleStageTimer {
public:
    explicit ParticleStageTimer(ParticleStage stage)
        : mClock(InstalledParticleStageClock()), mStage(stage), mStart(mClock != nullptr ? CounterNow() : 0)
    {
    }
    ~ParticleStageTimer() { Stop(); }
    void Stop()
    {
        if (mClock != nullptr)
            mClock->ticks[mStage] += CounterNow() - mStart;
        mClock = nullptr;
    }
    ParticleStageTimer(const ParticleStageTimer&) = delete;
    ParticleStageTimer& operator=(const ParticleStageTimer&) = delete;

private:
    ParticleStageClock* mClock;
    ParticleStage mStage;
    LONGLONG mStart;
};
