#include "shapes/CubeLight.h"
#include "shapes/Matrix4.h"

#include <emmintrin.h>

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

void CubeLight::MapCellCentres(const float* v, const float* dv, const float* h, const float* dh, int count, float* x,
                               float* y, float* z) const
{
    // Each of the face point's coordinates is the centre's column h, its row v, mWidth - h or a
    // constant, as MapToSpace picks them; four cells go through the transform's steps at once, in
    // its order and without fused steps, so each lane comes out as MapToSpace gives it.
    enum Source { kH, kV, kWidthLessH, kConstant };
    Source source[3] = {kConstant, kConstant, kConstant};
    float constant[3] = {0.0f, 0.0f, 0.0f};
    switch (mFace) {
    case kFront: source[0] = kH; source[1] = kV; break;
    case kBack: source[0] = kWidthLessH; source[1] = kV; constant[2] = mDepth; break;
    case kLeft: source[1] = kV; source[2] = kWidthLessH; break;
    case kTop: source[0] = kH; source[2] = kV; break;
    case kRight: constant[0] = mWidth; source[1] = kV; source[2] = kH; break;
    case kBottom: source[0] = kH; constant[1] = mHeight; source[2] = kV; break;
    default: break;
    }
    const float originV = GetOriginV();
    const float originH = GetOriginH();
    __m128 m[4][3];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = _mm_set1_ps(mTransform->GetElement(r, c));
    const __m128 width = _mm_set1_ps(mWidth);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 lanesV = _mm_set1_ps(originV);
    const __m128 lanesH = _mm_set1_ps(originH);
    __m128 constants[3];
    for (int k = 0; k < 3; ++k)
        constants[k] = _mm_set1_ps(constant[k]);
    float* out[3] = {x, y, z};
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128 cv = _mm_add_ps(_mm_add_ps(lanesV, _mm_loadu_ps(v + i)), _mm_mul_ps(_mm_loadu_ps(dv + i), half));
        const __m128 ch = _mm_add_ps(_mm_add_ps(lanesH, _mm_loadu_ps(h + i)), _mm_mul_ps(_mm_loadu_ps(dh + i), half));
        __m128 point[3];
        for (int k = 0; k < 3; ++k) {
            switch (source[k]) {
            case kH: point[k] = ch; break;
            case kV: point[k] = cv; break;
            case kWidthLessH: point[k] = _mm_sub_ps(width, ch); break;
            default: point[k] = constants[k]; break;
            }
        }
        for (int c = 0; c < 3; ++c)
            _mm_storeu_ps(out[c] + i, _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(point[0], m[0][c]),
                                                                       _mm_mul_ps(point[1], m[1][c])),
                                                            _mm_mul_ps(point[2], m[2][c])),
                                                 m[3][c]));
    }
    for (; i < count; ++i) {
        Vector3 p;
        MapToSpace(p, originV + v[i] + dv[i] * 0.5f, originH + h[i] + dh[i] * 0.5f);
        x[i] = p.x;
        y[i] = p.y;
        z[i] = p.z;
    }
}
