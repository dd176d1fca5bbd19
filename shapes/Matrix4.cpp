/*
 * Builds a 4 by 4 transform by appending steps, and projects points through a camera onto the
 * image. Points are row vectors, so each step takes effect after those already in the matrix, and
 * the translation sits in row 3. Work is done in square pixels at full frame height: Reset scales
 * by the pixel aspect first, and ProjectVector undoes the aspect and the field doubling last.
 * SetFromParams composes onto the matrix already held but replaces the camera, and the projections
 * only read both.
 */
#include "shapes/Matrix4.h"
#include "engine/KeyFrame.h"
#include "base/Host.h"
#include "imaging/PixWorld.h"
#include <cmath>

namespace {

// Parameter ids of the transform and camera.
enum : int32_t {
    kParamScaleX = 1, kParamScaleY = 2, kParamPositionX = 4, kParamPositionY = 5,
    kParamRotate = 6, kParamTumble = 7, kParamSpin = 8, kParamPivotX = 9, kParamPivotY = 10,
    kParamPivotZ = 18, kParamDepth = 19, kParamPositionZ = 20,
    kParamCameraX = 40, kParamCameraY = 41, kParamCameraZ = 42
};

// Parameter behind each accumulated value, in the order of Matrix4::Accumulated.
const int32_t kAccumulatedParams[Matrix4::kAccumulatedCount] = {
    kParamScaleX, kParamScaleY, kParamPositionX, kParamPositionY, kParamPositionZ,
    kParamTumble, kParamSpin, kParamRotate, kParamPivotX, kParamPivotY, kParamPivotZ
};

void RotationCoefficients(float degrees, float& c, float& s)
{
    // Single-precision pi, widened, keeps the angles of stored effects landing where they always did.
    const double a = double(degrees) * double(3.14159274f) * (1.0 / 180.0);
    c = float(std::cos(a));
    s = float(std::sin(a));
}

// Halves away from zero, to 1/256 of a pixel.
float RoundToSubpixel(float value)
{
    // 1.3 becomes 332.8, then 333.3, truncated to 333 and so 1.30078125; -1.3 gives the exact
    // mirror, because the half is added away from zero before truncating.
    float q = value * 256.0f;
    q = q > 0.0f ? q + 0.5f : q - 0.5f;
    return std::trunc(q) / 256.0f;
}

void GetFrameSize(Host* host, float& width, float& height)
{
    Rect bounds;
    host->GetFrameWorld()->GetBounds(&bounds);
    width = float(bounds.right - bounds.left);
    height = float(bounds.bottom - bounds.top);
}

} // namespace

Matrix4::Matrix4(Host* host) : HostDependent(host)
{
    mPixelAspect = host->GetPixelAspect();
    mInverseAspect = 1.0f / mPixelAspect;
    // Must precede the camera's row, which uses mFieldScale.
    SetFieldValues();
    float width, height;
    GetFrameSize(host, width, height);
    mCameraH = width * 0.5f;
    mCameraV = mFieldScale * height * 0.5f;
    mCameraDistance = width * 0.5f;
    Reset();
}

Matrix4::Matrix4(Host* host, float angleX, float angleY, float angleZ, const Rect& bounds)
    : HostDependent(host)
{
    // Sets the aspect to 1 before Reset reads it, so the matrix starts as the identity.
    SetAngleCamera(bounds, 0.0f);
    Reset();
    RotateX(angleX);
    RotateY(angleY);
    RotateZ(angleZ);
}

Matrix4::Matrix4(Host* host, float angleX, float angleY, float angleZ, const Rect& bounds,
                 float offsetX, float offsetY, float offsetZ)
    : HostDependent(host)
{
    SetAngleCamera(bounds, offsetZ);
    Reset();
    // These three moves add up to (-offsetX, -offsetY, 0), apart from rounding. The rotations
    // therefore turn about (offsetX, offsetY, 0), and the last move puts that point back and
    // pushes it offsetZ deeper.
    Translate(-offsetX, -offsetY, 0.0f);
    Translate(offsetX, offsetY, offsetZ);
    Translate(-offsetX, -offsetY, -offsetZ);
    RotateX(angleX);
    RotateY(angleY);
    RotateZ(angleZ);
    Translate(offsetX, offsetY, offsetZ);
}

void Matrix4::SetFieldValues()
{
    mFields = GetHost()->IsFieldRendering();
    // A field has half the frame's rows: heights are doubled on the way in and projected rows
    // halved on the way out, so the two factors must stay reciprocal.
    mFieldScale = mFields ? 2.0f : 1.0f;
    mFieldFactor = mFields ? 0.5f : 1.0f;
}

void Matrix4::SetAngleCamera(const Rect& bounds, float extraDistance)
{
    mPixelAspect = 1.0f;
    mInverseAspect = 1.0f;
    SetFieldValues();
    const float width = float(bounds.right - bounds.left);
    const float height = float(bounds.bottom - bounds.top);
    mCameraH = width * 0.5f;
    mCameraV = height * 0.5f;
    mCameraDistance = width * 2.0f + extraDistance;
}

void Matrix4::Reset()
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            mMatrix[r][c] = r == c ? 1.0f : 0.0f;
    // Image points arrive in host pixels; rotations must happen in square-pixel units.
    Scale(mPixelAspect, 1.0f, mPixelAspect);
    // Starting from the defaults lets SetFromParams add only each value's departure from its
    // default.
    for (int i = 0; i < kAccumulatedCount; ++i)
        mAccumulated[i] = GetDefault(kAccumulatedParams[i]);
}

void Matrix4::SetFromParams(KeyFrame& values, bool centreDepth)
{
    float frameWidth, frameHeight;
    GetFrameSize(GetHost(), frameWidth, frameHeight);
    const float wa = frameWidth * mPixelAspect;
    const float hf = frameHeight * mFieldScale;

    const float scaleX = values.GetFloatValue(kParamScaleX);
    const float scaleY = values.GetFloatValue(kParamScaleY);
    const float sx = scaleX * 0.01f;
    const float sy = scaleY * 0.01f;
    // Positions and pivots are fractions of the frame: 0.5 across a 720-wide frame of aspect 1 is
    // 360.
    const float tx = values.GetFloatValue(kParamPositionX) * wa;
    const float ty = values.GetFloatValue(kParamPositionY) * hf;
    const float tz = values.GetFloatValue(kParamPositionZ) * wa;
    const float px = values.GetFloatValue(kParamPivotX) * wa;
    const float py = values.GetFloatValue(kParamPivotY) * hf;
    float pz;
    // Read after Pivot X so a frame that evaluates lazily has the pivot's own lock at hand.
    if (values.IsLocked(kParamPivotX))
        pz = tz + (centreDepth ? values.GetFloatValue(kParamDepth) * wa * 0.005f : 0.0f);
    else
        pz = values.GetFloatValue(kParamPivotZ) * wa;

    mCameraH = values.GetFloatValue(kParamCameraX) * wa;
    mCameraV = values.GetFloatValue(kParamCameraY) * hf;
    mCameraDistance = values.GetFloatValue(kParamCameraZ) * wa;

    // The frame's centre goes to the origin first so that scaling is about the centre, and then to
    // its position. The rotations follow, bracketed by the pivot moves so that they turn about the
    // pivot.
    Translate(-wa * 0.5f, -hf * 0.5f, 0.0f);
    Scale(sx, sy, 1.0f);
    Translate(tx, ty, tz);
    Translate(-px, -py, -pz);
    RotateX(values.GetFloatValue(kParamTumble));
    RotateY(values.GetFloatValue(kParamSpin));
    RotateZ(values.GetFloatValue(kParamRotate));
    Translate(px, py, pz);

    // Scales compound as factors: a held 100 followed by a scale of 50 gives 50.
    mAccumulated[kScaleX] *= scaleX * 0.01f;
    mAccumulated[kScaleY] *= scaleY * 0.01f;
    for (int i = kPositionX; i < kAccumulatedCount; ++i) {
        const int32_t id = kAccumulatedParams[i];
        // Other values add up as offsets from the default: with a default of 0.5, values 0.7 and
        // then 0.6 give 0.7 and then 0.8.
        mAccumulated[i] = mAccumulated[i] - (GetDefault(id) - values.GetFloatValue(id));
    }
}

void Matrix4::Scale(float sx, float sy, float sz)
{
    for (int r = 0; r < 4; ++r) {
        mMatrix[r][0] *= sx;
        mMatrix[r][1] *= sy;
        mMatrix[r][2] *= sz;
    }
}

void Matrix4::Translate(float tx, float ty, float tz)
{
    for (int r = 0; r < 4; ++r) {
        // Weighted by column 3, which Reset leaves as 0, 0, 0, 1 and no step here changes, so in
        // effect only row 3 moves.
        mMatrix[r][0] += mMatrix[r][3] * tx;
        mMatrix[r][1] += mMatrix[r][3] * ty;
        mMatrix[r][2] += mMatrix[r][3] * tz;
    }
}

void Matrix4::RotateX(float degrees)
{
    float c, s;
    RotationCoefficients(degrees, c, s);
    for (int r = 0; r < 4; ++r) {
        // Both old entries are kept because each new one needs both. A turn of 90 degrees carries
        // +y to +z.
        const float y = mMatrix[r][1], z = mMatrix[r][2];
        mMatrix[r][1] = y * c - z * s;
        mMatrix[r][2] = y * s + z * c;
    }
}

void Matrix4::RotateY(float degrees)
{
    float c, s;
    RotationCoefficients(degrees, c, s);
    for (int r = 0; r < 4; ++r) {
        // Here 90 degrees carries +x to -z, so the signs are placed differently from the other two
        // rotations.
        const float x = mMatrix[r][0], z = mMatrix[r][2];
        mMatrix[r][0] = x * c + z * s;
        mMatrix[r][2] = z * c - x * s;
    }
}

void Matrix4::RotateZ(float degrees)
{
    float c, s;
    RotationCoefficients(degrees, c, s);
    for (int r = 0; r < 4; ++r) {
        const float x = mMatrix[r][0], y = mMatrix[r][1];
        mMatrix[r][0] = x * c - y * s;
        mMatrix[r][1] = y * c + x * s;
    }
}

Vector3& Matrix4::TransformPoint(Vector3& out, const Vector3& in) const
{
    // Copied first, so out may be the same vector as in.
    const float x = in.x, y = in.y, z = in.z;
    out.x = x * mMatrix[0][0] + y * mMatrix[1][0] + z * mMatrix[2][0] + mMatrix[3][0];
    out.y = x * mMatrix[0][1] + y * mMatrix[1][1] + z * mMatrix[2][1] + mMatrix[3][1];
    out.z = x * mMatrix[0][2] + y * mMatrix[1][2] + z * mMatrix[2][2] + mMatrix[3][2];
    return out;
}

Vector3& Matrix4::RotateVector(Vector3& out, const Vector3& in) const
{
    const float x = in.x, y = in.y, z = in.z;
    // Row 3 is left out, so directions turn and scale but do not move.
    out.x = x * mMatrix[0][0] + y * mMatrix[1][0] + z * mMatrix[2][0];
    out.y = x * mMatrix[0][1] + y * mMatrix[1][1] + z * mMatrix[2][1];
    out.z = x * mMatrix[0][2] + y * mMatrix[1][2] + z * mMatrix[2][2];
    return out;
}

FloatPoint& Matrix4::ProjectVector(FloatPoint& out, const Vector3& in) const
{
    float h = 0.0f, v = 0.0f;
    // The plane z = 0 projects at its own size. With camera column 360 and distance 360, x = 100
    // at z = 360 gives w = 720 and h = 360 - 260 / 2 = 230. A w of exactly 0 yields the point (0,
    // 0).
    const float w = in.z + mCameraDistance;
    // Nothing is clipped: points behind the camera (w < 0) project all the same.
    if (w != 0.0f) {
        h = mCameraH + (in.x - mCameraH) * mCameraDistance / w;
        v = mCameraV + (in.y - mCameraV) * mCameraDistance / w;
    }
    h *= mInverseAspect;
    v *= mFieldFactor;
    out.v = RoundToSubpixel(v);
    out.h = RoundToSubpixel(h);
    return out;
}

FloatPoint& Matrix4::ProjectPoint(FloatPoint& out, float v, float h) const
{
    Vector3 moved;
    // Image points lie in the plane z = 0 before the transform.
    TransformPoint(moved, Vector3(h, v, 0.0f));
    return ProjectVector(out, moved);
}

void Matrix4::ProjectQuad(FloatQuad quad) const
{
    for (int i = 0; i < 4; ++i) {
        const FloatPoint corner = quad[i];
        ProjectPoint(quad[i], corner.v, corner.h);
    }
}

// Applies the camera alone, not the matrix, so the corners must already be transformed.
void Matrix4::ProjectCorners(const Vector3 corners[4], FloatQuad out) const
{
    for (int i = 0; i < 4; ++i)
        ProjectVector(out[i], corners[i]);
}
