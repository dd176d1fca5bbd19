// Model edges of scene objects and the scene's chain, totals and box.
#include "VectorTestSupport.h"
#include "vector3d/VectorScene.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace vector_test;

namespace {

// Builds small meshes with MakeObject and checks the edge list each SceneObject gets, then adds
// objects to a VectorScene and checks its chain, totals and bounding box. Edges have a direction:
// CountEdges matches va and vb in the order given, so an edge stored as 63 to 0 is not counted
// when 0 to 63 is asked for. The edge tests hold their objects in a unique_ptr, while objects
// passed to AddObject are not deleted by the tests.
int CountEdges(const SceneObject& o, int32_t va, int32_t vb, int32_t faceCount)
{
    int n = 0;
    for (const MeshEdge& e : o.edges)
        if (e.va == va && e.vb == vb && e.faceCount == faceCount)
            ++n;
    return n;
}

TEST(SceneObjectTest, ClosedCubeHasEighteenTwoFaceEdges)
{
    const std::vector<Vec3> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const std::vector<MeshFace> f = {Face(0, 3, 2), Face(0, 2, 1), Face(4, 5, 6), Face(4, 6, 7),
                                     Face(0, 1, 5), Face(0, 5, 4), Face(3, 7, 6), Face(3, 6, 2),
                                     Face(0, 4, 7), Face(0, 7, 3), Face(1, 2, 6), Face(1, 6, 5)};
    std::unique_ptr<SceneObject> cube(MakeObject(v, f));
    // Twelve triangles have 36 sides, and on a closed surface two triangles share each side: 36 /
    // 2 = 18, the six face diagonals included.
    ASSERT_EQ(18u, cube->edges.size());
    for (const MeshEdge& e : cube->edges) {
        EXPECT_EQ(2, e.faceCount);
        // The second face runs along the edge the other way.
        const MeshFace& second = cube->faces[size_t(e.face1)];
        bool reversed = false;
        // The modulo closes the triangle, so the side from corner 2 back to corner 0 is tried as
        // well.
        for (int i = 0; i < 3; ++i)
            reversed = reversed || (second.Corner(i) == e.vb && second.Corner((i + 1) % 3) == e.va);
        EXPECT_TRUE(reversed);
    }
    // Both fields give the same 60 degrees: 1.0471976 is pi / 3, and its cosine is 0.5.
    EXPECT_EQ(0.5f, cube->cosBreakAngle);
    EXPECT_FLOAT_EQ(1.0471976f, cube->breakAngleRad);
}

TEST(SceneObjectTest, UnsharedEdgesKeepOneFaceEach)
{
    const std::vector<Vec3> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    std::unique_ptr<SceneObject> single(MakeObject(v, {Face(0, 1, 2)}));
    ASSERT_EQ(3u, single->edges.size());
    for (const MeshEdge& e : single->edges)
        EXPECT_EQ(1, e.faceCount);
    // Both faces run from vertex 0 to vertex 1: two separate edges.
    std::unique_ptr<SceneObject> same(MakeObject(v, {Face(0, 1, 2), Face(0, 1, 3)}));
    // Sides merge only when they run in opposite directions, so the two triangles keep all 2 * 3 =
    // 6.
    EXPECT_EQ(6u, same->edges.size());
    EXPECT_EQ(2, CountEdges(*same, 0, 1, 1));
    std::unique_ptr<SceneObject> none(MakeObject(v, {}));
    EXPECT_TRUE(none->edges.empty());
}

TEST(SceneObjectTest, FanSplitsItsSpokesOnceTheApexListIsFull)
{
    // Apex 0, rim 1..71, triangles (0, i, i + 1).
    std::vector<Vec3> v(72, Vec3{0, 0, 0});
    std::vector<MeshFace> f;
    for (int32_t i = 1; i <= 70; ++i)
        f.push_back(Face(0, i, i + 1));
    std::unique_ptr<SceneObject> fan(MakeObject(v, f));
    // 70 rim edges, spokes 1 and 71 single, spokes 2..63 shared, and each of spokes 64..70 twice:
    // the apex lists its first 63 edges only.
    EXPECT_EQ(148u, fan->edges.size());
    // Triangle 62 closes with the side 63 to 0, and triangle 63 opens with 0 to 63, so the shared
    // edge keeps the direction of the earlier triangle.
    EXPECT_EQ(1, CountEdges(*fan, 63, 0, 2));
    EXPECT_EQ(1, CountEdges(*fan, 64, 0, 1));
    EXPECT_EQ(1, CountEdges(*fan, 0, 64, 1));
    EXPECT_EQ(1, CountEdges(*fan, 70, 0, 1));
    EXPECT_EQ(1, CountEdges(*fan, 0, 70, 1));
}

TEST(SceneObjectTest, AFaceCornerOutsideTheVerticesIsRefused)
{
    const std::vector<Vec3> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Three vertices allow corners 0 to 2, so 3 is the first index past the end.
    EXPECT_THROW(MakeObject(v, {Face(0, 1, 3)}), std::invalid_argument);
    EXPECT_THROW(MakeObject(v, {Face(-1, 1, 2)}), std::invalid_argument);
}

TEST(VectorSceneTest, ChainRunsFromTheLastObjectAndTotalsAndBoxAdd)
{
    VectorScene scene;
    SceneObject* a = MakeObject({{1, 2, 3}, {4, -5, 6}, {2, 2, 4}}, {Face(0, 1, 2)});
    SceneObject* b = MakeObject({{-1, 0, 10}}, {});
    scene.AddObject(a);
    scene.AddObject(b);
    ASSERT_NE(nullptr, scene.objects);
    // AddObject puts the new object at the head of the chain, so b comes before a.
    EXPECT_EQ(b, scene.objects->object);
    EXPECT_EQ(a, scene.objects->next->object);
    EXPECT_EQ(2, scene.ObjectCount());
    EXPECT_EQ(4, scene.vertexTotal);
    EXPECT_EQ(1, scene.faceTotal);
    EXPECT_EQ(3, scene.edgeTotal);
    // The box mixes both objects: b gives the least x and the greatest z, a the other four bounds.
    EXPECT_EQ(-1.0f, scene.boundsMin.x);
    EXPECT_EQ(-5.0f, scene.boundsMin.y);
    EXPECT_EQ(3.0f, scene.boundsMin.z);
    EXPECT_EQ(4.0f, scene.boundsMax.x);
    EXPECT_EQ(2.0f, scene.boundsMax.y);
    EXPECT_EQ(10.0f, scene.boundsMax.z);

    // A single vertex is its own box.
    VectorScene one;
    one.AddObject(MakeObject({{2, 3, 4}}, {}));
    EXPECT_EQ(2.0f, one.boundsMin.x);
    EXPECT_EQ(2.0f, one.boundsMax.x);
    EXPECT_EQ(4.0f, one.boundsMin.z);
    EXPECT_EQ(4.0f, one.boundsMax.z);
}

TEST(VectorSceneTest, ASceneWhollyAtNegativeCoordinatesHasItsOwnMaximum)
{
    // A maximum that started at the smallest positive float would stay there on every axis.
    VectorScene scene;
    scene.AddObject(MakeObject({{-9, -3, -20}, {-4, -8, -12}, {-6, -5, -15}}, {Face(0, 1, 2)}));
    scene.AddObject(MakeObject({{-2.5f, -7, -30}}, {}));
    // The second object's only vertex sets the least z, -30, and the greatest x, -2.5; the other
    // four bounds come from the triangle.
    EXPECT_EQ(-9.0f, scene.boundsMin.x);
    EXPECT_EQ(-8.0f, scene.boundsMin.y);
    EXPECT_EQ(-30.0f, scene.boundsMin.z);
    EXPECT_EQ(-2.5f, scene.boundsMax.x);
    EXPECT_EQ(-3.0f, scene.boundsMax.y);
    EXPECT_EQ(-12.0f, scene.boundsMax.z);
}

}  // namespace
