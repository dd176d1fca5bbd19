/*
 * Creates renderers for the host through one shared descriptor.
 */
#include "vector3d/max/VectorRendererClassDesc.h"

#include "vector3d/max/StrokonIds.h"
#include "vector3d/max/VectorRenderer.h"

#include <new>

void* VectorRendererClassDesc::Create(BOOL loading)
{
    try {
        // A failed allocation yields null here; the catch turns a throwing constructor into null
        // too.
        return new (std::nothrow) VectorRenderer;
    } catch (...) {
        return nullptr;
    }
}

Class_ID VectorRendererClassDesc::ClassID()
{
    return kStrokonClassId;
}

VectorRendererClassDesc& TheVectorRendererClassDesc()
{
    static VectorRendererClassDesc descriptor;
    return descriptor;
}
