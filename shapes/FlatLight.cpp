/*
 * Places points of a flat face in space and shades their pixels with one light position, one
 * camera position and one normal for the whole face. Calls by cell or point go from image
 * coordinates through the centred origin and the transform; ShadePixel and ShadePixels take rows
 * and columns as they are. Runs go through ShadeInPieces, which asks a callback for positions and
 * shades them in batches. The transform and normal are held by pointer and must outlive the light.
 */
#include "shapes/FlatLight.h"
#include "engine/KeyFrame.h"
#include "shapes/FlatLightCellLanes.h"
#include "shapes/Matrix4.h"
#include "shapes/SurfaceLightLanes.h"

#include <emmintrin.h>

#include <algorithm>
#include <typeinfo>

FlatLight::FlatLight(Host* host, const Matrix4* transform, const Vector3* normal, const Rect& imageRect,
                     const Rect& worldRect, KeyFrame& params)
    : BaseLight(host, params), mTransform(transform), mNormal(normal)
{
    const int16_t width = int16_t(imageRect.right - imageRect.left);
    const int16_t height = int16_t(imageRect.bottom - imageRect.top);
    const float w = float(width);
    const float h = float(height);

    const float lightZ = params.GetFloatValue(kParamLightZ);
    const float lightY = params.GetFloatValue(kParamLightY);
    const float lightX = params.GetFloatValue(kParamLightX);
    // Positions are multiples of the image's size, with depth measured in widths and negated: a
    // 200-wide image with a light Z of 0.5 puts the light at z -100.
    mLightPosition = Vector3(lightX * w, lightY * h, -(lightZ * w));
    const float cameraZ = params.GetFloatValue(kParamCameraZ);
    const float cameraY = params.GetFloatValue(kParamCameraY);
    const float cameraX = params.GetFloatValue(kParamCameraX);
    mCameraPosition = Vector3(cameraX * w, cameraY * h, -(cameraZ * w));

    // The image sits centred in the world rectangle; its own position plays no part.
    const int16_t worldWidth = int16_t(worldRect.right - worldRect.left);
    const int16_t worldHeight = int16_t(worldRect.bottom - worldRect.top);
    // Centring is in whole pixels: world width 720 and image width 201 give 519 / 2 = 259.
    mOriginH = float(worldRect.left + (worldWidth - width) / 2);
    mOriginV = float(worldRect.top + (worldHeight - height) / 2);
}

FlatLight::~FlatLight() = default;

void FlatLight::MapToSpace(Vector3& out, float v, float h) const
{
    // h becomes x and v becomes y, on the plane z = 0 of the untransformed face.
    mTransform->TransformPoint(out, Vector3(h, v, 0.0f));
}

void FlatLight::MapCellCentres(const float* v, const float* dv, const float* h, const float* dh, int count, float* x,
                               float* y, float* z) const
{
    for (int i = 0; i < count; ++i) {
        // The cell's centre, as ShadeCell places it.
        Vector3 p;
        MapToSpace(p, mOriginV + v[i] + dv[i] * 0.5f, mOriginH + h[i] + dh[i] * 0.5f);
        x[i] = p.x;
        y[i] = p.y;
        z[i] = p.z;
    }
}

void FlatLight::ShadeImagePoint(uint32_t* pixel, float v, float h) const
{
    // The ambient test comes first because it does its own shading and needs no normal; without a
    // normal, other pixels stay as they were.
    if (ShadeAmbientOnly(pixel) || mNormal == nullptr || !Shades())
        return;
    Vector3 p;
    MapToSpace(p, v, h);
    ShadeSurface(pixel, p, *mNormal, mLightPosition, mCameraPosition);
}

void FlatLight::ShadeCell(uint32_t* pixel, float v, float dv, float h, float dh) const
{
    ShadeImagePoint(pixel, mOriginV + v + dv * 0.5f, mOriginH + h + dh * 0.5f);
}

template <class PlacePiece>
void FlatLight::ShadeInPieces(uint32_t* pixels, int count, PlacePiece place) const
{
    if (IsAmbientOnly()) {
        for (int i = 0; i < count; ++i)
            ShadeAmbientOnly(pixels + i);
        return;
    }
    if (mNormal == nullptr || !Shades())
        return;
    // The points' places a piece at a time, then the piece shaded in lanes.
    const int kPiece = SurfaceLightLeftovers::kMost;
    // These arrays live across the pieces, so a callback may fill a part once and rely on it
    // later, as ShadePixels does. The last piece can be shorter.
    float x[kPiece], y[kPiece], z[kPiece];
    for (int start = 0; start < count; start += kPiece) {
        const int n = std::min(kPiece, count - start);
        place(start, n, x, y, z);
        ShadeSurfaces(pixels + start, x, y, z, n, *mNormal, mLightPosition, mCameraPosition);
    }
}

void FlatLight::ShadeCells(uint32_t* pixels, const float* v, const float* dv, const float* h, const float* dh,
                           int count) const
{
    // An exact type test: a derived class may map its points differently, and the matrix copy
    // below would bypass that.
    if (typeid(*this) != typeid(FlatLight)) {
        // A face of another shape places its points its own way, one at a time.
        ShadeInPieces(pixels, count, [&](int start, int n, float* x, float* y, float* z) {
            MapCellCentres(v + start, dv + start, h + start, dh + start, n, x, y, z);
        });
        return;
    }
    FlatCellMapping mapping;
    mapping.originV = mOriginV;
    mapping.originH = mOriginH;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            mapping.m[r][c] = mTransform->GetElement(r, c);
    ShadeInPieces(pixels, count, [&](int start, int n, float* x, float* y, float* z) {
        MapFlatCells(mapping, v + start, dv + start, h + start, dh + start, n, x, y, z);
    });
}

void FlatLight::ShadePoint(uint32_t* pixel, float v, float h) const
{
    // There is no half-cell shift as in ShadeCell: v and h are the point itself.
    ShadeImagePoint(pixel, mOriginV + v, mOriginH + h);
}

void FlatLight::ShadePixel(uint32_t* pixel, float row, float column)
{
    if (ShadeAmbientOnly(pixel) || mNormal == nullptr || !Shades())
        return;
    // Row and column are used as the position directly, without origin or transform.
    ShadeSurface(pixel, Vector3(column, row, 0.0f), *mNormal, mLightPosition, mCameraPosition);
}

void FlatLight::ShadePixels(uint32_t* pixels, int count, int row, int column)
{
    ShadeInPieces(pixels, count, [&](int start, int n, float* x, float* y, float* z) {
        // Four columns a store; the conversion rounds as float() does, so the places are alike.
        const __m128i steps = _mm_setr_epi32(0, 1, 2, 3);
        int i = 0;
        // With column 10 the first store of the run holds 10, 11, 12 and 13; the loop after it
        // fills the last one to three places.
        for (; i + 4 <= n; i += 4)
            _mm_storeu_ps(x + i, _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(column + start + i), steps)));
        for (; i < n; ++i)
            x[i] = float(column + start + i);
        // The row and depth are the run's: the first piece, the longest, sets them for all.
        if (start == 0) {
            // Later pieces reuse these values, which holds as long as ShadeSurfaces leaves y and z
            // unwritten.
            std::fill(y, y + n, float(row));
            std::fill(z, z + n, 0.0f);
        }
    });
}
