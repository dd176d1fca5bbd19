// The per-frame transform: projection, frustum clipping with shared split points, facing and the
// classification of view edges.
#include "VectorTestSupport.h"
#include "vector3d/ObjectTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace vector_test;

namespace {

EngineView Perspective()
{
    EngineView view;
    view.projection = 1.0f;
    view.scale = 100.0f;
    view.distance = 0.0f;
    view.extentX = 10.0f;
    view.extentY = 10.0f;
    return view;
}

void ExpectPoint(const Vec3& expected, const Vec3& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-3) << "x";
    EXPECT_NEAR(expected.y, actual.y, 1e-3) << "y";
    EXPECT_NEAR(expected.z, actual.z, 1e-3) << "z";
}

TEST(ObjectTransformTest, TriangleInsideTheViewOnlyMoves)
{
    std::unique_ptr<SceneObject> o(MakeObject({{0, 0, 5}, {0, 10, 5}, {10, 0, 5}}, {Face(0, 1, 2)}));
    TransformObject(*o, FlatView());
    ASSERT_EQ(3u, o->viewVertices.size());
    ExpectPoint(Vec3{0, 10, 7}, o->viewVertices[1]);  // parallel depth carries the offset twice
    ASSERT_EQ(1u, o->viewFaces.size());
    EXPECT_EQ(kFacingFlag, o->viewFaces[0].edgeFlags);
    EXPECT_EQ(1, o->frontFaceCount);
    EXPECT_FLOAT_EQ(-1.0f, o->viewFaces[0].nz);
    EXPECT_EQ(3u, o->viewEdges.size());
}

TEST(ObjectTransformTest, ACornerBehindTheNearPlaneGivesTwoTrianglesSharingTheSplitPoints)
{
    // Corner 2 lies behind z = 1; the segments to it are cut halfway, at z = 1.
    std::unique_ptr<SceneObject> o(MakeObject({{0, 1, 3}, {1, -1, 3}, {-1, -1, -1}}, {Face(0, 1, 2)}));
    TransformObject(*o, Perspective());
    ASSERT_EQ(5u, o->viewVertices.size());
    ExpectPoint(Vec3{0, 100.0f / 3, 2000 - 1000.0f / 3}, o->viewVertices[0]);
    ExpectPoint(Vec3{100, 0, 0}, Vec3{o->viewVertices[2].x, o->viewVertices[2].y, 0});  // unused point
    ExpectPoint(Vec3{0, -100, 1000}, o->viewVertices[3]);   // split (0, -1, 1)
    ExpectPoint(Vec3{-50, 0, 1000}, o->viewVertices[4]);    // split (-0.5, 0, 1)
    ASSERT_EQ(2u, o->viewFaces.size());
    const MeshFace& kept = o->viewFaces[0];
    const MeshFace& added = o->viewFaces[1];
    EXPECT_EQ(0, kept.corner0);
    EXPECT_EQ(3, kept.corner1);
    EXPECT_EQ(4, kept.corner2);
    EXPECT_EQ(0, added.corner0);
    EXPECT_EQ(1, added.corner1);
    EXPECT_EQ(3, added.corner2);
}

TEST(ObjectTransformTest, DepthClippingInPerspectiveOnly)
{
    const std::vector<Vec3> behind = {{0, 1, 0.5f}, {1, -1, 1}, {-1, -1, -3}};
    std::unique_ptr<SceneObject> p(MakeObject(behind, {Face(0, 1, 2)}));
    TransformObject(*p, Perspective());
    EXPECT_TRUE(p->viewFaces.empty());
    std::unique_ptr<SceneObject> q(MakeObject({{0, 0, -50}, {0, 10, -50}, {10, 0, -50}}, {Face(0, 1, 2)}));
    TransformObject(*q, FlatView());
    EXPECT_EQ(1u, q->viewFaces.size());
}

TEST(ObjectTransformTest, FacesSharingACutEdgeShareItsSplitPoint)
{
    // Edge 0-2 crosses z = 1 and belongs to both faces: three split points, not four.
    const std::vector<Vec3> v = {{-1, 0, 3}, {0, 1, 3}, {0, 0, -1}, {1, 0, 3}};
    std::unique_ptr<SceneObject> o(MakeObject(v, {Face(0, 1, 2), Face(0, 2, 3)}));
    TransformObject(*o, Perspective());
    EXPECT_EQ(7u, o->viewVertices.size());
    EXPECT_EQ(4u, o->viewFaces.size());
}

TEST(ObjectTransformTest, BreakAngleSortsCreasesIntoHighlightsOrNothing)
{
    const float s45 = std::sqrt(0.5f);
    const struct {
        Vec3 secondNormal;
        float cosBreak;
        bool highlight;
        size_t edges;
    } cases[] = {
        {{0, -s45, -s45}, 0.5f, false, 4},  // 45 degrees within a 60-degree break angle: removed
        {{0, -1, 0}, 0.5f, true, 5},        // 90 degrees: a highlight edge
        {{0, 0, -1}, 1.0f, true, 5},        // a break angle of 0: every crease is a highlight
    };
    for (const auto& c : cases) {
        const std::vector<Vec3> v = {{0, 0, 5}, {0, 10, 5}, {10, 10, 5}, {10, 0, 5}};
        std::unique_ptr<SceneObject> o(MakeObject(
            v, {Face(0, 1, 2, 0, 0, -1), Face(0, 2, 3, c.secondNormal.x, c.secondNormal.y, c.secondNormal.z)}));
        o->cosBreakAngle = c.cosBreak;
        TransformObject(*o, FlatView());
        ASSERT_EQ(c.edges, o->viewEdges.size());
        int highlights = 0;
        for (const MeshEdge& e : o->viewEdges) {
            if (e.classFlags & kHighlightEdge) {
                ++highlights;
                EXPECT_TRUE((e.va == 0 && e.vb == 2) || (e.va == 2 && e.vb == 0));
            }
        }
        EXPECT_EQ(c.highlight ? 1 : 0, highlights);
    }
}

TEST(ObjectTransformTest, SilhouetteBetweenAFrontAndABackFace)
{
    // Face 0 runs clockwise on the screen (front), face 1 folds back over it (back).
    const std::vector<Vec3> v = {{0, 0, 5}, {0, 10, 5}, {10, 0, 5}, {5, 5, 8}};
    for (uint32_t flags : {0u, kRenderBackFaces}) {
        std::unique_ptr<SceneObject> o(
            MakeObject(v, {Face(0, 1, 2), Face(1, 0, 3)}, Style(-2, RgbColor{0, 0, 0}, -2, RgbColor{0, 0, 0}, flags)));
        TransformObject(*o, FlatView());
        EXPECT_EQ(kFacingFlag, o->viewFaces[0].edgeFlags);
        EXPECT_EQ(0u, o->viewFaces[1].edgeFlags);
        EXPECT_EQ(1, o->frontFaceCount);
        ASSERT_EQ(flags ? 5u : 3u, o->viewEdges.size());
        for (const MeshEdge& e : o->viewEdges) {
            EXPECT_EQ(0u, e.classFlags);
            if ((e.va == 0 && e.vb == 1) || (e.va == 1 && e.vb == 0)) {
                EXPECT_EQ(flags ? 2 : 1, e.faceCount);
            }
        }
    }
}

TEST(ObjectTransformTest, AFaceSeenEdgeOnFacesTheViewerButGivesNoEdges)
{
    std::unique_ptr<SceneObject> o(MakeObject({{0, 0, 0}, {0, 10, 0}, {0, 0, 10}}, {Face(0, 1, 2)}));
    TransformObject(*o, FlatView());
    ASSERT_EQ(1u, o->viewFaces.size());
    EXPECT_EQ(0.0f, o->viewFaces[0].nz);
    EXPECT_EQ(kFacingFlag, o->viewFaces[0].edgeFlags);
    EXPECT_TRUE(o->viewEdges.empty());
}

// The transform keeps its working arrays with the object for the next frame: a transform after any
// other must give what a first transform gives, split points, edges and all.
TEST(ObjectTransformTest, ATransformAfterAnotherGivesWhatAFirstTransformGives)
{
    // A bent grid crossing the near plane and the sides of the narrow views.
    std::vector<Vec3> v;
    std::vector<MeshFace> f;
    const int n = 8;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            v.push_back(Vec3{float(i) - 4.0f, float(j) - 4.0f, 0.5f + 0.6f * float(i) + 0.1f * float(j * j % 5)});
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const int32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            f.push_back(Face(a, c, d, 0, float(i % 3) * 0.3f, -1));
            f.push_back(Face(a, d, b, float(j % 2) * 0.5f, 0, -1));
        }
    }
    EngineView narrow = Perspective();
    narrow.extentX = 0.4f;
    narrow.extentY = 0.25f;
    const EngineView views[] = {Perspective(), narrow, FlatView(2.5f), FlatView()};
    const auto same = [](const SceneObject& a, const SceneObject& b) {
        const auto bytes = [](const auto& x, const auto& y) {
            return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof x[0]) == 0);
        };
        return bytes(a.viewVertices, b.viewVertices) && bytes(a.viewFaces, b.viewFaces) &&
               bytes(a.viewEdges, b.viewEdges) && a.frontFaceCount == b.frontFaceCount;
    };
    for (size_t first = 0; first < 4; ++first) {
        for (size_t second = 0; second < 4; ++second) {
            std::unique_ptr<SceneObject> again(MakeObject(v, f));
            std::unique_ptr<SceneObject> fresh(MakeObject(v, f));
            again->cosBreakAngle = fresh->cosBreakAngle = 0.9f;
            TransformObject(*again, views[first]);
            TransformObject(*again, views[second]);
            TransformObject(*fresh, views[second]);
            EXPECT_TRUE(same(*again, *fresh)) << "view " << first << " then " << second;
        }
    }
    // The views do cut the grid: the narrow one splits faces, the first one drops some.
    std::unique_ptr<SceneObject> cut(MakeObject(v, f));
    TransformObject(*cut, narrow);
    EXPECT_GT(cut->viewVertices.size(), v.size());
}

}  // namespace
