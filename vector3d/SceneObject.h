// One mesh node of a frame's scene: its model vertices, faces and edges, its stroke style, and
// what the object transform made of it for the current frame.
#pragma once
#include "vector3d/MeshRecords.h"
#include "vector3d/TransformScratch.h"
#include "vector3d/VectorMath.h"

#include <cstdint>
#include <vector>

class SceneObject {
public:
    // Copies the mesh and builds the model edges. Throws std::invalid_argument for a face corner
    // outside the vertex list.
    SceneObject(int32_t vertexCount, const Vec3* vertices, int32_t faceCount, const MeshFace* faces,
                const ObjectStyle& style);

    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // The model edges from the faces again: each pair of corners once, shared by at most two
    // faces running opposite ways.
    void BuildModelEdges();

    // Widens a box by the model vertices; each axis is put in order again at the end.
    void WidenBox(Vec3& boxMin, Vec3& boxMax) const;

    bool RendersBackFaces() const { return (style.styleFlags & kRenderBackFaces) != 0; }

    float cosBreakAngle = 0.5f;
    float breakAngleRad = 1.0471976f;

    std::vector<Vec3> vertices;
    std::vector<MeshFace> faces;
    std::vector<MeshEdge> edges;

    // The current frame, rebuilt by every transform.
    std::vector<Vec3> viewVertices;
    std::vector<MeshFace> viewFaces;
    std::vector<MeshEdge> viewEdges;
    int32_t frontFaceCount = 0;
    // The transform's own, reused by the next frame's.
    TransformScratch scratch;

    ObjectStyle style;
};

// The incidence table keeps up to this many edges per vertex while model edges are built; later
// edges at a full vertex are not found again.
const int32_t kEdgesPerVertex = 63;
