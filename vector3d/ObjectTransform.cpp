/*
 * Rebuilds an object's per-frame data in one pass: rotated points and copies of the model faces
 * are cut by one plane after another, then projected, and the resulting faces yield the edges.
 * Clipping only appends points and never renumbers them, so a corner index stays valid from the
 * rotated points through to viewVertices. Each clipped face carries the index of its model face,
 * which lets the edge step compare model normals. The working buffers belong to the object's
 * scratch, so two transforms of one object must not overlap.
 */
#include "vector3d/ObjectTransform.h"

#include <cmath>
#include <cstdint>
#include <vector>
#include <unordered_map>

namespace {

// Independent of direction: (3, 7) and (7, 3) both give 7 in the upper half and 3 in the lower, so
// two faces that run opposite ways along an edge find the same entry.
uint64_t PairKey(int32_t i, int32_t j)
{
    const uint32_t lo = uint32_t(i < j ? i : j);
    const uint32_t hi = uint32_t(i < j ? j : i);
    return (uint64_t(hi) << 32) | lo;
}

struct SplitPlane {
    Vec3 n;
    float d;
    // Holds for one plane only, because the key names the two end points and not the plane.
    std::unordered_map<uint64_t, int32_t>& splits;
};

// The point on the segment from A to B where it meets the plane; shared through the table.
int32_t SplitPoint(SplitPlane& plane, std::vector<Vec3>& points, int32_t ia, int32_t ib)
{
    const uint64_t key = PairKey(ia, ib);
    auto found = plane.splits.find(key);
    if (found != plane.splits.end())
        return found->second;
    // Copied, not referenced: push_back below may move the array.
    const Vec3 a = points[size_t(ia)];
    const Vec3 b = points[size_t(ib)];
    const float dA = Dot(plane.n, a);
    const float dB = Dot(plane.n, b);
    Vec3 p;
    // Both ends are almost equally far from the plane, so the division would be unstable; the
    // midpoint stands in.
    if (std::fabs(dA - dB) < 0.0001f) {
        p = Vec3{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
    } else {
        // With dA = 2, dB = 6 and plane.d = 3, t is 0.25, a quarter of the way from A to B. The
        // clamps keep rounding from pushing the point beyond either end.
        float t = (plane.d - dA) / (dB - dA);
        if (t < 0.0f)
            t = 0.0f;
        if (t > 1.0f)
            t = 1.0f;
        p = Add(a, Scale(Subtract(b, a), t));
    }
    const int32_t index = int32_t(points.size());
    points.push_back(p);
    plane.splits.emplace(key, index);
    return index;
}

bool HasZeroArea(const MeshFace& f) { return f.nx == 0.0f && f.ny == 0.0f && f.nz == 0.0f; }

// Collects each edge once with up to two faces, then classifies the edges and drops those inside
// smooth surfaces. sources[i] must name the model face behind viewFaces[i].
void ClassifyEdges(SceneObject& object, const std::vector<int32_t>& sources)
{
    const bool backFaces = object.RendersBackFaces();
    const std::vector<MeshFace>& faces = object.viewFaces;
    std::vector<MeshEdge>& edges = object.scratch.edges;
    edges.clear();
    edges.reserve(faces.size() * 3 / 2 + 16);
    // The edges found so far, chained from their lower corner: a corner has a handful, and a
    // table of nodes would cost an allocation per edge.
    const size_t corners = object.viewVertices.size();
    // firstFrom holds the newest edge at each lower corner and nextFrom[k] the next older one
    // after edge k. nextFrom grows in step with edges, so no edge may be removed until the search
    // is over.
    std::vector<int32_t>& firstFrom = object.scratch.firstFrom;
    firstFrom.assign(corners, -1);
    std::vector<int32_t>& nextFrom = object.scratch.nextFrom;
    nextFrom.clear();
    nextFrom.reserve(edges.capacity());
    for (size_t f = 0; f < faces.size(); ++f) {
        // The edge between a skipped face and a visible one keeps a single face, and so stays an
        // outline candidate.
        if (!backFaces && !FacesViewerForEdges(faces[f]))
            continue;
        for (int i = 0; i < 3; ++i) {
            const int32_t va = faces[f].Corner(i);
            const int32_t vb = faces[f].Corner((i + 1) % 3);
            const int32_t lo = va < vb ? va : vb, hi = va < vb ? vb : va;
            int32_t found = firstFrom[size_t(lo)];
            while (found >= 0) {
                const MeshEdge& e = edges[size_t(found)];
                if ((e.va < e.vb ? e.vb : e.va) == hi)
                    break;
                found = nextFrom[size_t(found)];
            }
            if (found >= 0) {
                MeshEdge& e = edges[size_t(found)];
                // A third face on the same edge is ignored; the first two decide its class.
                if (e.faceCount == 1) {
                    e.face1 = int32_t(f);
                    e.faceCount = 2;
                }
                continue;
            }
            nextFrom.push_back(firstFrom[size_t(lo)]);
            firstFrom[size_t(lo)] = int32_t(edges.size());
            edges.push_back(MeshEdge{va, vb, int32_t(f), -1, 1, 0});
        }
    }

    // Runs backwards because a removal moves the last edge into slot k, and that edge has already
    // been classified.
    for (size_t k = edges.size(); k-- > 0;) {
        MeshEdge& e = edges[k];
        if (e.faceCount != 2)
            continue;
        const bool front0 = FacesViewerForEdges(faces[size_t(e.face0)]);
        const bool front1 = FacesViewerForEdges(faces[size_t(e.face1)]);
        if (front0 != front1)
            continue;  // the silhouette
        // Taken before the dot product, since unit normals can round to slightly more than 1 and
        // the edge would then be removed.
        if (object.cosBreakAngle == 1.0f) {
            e.classFlags |= kHighlightEdge;
            continue;
        }
        // With a cosBreakAngle of 0.5, unit normals at right angles give 0 and make a highlight,
        // while 0.9 removes the edge. Two pieces cut from one face share their model normal.
        const MeshFace& m0 = object.faces[size_t(sources[size_t(e.face0)])];
        const MeshFace& m1 = object.faces[size_t(sources[size_t(e.face1)])];
        const float dot = m0.nx * m1.nx + m0.ny * m1.ny + m0.nz * m1.nz;
        if (dot <= object.cosBreakAngle) {
            e.classFlags |= kHighlightEdge;
        } else {
            // Inside a smooth surface: removed, the last edge takes its place.
            e = edges.back();
            edges.pop_back();
        }
    }
    object.viewEdges.assign(edges.begin(), edges.end());
}

// Expects the view vectors to be empty, since it appends to them.
void BuildView(SceneObject& object, const EngineView& view)
{
    const bool perspective = view.projection >= 0.5f;
    float d = view.distance;
    if (!perspective && d < 1.0f)
        d = 1.0f;

    TransformScratch& scratch = object.scratch;
    std::vector<Vec3>& points = scratch.points;
    points.clear();
    points.reserve(object.vertices.size() + 50);
    for (const Vec3& v : object.vertices) {
        Vec3 p = RotateByMatrix(v, view.matrix);
        p.z = p.z + d;
        points.push_back(p);
    }

    std::vector<ClipFace>& clip = scratch.clip;
    clip.clear();
    clip.reserve(object.faces.size() + 50);
    for (size_t f = 0; f < object.faces.size(); ++f)
        clip.push_back(ClipFace{object.faces[f], int32_t(f)});

    const float ex = view.extentX;
    const float ey = view.extentY;
    if (perspective) {
        // Keeps z > 1. ClipWith does not scale d, which is harmless in all these calls: either the
        // normal has unit length already or d is 0.
        ClipWith(clip, points, scratch.splits, 0, 0, -1, -1);
        // Keeps x < ex * z: with ex = 0.5, a point at z = 4 must have x below 2. The next three
        // planes bound the other sides likewise.
        ClipWith(clip, points, scratch.splits, 1, 0, -ex, 0);
        ClipWith(clip, points, scratch.splits, -1, 0, -ex, 0);
        ClipWith(clip, points, scratch.splits, 0, 1, -ey, 0);
        ClipWith(clip, points, scratch.splits, 0, -1, -ey, 0);
    } else {
        ClipWith(clip, points, scratch.splits, 1, 0, 0, ex);
        ClipWith(clip, points, scratch.splits, -1, 0, 0, ex);
        ClipWith(clip, points, scratch.splits, 0, 1, 0, ey);
        ClipWith(clip, points, scratch.splits, 0, -1, 0, ey);
    }

    std::vector<uint8_t>& used = scratch.used;
    used.assign(points.size(), 0);
    for (const ClipFace& c : clip)
        for (int i = 0; i < 3; ++i)
            used[size_t(c.face.Corner(i))] = 1;

    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float projectDistance = perspective ? 0.0f : d;
    object.viewVertices.reserve(points.size() < 2 ? 2 : points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        // Points that no remaining face uses may lie outside the clipped volume and are not
        // projected. The placeholder keeps viewVertices aligned with points, so corner indices
        // need no remapping.
        if (used[i] != 0)
            object.viewVertices.push_back(
                ProjectPoint(points[i], identity, view.scale, view.projection, projectDistance));
        else
            object.viewVertices.push_back(Vec3{100.0f, 0.0f, 100.0f});
    }

    std::vector<int32_t>& sources = scratch.sources;
    sources.clear();
    sources.reserve(clip.size());
    object.viewFaces.reserve(clip.size() < 2 ? 2 : clip.size());
    int32_t front = 0;
    for (const ClipFace& c : clip) {
        MeshFace f = c.face;
        const Vec3& p0 = object.viewVertices[size_t(f.corner0)];
        const Vec3 e1 = Subtract(object.viewVertices[size_t(f.corner1)], p0);
        const Vec3 e2 = Subtract(object.viewVertices[size_t(f.corner2)], p0);
        const Vec3 n = Cross(e1, e2);
        const float length = std::sqrt(Dot(n, n));
        // A NaN or infinite length also ends up with the zero normal.
        if (length > 0.0f && std::isfinite(length)) {
            f.nx = n.x / length;
            f.ny = n.y / length;
            f.nz = n.z / length;
        } else {
            // No area on the screen: counted as facing the viewer.
            f.nx = f.ny = f.nz = 0.0f;
        }
        // Replaces the model's edge bits. The limit here is 0, but edges use -0.001: a face with
        // nz = -0.0005 counts as front yet adds no edges unless back faces are rendered.
        f.edgeFlags = (HasZeroArea(f) || f.nz <= 0.0f) ? kFacingFlag : 0u;
        if (f.edgeFlags != 0)
            ++front;
        object.viewFaces.push_back(f);
        sources.push_back(c.source);
    }
    object.frontFaceCount = front;

    ClassifyEdges(object, sources);
}

}  // namespace

bool FacesViewerForEdges(const MeshFace& face)
{
    return face.nz < -0.001f || HasZeroArea(face);
}

void ClipToPlane(std::vector<ClipFace>& faces, std::vector<Vec3>& points, float a, float b, float c, float d)
{
    std::unordered_map<uint64_t, int32_t> splits;
    ClipWith(faces, points, splits, a, b, c, d);
}

// Faces wholly inside stay, those wholly outside go, one inside corner leaves a smaller triangle,
// and two leave a quadrilateral split into two triangles. The normal must not be zero, as it is
// divided by its length.
void ClipWith(std::vector<ClipFace>& faces, std::vector<Vec3>& points, std::unordered_map<uint64_t, int32_t>& splits,
              float a, float b, float c, float d)
{
    const float length = std::sqrt(a * a + b * b + c * c);
    SplitPlane plane{Vec3{a / length, b / length, c / length}, d, splits};
    splits.clear();
    splits.reserve(1024);

    // Each point's side once, not once for every face at it. The faces the loop visits are the
    // ones it has not touched: their corners are all points from before the loop.
    std::vector<uint8_t> inside(points.size());
    size_t insideCount = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        // The test is strict, so a point exactly on the plane counts as outside.
        inside[i] = Dot(plane.n, points[i]) < d ? 1 : 0;
        insideCount += inside[i];
    }
    // With every point inside, every face keeps all three corners and the loop below changes
    // nothing: the common case of a plane that cuts no part of the object.
    if (insideCount == points.size())
        return;
    for (size_t f = faces.size(); f-- > 0;) {
        const MeshFace& corners = faces[f].face;
        const bool kept[3] = {inside[size_t(corners.corner0)] != 0, inside[size_t(corners.corner1)] != 0,
                              inside[size_t(corners.corner2)] != 0};
        const int K = int(kept[0]) + int(kept[1]) + int(kept[2]);
        if (K == 3)
            continue;
        if (K == 0) {
            faces[f] = faces.back();
            faces.pop_back();
            continue;
        }
        MeshFace& face = faces[f].face;
        if (K == 1) {
            const int k = kept[0] ? 0 : (kept[1] ? 1 : 2);
            const int prev = (k + 2) % 3;
            const int next = (k + 1) % 3;
            const int32_t ck = face.Corner(k);
            // Both split points are found before a corner is overwritten. The new corners take the
            // old places, so the winding is kept.
            const int32_t toPrev = SplitPoint(plane, points, face.Corner(prev), ck);
            const int32_t toNext = SplitPoint(plane, points, ck, face.Corner(next));
            face.SetCorner(prev, toPrev);
            face.SetCorner(next, toNext);
            continue;
        }
        // For corners A, B, C with B outside, i1 lies on AB and i2 on BC. The copy becomes A, i1,
        // C and the face in place i1, i2, C, both with the old winding.
        const int r = !kept[0] ? 0 : (!kept[1] ? 1 : 2);
        const int prev = (r + 2) % 3;
        const int next = (r + 1) % 3;
        const int32_t cr = face.Corner(r);
        const int32_t i1 = SplitPoint(plane, points, face.Corner(prev), cr);
        const int32_t i2 = SplitPoint(plane, points, cr, face.Corner(next));
        ClipFace copy = faces[f];
        copy.face.SetCorner(r, i1);
        faces[f].face.SetCorner(prev, i1);
        faces[f].face.SetCorner(r, i2);
        // Comes last because growing the array may invalidate the reference held in face.
        faces.push_back(copy);
    }
}

void TransformObject(SceneObject& object, const EngineView& view)
{
    object.viewVertices.clear();
    object.viewFaces.clear();
    object.viewEdges.clear();
    object.frontFaceCount = 0;
    try {
        BuildView(object, view);
    } catch (...) {
        // A failure such as a lack of memory can leave the vectors half filled. The scratch needs
        // no such care, as each buffer is emptied before its next use.
        object.viewVertices.clear();
        object.viewFaces.clear();
        object.viewEdges.clear();
        object.frontFaceCount = 0;
        throw;
    }
}
