/*
 * Renders an image through a grid of source positions. Process first checks that images, grid and
 * light map fit one another, then prepares the grid once, and after that starts row jobs that
 * share it. Each job splits a row into a mapped span, which is sampled or copied and then
 * optionally lit, and the parts beside it, which come straight from the source. An abort flag kept
 * in the map lets one job stop the others.
 */
#include "effects/distortion/DistortionProcess.h"

#include "effects/shared/DistortionEdgePin.h"
#include "effects/shared/NearestRow.h"
#include "effects/shared/QuadSampler.h"
#include "imaging/RowKernels.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

DistortionProcess::DistortionProcess(Host* host, PixWorld* destination, PixWorld* source, CoordinateMap* map_,
                                     SampledPixWorld* sampler_, bool best, uint8_t pin, uint32_t colour,
                                     LightMap* light, uint8_t mode, int32_t mix, bool displace_, float fraction)
    : FilterProcess(host, destination, source), map(map_), sampler(sampler_), bestQuality(best), pinMode(pin),
      edgeFraction(fraction), lightOn(true), displace(displace_), lightColour(colour), lightMap(light),
      lightMode(mode), lightMix(mix), mapCols(map_->cols), mapRows(map_->rows)
{
}

// The mix must be the full 256 here, because Run scales unmapped rows by it even when no light is
// on.
DistortionProcess::DistortionProcess(Host* host, PixWorld* destination, PixWorld* source, CoordinateMap* map_,
                                     SampledPixWorld* sampler_, bool best, uint8_t pin, float fraction)
    : FilterProcess(host, destination, source), map(map_), sampler(sampler_), bestQuality(best), pinMode(pin),
      edgeFraction(fraction), lightOn(false), displace(true), lightColour(0xFF000000u), lightMap(nullptr),
      lightMode(0), lightMix(256), mapCols(map_->cols), mapRows(map_->rows)
{
}

void DistortionProcess::Process()
{
    // The map holds the corners of pixels, so it has one more row and column than the destination:
    // 640 x 480 pixels need 641 x 481 grid points.
    const int32_t width = destination->Width();
    const int32_t height = destination->Height();
    // Every row job indexes the map, the light map and both images by the destination's size.
    if (!ok || !map->ok || !destination->HasPixels() || !source->HasPixels() || source->Width() < width ||
        source->Height() < height || mapRows != height + 1 || mapCols != width + 1)
        return;
    // The light map may be larger than the grid but not smaller, as it is read with the same row
    // and column.
    if (lightOn && (lightMap == nullptr || !lightMap->ok || lightMap->rows < mapRows || lightMap->cols < mapCols))
        return;
    if (!bestQuality && displace && sampler->sampleMode != SampledPixWorld::kAreaSampling && !sampler->ok)
        return;

    std::unique_ptr<DistortionEdgePin> pin(new DistortionEdgePin(pinMode, height, width, edgeFraction));
    // This changes the map that all jobs read, so it has to come before they start.
    if (pinMode != 0 && displace)
        map->ApplyEdgePin(*pin, multiprocessor ? GetHostCalls().workerPool(GetHost()) : nullptr);
    else
        map->HalveRows();

    RunWorkers<DistortionLineSequence>([this](DistortionLineSequence& job, int32_t) {
        InitProcessWorker(&job, this, 0, lightColour, lightMode, displace ? 1 : 0, lightMix);
        job.tint = lightOn ? 1 : 0;
        job.map = map;
        job.sourceSampler = sampler;
        job.bestQuality = bestQuality;
        job.lightOn = lightOn;
        job.displace = displace;
        job.lightMap = lightMap;
        job.lightMix = lightMix;
        return job.ok != 0;
    });
}

void DistortionLineSequence::Run()
{
    // Relaxed order is enough, since the flag only says stop and no other data is read on the
    // strength of it.
    if (map->aborted.load(std::memory_order_relaxed) || !ok)
        return;
    PixWorld* destination = process->destination;
    const PixWorld* original = process->source;
    const SampledPixWorld* point = sourceSampler;
    const int32_t w = width;
    // Read before any row, so a sampler must be given even when displace is false.
    const uint8_t mode = point->sampleMode;
    // Starts false because a job's first line has no earlier line in the same job to build on.
    bool previousSampled = false;

    for (int32_t y = firstLine; y <= lastLine; ++y) {
        if (map->aborted.load(std::memory_order_relaxed))
            return;
        if (AbortRequested(y)) {
            map->aborted.store(1, std::memory_order_relaxed);
            return;
        }
        uint32_t* dst = destination->PixelRow(y);
        const uint32_t* src = original->PixelRow(y);

        int32_t first = 0, last = -1;
        // A quad needs corners from rows y and y + 1, so best quality requires both to be active;
        // point sampling reads row y alone.
        const bool active = map->rowActive[y] && (!bestQuality || map->rowActive[y + 1]);
        if (active) {
            first = map->rowFirst[y];
            last = map->rowLast[y];
            // Draft quality with an inactive next row keeps its own span: the other is undefined.
            if (map->rowActive[y + 1]) {
                // Only columns mapped in both rows count: spans 10..50 and 20..60 leave 20..50,
                // with the end exclusive.
                first = std::max(first, map->rowFirst[y + 1]);
                last = std::min(last, map->rowLast[y + 1]);
            }
            first = std::max(first, 0);
            // The limit is w, not the grid's last column w + 1, so that writes stay within the
            // destination row.
            last = std::min(last, w);
        }
        // An empty span with last equal to first passes on: the copies on either side of it then
        // cover the whole row.
        if (!active || last < first) {
            std::memcpy(dst, src, size_t(w) * 4);
            ScaleRowRGB(dst, w, lightMix);
            previousSampled = false;
            continue;
        }

        std::memcpy(dst, src, size_t(first) * 4);
        const MappedPoint* cells = map->Row(y);
        if (!displace) {
            std::memcpy(dst + first, src + first, size_t(last - first) * 4);
        } else if (bestQuality) {
            if (mode == SampledPixWorld::kAreaSampling) {
                const MappedPoint* lower = map->Row(y + 1);
                // The cached form is taken only when this job's previous line also had a span; an
                // unmapped line in between resets it.
                if (previousSampled)
                    SampleQuadRowCached(sampler, cells + first, lower + first, dst + first, y, first, last);
                else
                    SampleQuadRow(sampler, cells + first, lower + first, dst + first, y, first, last);
            }
        } else if (mode == SampledPixWorld::kNearestSampling) {
            SampleNearestRow(*point, cells + first, dst + first, last - first, UINT32_MAX, UINT32_MAX);
        } else if (mode == SampledPixWorld::kBilinearSampling) {
            for (int32_t x = first; x < last; ++x) {
                // The sampler takes the row coordinate first, then the column.
                const int32_t position[2] = {cells[x].v, cells[x].h};
                point->SampleBilinear(position, &dst[x]);
            }
        }
        std::memcpy(dst + last, src + last, size_t(w - last) * 4);

        if (lightOn) {
            BlendColorRowWeighted(dst + first, tintColour, last - first, lightMap->Row(y) + first, tintMode,
                                  lightMix);
            // Pixels beside the span get no light but are scaled by the same mix, which matches
            // the treatment of wholly unmapped rows.
            ScaleRowRGB(dst, first, lightMix);
            ScaleRowRGB(dst + last, w - last, lightMix);
        }
        previousSampled = true;
    }
}
