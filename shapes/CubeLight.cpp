/*
 * Turns points of a face's image into points in space on one side of the box, so that the light
 * falls on the face where it stands. MapToSpace converts one point and MapCellCentres a run of
 * cell centres, both from the same choice of coordinates per face; a change to one switch has to
 * be matched in the other.
 */
#include "shapes/CubeLight.h"
#include "shapes/FlatLightCellLanes.h"
#include "shapes/Matrix4.h"

CubeLight::CubeLight(Host* host, const Matrix4* transform, const Vector3* normal, const Rect& imageRect,
                     const Rect& worldRect, KeyFrame& params, float depth, int16_t face)
    : FlatLight(host, transform, normal, imageRect, worldRect, params),
      mFace(face),
      mDepth(depth),
      mWidth(float(int16_t(worldRect.right - worldRect.left))),
      mHeight(float(int16_t(worldRect.bottom - worldRect.top)))
{
}

CubeLight::~CubeLight() = default;

void CubeLight::MapToSpace(Vector3& out, float v, float h) const
{
    // On Back, columns run from the right edge: with width 720 and depth 360, h = 100 and v = 50
    // give (620, 50, 360) before the transform.
    Vector3 onFace;
    switch (mFace) {
    case kFront: onFace = Vector3(h, v, 0.0f); break;
    case kBack: onFace = Vector3(mWidth - h, v, mDepth); break;
    case kLeft: onFace = Vector3(0.0f, v, mWidth - h); break;
    case kTop: onFace = Vector3(h, 0.0f, v); break;
    case kRight: onFace = Vector3(mWidth, v, h); break;
    case kBottom: onFace = Vector3(h, mHeight, v); break;
    default: break;
    }
    mTransform->TransformPoint(out, onFace);
}

void CubeLight::MapCellCentres(const float* v, const float* dv, const float* h, const float* dh, int count, float* x,
                               float* y, float* z) const
{
    // Each of the face point's coordinates is the centre's column h, its row v, mWidth - h or a
    // constant, as MapToSpace picks them.
    typedef CubeCellMapping M;
    // The cases set only what differs from a fresh mapping. Front leaves its third coordinate
    // alone, which must come out as the 0 that MapToSpace uses.
    CubeCellMapping mapping;
    M::Source* source = mapping.source;
    float* constant = mapping.constant;
    switch (mFace) {
    case kFront: source[0] = M::kH; source[1] = M::kV; break;
    case kBack: source[0] = M::kWidthLessH; source[1] = M::kV; constant[2] = mDepth; break;
    case kLeft: source[1] = M::kV; source[2] = M::kWidthLessH; break;
    case kTop: source[0] = M::kH; source[2] = M::kV; break;
    case kRight: constant[0] = mWidth; source[1] = M::kV; source[2] = M::kH; break;
    case kBottom: source[0] = M::kH; constant[1] = mHeight; source[2] = M::kV; break;
    default: break;
    }
    mapping.originV = GetOriginV();
    mapping.originH = GetOriginH();
    mapping.width = mWidth;
    // Three columns are enough for x, y and z.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            mapping.m[r][c] = mTransform->GetElement(r, c);
    MapCubeCells(mapping, v, dv, h, dh, count, x, y, z);
}
