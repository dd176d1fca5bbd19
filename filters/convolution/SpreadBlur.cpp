/*
 * Builds two Gaussian kernels from two radii and filters an image with them, rows first and
 * columns second. Both constructors keep one order: the kernels, then the pass areas widened by
 * the kernels' counts, then the stepped passes, which are given both. If a stepped pass that is
 * needed cannot be had, the whole blur takes the plain passes. The stepped passes meet in a work
 * image that the row pass fills and the column pass reads. SpreadBlur then composites the result
 * with the source, while GaussianBlur stops at the blur.
 */
#include "filters/convolution/SpreadBlur.h"

#include "base/Host.h"
#include "filters/convolution/SteppedConvolution.h"
#include "filters/convolution/WorkImage.h"
#include "imaging/CompositePixWorld.h"
#include "imaging/KernelArrays.h"
#include "imaging/PixWorld.h"
#include "port/TryAllocate.h"

#include <algorithm>
#include <new>
#include <vector>

void SeparablePassAreas(Rect region, int32_t ch, int32_t cv, int32_t width, int32_t height, Rect* rowArea,
                        Rect* columnArea)
{
    auto clip = [](int32_t v, int32_t hi) { return int16_t(std::min(std::max(v, int32_t(0)), hi)); };
    // The row pass must also cover rows above and below the region, because the column pass reads
    // them. Region rows 100 to 200 with 9 vertical taps in an image 205 high give 91 to 205, the
    // 209 being clipped.
    rowArea->top = clip(region.top - cv, height);
    rowArea->left = clip(region.left - ch, width);
    rowArea->bottom = clip(region.bottom + cv, height);
    rowArea->right = clip(region.right + ch, width);
    columnArea->top = rowArea->top;
    columnArea->bottom = rowArea->bottom;
    columnArea->left = clip(region.left, width);
    columnArea->right = clip(region.right, width);
}

namespace {

int32_t SourceWidth(const PixWorld* p)
{
    return p != nullptr ? int32_t(int16_t(p->bounds.right - p->bounds.left)) : 0;
}

int32_t SourceHeight(const PixWorld* p)
{
    return p != nullptr ? int32_t(int16_t(p->bounds.bottom - p->bounds.top)) : 0;
}

// A stepped pass that a blur can run: made, ready, and with few enough steps. One that cannot be
// had for want of memory leaves the blur to its plain passes.
SteppedConvolution* MakeStepped(Host* host, ConvolutionKernel& kernel, Rect area, bool* stepped)
{
    SteppedConvolution* pass = nullptr;
    try {
        pass = TryNew<SteppedConvolution>(host, &kernel, area, false);
    } catch (const std::bad_alloc&) {
        pass = nullptr;
    }
    // An unfit pass is still returned: the blur stores it and its destructor frees it, while the
    // cleared flag keeps Apply from running it. After a failed row pass the column pass is not
    // tried.
    if (pass == nullptr || !pass->ready || pass->stepCount > SteppedConvolution::kMaxSteps)
        *stepped = false;
    return pass;
}

bool IsWhole(Rect area, const PixWorld& world)
{
    return area.top == 0 && area.left == 0 && area.bottom == world.Height() && area.right == world.Width();
}

}  // namespace

bool ApplySteppedPasses(Host* host, PixWorld* source, PixWorld* destination, const ConvolutionKernel& horizontal,
                        const ConvolutionKernel& vertical, SteppedConvolution* rowPass,
                        SteppedConvolution* columnPass, Rect rowArea)
{
    if (source == nullptr || destination == nullptr || !source->HasPixels() || !destination->HasPixels())
        return false;
    WorkImage work(*source);
    PixWorld& temporary = work.World();
    if (!temporary.HasPixels()) {
        host->ShowOutOfMemoryAlert();
        CopyPixels(*source, *destination);
        return false;
    }
    if (horizontal.halfCount == 0 || rowPass == nullptr || !rowPass->CanRun()) {
        if (vertical.halfCount == 0 || columnPass == nullptr || !columnPass->CanRun()) {
            CopyPixels(*source, *destination);
            // Neither direction can run, so the destination has the source. True still comes back
            // when a kernel had taps, and SpreadBlur then composites that copy; with two empty
            // kernels the answer is false.
            return horizontal.halfCount != 0 || vertical.halfCount != 0;
        }
        // The column pass reads the work image, so without a row pass the source must be put
        // there.
        CopyPixels(*source, temporary);
    } else {
        // Rows outside the row pass's area are read by the column pass: give them the source.
        if (!IsWhole(rowArea, *source))
            CopyPixels(*source, temporary);
        rowPass->ConvolveRows(source, &temporary);
        // A row pass without its jobs (alert shown) or stopped by the host has left rows of the
        // work image as the last blur left them: the column pass must not read them.
        if (!rowPass->passComplete) {
            CopyPixels(*source, *destination);
            return false;
        }
    }
    if (vertical.halfCount == 0 || columnPass == nullptr || !columnPass->CanRun())
        CopyPixels(temporary, *destination);
    else
        columnPass->ConvolveColumns(&temporary, destination);
    return true;
}

SpreadBlur::SpreadBlur(Host* host, PixWorld* src, PixWorld* dst, float radiusX, float radiusY, int32_t step,
                       bool fieldRendering, Rect region, uint8_t mode, int32_t mix, float spread, bool useSteps)
    : ConvolutionLab(host, src, dst, kRowsThenColumns), stepped(useSteps), levelStep(step), applyMode(mode),
      applyMix(mix)
{
    if (fieldRendering)
        radiusY = radiusY / 2.0f;
    BuildKernel(horizontalKernel, radiusX, spread);
    BuildKernel(verticalKernel, radiusY, spread);
    SeparablePassAreas(region, horizontalKernel.count, verticalKernel.count, SourceWidth(source),
                       SourceHeight(source), &rowArea, &columnArea);
    if (stepped && radiusX != 0.0f)
        rowPass = MakeStepped(host, horizontalKernel, rowArea, &stepped);
    if (stepped && radiusY != 0.0f)
        columnPass = MakeStepped(host, verticalKernel, columnArea, &stepped);
}

SpreadBlur::~SpreadBlur()
{
    // The passes refer to the lab's kernels, which belong to the base class and so are still alive
    // while this body runs.
    delete rowPass;
    delete columnPass;
}

void SpreadBlur::BuildKernel(ConvolutionKernel& kernel, float radius, float spread)
{
    if (radius == 0.0f) {
        kernel.halfCount = kernel.count = 0;
        kernel.ComputeSums();
        return;
    }
    std::vector<int32_t> profile(ConvolutionKernel::kMaxHalfCount + 1, 0);
    int32_t half = BuildGaussianProfile(profile.data(), radius, kernelPeak, kernelCutOff);
    // Positions beyond the copied profile would be read with a spread outside 0..1.
    spread = std::min(std::max(spread, 0.0f), 1.0f);
    // Shifts the profile outward: with half 5 and spread 0.5, top is 2, so entry 2 takes the old
    // entry 0, while entries 0 and 4 look up positions -2 and 2. The loop overwrites the profile,
    // hence the copy.
    if (spread != 0.0f && half > 0) {
        const std::vector<int32_t> copy(profile.begin(), profile.begin() + half + 1);
        const float top = float(half - 1) * spread;
        for (int32_t i = 0; i < half; ++i)
            profile[size_t(i)] = InterpolateIntTable(copy.data(), float(i) - top);
    }
    // Done after the spread, since interpolating between levels would bring back weights that lie
    // between them.
    QuantizeArrayLevels(profile.data(), half, levelStep);
    kernel.SetFromHalfProfile(profile.data(), half, SourceWidth(source), SourceHeight(source));
}

void SpreadBlur::Apply()
{
    // Nothing to blur: the source, not composited with itself.
    if (horizontalKernel.halfCount == 0 && verticalKernel.halfCount == 0) {
        CopyPixels(*source, *destination);
        return;
    }
    // The plain passes go on to the composite. The stepped ones skip it on false, as after a
    // memory shortage or a stopped row pass, when the destination already holds the unblurred
    // source.
    if (!stepped)
        RunPasses();
    else if (!ApplySteppedPasses(GetHost(), source, destination, horizontalKernel, verticalKernel, rowPass,
                                 columnPass, rowArea))
        return;
    CompositeParams p;
    p.source = source;
    p.destination = destination;
    p.mode = applyMode;
    p.mix = applyMix;
    p.opacity = 256;
    p.width = source->Width();
    p.useDestination = 1;
    CompositePixWorld(&p);
}

GaussianBlur::GaussianBlur(Host* host, PixWorld* src, PixWorld* dst, float radiusX, float radiusY, int32_t step,
                           bool fieldRendering, Rect region, bool useSteps)
    : ConvolutionLab(host, src, dst, kRowsThenColumns), stepped(useSteps), weightStep(step)
{
    if (fieldRendering)
        radiusY = radiusY / 2.0f;
    BuildKernel(horizontalKernel, radiusX);
    BuildKernel(verticalKernel, radiusY);
    SeparablePassAreas(region, horizontalKernel.count, verticalKernel.count, SourceWidth(source),
                       SourceHeight(source), &rowArea, &columnArea);
    if (stepped && radiusX != 0.0f)
        rowPass = MakeStepped(host, horizontalKernel, rowArea, &stepped);
    if (stepped && radiusY != 0.0f)
        columnPass = MakeStepped(host, verticalKernel, columnArea, &stepped);
    // The plain passes leave out a direction of zero radius. With both radii 0 the second test
    // wins and the mode ends as rows only.
    if (!stepped) {
        if (radiusX == 0.0f)
            passMode = kColumnsOnly;
        if (radiusY == 0.0f)
            passMode = kRowsOnly;
    }
}

GaussianBlur::~GaussianBlur()
{
    delete rowPass;
    delete columnPass;
}

void GaussianBlur::BuildKernel(ConvolutionKernel& kernel, float radius)
{
    // There is no shortcut for a radius of 0 as in SpreadBlur: the half count is then whatever
    // BuildGaussianProfile returns.
    std::vector<int32_t> profile(ConvolutionKernel::kMaxHalfCount + 1, 0);
    const int32_t half = BuildGaussianProfile(profile.data(), radius, kernelPeak, kernelCutOff);
    DivideRoundArray(profile.data(), half, weightStep);
    kernel.SetFromHalfProfile(profile.data(), half, SourceWidth(source), SourceHeight(source));
}

void GaussianBlur::Apply()
{
    // The stepped passes' answer is not looked at, since nothing follows: after a memory shortage
    // or a stopped row pass the destination holds the source.
    if (!stepped)
        RunPasses();
    else
        ApplySteppedPasses(GetHost(), source, destination, horizontalKernel, verticalKernel, rowPass, columnPass,
                           rowArea);
}
