// The light of a flat face: a point light and the camera in world space, the face's transform
// and normal, and where the face's image lies in the world rectangle.
#pragma once
#include "shapes/BaseLight.h"
#include "shapes/Vector3.h"
#include "port/MacTypes.h"

class Host;
class KeyFrame;
class Matrix4;

class FlatLight : public BaseLight {
public:
    enum : int32_t { kParamLightX = 50, kParamLightY = 51, kParamLightZ = 52, kParamCameraX = 40,
                     kParamCameraY = 41, kParamCameraZ = 42 };

    // transform and normal stay with the caller and must outlive the light; a null normal gives a
    // light that only scales by ambient. Throws memFullErr as BaseLight does.
    FlatLight(Host* host, const Matrix4* transform, const Vector3* normal, const Rect& imageRect,
              const Rect& worldRect, KeyFrame& params);
    ~FlatLight() override;

    // The world-space point of image point (v, h).
    virtual void MapToSpace(Vector3& out, float v, float h) const;
    // The world-space points of the centres of count cells, as MapToSpace places each: cell i
    // from (v[i], h[i]), dv[i] by dh[i], relative to the image, to (x[i], y[i], z[i]).
    virtual void MapCellCentres(const float* v, const float* dv, const float* h, const float* dh, int count, float* x,
                                float* y, float* z) const;

    void ShadeCell(uint32_t* pixel, float v, float dv, float h, float dh) const override;
    void ShadeCells(uint32_t* pixels, const float* v, const float* dv, const float* h, const float* dh,
                    int count) const override;
    void ShadePoint(uint32_t* pixel, float v, float h) const override;
    void ShadePixel(uint32_t* pixel, float row, float column) override;
    void ShadePixels(uint32_t* pixels, int count, int row, int column) override;

    const Vector3& GetLightPosition() const { return mLightPosition; }
    const Vector3& GetCameraPosition() const { return mCameraPosition; }
    float GetOriginV() const { return mOriginV; }
    float GetOriginH() const { return mOriginH; }

protected:
    const Matrix4* mTransform;

private:
    void ShadeImagePoint(uint32_t* pixel, float v, float h) const;
    // Shades count points a piece at a time: place(start, n, x, y, z) gives points start to
    // start + n - 1 their places in space, x[0] .. x[n - 1] and so on.
    template <class PlacePiece>
    void ShadeInPieces(uint32_t* pixels, int count, PlacePiece place) const;

    Vector3 mLightPosition;
    Vector3 mCameraPosition;
    const Vector3* mNormal;
    float mOriginV;
    float mOriginH;
};
