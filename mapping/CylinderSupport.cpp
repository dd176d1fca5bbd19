/*
 * Turns the user's cylinder settings into what the geometry, shading and resample stages read: a
 * centre, a coordinate mesh, per-row and per-column tables, and fixed-point source positions. The
 * constructor fixes the centre first, because the mesh, the rotated work area and the light are
 * all placed from it, and the column tables take their size from the finished mesh. On failure it
 * sets ok to false and returns early, so ok has to be tested before the other fields are used. The
 * destructor releases whatever was obtained, including after such an early return.
 */
#include "mapping/CylinderSupport.h"

#include "base/Host.h"
#include "effects/shared/EffectAllocation.h"
#include "effects/shared/FixedPoint.h"
#include "imaging/KeptPixels.h"
#include "imaging/LookupTables.h"
#include "imaging/RecycledBlocks.h"
#include "imaging/SampledPixWorld.h"
#include "shapes/ShadingModel.h"

#include <cmath>
#include <cstring>

using namespace cylinder;

namespace {

// Half away from zero, as the centre rounding wants it.
int32_t RoundAway(float x)
{
    // Adding the half before truncating towards zero gives 2.5 -> 3 and -2.5 -> -3. Zero takes the
    // second branch, where -0.5 truncates to 0.
    return x > 0.0f ? SaturatingTrunc(double(x + 0.5f)) : SaturatingTrunc(double(x - 0.5f));
}

int32_t FloorInt(float x)
{
    const int32_t t = SaturatingTrunc(x);
    return (float(t) > x) ? t - 1 : t;
}

int32_t CeilInt(float x)
{
    const int32_t t = SaturatingTrunc(x);
    return (float(t) < x) ? t + 1 : t;
}

}  // namespace

// Each array has one entry per mesh row. If one allocation fails, ok is false and the arrays that
// did succeed stay in their members for the destructor.
CylinderRowTables::CylinderRowTables(int32_t rows)
{
    leftEdgeCol = NewEffectArray<int32_t>(rows);
    rightEdgeCol = NewEffectArray<int32_t>(rows);
    leftEdge256 = NewEffectArray<int32_t>(rows);
    rightEdge256 = NewEffectArray<int32_t>(rows);
    leftEdgeAlpha = NewEffectArray<uint32_t>(rows);
    rightEdgeAlpha = NewEffectArray<uint32_t>(rows);
    mergedStart = NewEffectArray<int32_t>(rows);
    mergedEnd = NewEffectArray<int32_t>(rows);
    leftX = NewEffectArray<float>(rows);
    inRange = NewEffectArray<uint8_t>(rows);
    ok = leftEdgeCol && rightEdgeCol && leftEdge256 && rightEdge256 && leftEdgeAlpha && rightEdgeAlpha &&
         mergedStart && mergedEnd && leftX && inRange;
    // A row no stage reaches must read as outside, not as whatever the heap held.
    if (ok)
        std::memset(inRange, 0, size_t(rows));
}

// Also runs for a half-built set, since delete[] on a null pointer does nothing.
CylinderRowTables::~CylinderRowTables()
{
    delete[] leftEdgeCol;
    delete[] rightEdgeCol;
    delete[] leftEdge256;
    delete[] rightEdge256;
    delete[] leftEdgeAlpha;
    delete[] rightEdgeAlpha;
    delete[] mergedStart;
    delete[] mergedEnd;
    delete[] leftX;
    delete[] inRange;
}

CylinderSupport::CylinderSupport(Host* host, SampledPixWorld* sampler_, const Point& anchor, bool meshSampling_,
                                 PixWorld* sourceImage, PixWorld* destination, uint8_t tileMode_, float tilt_,
                                 float spin, float size_, float vScale, float perspective_, float wrapAmount_,
                                 bool insideView_, float vOffset_, float ambient_, float diffuse_, float specular_,
                                 uint32_t lightColour_, float lightX_, float lightY_, float lightZ_, float shininess_,
                                 uint8_t specularMode_, float centreOffsetH, float centreOffsetV, float cropLeft_,
                                 float cropTop_, float cropRight_, float cropBottom_, bool compositeOver_,
                                 uint16_t opacity_, float rotation_)
    : HostDependent(host), source(*sourceImage)
{
    // source is a copy of the caller's PixWorld. Clearing the flag keeps the copy from claiming
    // pixels that belong to the caller.
    source.ownsPixels = 0;
    cropLeft = cropLeft_;
    cropTop = cropTop_;
    cropRight = cropRight_;
    cropBottom = cropBottom_;
    cropLeftInt = SaturatingTrunc(cropLeft_);
    cropTopInt = SaturatingTrunc(cropTop_);
    cropRightInt = SaturatingTrunc(cropRight_);
    cropBottomInt = SaturatingTrunc(cropBottom_);
    opacity = opacity_;
    compositeOver = compositeOver_;
    rotation = rotation_;
    perspective = perspective_;
    wrapAmount = wrapAmount_;
    sampler = sampler_;
    size = size_;
    tilt = tilt_;
    vOffset = vOffset_;
    ambient = ambient_;
    diffuse = diffuse_;
    specular = specular_;
    lightColour = lightColour_;
    lightX = lightX_;
    lightY = lightY_;
    lightZ = lightZ_;
    shininess = shininess_;
    specularMode = specularMode_;
    tileMode = tileMode_;
    meshSampling = meshSampling_;
    insideView = insideView_;
    tiled = tileMode == 1 || tileMode == 2;
    // The sampler's third byte is the field flag: the destination holds one video field.
    fieldMode = sampler_ != nullptr && sampler_->edgeMode != 0;

    const int32_t sourceWidth = int16_t(sourceImage->bounds.right - sourceImage->bounds.left);
    const int32_t sourceHeight = int16_t(sourceImage->bounds.bottom - sourceImage->bounds.top);
    destWidth = int16_t(destination->bounds.right - destination->bounds.left);
    const int32_t destHeight = int16_t(destination->bounds.bottom - destination->bounds.top);

    // Centre.
    const double nearZero = double(0.01f);
    // The anchor counts only while both offsets are within 0.01 of zero. Otherwise the centre is
    // the destination's middle plus the offsets, and the anchor is ignored.
    if (std::fabs(double(centreOffsetH)) <= nearZero && std::fabs(double(centreOffsetV)) <= nearZero) {
        centreColumn = anchor.h;
        centreRow = anchor.v;
        subPixel = false;
    } else {
        const float exactH = float(destWidth) * 0.5f + centreOffsetH;
        const float exactV = float(destHeight) * 0.5f + centreOffsetV;
        centreColumn = RoundAway(exactH);
        centreRow = RoundAway(exactV);
        // Only mesh sampling keeps the part lost by rounding. A width of 101 with an offset of
        // 0.25 gives 50.75, so the column is 51 and fractionH is -0.25.
        subPixel = meshSampling && !(std::fabs(double(exactH - float(centreColumn))) <= nearZero &&
                                     std::fabs(double(exactV - float(centreRow))) <= nearZero);
        if (subPixel) {
            fractionH = exactH - float(centreColumn);
            fractionV = exactV - float(centreRow);
            compositeOver = false;
        }
    }
    // In field mode one stored row stands for two frame rows, so row 120 becomes 240 here. Columns
    // are never doubled.
    centreRowF = float(centreRow) * (fieldMode ? 2.0f : 1.0f);
    float centreColumnF = float(centreColumn);
    const float frameHeight = float(destHeight) * (fieldMode ? 2.0f : 1.0f);

    if (rotation == 0.0f) {
        if (!MakeMesh(*destination)) {
            GetHost()->ShowOutOfMemoryAlert();
            ok = false;
            return;
        }
    } else {
        const float theta = rotation * kDegToRad;
        const float c = std::cos(theta), s = std::sin(theta);
        // Corners are row, column pairs in frame rows, the same units as centreRowF, so the
        // rotation is not distorted in field mode. A destination 200 wide and 100 high, centred at
        // row 50 and column 100 and turned by 90 degrees, spans about rows -50 to 150 and columns
        // 50 to 150.
        const float corners[4][2] = {{0, 0}, {0, float(destWidth)}, {frameHeight, 0}, {frameHeight, float(destWidth)}};
        float minV = 0, maxV = 0, minH = 0, maxH = 0;
        for (int i = 0; i < 4; ++i) {
            float v = centreRowF + (corners[i][0] - centreRowF) * c - (corners[i][1] - centreColumnF) * s;
            const float h = centreColumnF + (corners[i][1] - centreColumnF) * c + (corners[i][0] - centreRowF) * s;
            // Back from frame rows to field rows, since the work image stores one field too.
            if (fieldMode)
                v *= 0.5f;
            if (i == 0 || v < minV) minV = v;
            if (i == 0 || v > maxV) maxV = v;
            if (i == 0 || h < minH) minH = h;
            if (i == 0 || h > maxH) maxH = h;
        }
        // Rounding goes outwards on every side, plus three spare pixels, so the box never cuts off
        // a rotated corner.
        const int32_t top = FloorInt(minV) - 3, left = FloorInt(minH) - 3;
        const int32_t bottom = CeilInt(maxV) + 3, right = CeilInt(maxH) + 3;
        // The old centre is kept because the light's distance is measured from it below, after the
        // centre has moved.
        const int32_t centreRow0 = centreRow, centreColumn0 = centreColumn;
        workTop = top;
        workLeft = left;
        // The centre becomes relative to the work image's top left corner: with top at -53, row 50
        // becomes 103. centreRowF and centreColumnF must be recomputed with it, or they would
        // still refer to the destination.
        centreRow -= top;
        centreColumn -= left;
        centreColumnF = float(centreColumn);
        centreRowF = float(centreRow) * (fieldMode ? 2.0f : 1.0f);
        // Rect holds 16-bit edges, and the casts below would wrap a larger box into a wrong one.
        // This exit reports through ok alone, with no alert.
        if (top < INT16_MIN || left < INT16_MIN || bottom > INT16_MAX || right > INT16_MAX) {
            ok = false;
            return;
        }
        const Rect grown = {int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
        // A kept block of the last turned render's size: fresh pages would fault in one by one.
        outputWorld = new PixWorld();
        TakeKeptPixels(*outputWorld, grown);
        // The mesh covers the work image here, not the destination. TakeKeptPixels returns nothing
        // that is tested, so missing pixels are found by the null check.
        if (!MakeMesh(*outputWorld) || !outputWorld->pixels) {
            GetHost()->ShowOutOfMemoryAlert();
            ok = false;
            return;
        }
        const float dx = lightX - float(centreColumn0);
        // The vertical distance is doubled to frame rows before it mixes with the horizontal one,
        // and the result is halved again: 10 field rows count as 20.
        const float dy = (lightY - float(centreRow0)) * (fieldMode ? 2.0f : 1.0f);
        lightX = c * dx - s * dy + float(centreColumn);
        lightY = (s * dx + c * dy) * (fieldMode ? 0.5f : 1.0f) + float(centreRow);
        compositeOver = false;
    }

    columns = mesh->cols;
    maxColumn = columns - 1;
    meshRows = mesh->rows;
    const float cropWidth = cropRight - cropLeft;
    cropHeight = cropBottom - cropTop;

    float eLeft = cropLeft, eTop = cropTop, eRight = cropRight, eBottom = cropBottom;
    // These modes blend between the whole source (wrapAmount 0) and the crop (1). With a source
    // width of 400, a crop from 100 to 300 and an amount of 0.5, eLeft is 50 and eRight is 150 +
    // 200 = 350. The other modes use the crop as it is.
    if (tileMode == 0 || tileMode == 3) {
        const float a = wrapAmount;
        eLeft = cropLeft * a;
        eTop = cropTop * a;
        eRight = cropRight * a + (1.0f - a) * float(sourceWidth);
        eBottom = cropBottom * a + (1.0f - a) * float(sourceHeight);
    }
    // True as soon as either dimension differs from the source by more than 0.01.
    const bool cropped = !(std::fabs(double(float(sourceWidth) - cropWidth)) <= nearZero &&
                           std::fabs(double(float(sourceHeight) - cropHeight)) <= nearZero);
    const float uStart = eLeft;
    wrapExtent = sourceWidth;
    // In the example above, (350 - 50) / 400 = 0.75. cropExtent, by contrast, stays the unblended
    // crop width.
    cropRatio = (eRight - eLeft) / float(sourceWidth);
    cropExtent = cropRight - cropLeft;
    float uCentre = float(sourceWidth) * 0.5f, vCentre = float(sourceHeight) * 0.5f;
    if (cropped) {
        uCentre = (eLeft + eRight) * 0.5f;
        vCentre = (eTop + eBottom) * 0.5f;
    }
    vScaleRows = fieldMode ? vScale * 2.0f : vScale;
    vOffsetRows = fieldMode ? vOffset * 2.0f : vOffset;

    // Source positions carry 8 fraction bits. A centre of 200 gives 51200, and with a start of 50
    // (12800) uTileOffset is 38400, the distance from the tile's start to the origin.
    uOrigin = SaturatingTrunc(uCentre * 256.0f);
    uTileOrigin = SaturatingTrunc(uStart * 256.0f);
    uTilePeriod = SaturatingTrunc(cropExtent * 256.0f);
    uTileOffset = uOrigin - uTileOrigin;
    vOrigin = SaturatingTrunc(vCentre * 256.0f);
    // The reciprocal of the scale with 12 fraction bits: a scale of 2 gives 0.5, then 32768, then
    // 2048 after the shift.
    vStep4096 = SaturatingTrunc(float(1.0 / double(vScaleRows)) * 65536.0f) >> 4;
    vOffset256 = SaturatingTrunc(vOffsetRows * 256.0f);

    linearCoeff = NewEffectArray<float>(columns);
    tiltCoeff = NewEffectArray<float>(columns);
    quadCoeff = NewEffectArray<float>(columns);
    if (!linearCoeff || !tiltCoeff || !quadCoeff) {
        GetHost()->ShowOutOfMemoryAlert();
        ok = false;
        return;
    }
    // Entries no stage writes (d = 0) read as 0.
    for (int32_t i = 0; i < columns; ++i)
        linearCoeff[i] = tiltCoeff[i] = quadCoeff[i] = 0.0f;

    // Negative spins are brought to a positive angle: -90 becomes 270. An exact -360 gives 360,
    // not 0, so the upper end is included.
    const float s = spin >= 0.0f ? std::fmod(spin, 360.0f) : 360.0f - std::fmod(-spin, 360.0f);
    const float spinRadians = s * kDegToRad;
    angleOffset = SaturatingTrunc(spinRadians * 65536.0f);

    cosTilt = float(std::cos(double(tilt * kDegToRad)));
    sinTilt = float(std::sin(double(tilt * kDegToRad)));
    // Both carry 16 fraction bits, so an untilted cylinder has a cosine of 65536.
    sinTilt16 = SaturatingTrunc(sinTilt * 65536.0f);
    cosTilt16 = SaturatingTrunc(cosTilt * 65536.0f);
    gArcSinRadians.BuildArcSinRadianTable();

    // An exact comparison: an amount of 0.999 already takes the partial choice. Modes 1 and 3 give
    // the same pair either way.
    const bool whole = wrapAmount == 1.0f;
    switch (tileMode) {
    case 0: meshEdgeMode = whole ? 1 : 0; meshBoundsMode = whole ? 2 : 3; break;
    case 1: meshEdgeMode = 1; meshBoundsMode = 2; break;
    case 2: meshEdgeMode = whole ? 0 : 1; meshBoundsMode = 2; break;
    case 3: meshEdgeMode = 0; meshBoundsMode = 3; break;
    default: meshEdgeMode = whole ? 3 : 0; meshBoundsMode = whole ? 2 : 3; break;
    }
}

// The mesh comes first because the row tables are sized by its rows. On false, anything already
// made stays in the members for the destructor, and the caller raises the alert.
bool CylinderSupport::MakeMesh(const PixWorld& over)
{
    if (!TryAllocationAllowed())
        return false;
    // The map's cells come from the recycled blocks and go back there with it.
    mesh = new (std::nothrow) CoordinateMap(over, 0);
    if (!mesh || !mesh->ok)
        return false;
    rowTables = new (std::nothrow) CylinderRowTables(mesh->rows);
    return rowTables && rowTables->ok;
}

CylinderSupport::~CylinderSupport()
{
    delete[] linearCoeff;
    delete[] tiltCoeff;
    delete[] quadCoeff;
    delete rowTables;
    delete mesh;
    // Free has to come before the delete, while the model still exists.
    if (shadingModel) {
        shadingModel->Free();
        delete shadingModel;
    }
    delete rowShading;
    delete[] columnTable;
    GiveBackRecycledBlock(shadeRows);
    // The pixels go back to the kept store for a later render before the PixWorld that describes
    // them is deleted.
    if (outputWorld != nullptr)
        GiveBackKeptPixels(*outputWorld);
    delete outputWorld;
}
