#include "mapping/CylinderRenderer.h"

#include "engine/IdRegistry.h"
#include "filters/ScaledResample.h"
#include "engine/KeyFrame.h"
#include "engine/ParamValue.h"
#include "hosts/EngineServices.h"
#include "port/XGWorld.h"
#include "shapes/Matrix4.h"
#include "tests/mapping/CylinderFaceTestSupport.h"
#include "tests/mapping/CylinderTestSupport.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

using cylinder_test::FaceRecorder;
using cylinder_test::SeenFace;

namespace {

const uint32_t kRed = 0xFFFF0000u;
const uint32_t kBlue = 0xFF0000FFu;

// A 64 x 64 frame, an unlit cylinder wrapped all the way round at rest, no shadow, drawn into a
// transparent world of the frame's size.
class CylinderRendererTest : public testing::Test {
protected:
    CylinderRendererTest() : frame(&host)
    {
        InstallEngineServices();
        host.SetFrameSize(64, 64);
        host.GetFrameWorld()->SetBounds(Rect{0, 0, 64, 64});
        for (int32_t id = 1; id <= 160; ++id)
            frame.PutValue(id, frame.GetDefaultBits(id));
        const std::pair<int32_t, float> values[] = {
            {CylinderRenderer::kParamWrap, 100}, {CylinderRenderer::kParamOpacity, 100},
            {CylinderRenderer::kParamFrontOpacity, 100}, {CylinderRenderer::kParamAmbient, 100},
            {CylinderRenderer::kParamDiffuse, 0}, {CylinderRenderer::kParamSpecular, 0}, {6, 0}, {7, 0}, {8, 0},
            {14, 0}, {15, 0}, {24, 0}, {25, 0}, {26, 0}, {27, 0}};
        for (const auto& v : values)
            frame.PutFloatValue(v.first, v.second);
    }

    std::unique_ptr<PixWorld> Draw(PixWorld& front, PixWorld& back, int32_t mode)
    {
        auto world = pixworld_test::FilledWorld(64, 64, 0);
        Matrix4 transform(&host);
        transform.SetFromParams(frame, false);
        CylinderRenderer renderer(&host, &frame, transform, &registry, *world);
        renderer.faceMode = mode;
        renderer.DrawCylinder(&front, &back, nullptr);
        return world;
    }

    TestHost host;
    KeyFrame frame;
    IdRegistry registry;
};

}  // namespace

TEST_F(CylinderRendererTest, FacesInOrderWithTheirOwnSwitches)
{
    auto front = pixworld_test::FilledWorld(64, 64, kRed);
    auto smallBack = pixworld_test::FilledWorld(32, 32, kBlue);
    auto back = pixworld_test::FilledWorld(64, 64, kBlue);
    frame.PutFloatValue(CylinderRenderer::kParamFrontOpacity, 50);
    FaceRecorder recorder;

    // Both faces, a smaller back: rescaled to the front's size, drawn first and replacing; the front
    // over it at 100 x 50 % = opacity 127.
    Draw(*front, *smallBack, CylinderRenderer::kBothFaces);
    ASSERT_EQ(recorder.Seen().size(), 2u);
    const SeenFace& first = recorder.Seen()[0];
    const SeenFace& second = recorder.Seen()[1];
    EXPECT_TRUE(first.settings.insideView);
    EXPECT_FALSE(first.settings.compositeOver);
    EXPECT_EQ(first.settings.specularMode, 0);
    EXPECT_EQ(first.settings.opacity, 254);
    EXPECT_EQ(first.sourceWidth, 64);
    EXPECT_EQ(first.sourceHeight, 64);
    EXPECT_EQ(first.sourceFirstPixel, kBlue);
    EXPECT_NE(first.sourcePixels, smallBack->pixels);
    EXPECT_FALSE(second.settings.insideView);
    EXPECT_TRUE(second.settings.compositeOver);
    EXPECT_EQ(second.settings.opacity, 127);
    EXPECT_EQ(second.sourcePixels, front->pixels);

    // Equal sizes, or one face: the images themselves, each pass replacing.
    const struct {
        int32_t mode;
        PixWorld* back;
        size_t passes;
        bool firstInside;
    } cases[] = {{CylinderRenderer::kBothFaces, back.get(), 2, true},
                 {CylinderRenderer::kFrontOnly, front.get(), 1, false},
                 {CylinderRenderer::kBackOnly, back.get(), 1, true}};
    for (const auto& c : cases) {
        cylinder_test::SeenFaces().clear();
        Draw(c.mode == CylinderRenderer::kBackOnly ? *back : *front, *c.back, c.mode);
        ASSERT_EQ(recorder.Seen().size(), c.passes) << c.mode;
        EXPECT_EQ(recorder.Seen()[0].settings.insideView, c.firstInside) << c.mode;
        EXPECT_EQ(recorder.Seen()[0].sourcePixels, c.firstInside ? back->pixels : front->pixels) << c.mode;
        EXPECT_FALSE(recorder.Seen()[0].settings.compositeOver) << c.mode;
    }
}

TEST_F(CylinderRendererTest, ParametersBecomeFaceArguments)
{
    auto front = pixworld_test::FilledWorld(64, 32, kRed);
    frame.PutFloatValue(CylinderRenderer::kParamPerspective, 40);
    frame.PutFloatValue(CylinderRenderer::kParamTumble, 30);
    frame.PutFloatValue(CylinderRenderer::kParamSpin, 50);
    frame.PutFloatValue(6, 10);  // Rotate
    frame.PutFloatValue(CylinderRenderer::kParamAxialDisplacement, 0.25f);
    frame.PutFloatValue(CylinderRenderer::kParamCropLeft, 0.25f);
    frame.PutFloatValue(CylinderRenderer::kParamCropBottom, 0.5f);
    frame.PutFloatValue(CylinderRenderer::kParamLightX, 0.5f);
    frame.PutFloatValue(CylinderRenderer::kParamLightY, 0.25f);
    frame.PutFloatValue(CylinderRenderer::kParamLightZ, 2);
    frame.PutFloatValue(CylinderRenderer::kParamFalloff, 2);
    FaceRecorder recorder;
    Draw(*front, *front, CylinderRenderer::kFrontOnly);
    ASSERT_EQ(recorder.Seen().size(), 1u);
    const CylinderFaceSettings& s = recorder.Last();
    // Wrap 100: the values themselves, the perspective a twentieth.
    EXPECT_EQ(s.perspective, 2.0f);
    EXPECT_EQ(s.tilt, -30.0f);
    EXPECT_EQ(s.spin, 50.0f);
    EXPECT_EQ(s.rotation, 10.0f);
    EXPECT_EQ(s.vOffset, 16.0f);  // 0.25 of the 64-row image
    EXPECT_EQ(s.cropLeft, 16.0f);
    EXPECT_EQ(s.cropRight, 64.0f);
    EXPECT_EQ(s.cropBottom, 16.0f);  // half of the 32-row face
    EXPECT_EQ(s.lightX, 32.0f);
    EXPECT_EQ(s.lightY, 16.0f);
    EXPECT_EQ(s.lightZ, 128.0f);
    EXPECT_EQ(s.shininess, 1.0f);
    EXPECT_EQ(s.centreOffsetH, 0.0f);  // Position X = Y = 0.5
    EXPECT_EQ(s.centreOffsetV, 0.0f);
    EXPECT_EQ(s.size, 1.0f);
    EXPECT_EQ(s.wrapAmount, 1.0f);

    // Wrap 0: the perspective eases to 100 / 20 and the axial displacement to its default.
    frame.PutFloatValue(CylinderRenderer::kParamWrap, 0);
    Draw(*front, *front, CylinderRenderer::kFrontOnly);
    EXPECT_EQ(recorder.Last().perspective, 5.0f);
    EXPECT_EQ(recorder.Last().vOffset,
              64.0f * BitsToFloat(frame.GetDefaultBits(CylinderRenderer::kParamAxialDisplacement)));
}

// A face that gives up for want of memory alerts once and its failure fill never reaches the
// world: a failed back face leaves the front face drawn over nothing, a failed front face leaves
// the world as it was. No failure anywhere lets pixels the allocator left reach it.
TEST_F(CylinderRendererTest, AFailedFaceAlertsOnceAndNeverShowsItsFill)
{
    auto front = pixworld_test::FilledWorld(64, 64, kRed);
    auto back = pixworld_test::FilledWorld(32, 32, kBlue);
    frame.PutFloatValue(CylinderRenderer::kParamWrap, 70);
    // The front face over a back face that drew nothing: a clear back image leaves every pixel of
    // the back pass 0.
    const auto clear = pixworld_test::FilledWorld(64, 64, 0);
    const auto empty = pixworld_test::FilledWorld(64, 64, 0);
    const auto frontAlone = Draw(*front, *clear, CylinderRenderer::kBothFaces);
    ASSERT_FALSE(pixworld_test::SamePixels(*frontAlone, *empty));
    ASSERT_EQ(host.outOfMemoryAlerts.load(), 0);

    // Allocations before the back face's geometry jobs: the rescaler's, then the face's set-up.
    auto copy = pixworld_test::FilledWorld(64, 64, 0);
    const int rescale = CountAllocations([&] {
        ScaledResample resample(&host, back.get(), copy.get(), 0, 0, 64, 64, 0.0f, 0.0f, 32.0f, 32.0f);
    });
    CylinderArgs args;
    args.destWidth = args.destHeight = 64;
    const int setUp = CountAllocations([&] {
        CylinderFixture f(args);
        f.support->PrepareProjection();
        f.support->SetUpShading();
    });
    // The first allocation after the rescaler's is the back face's mesh.
    for (int failing : {rescale, rescale + setUp}) {
        FaceRecorder recorder;
        std::unique_ptr<PixWorld> world;
        {
            FailingAllocation fail(failing);
            world = Draw(*front, *back, CylinderRenderer::kBothFaces);
        }
        EXPECT_EQ(recorder.Seen().size(), 2u) << failing;
        EXPECT_TRUE(pixworld_test::SamePixels(*world, *frontAlone)) << failing;
        EXPECT_EQ(host.outOfMemoryAlerts.exchange(0), 1) << failing;
    }

    SetNewPixelFillForTest(0xA5);
    const int count = CountAllocations([&] { Draw(*front, *back, CylinderRenderer::kBothFaces); });
    ASSERT_GT(count, 5);
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<PixWorld> world;
        {
            FailingAllocation failing(i);
            world = Draw(*front, *back, CylinderRenderer::kBothFaces);
        }
        for (uint32_t p : pixworld_test::Pixels(*world))
            ASSERT_NE(p, 0xA5A5A5A5u) << "allocation " << i;
        EXPECT_EQ(host.outOfMemoryAlerts.exchange(0), 1) << "allocation " << i;
        EXPECT_TRUE(pixworld_test::SamePixels(*world, *empty) || pixworld_test::SamePixels(*world, *frontAlone))
            << "allocation " << i;
    }
    SetNewPixelFillForTest(-1);
}
