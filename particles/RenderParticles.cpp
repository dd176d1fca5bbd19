#include "particles/RenderParticles.h"

#include "base/Host.h"
#include "imaging/PixWorld.h"
#include "imaging/WorkerPool.h"
#include "particles/ParticleMath.h"
#include "particles/ParticleStageClock.h"
#include "particles/ScatterMap.h"

#include <cmath>

using namespace particle_math;

float ParticleGridAspect(float xyRatio, int32_t count)
{
    const double a = std::fabs(double(xyRatio));
    double aspect = 1.0;
    if (a > 1.0)
        aspect = std::exp((a - 1.0) * std::log(double(count) * 2.0 * 0.3333333333333333) * 0.0001);
    if (xyRatio < 0.0f)
        aspect = 1.0 / aspect;
    if (aspect <= double(1.0f / float(count)))
        aspect = 1.0 / double(count - 1);
    if (aspect >= double(count))
        aspect = double(count - 1);
    return float(aspect);
}

int32_t ParticleBasePeriod(float speed, int32_t sourceWidth)
{
    const double s = double(speed) * 0.001;
    int32_t p = s == 0.0 ? 2560000 : TruncToInt32(2560000.0 / (double(sourceWidth) * s));
    return p == 0 ? 1 : p;
}

void RenderParticles(Host* host, PixWorld* source, PixWorld* destination, const ParticleParams* params, bool,
                     int32_t)
{
    if (host == nullptr || source == nullptr || destination == nullptr || params == nullptr)
        return;
    const ParticleParams& p = *params;
    Rect db, sb;
    destination->GetBounds(&db);
    source->GetBounds(&sb);
    const int32_t w = int16_t(db.right - db.left);
    const int32_t h = int16_t(db.bottom - db.top);
    const int32_t ws = int16_t(sb.right - sb.left);

    float frameSize = p.frameSize;
    if (std::fabs(double(frameSize) - 1.0) < 1e-17)
        frameSize = 1.0f;
    // A damaged count is kept to what a grid can hold.
    const int32_t count = p.count < 1 ? 1 : p.count;
    const float gridAspect = ParticleGridAspect(p.xyRatio, count);
    float spiralPower = 1.0f;
    if (p.power < -1.0f)
        spiralPower = -p.power;
    else if (p.power > 1.0f)
        spiralPower = 1.0f / p.power;
    if (ws <= 0)
        return;

    const int32_t opacity88 = TruncToInt32(2.55001 * double(p.opacity) * 256.0);
    const int32_t centreX = TruncToInt32(256.0 * double(w) * double(p.centerX));
    const int32_t centreY = TruncToInt32(256.0 * double(h) * double(p.centerY));
    const int32_t gravityX = TruncToInt32(256.0 * double(w) * double(p.gravityX));
    const int32_t gravityY = TruncToInt32(256.0 * double(h) * double(p.gravityY));
    const double travelAngle = 6.28318530718 * double(p.direction) / 360.0 + 4.7123889803850005;
    const int32_t speedSpread = p.variance > 0.001f ? TruncToInt32(256.0 * double(p.variance)) : 0;
    const int32_t basePeriod = ParticleBasePeriod(p.speed, ws);
    const double g = double(p.gravity) * 0.001;
    const double gravityPeriod = g < double(0.0000099999997f) ? 0.0 : 80000.0 / (double(ws) * g);
    const double gravityAngle =
        gravityPeriod == 0.0 ? 0.0 : 6.28318530718 * double(p.gravityDirection) / 360.0 + 1.570796326795;
    const float wipeAngle = float(double(p.wipeAngle) * 6.28318530718 / 360.0 + 1.570796326795);

    if (p.scatter == 0.0f) {
        Rect from, to;
        source->GetBounds(&from);
        destination->GetBounds(&to);
        // The factor of the particles' own opacity, so that 100 percent is all of 255.
        const int32_t level = TruncToInt32(double(p.opacity) * 2.55001);
        source->CompositeLit(destination, nullptr, from, to, uint16_t(level < 0 ? 0 : (level > 255 ? 255 : level)),
                             nullptr);
        return;
    }

    // The draw goes to the pool in one batch after the set-up here: its threads are woken now and
    // wait awake, so that the batch starts them at once rather than by a chain of wake-ups.
    PoolHold poolHold(PoolToHoldForRender(host->GetWorkerPool()));
    ParticleStageTimer setUp(kParticleStageSetUp);
    ScatterMap map(host, *source, count, gridAspect, p.sizeTweak, p.density, frameSize);
    // The particles are placed and set in motion with the draw: on the pool in the draw's batch,
    // which spares the pool's threads a wake-up for each of these short passes.
    map.DeferSetUp();
    map.ResetParticles();
    PixWorld none;
    const bool withShape = p.hasShape != 0 && p.shape != nullptr && p.shape->HasPixels();
    if (withShape)
        map.PrepareShape(host, *p.shape, true, p.useAlphaChannel, p.invert, p.scatter, p.fullAge, p.shapeFit,
                         p.alphaOnly);
    else
        map.PrepareShape(host, none, false, 0, 0, p.scatter, p.fullAge, 0, p.alphaOnly);
    setUp.Stop();
    ParticleStageTimer motion(kParticleStageMotion);
    map.InitParticles(p.seed, speedSpread, basePeriod, p.velocityType, centreX, centreY, travelAngle, p.gravityType,
                      gravityX, gravityY, gravityPeriod, gravityAngle, p.radius, spiralPower);
    motion.Stop();
    map.CompositeParticles(*destination, *source, p.scatter, opacity88, p.zOrder, p.stopAtCenter != 0, p.wipe,
                           wipeAngle, p.wipeSpan, p.reflectAtEdges != 0, p.keepSource != 0);
}
