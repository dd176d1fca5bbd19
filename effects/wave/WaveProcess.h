// The wave render: RenderWaveFilter builds the wave table, a sampler over the source, the
// FixedWaveSupport and a WaveProcess, whose row workers map each grid row through the support and
// fill the destination row by quad area sampling (best quality) or the nearest pixel (draft), then
// blend the highlight colour in with per-pixel weights.
#pragma once
#include "effects/wave/FixedWaveSupport.h"
#include "imaging/FilterProcess.h"
#include "imaging/SampledPixWorld.h"

#include <cstdint>

class Host;
class PixWorld;
struct WaveParams;

// Renders the destination from the source (same size). quality: 1 draft, 2 best; the field flag
// only goes into the sampler. May rescale the record's heights and wave width in place.
void RenderWaveFilter(Host* host, PixWorld* source, PixWorld* destination, WaveParams* params, uint8_t quality,
                      uint8_t field);

class WaveProcess : public FilterProcess {
public:
    WaveProcess(Host* host, PixWorld* destination, PixWorld* source, const FixedWaveSupport* support,
                const SampledPixWorld* sampler, bool best);
    void Process() override;

    const FixedWaveSupport* support;
    uint8_t best;
    const SampledPixWorld* sampler;
};

class WaveLineSequence : public FilterLineSequence {
public:
    void Run() override;

    const SampledPixWorld* sourceSampler = nullptr;
    const FixedWaveSupport* support = nullptr;
    uint8_t best = 0;
};
