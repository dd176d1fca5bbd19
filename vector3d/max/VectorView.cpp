/*
 * Maps camera-space points to the screen, dividing by depth unless the projection is parallel.
 */
#include "vector3d/max/VectorView.h"

Point2 VectorView::ViewToScreen(Point3 p)
{
    if (context == nullptr)
        return Point2(p.x, p.y);
    if (context->projType == PROJ_PARALLEL)
        return Point2(p.x * context->xscale + context->xc, p.y * context->yscale + context->yc);
    // Depth exactly 0 becomes 0.000001, avoiding division by zero.
    const float z = p.z == 0.0f ? 1.0e-6f : p.z;
    return Point2(p.x * context->xscale / z + context->xc, p.y * context->yscale / z + context->yc);
}
