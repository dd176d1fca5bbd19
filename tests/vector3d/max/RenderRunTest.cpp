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

// Lights are taken hidden or not; the host's default lights only light a scene without any.
TEST_F(RenderRunTest, DefaultLightsServeOnlyAScenWithoutLightsAndHiddenLightsCount)
{
    DefaultLight defaults[2];
    defaults[1].tm.SetTrans(Point3(10.0f, 20.0f, 30.0f));
    HiddenNode hiddenLight("hidden light");
    hiddenLight.state.obj = &light;
    struct Case {
        const char* name;
        std::vector<INode*> children;
        int lights;
        bool fromDefaults;
    } cases[] = {
        {"no light", {&nodeA, &cameraNode}, 2, true},
        {"one light", {&nodeA, &cameraNode, &lightNode}, 1, false},
        {"one hidden light", {&nodeA, &cameraNode, &hiddenLight}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root.children = c.children;
        VectorRenderer renderer;
        ASSERT_EQ(renderer.Open(&root, &cameraNode, nullptr, rp, nullptr, defaults, 2), 1);
        ASSERT_EQ(renderer.lights.Count(), c.lights);
        for (int i = 0; i < c.lights; ++i) {
            EXPECT_EQ(renderer.lights[i]->node == nullptr, c.fromDefaults);
            EXPECT_EQ(renderer.lights[i]->lightObject == nullptr, c.fromDefaults);
        }
        if (c.fromDefaults) {
            ASSERT_NE(renderer.lights[1]->descriptor, nullptr);
            EXPECT_EQ(renderer.lights[1]->descriptor->lightToWorld.GetTrans().y, 20.0f);
        }
        renderer.Close(nullptr);
    }
}

// A directional light's view is parallel: at zoom 1 a picture 400 wide is 400 scene units wide
// (scale 1, half-width 200); a rectangular light stretches the device aspect. A camera renders in
// perspective even when the view passed in is parallel.
TEST_F(RenderRunTest, LightAndCameraViewsSetTheProjection)
{
    VectorRenderer renderer;
    renderer.renderContext.devWidth = 400;
    renderer.renderContext.devHeight = 300;
    light.state.type = DIRECT_LGT;
    light.state.shape = RECT_LIGHT;
    light.state.aspect = 2.0f;
    ViewParams vp;
    vp.zoom = 1.0f;
    renderer.ComputeViewParams(&lightNode, vp, 0);
    renderer.SetupRenderContext(vp);
    EXPECT_EQ(renderer.renderContext.projType, PROJ_PARALLEL);
    EXPECT_FLOAT_EQ(renderer.renderContext.xscale, 1.0f);
    EXPECT_FLOAT_EQ(renderer.renderContext.yscale, 1.0f);
    EXPECT_FLOAT_EQ(renderer.renderContext.devAspect, 0.75f * 2.0f);
    EXPECT_EQ(renderer.engineViewValues[0], 0.0f);
    EXPECT_EQ(renderer.engineViewValues[1], 1.0f);
    EXPECT_FLOAT_EQ(renderer.engineViewValues[2], 200.0f);
    EXPECT_FLOAT_EQ(renderer.engineViewValues[3], 150.0f);
    EXPECT_EQ(renderer.renderContext.farRange, 500.0f);

    // Zoom 2 halves the scale.
    vp.zoom = 2.0f;
    renderer.SetupRenderContext(vp);
    EXPECT_FLOAT_EQ(renderer.renderContext.xscale, 0.5f);
    EXPECT_FLOAT_EQ(renderer.engineViewValues[2], 400.0f);

    ViewParams parallel;
    parallel.projType = PROJ_PARALLEL;
    renderer.ComputeViewParams(&cameraNode, parallel, 0);
    renderer.SetupRenderContext(parallel);
    EXPECT_EQ(renderer.renderContext.projType, PROJ_PERSPECTIVE);
    // 90 degrees: (400 / 2) / tan(45 degrees).
    EXPECT_NEAR(renderer.renderContext.xscale, 200.0f, 1e-3f);
    EXPECT_EQ(renderer.engineViewValues[0], 1.0f);
    EXPECT_NEAR(renderer.engineViewValues[2], 1.0f, 1e-6f);
}

namespace {

// Two sub-materials; the diffuse colour of sub-material i.
class TwoColourMaterial : public PlainMaterial {
public:
    TwoColourMaterial() : PlainMaterial(Color(0.0f, 0.0f, 0.0f)) {}
    Class_ID ClassID() override { return MULTI_MTL_CLASS_ID; }
    Color GetDiffuse(int mtlNum, BOOL) override
    {
        return mtlNum == 0 ? Color(1.0f, 0.0f, 0.0f) : Color(0.0f, 0.0f, 1.0f);
    }
    int NumSubMtls() override { return 2; }
    Mtl* GetSubMtl(int i) override { return i == 0 ? &red : &blue; }
    PlainMaterial red{Color(1.0f, 0.0f, 0.0f)}, blue{Color(0.0f, 0.0f, 1.0f)};
};

class WireNode : public MeshNode {
public:
    using MeshNode::MeshNode;
    DWORD GetWireColor() override { return RGB(0, 255, 0); }
};

}  // namespace

// A multi-material node gives one object per sub-material, its faces grouped by material id
// modulo the count; a node without material gets a dummy material in its wire colour.
TEST_F(RenderRunTest, AMultiMaterialGroupsItsFacesAndANodeWithoutMaterialTakesItsWireColour)
{
    TwoColourMaterial multi;
    BoxObject multiBox(0, 0, 0, 5), plainBox(20, 0, 0, 5);
    // Material ids 0..11: ids 0, 2, 4... go to group 0 (red), the odd ones to group 1 (blue), and
    // id 5 to group 1.
    for (int f = 0; f < 12; ++f)
        multiBox.mesh.faces[f].setMatID(MtlID(f));
    MeshNode multiNode("multi", &multiBox, &multi);
    WireNode bare("bare", &plainBox, nullptr);
    root.children = {&multiNode, &bare, &cameraNode, &lightNode};
    VectorRenderer renderer;
    ASSERT_EQ(renderer.Open(&root, &cameraNode, nullptr, rp, nullptr, nullptr, 0), 1);
    ASSERT_EQ(renderer.instances.Count(), 2);
    Mtl* dummy = renderer.instances[1]->mtl;
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->ClassID(), Class_ID(0x20D5031E, 0x2047392F));
    EXPECT_EQ(renderer.materialLibrary.Count(), 2) << "the multi-material and the dummy";
    for (int i = 0; i < renderer.instances.Count(); ++i)
        renderer.instances[i]->UpdateInstanceMesh(0, renderer.renderView, renderer);
    VectorScene scene;
    ConvertMeshes(renderer, scene);
    ASSERT_EQ(scene.ObjectCount(), 3);
    // The chain runs from the last object added: the bare box, then group 1, then group 0.
    const SceneObject* bareObject = scene.objects->object;
    const SceneObject* group1 = scene.objects->next->object;
    const SceneObject* group0 = scene.objects->next->next->object;
    ASSERT_EQ(group0->faces.size(), 6u);
    ASSERT_EQ(group1->faces.size(), 6u);
    ASSERT_EQ(bareObject->faces.size(), 12u);
    EXPECT_EQ(group0->vertices.size(), 8u);
    EXPECT_EQ(group1->vertices.size(), 8u);
    EXPECT_EQ(group0->faces[0].colour, 0xC0FF0000u);
    EXPECT_EQ(group1->faces[0].colour, 0xC00000FFu);
    EXPECT_EQ(bareObject->faces[0].colour, 0xC000FF00u) << "the wire colour, green";
    renderer.Close(nullptr);
}

// After a frame the bitmap's storage holds the projection the frame used; a bitmap without
// storage renders at size 0 and gets none.
TEST_F(RenderRunTest, TheFramesProjectionIsWrittenBackIntoTheBitmapsStorage)
{
    VectorRenderer renderer;
    ASSERT_EQ(renderer.Open(&root, &cameraNode, nullptr, rp, nullptr, nullptr, 0), 1);
    Bitmap* target = Bitmap::Create(160, 120, 1.0f, 0);
    FrameRendParams frp;
    EXPECT_EQ(renderer.Render(320, target, frp, nullptr, nullptr, nullptr), 1);
    RenderInfo* info = target->Storage()->GetRenderInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->projType, 0);
    // 90 degrees over 160 pixels: 80 / tan(45 degrees).
    EXPECT_NEAR(info->kx, 80.0f, 1e-3f);
    EXPECT_NEAR(info->ky, 80.0f, 1e-3f);
    EXPECT_EQ(info->xc, 80.0f);
    EXPECT_EQ(info->yc, 60.0f);
    EXPECT_EQ(info->renderTime[0], 320);
    EXPECT_FALSE(info->fieldRender);
    // The camera stands at z = 50: the world origin lies 50 in front of it.
    EXPECT_NEAR(info->worldToCam[0].GetTrans().z, -50.0f, 1e-4f);
    EXPECT_NEAR(info->camToWorld[0].GetTrans().z, 50.0f, 1e-4f);
    target->DeleteThis();

    Bitmap* bare = Bitmap::CreateWithoutStorage();
    const Point3 corner = renderer.instances[0]->mesh != nullptr ? renderer.instances[0]->mesh->getVert(0) : Point3();
    renderer.Render(480, bare, frp, nullptr, nullptr, nullptr);
    EXPECT_EQ(renderer.renderContext.devWidth, 0);
    EXPECT_EQ(renderer.renderContext.devHeight, 0);
    EXPECT_EQ(renderer.renderContext.devAspect, 0.0f);
    EXPECT_EQ(bare->Storage(), nullptr);
    ASSERT_NE(renderer.instances[0]->mesh, nullptr);
    EXPECT_EQ(renderer.instances[0]->mesh->getVert(0).x, corner.x) << "back in object space";
    bare->DeleteThis();
    renderer.Close(nullptr);
}

// The message at the end of a run that names files: numbered Illustrator names over a range,
// one name for a single frame, and the error of a movie that has no file.
TEST_F(RenderRunTest, TheEndOfARunNamesItsFilesOrItsError)
{
    struct Case {
        const char* name;
        int32_t mode;
        const char* file;
        int timeType;
        const char* text;
        const char* caption;
    } cases[] = {
        {"Illustrator names over a range", kOutputIllustratorNames, "C:\\out\\scene.ai", REND_TIMERANGE,
         "Rendered to files 'C:\\out\\scene????.ai'.", "Strokon3D"},
        {"Illustrator name without a dot", kOutputIllustratorNames, "scene", REND_TIMERANGE,
         "Rendered to files '????.ai'.", "Strokon3D"},
        {"Illustrator name, one frame", kOutputIllustratorNames, "C:\\out\\scene.ai", REND_TIMESINGLE,
         "Rendered to file 'C:\\out\\scene.ai'.", "Strokon3D"},
        {"movie without a file name", kOutputSwf, "", REND_TIMESINGLE,
         "Error occurred while attempting to render to file ''.", "Strokon3D  -  Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorRenderer renderer;
        renderer.outputMode = c.mode;
        std::strcpy(renderer.outputFileName, c.file);
        host.rendTimeType = c.timeType;
        MessageBoxWatcher watcher("", IDOK);
        ASSERT_EQ(renderer.Open(&root, &cameraNode, nullptr, rp, nullptr, nullptr, 0), 1);
        renderer.Close(nullptr);
        ASSERT_EQ(watcher.Count(), 1);
        EXPECT_EQ(watcher.LastText(), c.text);
        EXPECT_EQ(watcher.LastCaption(), c.caption);
    }
}
