#include "vector3d/DegenerateFaces.h"

#include "vector3d/VectorEngine.h"

#include "VectorTestSupport.h"

#include <gtest/gtest.h>

#include <array>

using namespace vector_test;

namespace {

typedef std::vector<std::array<int32_t, 3>> Corners;

// Each case places a few corners near (1, 1, 0); its comment names the close pairs.
struct DegenerateCase {
    const char* name;
    std::vector<Vec3> vertices;
    Corners faces;
    Corners expected;
};

std::vector<DegenerateCase> Cases()
{
    const Vec3 v0{0, 0, 0}, v1{1, 0, 0}, v2{1, 1, 0}, v4{0, 1, 0};
    return {
        // (1,2,3): the pair (c1, c2) is close, so 2 becomes 3; the last face takes its place.
        {"one pair c1 c2", {v0, v1, v2, {1, 1, 5e-7f}, v4}, {{0, 1, 2}, {1, 2, 3}, {0, 3, 4}}, {{0, 1, 3}, {0, 3, 4}}},
        // (3,2,4): the pair (c0, c1), so 3 becomes 2.
        {"one pair c0 c1", {v0, v1, v2, {1, 1, 5e-7f}, v4}, {{3, 2, 4}, {0, 1, 2}, {3, 4, 0}}, {{2, 4, 0}, {0, 1, 2}}},
        // (3,4,2): the pair (c2, c0), so 2 becomes 3.
        {"one pair c2 c0", {v0, v1, v2, {1, 1, 5e-7f}, v4}, {{0, 1, 2}, {3, 4, 2}}, {{0, 1, 3}}},
        // (2,3,5): three close pairs, so 2 and 5 both become 3.
        {"three pairs", {v0, v1, v2, {1, 1, 2e-7f}, v4, {1, 1, -2e-7f}}, {{0, 2, 1}, {2, 3, 5}, {5, 4, 0}},
         {{0, 3, 1}, {3, 4, 0}}},
        // v2 and v5 lie 1.2e-6 apart, so (2,4,5) is sound until 2 reads as 3 (6e-7 from both): the
        // second scan removes it.
        {"second scan", {v0, v1, v2, {1, 1, 6e-7f}, v4, {1, 1, 1.2e-6f}}, {{2, 3, 0}, {2, 4, 5}, {0, 1, 4}},
         {{0, 1, 4}}},
        {"every face goes", {v0, v1, v2, {1, 1, 5e-7f}, v4}, {{2, 3, 4}}, {}},
        // 1e-6 apart is not closer than 1e-6.
        {"far enough", {v0, v1, v2, {1, 1, 1.5e-6f}, v4}, {{0, 2, 3}}, {{0, 2, 3}}},
    };
}

Corners CornersOf(const SceneObject& object)
{
    Corners out;
    for (const MeshFace& f : object.faces)
        out.push_back({f.corner0, f.corner1, f.corner2});
    return out;
}

SceneObject* ObjectOf(const std::vector<Vec3>& vertices, const Corners& corners)
{
    std::vector<MeshFace> faces;
    for (const auto& c : corners)
        faces.push_back(Face(c[0], c[1], c[2]));
    return MakeObject(vertices, faces);
}

}  // namespace

TEST(DegenerateFacesTest, CloseCornerPairsRemoveTheFaceAndRenumberTheOthers)
{
    for (const DegenerateCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        VectorScene scene;
        scene.AddObject(ObjectOf(c.vertices, c.faces));
        RemoveDegenerateFaces(scene);
        const SceneObject& object = *scene.objects->object;
        EXPECT_EQ(CornersOf(object), c.expected);
        EXPECT_EQ(scene.faceTotal, int32_t(c.expected.size()));
        EXPECT_EQ(scene.edgeTotal, int32_t(object.edges.size()));
    }
}

TEST(DegenerateFacesTest, EdgesAreBuiltFromTheFacesThatRemain)
{
    // After the removal: (0,1,3) and (0,3,4), sharing 0-3 the opposite way: five edges.
    const Vec3 v0{0, 0, 0}, v1{1, 0, 0}, v2{1, 1, 0}, v4{0, 1, 0};
    VectorScene scene;
    scene.AddObject(ObjectOf({v0, v1, v2, {1, 1, 5e-7f}, v4}, {{0, 1, 2}, {1, 2, 3}, {0, 3, 4}}));
    // A second object without degenerate faces keeps its totals.
    scene.AddObject(MakeQuad(0, 0, 1, 1, 0, 0));
    const int32_t quadEdges = int32_t(scene.objects->object->edges.size());
    RemoveDegenerateFaces(scene);
    const SceneObject& first = *scene.objects->next->object;
    ASSERT_EQ(first.edges.size(), 5u);
    for (const MeshEdge& e : first.edges) {
        EXPECT_NE(e.va, 2);
        EXPECT_NE(e.vb, 2);
    }
    EXPECT_EQ(scene.faceTotal, 2 + 2);
    EXPECT_EQ(scene.edgeTotal, 5 + quadEdges);
}

TEST(DegenerateFacesTest, SetSceneRemovesThemAndResetsTheView)
{
    VectorEngine engine;
    engine.SetView(FlatView());
    VectorScene* scene = new VectorScene;
    scene->AddObject(ObjectOf({{0, 0, 0}, {1, 0, 0}, {1, 0, 1e-7f}}, {{0, 1, 2}}));
    engine.SetScene(scene);
    EXPECT_EQ(engine.scene, scene);
    EXPECT_TRUE(scene->objects->object->faces.empty());
    const EngineView defaults;
    EXPECT_TRUE(SameView(engine.view, defaults));
    EXPECT_EQ(engine.view.scale, 200.0f);
    EXPECT_EQ(engine.view.distance, 200.0f);
    EXPECT_EQ(engine.view.projection, 1.0f);
}
