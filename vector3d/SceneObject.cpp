/*
 * Copies a mesh, checks its indices and derives an edge list in which two faces meeting along an
 * edge share one record. The constructor validates first, because BuildModelEdges indexes by face
 * corner without checks of its own. Edges are matched through a temporary table that lists, for
 * each vertex, the edges touching it.
 */
#include "vector3d/SceneObject.h"

#include <stdexcept>

namespace {

// Per vertex: a count and up to 63 edge indices.
const int32_t kTableStride = kEdgesPerVertex + 1;

void ListEdge(std::vector<int32_t>& table, int32_t vertex, int32_t edge)
{
    // Each vertex owns 64 integers, the count first: vertex 2 starts at 128 and its first edge
    // index is at 129. A full block is left as it is.
    int32_t* entry = &table[size_t(vertex) * kTableStride];
    if (entry[0] < kEdgesPerVertex) {
        entry[1 + entry[0]] = edge;
        ++entry[0];
    }
}

// The edge running from b to a with one face that both incidence lists hold, or -1.
int32_t FindReverseEdge(const std::vector<int32_t>& table, const std::vector<MeshEdge>& edges, int32_t a, int32_t b)
{
    const int32_t* listA = &table[size_t(a) * kTableStride];
    const int32_t* listB = &table[size_t(b) * kTableStride];
    for (int32_t i = 0; i < listA[0]; ++i) {
        const int32_t e = listA[1 + i];
        for (int32_t j = 0; j < listB[0]; ++j) {
            if (listB[1 + j] != e)
                continue;
            const MeshEdge& edge = edges[size_t(e)];
            // Neighbouring faces with the same winding run along their common edge in opposite
            // directions, hence the swapped ends. An edge that already has two faces is passed
            // over, so a third face gets a record of its own.
            if (edge.va == b && edge.vb == a && edge.faceCount < 2)
                return e;
        }
    }
    return -1;
}

}  // namespace

SceneObject::SceneObject(int32_t vertexCount, const Vec3* vertexArray, int32_t faceCount, const MeshFace* faceArray,
                         const ObjectStyle& objectStyle)
    : style(objectStyle)
{
    if (vertexCount < 0 || faceCount < 0 || (vertexCount > 0 && vertexArray == nullptr) ||
        (faceCount > 0 && faceArray == nullptr))
        throw std::invalid_argument("scene object: bad mesh arrays");
    vertices.assign(vertexArray, vertexArray + vertexCount);
    faces.assign(faceArray, faceArray + faceCount);
    for (const MeshFace& f : faces) {
        for (int i = 0; i < 3; ++i) {
            const int32_t v = f.Corner(i);
            if (v < 0 || v >= vertexCount)
                throw std::invalid_argument("scene object: face corner outside the vertex list");
        }
    }

    BuildModelEdges();
}

void SceneObject::BuildModelEdges()
{
    const int32_t vertexCount = int32_t(vertices.size());
    const int32_t faceCount = int32_t(faces.size());
    // Takes 256 bytes per vertex for the length of this call.
    std::vector<int32_t> table(size_t(vertexCount) * kTableStride, 0);
    std::vector<MeshEdge> working;
    working.reserve(size_t(faceCount) * 3);
    const size_t edgeLimit = size_t(faceCount) * 3;
    for (int32_t f = 0; f < faceCount && working.size() < edgeLimit; ++f) {
        const MeshFace& face = faces[size_t(f)];
        for (int i = 0; i < 3; ++i) {
            const int32_t a = face.Corner(i);
            const int32_t b = face.Corner((i + 1) % 3);
            // Faces (0,1,2) and (2,1,3): the first adds 0-1, 1-2 and 2-0. The second asks for 2 to
            // 1, finds 1-2 and becomes its second face, then adds 1-3 and 3-2, which makes five
            // edges.
            const int32_t shared = FindReverseEdge(table, working, a, b);
            if (shared >= 0) {
                working[size_t(shared)].face1 = f;
                working[size_t(shared)].faceCount = 2;
                continue;
            }
            const int32_t index = int32_t(working.size());
            working.push_back(MeshEdge{a, b, f, -1, 1, 0});
            // Listed at both ends, since FindReverseEdge accepts an edge only when both vertices
            // hold it.
            ListEdge(table, a, index);
            ListEdge(table, b, index);
        }
    }
    edges.assign(working.begin(), working.end());
}

// The box passed in is the starting point, so calls on several objects in turn add up to one box.
// An object without vertices only has the axes put in order.
void SceneObject::WidenBox(Vec3& boxMin, Vec3& boxMax) const
{
    for (const Vec3& v : vertices) {
        const float c[3] = {v.x, v.y, v.z};
        float* lo[3] = {&boxMin.x, &boxMin.y, &boxMin.z};
        float* hi[3] = {&boxMax.x, &boxMax.y, &boxMax.z};
        for (int a = 0; a < 3; ++a) {
            if (c[a] < *lo[a])
                *lo[a] = c[a];
            else if (c[a] > *hi[a])
                *hi[a] = c[a];
        }
    }
    float* lo[3] = {&boxMin.x, &boxMin.y, &boxMin.z};
    float* hi[3] = {&boxMax.x, &boxMax.y, &boxMax.z};
    for (int a = 0; a < 3; ++a) {
        // Both values are worked out before either is stored, as the pointers lead into the box
        // itself.
        const float smaller = *lo[a] < *hi[a] ? *lo[a] : *hi[a];
        const float larger = *lo[a] < *hi[a] ? *hi[a] : *lo[a];
        *lo[a] = smaller;
        *hi[a] = larger;
    }
}
