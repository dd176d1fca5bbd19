// The bulge render: RenderBulgeFilter builds a sampler over the source copy, the BulgeGeometry and
// a BulgeProcess whose row workers map the grid rows of the bulge's span and fill the destination
// row by quad area sampling (best quality) or the nearest pixel (draft); rows and columns outside
// the bulge are copied.
#pragma once
#include "effects/bulge/BulgeGeometry.h"
#include "imaging/FilterProcess.h"
#include "imaging/SampledPixWorld.h"

#include <cstdint>

class Host;
class PixWorld;

// height, perspective and radius are fractions of the width; stretch is the factor (1/11 .. 11),
// taper a percentage of the radius; centreX and centreY fractions of the width and height. field:
// the host renders one video field; quality: 1 draft, 2 best.
void RenderBulgeFilter(Host* host, PixWorld* source, PixWorld* target, float height, float perspective, float radius,
                       float stretchAngle, float stretch, float taper, uint8_t pinMode, float centreX, float centreY,
                       uint8_t field, uint8_t quality);

class BulgeProcess : public FilterProcess {
public:
    BulgeProcess(Host* host, PixWorld* target, PixWorld* source, const BulgeGeometry* geometry,
                 const SampledPixWorld* sampler, bool best);
    void Process() override;
    // Cuts the groups' rows so that each has about as much of the bulge to sample.
    void CutGroupsByWork();

    const BulgeGeometry* geometry;
    const SampledPixWorld* sampler;
    uint8_t best;
};

class BulgeLineSequence : public FilterLineSequence {
public:
    void Init(const BulgeGeometry* geometry, const SampledPixWorld* sampler, uint8_t best);
    void Run() override;

    const BulgeGeometry* geometry = nullptr;
    const SampledPixWorld* sourceSampler = nullptr;
    uint8_t best = 0;
};
