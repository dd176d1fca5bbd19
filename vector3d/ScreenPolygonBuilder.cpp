#include "vector3d/ScreenPolygonBuilder.h"

#include "vector3d/ObjectTransform.h"
#include "vector3d/StageGate.h"

#include <atomic>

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

// One object's share of the list: where its polygons go and what they add to the list's edge flag
// count and bounds. Bounds are widened object by object and then joined in chain order, which keeps
// the first of equal extremes (a signed zero) as widening the list polygon by polygon does.
struct ObjectPolygons {
    const SceneObject* object = nullptr;
    int32_t first = 0;
    int32_t edgeFlags = 0;
    float minX = 1e10f, minY = 1e10f, maxX = -1e10f, maxY = -1e10f;

    void Widen(const Vec3& q)
    {
        if (q.x < minX) minX = q.x;
        if (q.x > maxX) maxX = q.x;
        if (q.y < minY) minY = q.y;
        if (q.y > maxY) maxY = q.y;
    }
};

// Builds one object's polygons in chain order of its view faces into out + first. Between every 256
// faces `poll` may stop it (false). The counts and bounds are kept here and stored at the end: the
// shares' records lie side by side, and stores to them per polygon would pass their cache lines
// back and forth between the processors.
template <class Poll>
bool BuildObjectPolygons(ObjectPolygons& target, ScreenPolygon* out, const Poll& poll)
{
    ObjectPolygons o = target;
    const SceneObject& object = *o.object;
    const bool backFaces = object.RendersBackFaces();
    const int32_t viewFaceCount = int32_t(object.viewFaces.size());
    int32_t built = o.first;
    for (int32_t f = 0; f < viewFaceCount; ++f) {
        if (f % 256 == 255 && !poll(f))
            return false;
        const MeshFace& face = object.viewFaces[size_t(f)];
        const bool front = FacesViewerForEdges(face);
        if (!front && !backFaces)
            continue;
        ScreenPolygon p = MakePolygon(object, face);
        if (!front) {
            // A rendered back face is turned round to face the viewer.
            const Vec3 swap = p.p1;
            p.p1 = p.p2;
            p.p2 = swap;
            p.normal = Negate(p.normal);
            p.polygonFlags ^= kFacingFlag;
        }
        o.edgeFlags += CountEdgeBits(p.polygonFlags);
        o.Widen(p.p0);
        o.Widen(p.p1);
        o.Widen(p.p2);
        out[built++] = p;
    }
    target = o;
    return true;
}

// Objects are shared out among the helpers from this many polygons in all.
const int64_t kSharedPolygons = 4096;

}  // namespace

bool BuildScreenPolygons(const VectorScene& scene, PolygonList& list, FaceBitSet& visibleFaces,
                         ProgressState& progress, Vec2* screenMin, Vec2* screenMax, PassCrew* crew)
{
    list.minX = list.minY = 1e10f;
    list.maxX = list.maxY = -1e10f;
    visibleFaces.Empty();
    const int32_t objectCount = scene.ObjectCount();
    // Every object's polygons are counted first, and its visible faces marked, and then built in
    // place, with the growth one append of them all would make: appended object by object, the
    // list would be copied into a larger array again for every object.
    std::vector<ObjectPolygons> objects;
    objects.reserve(size_t(objectCount > 0 ? objectCount : 0));
    int32_t total = 0;
    for (const ObjectNode* node = scene.objects; node != nullptr; node = node->next) {
        const SceneObject& object = *node->object;
        ObjectPolygons o;
        o.object = &object;
        o.first = total;
        const bool backFaces = object.RendersBackFaces();
        const int32_t viewFaceCount = int32_t(object.viewFaces.size());
        const int32_t firstBit = visibleFaces.bitCount;
        visibleFaces.AddBits(viewFaceCount);
        for (int32_t f = 0; f < viewFaceCount; ++f) {
            if (backFaces || FacesViewerForEdges(object.viewFaces[size_t(f)])) {
                visibleFaces.Set(firstBit + f);
                ++total;
            }
        }
        objects.push_back(o);
    }
    const int32_t before = list.count;
    ScreenPolygon* out = list.AppendSpace(total);
    // A sealed list takes nothing: the polygons are still built, as the bits and bounds are.
    std::vector<ScreenPolygon> refused;
    if (out == nullptr) {
        refused.resize(size_t(total));
        out = refused.data();
    }

    const auto alone = [&] {
        for (size_t i = 0; i < objects.size(); ++i) {
            if (i % 64 == 63) {
                if (progress.Aborted())
                    return false;
                progress.Set(kSlotPolygons, int32_t(int64_t(i) * 100 / objectCount));
            }
            const float modelFaces = float(objects[i].object->faces.size());
            const auto poll = [&](int32_t f) {
                if (progress.Aborted())
                    return false;
                progress.Set(kSlotPolygons, int32_t((float(f) / modelFaces + float(i)) / float(objectCount) * 100.0f));
                return true;
            };
            if (!BuildObjectPolygons(objects[i], out, poll))
                return false;
        }
        return true;
    };
    const auto shared = [&] {
        std::atomic<size_t> next{0};
        std::atomic<uint8_t> stopped{0};
        const auto poll = [&](int32_t) {
            if (progress.Aborted())
                stopped.store(1);
            return stopped.load() == 0;
        };
        crew->Run([&](int32_t share) {
            for (;;) {
                const size_t i = next.fetch_add(1);
                if (i >= objects.size() || !poll(0))
                    return;
                // Progress is reported by the passes' own thread only.
                if (share == 0)
                    progress.Set(kSlotPolygons, int32_t(int64_t(i) * 100 / objectCount));
                if (!BuildObjectPolygons(objects[i], out, poll))
                    return;
            }
        });
        return stopped.load() == 0;
    };
    const int64_t least = objects.size() < 2 ? int64_t(total) + 1 : kSharedPolygons;
    if (!RunGated(GateOf(kGatedPolygons), crew, total, least, alone, shared)) {
        list.count = before;
        return false;
    }
    int32_t edgeFlags = list.edgeFlagCount;
    for (const ObjectPolygons& o : objects) {
        edgeFlags += o.edgeFlags;
        if (o.minX < list.minX) list.minX = o.minX;
        if (o.maxX > list.maxX) list.maxX = o.maxX;
        if (o.minY < list.minY) list.minY = o.minY;
        if (o.maxY > list.maxY) list.maxY = o.maxY;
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
