/*
 * Hands the host the renderer's node instances by index; without an owner the count is 0 and
 * lookups give null.
 */
#include "vector3d/max/VectorRenderContext.h"

#include "vector3d/max/NodeInstance.h"
#include "vector3d/max/VectorRenderer.h"

int VectorRenderContext::NumRenderInstances()
{
    return owner != nullptr ? owner->instances.Count() : 0;
}

RenderInstance* VectorRenderContext::GetRenderInstance(int i)
{
    if (owner == nullptr || i < 0 || i >= owner->instances.Count())
        return nullptr;
    return owner->instances[i];
}
