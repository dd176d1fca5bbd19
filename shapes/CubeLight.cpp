#include "shapes/CubeLight.h"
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
