// Chaining classified view edges into strokes.
#include "VectorTestSupport.h"
#include "vector3d/StrokeExtraction.h"

#include <gtest/gtest.h>

using namespace vector_test;

namespace {

// An object whose view data is laid by hand: vertices at (i, 0, 0), one view face.
SceneObject* WithEdges(const std::vector<MeshEdge>& edges, int vertices, bool faces = true)
{
    SceneObject* o = MakeObject({}, {}, Style(1.5f, RgbColor{1, 2, 3}, 2.5f, RgbColor{4, 5, 6}));
    for (int i = 0; i < vertices; ++i)
        o->viewVertices.push_back(Vec3{float(i), 0, 0});
    if (faces)
        o->viewFaces.push_back(Face(0, 1, 2));
    o->viewEdges = edges;
    return o;
}

MeshEdge Edge(int32_t a, int32_t b, uint32_t flags = 0) { return MeshEdge{a, b, 0, -1, 1, flags}; }

std::vector<float> Xs(const Stroke& s)
{
    std::vector<float> xs;
    for (int32_t i = 0; i < s.count; ++i)
        xs.push_back(s.points[i].x);
    return xs;
}

TEST(ExtractStrokesTest, RingBecomesOneClosedStrokeWithTheObjectsStyle)
{
    VectorScene scene;
    scene.AddObject(WithEdges({Edge(0, 1), Edge(1, 2), Edge(2, 3), Edge(3, 0)}, 4));
    StrokeList out;
    ExtractStrokes(scene, out, kOutlineStrokes);
    ASSERT_EQ(1, out.count);
    EXPECT_EQ((std::vector<float>{0, 1, 2, 3, 0}), Xs(out[0]));
    EXPECT_EQ(1.5f, out[0].width);
    EXPECT_EQ(3, out[0].colour.blue);
}

TEST(ExtractStrokesTest, SeparateEdgesAndAChainEnteredInTheMiddle)
{
    VectorScene scene;
    // Edges 0-1 and 2-3 share no vertex; 5-6 comes before 4-5 in the list, so the path 4-5-6 is
    // entered at its middle and becomes two strokes.
    scene.AddObject(WithEdges({Edge(0, 1), Edge(2, 3), Edge(5, 6), Edge(4, 5)}, 7));
    StrokeList out;
    ExtractStrokes(scene, out, kOutlineStrokes);
    ASSERT_EQ(4, out.count);
    EXPECT_EQ((std::vector<float>{0, 1}), Xs(out[0]));
    EXPECT_EQ((std::vector<float>{2, 3}), Xs(out[1]));
    EXPECT_EQ((std::vector<float>{5, 6}), Xs(out[2]));
    EXPECT_EQ((std::vector<float>{4, 5}), Xs(out[3]));
}

TEST(ExtractStrokesTest, ModesTakeTheirOwnClassAndObjectsOutOfViewGiveNothing)
{
    VectorScene scene;
    scene.AddObject(WithEdges({Edge(0, 1, kHighlightEdge), Edge(1, 2, kHighlightEdge)}, 3));
    scene.AddObject(WithEdges({Edge(0, 1), Edge(1, 2)}, 3, false));  // no view faces
    StrokeList outlines, highlights;
    ExtractStrokes(scene, outlines, kOutlineStrokes);
    ExtractStrokes(scene, highlights, kHighlightStrokes);
    EXPECT_EQ(0, outlines.count);
    ASSERT_EQ(1, highlights.count);
    EXPECT_EQ((std::vector<float>{0, 1, 2}), Xs(highlights[0]));
    EXPECT_EQ(2.5f, highlights[0].width);
    EXPECT_EQ(4, highlights[0].colour.red);
}

}  // namespace
