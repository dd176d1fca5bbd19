// The light of one of a cube's six faces: image points land on that face of the box.
#pragma once
#include "shapes/FlatLight.h"

class CubeLight : public FlatLight {
public:
    enum Face : int16_t { kFront = 1, kBack = 2, kLeft = 3, kTop = 4, kRight = 5, kBottom = 6 };

    // depth in pixels; the box is the world rectangle's width and height by depth.
    CubeLight(Host* host, const Matrix4* transform, const Vector3* normal, const Rect& imageRect,
              const Rect& worldRect, KeyFrame& params, float depth, int16_t face);
    ~CubeLight() override;

    void MapToSpace(Vector3& out, float v, float h) const override;
    void MapCellCentres(const float* v, const float* dv, const float* h, const float* dh, int count, float* x, float* y,
                        float* z) const override;

    int16_t GetFace() const { return mFace; }

private:
    int16_t mFace;
    float mDepth;
    float mWidth;
    float mHeight;
};
