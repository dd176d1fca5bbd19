// A render run's node instance: the transform's handedness as the instance records it.
#include "vector3d/max/NodeInstance.h"

#include "testhosts/max/StandInScene.h"
#include "vector3d/max/VectorRenderer.h"
#include "vector3d/max/VectorView.h"

#include <gtest/gtest.h>

using namespace standin_max;

namespace {

Point3 P(float x, float y, float z)
{
    return Point3(x, y, z);
}

}  // namespace

TEST(NodeInstanceTest, AMirroringTransformSetsTheNegativeParityBitAndAPlainOneClearsIt)
{
    const Point3 zero(0.0f, 0.0f, 0.0f);
    struct Case {
        const char* name;
        Matrix3 tm;
        ULONG parity;
    } cases[] = {
        {"identity", Matrix3(), 0},
        {"x mirrored", Matrix3(P(-1, 0, 0), P(0, 1, 0), P(0, 0, 1), zero), 0x10},
        {"x and y mirrored, a half turn", Matrix3(P(-1, 0, 0), P(0, -1, 0), P(0, 0, 1), zero), 0},
        {"all three mirrored", Matrix3(P(-1, 0, 0), P(0, -1, 0), P(0, 0, -1), zero), 0x10},
        {"axes swapped", Matrix3(P(0, 1, 0), P(1, 0, 0), P(0, 0, 1), P(5, 5, 5)), 0x10},
        {"scaled and moved", Matrix3(P(2, 0, 0), P(0, 3, 0), P(0, 0, 4), P(-7, 1, 2)), 0},
    };
    BoxObject box(0, 0, 0, 1);
    PlainMaterial material(Color(1.0f, 0.0f, 0.0f));
    MeshNode node("box", &box, &material);
    MtlBaseLib library;
    VectorRenderer renderer;
    VectorView view;
    // One instance through every case, as across the frames of a run: the bit follows the
    // transform of the frame, set and cleared.
    NodeInstance instance(&node, library, 0);
    for (const Case& c : cases) {
        node.tm = c.tm;
        EXPECT_EQ(instance.UpdateInstanceMesh(0, view, renderer), 1);
        EXPECT_EQ(instance.flags & INST_TM_NEGPARITY, c.parity) << c.name;
        EXPECT_EQ(instance.flags & ~INST_TM_NEGPARITY, 0u) << c.name;
    }
}
