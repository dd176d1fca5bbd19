// A render run's start, frames and end around the host's scene: failures that must leave the host
// as it was, what the render context carries, the lights and views a run takes, the grouping of
// a multi-material's faces, the host's bitmap, and the messages at the end of a run.
#include "vector3d/max/VectorRenderer.h"

#include "StrokonUi.h"
#include "testhosts/MessageBoxWatcher.h"
#include "testhosts/max/StandInScene.h"
#include "vector3d/VectorScene.h"
#include "vector3d/max/LightRecord.h"
#include "vector3d/max/NodeInstance.h"
#include "vector3d/max/VectorRenderFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

using namespace standin_max;
using strokon_test::TestInterface;

namespace {

// A box whose RenderBegin or RenderEnd fails, as a host object may; it counts the calls it got.
class FailingNode : public MeshNode {
public:
    FailingNode(const char* n, GeomObject* object, Mtl* material) : MeshNode(n, object, material) {}
    int RenderBegin(TimeValue, ULONG) override
    {
        ++begins;
        if (failBegin)
            throw std::runtime_error("RenderBegin failed");
        return 0;
    }
    int RenderEnd(TimeValue) override
    {
        ++ends;
        if (failEnd)
            throw std::runtime_error("RenderEnd failed");
        return 0;
    }
    bool failBegin = false, failEnd = false;
    int begins = 0, ends = 0;
};

class HiddenNode : public SceneNode {
public:
    using SceneNode::SceneNode;
    int IsNodeHidden(BOOL) override { return 1; }
};

class MapOfTheRun : public Texmap {
public:
    int renderBegins = 0;
    void Update(TimeValue, Interval&) override {}
    void Reset() override {}
    Interval Validity(TimeValue) override { return FOREVER; }
    int RenderBegin(TimeValue, ULONG) override
    {
        ++renderBegins;
        return 0;
    }
};

class AtmosphereOfTheRun : public Atmospheric {};

// Two boxes and a camera looking down -z from (0, 0, 50) with a 90 degree field, a light,
// and the host's interface installed.
class RenderRunTest : public ::testing::Test {
protected:
    RenderRunTest()
        : material(Color(0.5f, 0.25f, 0.75f)),
          boxA(-15, 0, 0, 5),
          boxB(15, 5, 0, 5),
          nodeA("box A", &boxA, &material),
          nodeB("box B", &boxB, &material),
          cameraNode("camera"),
          lightNode("light")
    {
        camera.state.fov = 1.5707964f;
        cameraNode.state.obj = &camera;
        cameraNode.tm.SetTrans(Point3(0.0f, 0.0f, 50.0f));
        lightNode.state.obj = &light;
        root.children = {&nodeA, &nodeB, &cameraNode, &lightNode};
    }
    void SetUp() override { SetCOREInterface(&host); }
    void TearDown() override { SetCOREInterface(nullptr); }

    TestInterface host;
    PlainMaterial material;
    BoxObject boxA, boxB;
    FailingNode nodeA, nodeB;
    StandInCamera camera;
    StandInLight light;
    SceneNode cameraNode, lightNode;
    SceneNode root{"root"};
    RendParams rp;
};

}  // namespace

// A start or an end that fails on the way gives the host its scene redraw back, lets go of every
// record of the run and leaves no walk mark on the host's objects.
TEST_F(RenderRunTest, AStartOrEndThatFailsLeavesTheHostAsItWas)
{
    struct Case {
        const char* name;
        bool failBegin, failEnd;
    } cases[] = {{"Open fails", true, false}, {"Close fails", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorRenderer renderer;
        nodeB.failBegin = c.failBegin;
        nodeB.failEnd = c.failEnd;
        nodeA.begins = nodeA.ends = 0;
        const int opened = renderer.Open(&root, &cameraNode, nullptr, rp, nullptr, nullptr, 0);
        EXPECT_EQ(opened, c.failBegin ? 0 : 1);
        if (opened)
            renderer.Close(nullptr);
        EXPECT_EQ(host.redrawOff, 0) << "the scene redraw is on again";
        EXPECT_EQ(renderer.openFlag, 0);
        EXPECT_EQ(renderer.instances.Count(), 0);
        EXPECT_EQ(renderer.instanceList, nullptr);
        EXPECT_EQ(renderer.lights.Count(), 0);
        EXPECT_EQ(renderer.materialLibrary.Count(), 0);
        EXPECT_EQ(nodeA.ends, 1) << "what had begun was ended";
        for (SceneNode* n : {static_cast<SceneNode*>(&nodeA), static_cast<SceneNode*>(&nodeB)})
            EXPECT_FALSE(n->TestAFlag(A_WORK1)) << n->name;
        // The next run starts clean.
        nodeB.failBegin = nodeB.failEnd = false;
        ASSERT_EQ(renderer.Open(&root, &cameraNode, nullptr, rp, nullptr, nullptr, 0), 1);
        EXPECT_EQ(renderer.instances.Count(), 2);
        EXPECT_EQ(host.redrawOff, 1);
        renderer.Close(nullptr);
        EXPECT_EQ(host.redrawOff, 0);
    }
}

// The run's environment map and atmosphere are in the render context from Open on, where the
// host's objects look for them.
TEST_F(RenderRunTest, TheRenderContextCarriesTheEnvironmentMapAndAtmosphere)
{
    MapOfTheRun map;
    AtmosphereOfTheRun atmosphere;
    rp.envMap = &map;
    rp.atmos = &atmosphere;
    VectorRenderer renderer;
    ASSERT_EQ(renderer.Open(&root, &cameraNode, nullptr, rp, nullptr, nullptr, 0), 1);
    RenderGlobalContext& context = renderer.renderContext;
    EXPECT_EQ(context.envMap, &map);
    EXPECT_EQ(context.atmos, &atmosphere);
    EXPECT_EQ(map.renderBegins, 1);
    Bitmap* target = Bitmap::Create(40, 30, 1.0f, 0);
    FrameRendParams frp;
    EXPECT_EQ(renderer.Render(0, target, frp, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(context.envMap, &map);
    EXPECT_EQ(context.atmos, &atmosphere);
    renderer.Close(nullptr);
    target->DeleteThis();
}
