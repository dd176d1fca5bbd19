/*
 * Prepares one pass that maps a source image onto a sphere: the constructor turns the settings
 * into angles, fixed-point sizes, light levels and tables, and BuildRowSpans works out which
 * columns of each row the sphere's disc touches. The constructor's numbered steps feed each other,
 * so the scales changed by the crop reach the per-degree values after them. Failure is reported
 * through ok, to be read before anything else, since a refused object stops part-way.
 * BuildRowSpans relies on the centre, the crop flag and the rowSpans array from construction.
 * FixedDivisor and SphereRotation hold the integer forms of the radius and the orientation.
 */
#include "mapping/SphereSupport.h"

#include "base/Host.h"
#include "effects/shared/FixedPoint.h"
#include "imaging/RecycledBlocks.h"
#include "imaging/FixedMath.h"
#include "imaging/LookupTables.h"
#include "imaging/PixWorld.h"
#include "imaging/SampledPixWorld.h"
#include "imaging/SineTable.h"
#include "port/TryAllocate.h"
#include "shapes/Matrix4.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const float kDegreesPerRadian = 57.2957763671875f;
const float kRadiansPerDegree = 0.0174532924f;

// Radians to 16.16 degrees, truncated, saturating.
int32_t Degrees16(float radians)
{
    // The degrees are rounded to float first and widened only for the scaling, so the last bits
    // follow float precision. Half a turn comes to about 180 x 65536 = 11796480; from 32768
    // degrees up the result saturates.
    return SaturatingTrunc(double(radians * kDegreesPerRadian) * 65536.0);
}

// Rounded half away from zero, kept to a 16-bit coordinate.
int16_t RoundToShort(float v)
{
    // Negative values are mirrored before the floor, so halves move away from zero on both sides:
    // 2.5 gives 3 and -2.5 gives -3.
    const double r = v < 0.0f ? -std::floor(-double(v) + 0.5) : std::floor(double(v) + 0.5);
    // Clamped while still a double, because converting an out-of-range double to int16_t is
    // undefined. With this argument order a NaN fails both comparisons and comes out as 32000.
    return int16_t(std::max(-32000.0, std::min(32000.0, r)));
}

// Percent to the 8.8 light level: 100 % gives 256.
int32_t LightLevel(float percent)
{
    // The factor lies a little above 2.56 so that truncation cannot fall short: 100 gives 256.5
    // and then 256, 50 gives 128.25 and then 128.
    return int32_t(int16_t(SaturatingTrunc(double(percent * 2.565f))));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// FixedDivisor

void FixedDivisor::Set(int32_t divisor)
{
    // Picks a scale so that Divide gives about a x 65536 / divisor with a band divisor that stays
    // at or below 16384. Divisors of 0 or less, or from 262144 up, are left to FixedDivide.
    mDivisor = divisor;
    mFloat = divisor <= 0 || divisor >= 262144;
    if (divisor > 0 && divisor < 16384) {
        mShift = 16;
        mBandDivisor = divisor;
    } else if (divisor > 0 && divisor < 65536) {
        mShift = 14;
        // A quarter of the divisor goes with a quarter of the scale: 20000 gives 5000, and a x
        // 16384 / 5000 equals a x 65536 / 20000. Rounding up means that a divisor which is no
        // multiple of 4 gives a quotient slightly nearer zero, never larger.
        mBandDivisor = (divisor + 3) >> 2;
    } else if (!mFloat) {
        mShift = 12;
        // The same with sixteenths: 100000 gives 6250 against a scale of 4096.
        mBandDivisor = (divisor + 15) >> 4;
    }
    // With mFloat set, mBandDivisor still holds its earlier value here; Divide returns before it
    // reads mBand in that case.
    mBand.Set(mBandDivisor);
}

int32_t FixedDivisor::Divide(int32_t a) const
{
    if (mFloat)
        return FixedDivide(a, mDivisor);
    // Multiplied rather than shifted, since a may be negative. An int32 times 2^16 needs at most
    // 48 bits, so the product cannot overflow.
    const int64_t q = mBand.Divide(int64_t(a) * (int64_t(1) << mShift));
    // Small divisors push the quotient past 32 bits: 2^30 over 1 gives 2^46, held at INT32_MAX.
    return q > INT32_MAX ? INT32_MAX : (q < INT32_MIN ? INT32_MIN : int32_t(q));
}

// ---------------------------------------------------------------------------------------------
// SphereRotation

SphereRotation::SphereRotation(float x, float y, float z)
{
    // The order decides the result, as rotations do not commute. Each turn multiplies what matrix
    // already holds, so the identity comes first; the turns leave fixed alone, so UpdateFixed
    // comes last.
    SetIdentity();
    RotateX(x);
    RotateY(y);
    RotateZ(z);
    UpdateFixed();
}

void SphereRotation::SetIdentity()
{
    // Indices 0, 4 and 8 are the diagonal of the row-by-row 3 x 3 matrix. fixed is not touched.
    for (int k = 0; k < 9; ++k)
        matrix[k] = (k % 4) == 0 ? 1.0f : 0.0f;
}

namespace {

void Coefficients(float degrees, float& c, float& s)
{
    // Pi here is its float value widened to double, so 90 degrees gives a cosine of about -4.4e-8
    // rather than 0. UpdateFixed truncates such a remainder to 0.
    const double a = double(degrees) * 3.1415927410125732 / 180.0;
    c = float(std::cos(a));
    s = float(std::sin(a));
}

}  // namespace

void SphereRotation::RotateX(float degrees)
{
    float c, s;
    Coefficients(degrees, c, s);
    // Multiplies from the right, mixing columns 1 and 2 of each row. Both old values are copied
    // first because the second line still needs the one the first overwrites. From the identity,
    // 90 degrees turns row 1 into about (0, 0, 1) and row 2 into (0, -1, 0).
    for (int r = 0; r < 3; ++r) {
        float* m = matrix + 3 * r;
        const float y = m[1], z = m[2];
        m[1] = c * y - s * z;
        m[2] = s * y + c * z;
    }
}

void SphereRotation::RotateY(float degrees)
{
    float c, s;
    Coefficients(degrees, c, s);
    // Columns 0 and 2, with the sine's signs the other way round from RotateX: 90 degrees turns
    // row 0 of the identity into about (0, 0, -1).
    for (int r = 0; r < 3; ++r) {
        float* m = matrix + 3 * r;
        const float x = m[0], z = m[2];
        m[0] = c * x + s * z;
        m[2] = c * z - s * x;
    }
}

void SphereRotation::RotateZ(float degrees)
{
    float c, s;
    Coefficients(degrees, c, s);
    // Columns 0 and 1: 90 degrees turns row 0 of the identity into about (0, 1, 0).
    for (int r = 0; r < 3; ++r) {
        float* m = matrix + 3 * r;
        const float x = m[0], y = m[1];
        m[0] = c * x - s * y;
        m[1] = s * x + c * y;
    }
}

// Has to follow any change to matrix, or fixed keeps the previous orientation. 1.0 becomes 65536.
void SphereRotation::UpdateFixed()
{
    for (int k = 0; k < 9; ++k)
        fixed[k] = SaturatingTrunc(double(matrix[k] * 65536.0f));
}

// ---------------------------------------------------------------------------------------------
// SphereSupport

SphereSupport::SphereSupport(Host* host, SampledPixWorld* sampler_, float sphereRadius_, float viewDistance_,
                             int32_t destHeight_, int32_t destWidth_, int32_t sourceHeight_, int32_t sourceWidth_,
                             float screenRadius_, uint8_t backPass_, Point imageCentre_, uint8_t bestQuality_,
                             float wrapFraction_, float angleA_, float angleB_, float verticalScale,
                             float horizontalScale, uint8_t wrapMode_, uint8_t samplerMode_, PixWorld* source_,
                             float tumble, float rotate, float spin, float ambient, float diffuse, float specular,
                             uint32_t lightColour_, float lightX_, float lightY_, float lightZ_,
                             float falloffExponent_, uint8_t specularMode_, float offsetX_, float offsetY_,
                             float stretch_, float cropLeft_, float cropTop_, float cropRight_, float cropBottom_,
                             int32_t, PixWorld* destination_, uint8_t composite_, int32_t opacity_, uint8_t,
                             int32_t)
    : HostDependent(host)
{
    // 1. Scalars.
    sampler = sampler_;
    sphereRadius = sphereRadius_;
    viewDistance = viewDistance_;
    destHeight = destHeight_;
    destWidth = destWidth_;
    sourceHeight = sourceHeight_;
    sourceWidth = sourceWidth_;
    screenRadius = screenRadius_;
    backPass = backPass_;
    imageCentre = imageCentre_;
    bestQuality = bestQuality_;
    wrapFraction = wrapFraction_;
    angleA = angleA_;
    angleB = angleB_;
    pixelsPerRadianY = verticalScale;
    pixelsPerRadianX = horizontalScale;
    wrapMode = wrapMode_;
    samplerMode = samplerMode_;
    source = source_;
    lightColour = lightColour_;
    lightX = lightX_;
    lightY = lightY_;
    lightZ = lightZ_;
    falloffExponent = falloffExponent_;
    specularMode = specularMode_;
    offsetX = offsetX_;
    offsetY = offsetY_;
    stretch = stretch_;
    cropLeft = cropLeft_;
    cropTop = cropTop_;
    cropRight = cropRight_;
    cropBottom = cropBottom_;
    destination = destination_;
    composite = composite_;
    // Only the low 16 bits count, read as a signed value.
    opacity = int32_t(int16_t(opacity_));
    fieldRendering = host->IsFieldRendering() ? 1 : 0;
    // Taken as good until a step below clears it.
    ok = 1;

    // 2. Lighting.
    lightingOn = (ambient == 100.0f && diffuse == 0.0f && specular == 0.0f) ? 0 : 1;
    // The back pass gets no diffuse or specular light, though lightingOn may still be set for it
    // by the ambient level.
    shadingOn = (!backPass && (diffuse != 0.0f || specular != 0.0f)) ? 1 : 0;

    // 3. Mesh size.
    const int32_t W = destWidth, H = destHeight;
    // Vertices sit on pixel corners, one more than the pixels each way: 640 x 480 pixels need 641
    // x 481 vertices. Column W and row H are therefore valid indices.
    meshColumns = W + 1;
    meshRows = H + 1;
    lastColumn = W;
    lastRowIndex = H;

    // The tables below are indexed by these sizes: images that disagree with them are refused.
    if (W < 0 || H < 0 || sourceWidth <= 0 || sourceHeight <= 0 || destination == nullptr ||
        destination->Width() != W || destination->Height() != H || source == nullptr ||
        source->Width() < sourceWidth || source->Height() < sourceHeight || sampler == nullptr) {
        ok = 0;
        return;
    }

    // 4. Row spans; the program-wide tables.
    rowSpans = TryNewArray<SphereRowSpan>(size_t(H) + 1);
    // One entry for each vertex row 0 to H, the last included: BuildRowSpans clears and reads row
    // H too.
    if (rowSpans == nullptr) {
        host->ShowOutOfMemoryAlert();
        ok = 0;
        return;
    }
    gArcTanTable.BuildArcTanTable();
    gArcCosTable.BuildArcCosTable();
    BuildSineTable(gSineTable, false);

    // 5. The mesh: cleared where it is read once the row spans are known (the resample step reads
    // a few vertices beyond the mapped ones).
    mesh = TryNew<CoordinateMap>(*destination, uint8_t(0));
    // The dimensions are checked as well, since the mesh is indexed by meshRows and meshColumns.
    if (mesh == nullptr || !mesh->ok || mesh->rows != meshRows || mesh->cols != meshColumns) {
        host->ShowOutOfMemoryAlert();
        ok = 0;
        return;
    }

    // 6. The light grid: cleared where it is read once the row spans are known.
    if (lightingOn) {
        // Widened before the product, which could exceed an int32 for a large frame.
        const size_t cells = size_t(meshColumns) * size_t(meshRows);
        lightGrid = TakeRecycledArray<LightCell>(int64_t(cells));
        if (lightGrid == nullptr) {
            host->ShowOutOfMemoryAlert();
            ok = 0;
            return;
        }
    }

    // 7.
    imageCentre2 = Point{int16_t(imageCentre.v * 2), int16_t(imageCentre.h * 2)};
    // Set for whatever mode is neither kWrapAround nor kWrapOnce; step 14 then applies the crop at
    // full strength.
    openWrap = (wrapMode != kWrapAround && wrapMode != kWrapOnce) ? 1 : 0;
    // kWrapOnce never counts as full, even at a fraction of 1; kWrapTile does at any fraction.
    fullWrap = ((wrapFraction == 1.0f || wrapMode == kWrapTile) && wrapMode != kWrapOnce) ? 1 : 0;

    // 8. Symmetry of the rotation.
    if (rotate == 0.0f && tumble == 0.0f)
        symmetryClass = spin == 0.0f ? 0 : 1;
    else if (spin == 0.0f && tumble == 0.0f)
        symmetryClass = 3;
    else if (spin == 0.0f && rotate == 0.0f)
        symmetryClass = 2;
    else
        symmetryClass = 4;

    // 9.
    partialWrap = wrapFraction < 1.0f ? 1 : 0;
    partialOpenWrap = (partialWrap && openWrap) ? 1 : 0;
    aroundMode = wrapMode == kWrapAround ? 1 : 0;

    // 10. Angles.
    const float tilt = 90.0f + tumble;
    const float spinAngle = aroundMode ? 90.0f + spin : 180.0f + spin;
    // In degrees this is 270 minus spinAngle in both modes: 180 - spin against 90 + spin, and 90 -
    // spin against 180 + spin. A change to one line needs the matching change in the other.
    spinBase = (aroundMode ? 180.0f - spin : 90.0f - spin) * kRadiansPerDegree;
    spinBaseDouble = 2.0f * spinBase;
    spinBase16 = Degrees16(spinBase);
    spinBaseDouble16 = Degrees16(spinBaseDouble);

    // 11. Orientation.
    Rect bounds;
    destination->GetBounds(&bounds);
    try {
        // An exception from the construction is turned into null, so both kinds of failure end in
        // the same alert. The SphereRotation below takes the same three angles and has to keep
        // matching this matrix.
        viewMatrix = TryNew<Matrix4>(host, tilt, rotate, spinAngle, bounds);
    } catch (...) {
        viewMatrix = nullptr;
    }
    rotation = TryNew<SphereRotation>(tilt, rotate, spinAngle);
    if (viewMatrix == nullptr || rotation == nullptr) {
        host->ShowOutOfMemoryAlert();
        ok = 0;
        return;
    }

    // 12.
    radiusMargin = sphereRadius * 1.0010000467f;
    // A radius of 100 becomes 100.1 with the margin, and 25625 in 24.8. FixedDivisor then takes
    // its middle band with 25628 / 4 = 6407; radii from about 1023 up reach 262144 and go through
    // FixedDivide.
    radius24 = SaturatingTrunc(double(radiusMargin * 256.0f));
    radiusDivisor.Set(radius24);

    // 13. Centre.
    centredMode = (std::fabs(offsetX) <= 0.01f && std::fabs(offsetY) <= 0.01f && (W & 1) == 0 && (H & 1) == 0 &&
                   sourceHeight == H && sourceWidth == W)
                      ? 1
                      : 0;
    if (centredMode) {
        centre = imageCentre;
        subPixelCentre = 0;
    } else {
        // With W = 101 and no offset the centre is 50.5 and rounds to column 51. Best quality
        // keeps the remaining -0.5 in centreFractionX; otherwise centreX is moved onto 51.
        centreX = float(W) * 0.5f + offsetX;
        centreY = float(H) * 0.5f + offsetY;
        // Point takes the vertical coordinate first.
        centre = Point{RoundToShort(centreY), RoundToShort(centreX)};
        const float cx = float(centre.h), cy = float(centre.v);
        subPixelCentre = (bestQuality && (std::fabs(centreX - cx) > 0.01f || std::fabs(centreY - cy) > 0.01f)) ? 1 : 0;
        if (subPixelCentre) {
            centreFractionX = centreX - cx;
            centreFractionY = centreY - cy;
            // A sub-pixel centre overrides the caller's composite setting.
            composite = 0;
        } else {
            centreX = cx;
            centreY = cy;
        }
        // A centre away from the exact middle cancels the symmetry found in step 8, whatever the
        // angles.
        symmetryClass = 4;
    }

    // 14. Crop.
    cropWidth = cropRight - cropLeft;
    cropHeight = cropBottom - cropTop;
    cropWidth24 = SaturatingTrunc(double(cropWidth * 256.0f));
    cropHeight24 = SaturatingTrunc(double(cropHeight * 256.0f));
    // The share of the source that the crop keeps. The size check above has ruled out a zero
    // divisor.
    const float fx = (cropRight - cropLeft) / float(sourceWidth);
    const float fy = (cropBottom - cropTop) / float(sourceHeight);
    if (!openWrap) {
        // Blends from no crop to full crop by wrapFraction: with half the width kept and a
        // fraction of 0.5 the scale is multiplied by 0.75, with a fraction of 0 by 1. Steps 15 and
        // 17 read the scaled values, so this has to come before them.
        pixelsPerRadianX *= fx * wrapFraction + 1.0f - wrapFraction;
        pixelsPerRadianY *= fy * wrapFraction + 1.0f - wrapFraction;
        mapLeft = cropLeft * wrapFraction;
        mapTop = cropTop * wrapFraction;
    } else {
        pixelsPerRadianX *= fx;
        pixelsPerRadianY *= fy;
        mapLeft = cropLeft;
        mapTop = cropTop;
    }

    // 15. Fixed-point copies.
    cropTopInt = SaturatingTrunc(cropTop);
    cropLeftInt = SaturatingTrunc(cropLeft);
    cropBottomInt = SaturatingTrunc(cropBottom);
    cropRightInt = SaturatingTrunc(cropRight);
    cropLeft24 = To24(cropLeft);
    cropTop24 = To24(cropTop);
    cropRight24 = To24(cropRight);
    cropBottom24 = To24(cropBottom);
    mapLeft24 = To24(mapLeft);
    mapTop24 = To24(mapTop);
    sourceWidth24 = SaturatingTrunc(double(float(sourceWidth) * 256.0f));
    sourceHalfWidth24 = sourceWidth24 / 2;
    sourceHeight24 = SaturatingTrunc(double(float(sourceHeight) * 256.0f));
    // The largest 24.8 coordinate still inside the source: a width of 640 gives 163840 and a last
    // value of 163839.
    sourceWidth24Last = sourceWidth24 - 1;
    sourceHeight24Last = sourceHeight24 - 1;
    cropRight24Last = cropRight24 - 1;
    cropBottom24Last = cropBottom24 - 1;
    pixelsPerDegreeY16 = SaturatingTrunc(double(pixelsPerRadianY * 0.01745329238f * 65536.0f));
    pixelsPerDegreeX16 = SaturatingTrunc(double(pixelsPerRadianX * 0.01745329238f * 65536.0f));
    // Top plus bottom: subtracting a row from this sum reflects it about the crop's middle.
    cropRowSum24 = cropTop24 + cropBottom24;
    cropColumnSum24 = cropRight24 + cropLeft24;
    angleA16 = Degrees16(angleA);
    angleB16 = Degrees16(angleB);

    // 16.
    cropEmpty = (cropTop >= cropBottom || cropLeft >= cropRight) ? 1 : 0;
    // Compares sizes with a tolerance of a hundredth of a pixel.
    cropDiffers = (std::fabs(cropWidth - float(sourceWidth)) > 0.01f ||
                   std::fabs(cropHeight - float(sourceHeight)) > 0.01f)
                      ? 1
                      : 0;
    // Classes 2 and 3 survive a crop; 0 and 1 do not. This follows steps 8 and 13, which both set
    // the class.
    if (cropDiffers && symmetryClass <= 1)
        symmetryClass = 4;

    // 17.
    cropAngleX = cropWidth / pixelsPerRadianX;
    // With openWrap the crop cancels out, as step 14 scaled the divisor by the same share: 320 of
    // 640 pixels at 100 per radian gives 320 / 50 = 6.4, the same as 640 / 100.
    cropAngleY = cropHeight / pixelsPerRadianY;
    cropAngleX16 = Degrees16(cropAngleX);
    cropAngleY16 = Degrees16(cropAngleY);

    // 18. Light.
    if (lightingOn) {
        const float cx = float(centre.h), cy = float(centre.v);
        // With field rendering one row stands for two, so vertical distances are doubled to match
        // the horizontal ones.
        const float fieldScale = fieldRendering ? 2.0f : 1.0f;
        lightVector[0] = cx - lightX;
        lightVector[1] = (cy - lightY) * fieldScale;
        lightVector[2] = lightZ + sphereRadius;
        viewVector[0] = cx - float(imageCentre.h);
        viewVector[1] = (cy - float(imageCentre.v)) * fieldScale;
        viewVector[2] = viewDistance;
        lightVectorLength = float(std::sqrt(double(lightVector[0] * lightVector[0] + lightVector[1] * lightVector[1] +
                                                   lightVector[2] * lightVector[2])));
        viewVectorLength = float(std::sqrt(double(viewVector[0] * viewVector[0] + viewVector[1] * viewVector[1] +
                                                  viewVector[2] * viewVector[2])));
        ambientLevel = LightLevel(ambient);
        // The back pass keeps its ambient level only.
        diffuseLevel = backPass ? 0 : LightLevel(diffuse);
        specularLevel = backPass ? 0 : LightLevel(specular);
        // Lighting on needs its record: without it the pass is not drawn.
        light = TryNew<RowShading>();
        if (light == nullptr) {
            host->ShowOutOfMemoryAlert();
            ok = 0;
            return;
        }
        // Fed with the levels rather than the percentages, so a percentage that truncates to level
        // 0 switches its term off.
        light->Set(ambientLevel, diffuseLevel > 0, specularLevel > 0, lightColour, specularMode == 1);
        // Without a specular level no curve is made; the point shading takes a null curve as no
        // highlight.
        if (specularLevel != 0) {
            specularCurve = TryNew<SpecularCurve>();
            if (specularCurve == nullptr) {
                host->ShowOutOfMemoryAlert();
                ok = 0;
            } else {
                // Entry i is the fall-off at a cosine of i / 100. With an exponent of 2, entry 50
                // is 0.25 x 65536 = 16384, so a specular level of 256 gives a highlight of 64. The
                // entries past 100 serve cosines that rounding lifts above 1, and the blend's last
                // pair is 108 and 109. The cap at 1 holds entries within 0 to 65536, inside the
                // range CurveBlendEight handles in 32 bits.
                for (int i = 0; i < 110; ++i) {
                    const float p = float(std::pow(double(i) * 0.01, double(falloffExponent)));
                    specularCurve->entry[i] = SaturatingTrunc(double(65536.0f * std::min(1.0f, p)));
                }
            }
        }
    }

    // 19. The columns mirror-symmetric about the centre.
    if (!centredMode) {
        // Column x mirrors to 2 cx - x, and the range holds the columns whose partner is also in
        // the frame. With W = 640, a centre at 400 gives 160 to 640 and one at 250 gives 0 to 500.
        const int32_t cx = centre.h;
        if (cx > imageCentre.h) {
            mirrorLastColumn = W;
            mirrorFirstColumn = 2 * cx - W;
        } else {
            mirrorFirstColumn = 0;
            mirrorLastColumn = 2 * cx;
        }
    }

    // 20.
    gArcCosTable.BuildArcCosTable();
    gArcTanTable.BuildArcTanTable();
    // Reached only if no step above returned early; a specular curve that could not be allocated
    // still gets here, with ok at 0.
    gArcTanDegrees16.BuildArcTanDegreeTable16();
    gArcCosDegrees.BuildArcCosDegreeTable();
}

SphereSupport::~SphereSupport()
{
    // Taken with TakeRecycledArray, so it goes back to the recycled blocks and must not be
    // deleted.
    GiveBackRecycledBlock(lightGrid);
    delete[] rowSpans;
    delete viewMatrix;
    delete rotation;
    delete specularCurve;
    delete mesh;
    delete light;
    GiveBackRecycledBlock(surfacePoints);
}

// Each step reads the disc limits of step 4, including those of neighbouring rows, so the order
// matters. screenRadiusSquared is not assigned by the constructor above and has to be set before
// the call.
void SphereSupport::BuildRowSpans()
{
    const int32_t W = destWidth, H = destHeight;
    const int32_t cy = centre.v, cx = centre.h;
    // With field rendering the disc covers half as many rows. screenRadiusSquared stays in full
    // units, which is why step 4 doubles dy: at radius 100 the row 50 from the centre counts as
    // 100 away and has a half-width of 0.
    float r = screenRadius;
    if (fieldRendering)
        r *= 0.5f;
    const bool best = bestQuality != 0;

    // 1.
    const int32_t reach = SaturatingTrunc(r);
    firstRow = std::max<int32_t>(0, cy - reach);
    // Tested before truncating, since -0.5 would truncate to 0 and make a disc above the frame
    // seem to touch row 0.
    lastRow = (float(cy) + r < 0.0f) ? -1 : SaturatingTrunc(float(cy) + r);
    lastRow = std::min(lastRow, H);

    // 2.
    for (int32_t y = 0; y <= H; ++y) {
        // Only the flags are cleared; the column limits keep old values, so a reader must check
        // the flags first.
        rowSpans[y].visible = 0;
        rowSpans[y].needsVertices = 0;
        rowSpans[y].interior = 0;
    }

    // 3. A disc of no size (or not a number) covers nothing.
    if (firstRow >= H || lastRow < 0 || cropEmpty || !(r > 0.0f))
        return;

    // 4. Disc spans.
    for (int32_t y = firstRow; y <= lastRow; ++y) {
        SphereRowSpan& s = rowSpans[y];
        s.visible = 1;
        s.interior = 1;
        double dy = std::abs(y - cy);
        if (fieldRendering)
            dy *= 2.0;
        // Held at 0 so that a row just beyond the radius gives a half-width of 0 instead of a NaN.
        const double h = std::sqrt(std::max(0.0, double(screenRadiusSquared) - dy * dy));
        // A radius far beyond the frame still gives spans that fit an int32.
        s.discLeft = SaturatingTrunc(double(cx) - std::trunc(h));
        s.discRight = SaturatingTrunc(double(cx) + h);
        // Elsewhere discLeft may stay negative; a later user has to clamp it, as step 7 does for
        // meshFirst.
        if (centredMode)
            s.discLeft = std::max<int32_t>(s.discLeft, 0);
        s.discRight = std::min(s.discRight, W);
        // The disc lies wholly beside the frame on this row. Its limits remain stored, but the row
        // counts as neither visible nor interior.
        if (s.discRight < s.discLeft || s.discRight < 0 || s.discLeft > W + 1) {
            s.visible = 0;
            s.interior = 0;
        }
    }

    // 5. Margin rows.
    if (firstRow > 0 && rowSpans[firstRow].visible) {
        SphereRowSpan& m = rowSpans[firstRow - 1];
        const SphereRowSpan& s = rowSpans[firstRow];
        m.visible = 1;
        m.interior = 0;
        // The margin row has one band, a column wider each side than the disc row next to it: a
        // disc of 40 to 60 gives 39 to 61, with outerRight at 62. innerRight is not written here.
        m.outerLeft = s.discLeft - 1;
        m.innerLeft = std::min(s.discRight + 1, W);
        m.outerRight = std::min(m.innerLeft + 1, W);
    }
    if (lastRow < H && rowSpans[lastRow].visible) {
        SphereRowSpan& m = rowSpans[lastRow + 1];
        const SphereRowSpan& s = rowSpans[lastRow];
        m.visible = 1;
        m.interior = 0;
        m.outerLeft = s.discLeft - 1;
        m.innerLeft = std::min(s.discRight + 1, W);
        m.outerRight = std::min(m.innerLeft + 1, W);
        // In best quality this row is not drawn itself; it only supplies the lower vertices for
        // the mesh cells of lastRow.
        if (best) {
            m.visible = 0;
            m.needsVertices = 1;
        }
    }

    // 6. Draft bands.
    for (int32_t y = firstRow; y <= lastRow; ++y) {
        SphereRowSpan& s = rowSpans[y];
        // The next row towards the centre, where the disc is at least as wide.
        const int32_t n = y < cy ? y + 1 : y - 1;
        // The centre row has no wider neighbour, and with a centre outside the frame the neighbour
        // may not exist. Equal limits leave both edge bands empty.
        if (y == cy || n < 0 || n > H) {
            s.outerLeft = s.innerLeft = s.discLeft - 1;
            s.innerRight = s.outerRight = s.discRight + 1;
        } else {
            const SphereRowSpan& ns = rowSpans[n];
            // The edge bands reach out to the wider neighbour: a disc of 40 to 60 beside one of 38
            // to 62 gives 37 to 39 on the left and 61 to 63 on the right.
            s.outerLeft = ns.discLeft - 1;
            s.innerLeft = s.discLeft - 1;
            s.innerRight = s.discRight + 1;
            s.outerRight = std::min(ns.discRight + 1, W);
            if (best && ns.visible)
                s.needsVertices = 1;
        }
    }

    // 7. Mesh bands.
    if (best) {
        // A mesh row spans vertex rows y and y + 1. It therefore starts at the upper margin row
        // and stops at H - 1, so that y + 1 stays inside the array.
        const int32_t from = std::max<int32_t>(firstRow - 1, 0);
        const int32_t to = std::min<int32_t>(lastRow, H - 1);
        for (int32_t y = from; y <= to; ++y) {
            SphereRowSpan& s = rowSpans[y];
            const SphereRowSpan& n = rowSpans[y + 1];
            const bool yIn = s.interior != 0, nIn = n.interior != 0;
            // Two bands need a disc more than one column wide on both rows. Discs of 40 to 60 and
            // 38 to 62 give meshFirst 37, meshLeftEnd 40, meshRightStart 60 and meshEnd 63;
            // columns 40 to 60 lie in the disc on both rows.
            if (yIn && nIn && s.discLeft != s.discRight && n.discLeft != n.discRight) {
                s.visible = 1;
                s.meshTwoBands = 1;
                s.meshLeftEnd = std::max(s.discLeft, n.discLeft);
                s.meshRightStart = std::min(s.discRight, n.discRight);
                s.meshFirst = std::min(s.discLeft, n.discLeft) - 1;
                s.meshEnd = std::min(std::max(s.discRight, n.discRight) + 1, W);
            } else {
                s.meshTwoBands = 0;
                if (nIn && !yIn) {
                    s.meshFirst = n.discLeft - 1;
                    s.meshEnd = n.discRight + 1;
                } else if (!nIn && !yIn) {
                    // Neither row meets the disc, so no cells are drawn and step 8 requests no
                    // vertices below on its account.
                    s.visible = 0;
                } else if (yIn && nIn) {
                    s.meshFirst = std::min(s.discLeft, n.discLeft) - 1;
                    s.meshEnd = std::max(s.discRight, n.discRight) + 1;
                } else {
                    s.meshFirst = s.discLeft - 1;
                    s.meshEnd = s.discRight + 1;
                }
                // A single band: the left one runs the whole width. meshRightStart is not written,
                // so it may be read only when meshTwoBands is set.
                s.meshLeftEnd = s.meshEnd;
            }
            s.meshFirst = std::max<int32_t>(s.meshFirst, 0);
        }
        // 8.
        for (int32_t y = 1; y <= H; ++y)
            if (rowSpans[y - 1].visible)
                rowSpans[y].needsVertices = 1;
    }
}
