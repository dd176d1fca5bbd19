// A renderer that draws into an image (its world, sharing the target's pixels) through a copy of
// the shape's transform and camera.
#pragma once
#include "imaging/PixWorld.h"
#include "shapes/BaseRenderer.h"
#include "shapes/Matrix4.h"

class BaseShapeRenderer : public BaseRenderer {
public:
    BaseShapeRenderer(Host* host, KeyFrame* keyframe, const Matrix4& transform, const IdRegistry* registry,
                      PixWorld& target);
    ~BaseShapeRenderer() override;

    PixWorld& GetWorld() { return mWorld; }
    const Matrix4& GetTransform() const { return mTransform; }
    Matrix4& GetTransform() { return mTransform; }

protected:
    PixWorld mWorld;       // header over the target's pixels, never owning them
    Matrix4 mTransform;
};
