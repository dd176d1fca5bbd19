/*
 * Sends the flagged edges of a triangle to the virtual DrawLine, so a device gets them by
 * overriding that one method.
 */
#include "vector3d/VectorDevice.h"

void VectorDevice::DrawTriangleEdges(const ScreenPolygon& polygon)
{
    const Vec3& c0 = polygon.p0;
    const Vec3& c1 = polygon.p1;
    const Vec3& c2 = polygon.p2;
    if (polygon.polygonFlags & 1u)
        DrawLine(c0.x, c0.y, c1.x, c1.y);
    if (polygon.polygonFlags & 2u)
        DrawLine(c1.x, c1.y, c2.x, c2.y);
    if (polygon.polygonFlags & 4u)
        DrawLine(c2.x, c2.y, c0.x, c0.y);
}
