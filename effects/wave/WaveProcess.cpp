/*
 * Draws the source displaced along a wave, with a coloured light over it, into the destination.
 * RenderWaveFilter cleans and scales the settings, then builds the wave table, sampler and support
 * as locals; Process passes the last two to the row workers by pointer, so the workers must end
 * before that function returns. Each worker goes down its own band of rows. A render that cannot
 * start ends early without reporting an error.
 */
#include "effects/wave/WaveProcess.h"

#include "base/Host.h"
#include "effects/shared/NearestRow.h"
#include "effects/shared/QuadSampler.h"
#include "effects/wave/WaveParams.h"
#include "effects/shared/WaveTable.h"
#include "imaging/RowKernels.h"
#include "imaging/SineTable.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// Settings are outside input: a value that is not a number or infinite counts as 0.
void Finite(float* v)
{
    if (!std::isfinite(*v))
        *v = 0.0f;
}

void SanitizeWaveParams(WaveParams* p)
{
    // Every float of WaveParams is listed; a new float field has to be added here too, or a NaN in
    // it would pass through.
    float* fields[] = {&p->waveWidth, &p->height, &p->transHeight, &p->angle, &p->phase, &p->chaosBlend,
                       &p->chaos, &p->distortion, &p->lightCentreOffset, &p->lightFlatWidth,
                       &p->lightFallingWidth, &p->lightRisingWidth, &p->lightAngle, &p->elevation, &p->focus,
                       &p->shadowGain, &p->shadowDimming, &p->peakX, &p->peakY, &p->decayX, &p->decayY,
                       &p->decay, &p->edgeFraction};
    for (float* f : fields)
        Finite(f);
}

void CopyRows(PixWorld* source, PixWorld* destination)
{
    const int32_t rows = std::min(source->Height(), destination->Height());
    const int32_t width = std::min(source->Width(), destination->Width());
    if (!source->HasPixels() || !destination->HasPixels() || width <= 0)
        return;
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(destination->PixelRow(y), source->PixelRow(y), size_t(width) * 4);
}

}  // namespace

void RenderWaveFilter(Host* host, PixWorld* source, PixWorld* destination, WaveParams* params, uint8_t quality,
                      uint8_t field)
{
    WaveParams& p = *params;
    SanitizeWaveParams(&p);
    // Tested after the clean-up, so an amplitude that was not a number is 0 by now and can take
    // this way too.
    if (p.transHeight == 0.0f && p.height == 0.0f && p.level == 0 && p.mix == 256) {
        CopyRows(source, destination);
        return;
    }
    // The scaling changes the caller's record, so the record has to be filled afresh for each
    // render. Under Super, a height of 12 and a wave width of 30 become 120 and 150.
    switch (p.intensity) {
    case 0:
        p.height /= 10.0f;
        p.transHeight /= 10.0f;
        break;
    case 2:
        p.height *= 10.0f;
        p.transHeight *= 10.0f;
        p.waveWidth *= 5.0f;
        break;
    case 3:
        p.height *= 100.0f;
        p.transHeight *= 100.0f;
        p.waveWidth *= 100.0f;
        break;
    default:
        break;
    }
    const int32_t H = source->Height();
    const int32_t W = source->Width();
    // Both images are read and written over the source's size.
    if (W <= 0 || H <= 0 || !source->HasPixels() || !destination->HasPixels() || destination->Width() < W ||
        destination->Height() < H)
        return;
    const bool best = quality == 2;

    WaveTable table;
    if (p.chaosBlend > 0.0f)
        table.BuildBlended(p.waveform, p.chaos, p.chaosBlend);
    else
        BuildWaveTables(table, p.waveform, true);
    table.Normalize();
    table.ApplyDistortion(p.distortion);

    // Raised after the intensity scaling: a width of 0.5 under Super is already 2.5 and stays,
    // while under Normal it becomes 1.
    if (!(p.waveWidth >= 1.0f))
        p.waveWidth = 1.0f;
    BuildSineTable(gSineTable, false);

    // Height comes before width here, whereas FixedWaveSupport below takes width first.
    SampledPixWorld sampler(*source, H, W, field, best ? SampledPixWorld::kAreaSampling
                                                       : SampledPixWorld::kNearestSampling);
    if (!sampler.ok)
        return;
    FixedWaveSupport support(host, p, table, W, H);
    if (!support.ok)
        return;
    WaveProcess process(host, destination, source, &support, &sampler, best);
    process.Process();
}

WaveProcess::WaveProcess(Host* host, PixWorld* destination, PixWorld* source, const FixedWaveSupport* support_,
                         const SampledPixWorld* sampler_, bool best_)
    : FilterProcess(host, destination, source), support(support_), best(best_ ? 1 : 0), sampler(sampler_)
{
}

void WaveProcess::Process()
{
    RunWorkers<WaveLineSequence>([this](WaveLineSequence& worker, int32_t) {
        InitProcessWorker(&worker, this, support->lightPass, support->colour, support->applyMode, 1, support->mix);
        worker.support = support;
        worker.best = best;
        worker.sourceSampler = sampler;
        return worker.ok != 0;
    });
}

void WaveLineSequence::Run()
{
    if (!ok)
        return;
    const FixedWaveSupport& s = *support;
    PixWorld* destination = process->destination;
    const PixWorld* source = process->source;
    const int32_t W = width;
    const int32_t H = s.H;
    MappedPoint* upper = rowBufferA;
    MappedPoint* lower = rowBufferB;
    int32_t* weights = tintWeights;
    const bool moves = s.displacement != 0;
    const bool lit = s.lightPass != 0;

    for (int32_t y = firstLine; y <= lastLine; ++y) {
        if (AbortRequested(y))
            return;
        // In best quality a pixel row lies between grid rows y and y + 1. The lower row mapped
        // here becomes the upper one through the swap below, so a band of rows 10 to 12 maps grid
        // rows 10, 11, 12 and 13 once each. The image's last row asks for grid row H.
        if (best) {
            if (y == firstLine)
                s.MapRow(y, upper, weights);
            s.MapRow(y + 1, lower, weights);
        } else {
            s.MapRow(y, upper, weights);
        }
        uint32_t* dst = destination->PixelRow(y);
        if (moves && best) {
            if (y == firstLine)
                SampleQuadRow(sampler, upper, lower, dst, y, 0, W);
            else
                SampleQuadRowCached(sampler, upper, lower, dst, y, 0, W);
        } else if (moves) {
            // The limits are in 256ths of a pixel: a height of 480 gives 122880.
            const uint32_t limitV = uint32_t(H) << 8;
            const uint32_t limitH = uint32_t(W) << 8;
            SampleNearestRow(*sourceSampler, upper, dst, W, limitV, limitH);
        } else {
            // The light is blended into dst, so the undisplaced source row has to be there first.
            std::memcpy(dst, source->PixelRow(y), size_t(W) * 4);
        }
        if (lit)
            BlendColorRowWeighted(dst, tintColour, W, weights, tintMode, tintOpacity);
        std::swap(upper, lower);
    }
}
