#include "mapping/RenderCylinderFace.h"

#include "base/Host.h"
#include "effects/shared/FixedPoint.h"
#include "filters/RotateResample.h"
#include "imaging/LookupTables.h"
#include "imaging/NudgePixWorld.h"
#include "imaging/PixWorld.h"
#include "imaging/SampledPixWorld.h"
#include "imaging/WorkerPool.h"
#include "mapping/CylinderGeometryProcess.h"
#include "mapping/CylinderResampleProcess.h"
#include "mapping/CylinderSupport.h"
#include "port/LException.h"
#include "port/TryAllocate.h"

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace {

void (*gProbe)(const CylinderFaceSettings&) = nullptr;

const uint32_t kTransparent = 0x00000000u;
const uint32_t kOpaqueBlack = 0xFF000000u;
const uint32_t kOpaqueWhite = 0xFFFFFFFFu;

void FillWhole(PixWorld* image, uint32_t value)
{
    Rect bounds;
    image->GetBounds(&bounds);
    image->FillRect(bounds, value);
}

// A stage that cannot go on for want of memory: the host says so and the face is left opaque black,
// as when the geometry stage cannot start.
bool FailFace(Host* host, PixWorld* destination)
{
    host->ShowOutOfMemoryAlert();
    FillWhole(destination, kOpaqueBlack);
    return false;
}

// Left and top: half away from zero, never below 0.
float RoundCropStart(float x)
{
    if (!(x >= 0.0f))
        x = 0.0f;
    return float(x > 0.0f ? SaturatingTrunc(double(x + 0.5f)) : SaturatingTrunc(double(x - 0.5f)));
}

// Right and bottom: never beyond the source, then up to the next whole pixel.
float RoundCropEnd(float x, int32_t limit)
{
    if (!(x < float(limit)))
        x = float(limit);
    const int32_t t = SaturatingTrunc(x);
    return float(x > 0.0f && std::fmod(x, 1.0f) != 0.0f ? t + 1 : t);
}

// The axis edge-on shows no surface: keep it half a degree away from +-90.
float KeepOffEdgeOn(float tilt)
{
    if (tilt >= 89.5f && tilt <= 90.5f)
        return tilt <= 90.0f ? 89.5f : 90.5f;
    if (tilt >= -90.5f && tilt <= -89.5f)
        return tilt >= -90.0f ? -89.5f : -90.5f;
    return tilt;
}

CylinderFaceSettings Normalise(Host* host, PixWorld* source, PixWorld* destination, uint8_t tileMode, float tumble,
                               float spin, float rotation, float cropLeft, float cropTop, float cropRight,
                               float cropBottom, float size, float vScale, float perspective, float wrapFraction,
                               float vOffsetFraction, float ambient, float diffuse, float specular,
                               uint32_t lightColour, float lightX, float lightY, float lightZ, float shininess,
                               uint8_t specularMode, bool insideView, bool fieldRendering, uint8_t renderQuality,
                               float centreOffsetH, float centreOffsetV, bool compositeOver, float opacityPercent,
                               uint8_t fieldToRender)
{
    CylinderFaceSettings f;
    f.host = host;
    f.source = source;
    f.destination = destination;
    f.tileMode = tileMode;

    // The percentage as the single-precision 0.01 gives it: 100 % is 254.
    const int32_t opacity = SaturatingTrunc(255.0 * double(opacityPercent) * double(0.01f));
    f.opacity = uint16_t(opacity < 0 ? 0 : (opacity > 255 ? 255 : opacity));

    const int32_t sourceWidth = int16_t(source->bounds.right - source->bounds.left);
    const int32_t sourceHeight = int16_t(source->bounds.bottom - source->bounds.top);
    f.cropLeft = RoundCropStart(cropLeft);
    f.cropTop = RoundCropStart(cropTop);
    f.cropRight = RoundCropEnd(cropRight, sourceWidth);
    f.cropBottom = RoundCropEnd(cropBottom, sourceHeight);
    f.cropEmpty = f.cropRight <= f.cropLeft || f.cropBottom <= f.cropTop || !source->HasPixels();

    f.tilt = KeepOffEdgeOn(WrapCylinderDegrees(-tumble));
    f.spin = WrapCylinderDegrees(spin);
    f.rotation = WrapCylinderDegrees(rotation);

    f.wrapAmount = (wrapFraction + 0.01f) * 0.990099f;
    const float wrappedVScale = ((1.0f - f.wrapAmount) * 0.971f + f.wrapAmount) * vScale;
    f.zeroScale = wrappedVScale == 0.0f || size == 0.0f;
    f.size = size > 0.01f ? size : 0.01f;
    f.vScale = wrappedVScale > 0.01f ? wrappedVScale : 0.01f;

    const int32_t destWidth = int16_t(destination->bounds.right - destination->bounds.left);
    const int32_t destHeight = int16_t(destination->bounds.bottom - destination->bounds.top);
    f.anchor = Point{int16_t(destHeight / 2), int16_t(destWidth / 2)};
    f.meshSampling = renderQuality == 2;
    f.vOffset = float(destHeight) * vOffsetFraction;

    f.perspective = perspective;
    f.ambient = ambient;
    // The inside is lit by the ambient level only.
    f.diffuse = insideView ? 0.0f : diffuse;
    f.specular = insideView ? 0.0f : specular;
    f.lightColour = lightColour;
    f.lightX = lightX;
    f.lightY = lightY;
    f.lightZ = lightZ;
    f.shininess = shininess;
    f.specularMode = specularMode;
    f.insideView = insideView;
    f.fieldRendering = fieldRendering;
    f.renderQuality = renderQuality;
    f.centreOffsetH = centreOffsetH;
    f.centreOffsetV = centreOffsetV;
    f.compositeOver = compositeOver;
    f.fieldToRender = fieldToRender;
    return f;
}

// The resample stage gave up on a work image: after an abort the destination keeps what it held;
// after a failure (alert already shown) it is filled black as the geometry stage does.
bool ResampleFailed(const CylinderFaceSettings& f, CylinderSupport& support)
{
    if (support.mesh->aborted.load() == 0 && !support.aborted.load())
        FillWhole(f.destination, kOpaqueBlack);
    return false;
}

// The work image turned by the rotation into the destination, through a temporary image when the
// face is laid over what the destination holds. On the pool the turn's bands are drawn in the
// resample's batch, each once the work rows it reads are; otherwise it runs after it.
bool WriteRotated(const CylinderFaceSettings& f, CylinderSupport& support, CylinderGeometryProcess& geometry)
{
    Host* host = f.host;
    PixWorld* destination = f.destination;
    std::unique_ptr<PixWorld> temporary;
    std::optional<RotateResample> turn;
    bool tried = false, haveTemporary = true;
    // Made once the resample's jobs have their buffers, as when the turn followed the resample.
    const std::function<RotateResample*()> makeTurn = [&]() -> RotateResample* {
        if (!tried) {
            tried = true;
            if (f.compositeOver) {
                Rect bounds;
                destination->GetBounds(&bounds);
                try {
                    temporary.reset(TryNew<PixWorld>(&bounds));
                } catch (const LException&) {
                    temporary.reset();
                }
                haveTemporary = temporary && temporary->HasPixels();
                if (!haveTemporary)
                    return nullptr;
            }
            turn.emplace(host, support.outputWorld, temporary ? temporary.get() : destination, f.rotation,
                         -(support.fractionH + float(support.workLeft)), -(support.fractionV + float(support.workTop)),
                         f.fieldRendering ? 2.0f : 1.0f, float(support.centreColumn), float(support.centreRow), false,
                         f.meshSampling, f.fieldToRender != 0);
        }
        return turn ? &*turn : nullptr;
    };
    const int32_t width = destination->Width(), height = destination->Height();
    // A drawn face wrote every row of the work image (a kept block: it held the last render's).
    bool turned = false;
    if (!RunCylinderResampleTurned(support, makeTurn, int64_t(width) * height, &geometry, &turned))
        return ResampleFailed(f, support);
    makeTurn();
    if (!haveTemporary) {
        host->ShowOutOfMemoryAlert();
        return false;
    }
    if (!turned && !turn->Run())
        return FailFace(host, destination);
    if (temporary) {
        Rect from, to;
        temporary->GetBounds(&from);
        destination->GetBounds(&to);
        temporary->CompositeLit(destination, nullptr, from, to, f.opacity, nullptr);
    }
    return true;
}

// The image drawn into the shifter's own image and moved by the centre's fractions.
bool WriteShifted(const CylinderFaceSettings& f, CylinderSupport& support, CylinderGeometryProcess& geometry)
{
    std::unique_ptr<NudgePixWorld> shifter;
    try {
        // The resample writes every scratch row before the shift reads it, laid over a clear one
        // when it composites.
        shifter.reset(TryNew<NudgePixWorld>(f.host, f.destination, support.fractionH, support.fractionV,
                                            uint8_t(f.compositeOver ? 1 : 0), int16_t(f.opacity), false));
    } catch (const LException&) {
        shifter.reset();
    }
    if (!shifter || !shifter->ok) {
        FillWhole(f.destination, kOpaqueWhite);
        return false;
    }
    // Drawn and shifted in one batch: a row is shifted as soon as both scratch rows it reads are drawn.
    if (!RunCylinderResampleNudged(support, shifter.get(), &geometry))
        return ResampleFailed(f, support);
    return true;
}

}  // namespace

float WrapCylinderDegrees(float degrees)
{
    if (!std::isfinite(degrees))
        return 0.0f;
    const double x = 180.0 + double(degrees);
    const double r = x >= 0.0 ? std::fmod(x, 360.0) : 360.0 - std::fmod(-x, 360.0);
    return float(r - 180.0);
}

void SetCylinderFaceProbeForTest(void (*probe)(const CylinderFaceSettings&))
{
    gProbe = probe;
}

bool RenderCylinderFace(Host* host, PixWorld* source, PixWorld* destination, uint8_t tileMode, float tumble,
                        float spin, float rotation, float cropLeft, float cropTop, float cropRight, float cropBottom,
                        float size, float vScale, float perspective, float wrapFraction, float vOffsetFraction,
                        float ambient, float diffuse, float specular, uint32_t lightColour, float lightX,
                        float lightY, float lightZ, float shininess, uint8_t specularMode, bool insideView,
                        bool fieldRendering, uint8_t renderQuality, float centreOffsetH, float centreOffsetV,
                        bool compositeOver, float opacityPercent, uint8_t fieldToRender)
{
    if (host == nullptr || source == nullptr || destination == nullptr || !destination->HasPixels())
        return false;
    gArcSinRadians.BuildArcSinRadianTable();
    // The geometry's and the resample's batches, and a way out's, follow each other.
    PoolHold poolHold(PoolToHoldForRender(host->GetWorkerPool()));
    const CylinderFaceSettings f =
        Normalise(host, source, destination, tileMode, tumble, spin, rotation, cropLeft, cropTop, cropRight,
                  cropBottom, size, vScale, perspective, wrapFraction, vOffsetFraction, ambient, diffuse, specular,
                  lightColour, lightX, lightY, lightZ, shininess, specularMode, insideView, fieldRendering,
                  renderQuality, centreOffsetH, centreOffsetV, compositeOver, opacityPercent, fieldToRender);
    if (gProbe != nullptr)
        gProbe(f);

    // Nothing of the source is mapped: the face is clear, over anything the back face drew.
    if (f.cropEmpty) {
        FillWhole(destination, kTransparent);
        return true;
    }
    if (f.zeroScale) {
        if (!f.compositeOver)
            FillWhole(destination, kTransparent);
        return true;
    }

    const int32_t sourceWidth = int16_t(source->bounds.right - source->bounds.left);
    const int32_t sourceHeight = int16_t(source->bounds.bottom - source->bounds.top);
    SampledPixWorld sampler(*source, sourceHeight, sourceWidth, uint8_t(f.fieldRendering ? 1 : 0),
                            f.meshSampling ? SampledPixWorld::kAreaSampling : SampledPixWorld::kNearestSampling);
    // The nearest lookup reads rows through the table: without it the face cannot be drawn.
    if (!f.meshSampling && (!sampler.ok || sampler.rowTable == nullptr))
        return FailFace(host, destination);

    CylinderSupport support(host, &sampler, f.anchor, f.meshSampling, source, destination, f.tileMode, f.tilt, f.spin,
                            f.size, f.vScale, f.perspective, f.wrapAmount, f.insideView, f.vOffset, f.ambient,
                            f.diffuse, f.specular, f.lightColour, f.lightX, f.lightY, f.lightZ, f.shininess,
                            f.specularMode, f.centreOffsetH, f.centreOffsetV, f.cropLeft, f.cropTop, f.cropRight,
                            f.cropBottom, f.compositeOver, f.opacity, f.rotation);
    if (!support.ok)
        return false;
    support.PrepareProjection();
    if (support.ok)
        support.SetUpShading();
    if (!support.ok)
        return false;
    if (f.tilt != 0.0f) {
        support.ComputeOutlineRows();
        if (!support.ok)
            return false;
    }

    // The mesh rows are mapped by the resample stage's chunks, each drawing its rows as soon as
    // they are mapped; once the host asks to stop no row is drawn.
    CylinderGeometryProcess geometry(host, &support);
    geometry.Prepare();
    if (!geometry.ready) {
        FillWhole(destination, kOpaqueBlack);
        return false;
    }

    if (f.rotation != 0.0f)
        return WriteRotated(f, support, geometry);
    if (support.subPixel)
        return WriteShifted(f, support, geometry);
    return support.RunCylinderResample(destination, &geometry);
}
