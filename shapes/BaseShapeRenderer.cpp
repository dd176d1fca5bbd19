/*
 * Hands the values and settings to BaseRenderer and keeps the target image and transform beside
 * them.
 */
#include "shapes/BaseShapeRenderer.h"

BaseShapeRenderer::BaseShapeRenderer(Host* host, KeyFrame* keyframe, const Matrix4& transform,
                                     const IdRegistry* registry, PixWorld& target)
    : BaseRenderer(host, keyframe, registry), mWorld(target), mTransform(transform)
{
}

BaseShapeRenderer::~BaseShapeRenderer() = default;
