/*
 * Keeps the borrowed frame values and settings for one render; a setting reads as 0 when no
 * registry was given.
 */
#include "shapes/BaseRenderer.h"
#include "engine/IdRegistry.h"

BaseRenderer::BaseRenderer(Host* host, KeyFrame* keyframe, const IdRegistry* registry)
    : HostDependent(host), mKeyFrame(keyframe), mRegistry(registry)
{
}

BaseRenderer::~BaseRenderer() = default;

int32_t BaseRenderer::Setting(uint32_t id) const
{
    return mRegistry != nullptr ? mRegistry->Find(id) : 0;
}
