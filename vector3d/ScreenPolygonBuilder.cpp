#include "vector3d/ScreenPolygonBuilder.h"

#include "vector3d/ObjectTransform.h"

#include <vector>

namespace {

int CountEdgeBits(uint32_t flags) { return int(flags & 1u) + int((flags >> 1) & 1u) + int((flags >> 2) & 1u); }

ScreenPolygon MakePolygon(const SceneObject& object, const MeshFace& face)
{
    ScreenPolygon p;
    p.p0 = object.viewVertices[size_t(face.corner0)];
    p.p1 = object.viewVertices[size_t(face.corner1)];
    p.p2 = object.viewVertices[size_t(face.corner2)];
    const float third = 0.33333334f;
    p.centre = Vec3{(p.p0.x + p.p1.x + p.p2.x) * third, (p.p0.y + p.p1.y + p.p2.y) * third,
                    (p.p0.z + p.p1.z + p.p2.z) * third};
    p.boxMin = p.p0;
    p.boxMax = p.p0;
    const Vec3* others[2] = {&p.p1, &p.p2};
    for (const Vec3* q : others) {
        if (q->x < p.boxMin.x) p.boxMin.x = q->x;
        if (q->y < p.boxMin.y) p.boxMin.y = q->y;
        if (q->z < p.boxMin.z) p.boxMin.z = q->z;
        if (q->x > p.boxMax.x) p.boxMax.x = q->x;
        if (q->y > p.boxMax.y) p.boxMax.y = q->y;
        if (q->z > p.boxMax.z) p.boxMax.z = q->z;
    }
    p.boxWidth = p.boxMax.x - p.boxMin.x;
    p.boxHeight = p.boxMax.y - p.boxMin.y;
    p.normal = Vec3{face.nx, face.ny, face.nz};
    p.polygonFlags = face.edgeFlags;
    p.colour = face.colour;
    return p;
}

void Widen(PolygonList& list, const Vec3& q)
{
    if (q.x < list.minX) list.minX = q.x;
    if (q.x > list.maxX) list.maxX = q.x;
    if (q.y < list.minY) list.minY = q.y;
    if (q.y > list.maxY) list.maxY = q.y;
}

}  // namespace

bool BuildScreenPolygons(const VectorScene& scene, PolygonList& list, FaceBitSet& visibleFaces,
                         ProgressState& progress, Vec2* screenMin, Vec2* screenMax)
{
    list.minX = list.minY = 1e10f;
    list.maxX = list.maxY = -1e10f;
    visibleFaces.Empty();
    const int32_t objectCount = scene.ObjectCount();
    int32_t edgeFlags = list.edgeFlagCount;
    // Every object's polygons are counted first and built in place, with the growth one append of
    // them all would make: appended object by object, the list would be copied into a larger array
    // again for every object.
    size_t total = 0;
    for (const ObjectNode* node = scene.objects; node != nullptr; node = node->next) {
        const SceneObject& object = *node->object;
        if (object.RendersBackFaces()) {
            total += object.viewFaces.size();
            continue;
        }
        for (const MeshFace& face : object.viewFaces)
            total += FacesViewerForEdges(face) ? 1 : 0;
    }
    const int32_t before = list.count;
    ScreenPolygon* out = list.AppendSpace(int32_t(total));
    // A sealed list takes nothing: the polygons are still built, as the bits and bounds are.
    std::vector<ScreenPolygon> refused;
    if (out == nullptr) {
        refused.resize(total);
        out = refused.data();
    }
    size_t built = 0;

    int32_t i = 0;
    for (const ObjectNode* node = scene.objects; node != nullptr; node = node->next, ++i) {
        const SceneObject& object = *node->object;
        const bool backFaces = object.RendersBackFaces();
        const int32_t viewFaceCount = int32_t(object.viewFaces.size());
        const int32_t firstBit = visibleFaces.bitCount;
        visibleFaces.AddBits(viewFaceCount);
        if (i % 64 == 63) {
            if (progress.Aborted()) {
                list.count = before;
                return false;
            }
            progress.Set(kSlotPolygons, int32_t(int64_t(i) * 100 / objectCount));
        }
        const float modelFaces = float(object.faces.size());
        for (int32_t f = 0; f < viewFaceCount; ++f) {
            if (f % 256 == 255) {
                if (progress.Aborted()) {
                    list.count = before;
                    return false;
                }
                progress.Set(kSlotPolygons, int32_t((float(f) / modelFaces + float(i)) / float(objectCount) * 100.0f));
            }
            const MeshFace& face = object.viewFaces[size_t(f)];
            const bool front = FacesViewerForEdges(face);
            if (!front && !backFaces)
                continue;
            visibleFaces.Set(firstBit + f);
            ScreenPolygon p = MakePolygon(object, face);
            if (!front) {
                // A rendered back face is turned round to face the viewer.
                const Vec3 swap = p.p1;
                p.p1 = p.p2;
                p.p2 = swap;
                p.normal = Negate(p.normal);
                p.polygonFlags ^= kFacingFlag;
            }
            edgeFlags += CountEdgeBits(p.polygonFlags);
            Widen(list, p.p0);
            Widen(list, p.p1);
            Widen(list, p.p2);
            out[built++] = p;
        }
    }
    if (!refused.empty())
        return false;
    list.edgeFlagCount = edgeFlags;
    list.SortByDepth();
    *screenMin = Vec2{list.minX, list.minY};
    *screenMax = Vec2{list.maxX, list.maxY};
    progress.Set(kSlotPolygons, 100);
    return true;
}
