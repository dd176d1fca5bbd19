// The particle map of one scatter render: the grid of ParticleMap with its ScatterParticle array
// and the motion and gravity settings the particles read. Built on the stack of RenderParticles
// for one frame, then: ResetParticles, PrepareShape, InitParticles, CompositeParticles.
#pragma once
#include "imaging/FloatPoint.h"
#include "imaging/ReferenceRandom.h"
#include "particles/Particle.h"
#include "particles/ParticleMap.h"
#include "particles/RandomOrder.h"
#include "particles/RandomUnitVector.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

class SweepOrder;
class WorkerPool;

class ScatterMap : public ParticleMap {
public:
    // zoom is both the tile scale of the grid and the zoom of the positions.
    ScatterMap(Host* host, const PixWorld& frame, int32_t count, float aspect, int16_t margin, float density,
               float zoom);
    ~ScatterMap() override;

    // From now on ResetParticles and InitParticles leave the particles' places and motion to
    // CompositeParticles, which sets them up with its draw: on the pool, in the draw's own batch.
    void DeferSetUp() { setUpDeferred = 1; }
    // Applies the density, makes the particle array and puts every particle on its grid position.
    // A failure shows in ok, after the out-of-memory alert.
    void ResetParticles();
    // Stores the motion settings and gives every particle its random motion and drift divisors.
    void InitParticles(int32_t seed, int32_t speedVariance, int32_t speedStep, uint8_t motionMode, int32_t centreX,
                       int32_t centreY, double motionAngle, uint8_t gravityMode, int32_t gravityCentreX,
                       int32_t gravityCentreY, double gravityStep, double gravityAngle, float orbitRadius,
                       float orbitPath);
    // Moves every particle to the time and draws it from source into target. False when nothing
    // was drawn or a failure was reported.
    bool CompositeParticles(PixWorld& target, const PixWorld& source, float time, int32_t particleOpacity,
                            uint8_t drawingOrder, bool hideGathered, uint8_t emissionMode, float sweepAngle,
                            float emissionRamp, bool bounce, bool copySourceFirst);
    // The rectangle the particles are drawn into, and the zoom target; false when there is
    // nothing to draw.
    bool ComputeTargetQuad(Rect frame);
    void ComputeFixedGravity();

    // One draw each of the thread's reference generator.
    int32_t RandomSpeedStep() const;
    double RandomGravityStep() const;
    void RandomDirection(double* sine, double* cosine, double minimum) const;
    void RandomDirectionFixed(int32_t* sine, int32_t* cosine, int32_t minimum) const;
    // The same from a generator of the caller's.
    int32_t RandomSpeedStep(ReferenceRandom& random) const;
    double RandomGravityStep(ReferenceRandom& random) const;
    void RandomDirection(ReferenceRandom& random, double* sine, double* cosine, double minimum) const;
    void RandomDirectionFixed(ReferenceRandom& random, int32_t* sine, int32_t* cosine, int32_t minimum) const;

    // The positions of job i of n over count particles: runs of count / n, the last taking the rest.
    static void PassRange(int32_t count, int32_t n, int32_t i, int32_t* first, int32_t* last)
    {
        const int32_t chunk = count / n;
        *first = i * chunk;
        *last = i == n - 1 ? count : (i + 1) * chunk;
    }

    // A particle drawn at a size other than its cell's, through the polygon mapper. False when it
    // was rejected.
    bool ResampleDrawParticle(const ScatterParticle& particle, uint32_t* block, int32_t blockWidth,
                              int32_t blockHeight, const PixWorld& source, PixWorld& destination,
                              RowClip clip) const;

    int32_t seed = 0;
    int32_t speedVariance = 0;
    int32_t speedStep = 0;
    int32_t orbitRadiusScale = 4096;
    float orbitPathScale = 0.0f;
    float zoom = 1.0f;
    double motionAngle = 0.0;
    uint8_t motionMode = 0;
    uint8_t gravityMode = 0;
    uint8_t bounce = 0;
    int32_t drift = 0;
    uint8_t gatherTest = 0;
    uint8_t fieldRendering = 0;
    int32_t centreX = 0;
    int32_t centreY = 0;
    int32_t gravityCentreX = 0;
    int32_t gravityCentreY = 0;
    int32_t zoomTargetX = 0;
    int32_t zoomTargetY = 0;
    int32_t zoomOriginX = 0;
    int32_t zoomOriginY = 0;
    double gravityStep = 0.0;
    double gravityAngle = 0.0;
    int32_t alpha = 0;
    FloatPoint targetQuad[4];
    SweepOrder* sweepOrder = nullptr;
    int32_t jobCount = 1;
    ScatterParticle* particles = nullptr;
    int32_t gravityStepX = 0;
    int32_t gravityStepY = 0;
    float density = 1.0f;

    // The particle drawn at a position of the drawing order (1 last to first, 2 the random order
    // when there is one, otherwise first to last); -1 outside the order.
    int32_t DrawnAt(int32_t position, uint8_t drawingOrder) const
    {
        if (drawingOrder == 2 && randomOrder != nullptr)
            return randomOrder->At(position);
        if (position < 0 || position >= cellCount)
            return -1;
        return drawingOrder == 1 ? cellCount - 1 - position : position;
    }

    // The particles still wait for their places and motion (set up deferred).
    bool SetUpPending() const { return setUpPending != 0; }

private:
    bool PoolPassWanted() const;
    // The deferred places and motion, in one batch on `pool` when it pays, else here.
    void SetUpParticlesNow(WorkerPool* pool);
    // The random drawing order; without memory for it, the alert and none.
    void BuildRandomOrder();

    uint8_t setUpDeferred = 0;
    uint8_t setUpPending = 0;
    float placeColumnStep = 1.0f;  // grid steps of the home positions, 24.8
    float placeRowStep = 1.0f;

    int32_t particleCount = 0;  // elements made in the particle array
};

// Inline: the particles' motion set-up draws these for each particle.
inline int32_t ScatterMap::RandomSpeedStep(ReferenceRandom& random) const
{
    const int64_t r = random.Next();    // In 64 bits: at slow speeds the product passes 2^31 from a variance of about 3.3 on.
    const int64_t a = int64_t(speedVariance) * int64_t(speedStep);
    // The quotients are worked in 32 bits wherever their operands fit (r is below 2^15), so that
    // no 64-bit division is called per particle; the values are the same.
    int64_t o;
    if (a > 16777216) {
        const int64_t high = a >> 8;
        o = (high <= INT32_MAX ? int64_t(uint32_t(high) / 32767u) : high / 32767) * r;
    } else if (a >= 32768) {
        // r (a >> 8) is at most 32767 x 65536, below 2^31.
        o = int64_t(uint32_t(r) * uint32_t(a >> 8) / 32767u);
    } else if (a >= INT32_MIN) {
        // (r a) / 32767 in parts, as below; r (a % 32767) lies within 2^30 either side of 0.
        const int32_t small = int32_t(a);
        o = (r * int64_t(small / 32767) + int64_t(int32_t(r) * (small % 32767) / 32767)) >> 8;
    } else {
        // (r a) / 32767 without forming r a, which a large negative a would carry past 2^63: the
        // quotient and remainder of a share its sign, so the parts truncate as the whole does.
        o = (r * (a / 32767) + (r * (a % 32767)) / 32767) >> 8;
    }
    const int64_t step = int64_t(speedStep) + (a >> 9) - o;
    // A step beyond any period holds at the largest magnitude a period has.
    const int64_t held = std::max<int64_t>(std::min<int64_t>(step, INT32_MAX), -INT32_MAX);
    return held == 0 ? 1 : int32_t(held);
}

inline void ScatterMap::RandomDirectionFixed(ReferenceRandom& random, int32_t* sine, int32_t* cosine,
                                             int32_t minimum) const
{
    RandomUnitVectorFixed(random, sine, cosine);
    if (std::abs(*sine) < minimum)
        *sine = minimum;
    if (std::abs(*cosine) < minimum)
        *cosine = minimum;
}
