#include "shapes/Matrix4.h"
#include "engine/KeyFrame.h"
#include "tests/support/TestHost.h"
#include <gtest/gtest.h>

namespace {

// A host whose frame image is width x height (a field of such a frame when fieldRendering) and
// whose reported frame size gives the pixel aspect.
struct Frame {
    Frame(int16_t width, int16_t height, bool fields = false)
    {
        host.SetFrameSize(width, height);
        host.fieldRendering = fields;
        Rect bounds = {0, 0, int16_t(fields ? height / 2 : height), width};
        host.GetFrameWorld()->SetBounds(bounds);
    }
    TestHost host;
};

// A keyframe holding every transform and camera parameter at its default, so the test decides
// each value explicitly.
void PutDefaults(KeyFrame& key)
{
    const int32_t ids[] = {1, 2, 4, 5, 6, 7, 8, 9, 10, 18, 19, 20, 40, 41, 42};
    for (int32_t id : ids)
        key.PutFloatValue(id, key.GetDefault(id));
}

FloatPoint Project(const Matrix4& m, float v, float h)
{
    FloatPoint out;
    return m.ProjectPoint(out, v, h);
}

} // namespace

TEST(Matrix4, DefaultParametersLeaveEveryPointInPlace)
{
    struct Case {
        int16_t width, height;
    } cases[] = {{640, 480}, {720, 486}, {320, 320}};
    const FloatPoint points[] = {{0, 0}, {0, 100}, {57.25f, 13.5f}, {200, 300}};
    for (const Case& c : cases) {
        Frame frame(c.width, c.height);
        Matrix4 m(&frame.host);
        KeyFrame key(&frame.host);
        PutDefaults(key);
        m.SetFromParams(key, true);
        for (const FloatPoint& p : points) {
            FloatPoint out = Project(m, p.v, p.h);
            EXPECT_EQ(p.v, out.v) << c.width << "x" << c.height;
            EXPECT_EQ(p.h, out.h) << c.width << "x" << c.height;
        }
    }
}

TEST(Matrix4, FieldsHalveProjectedRowsOfTheFullFrame)
{
    Frame frame(720, 486, true);
    Matrix4 m(&frame.host);
    KeyFrame key(&frame.host);
    PutDefaults(key);
    m.SetFromParams(key, false);
    FloatPoint out = Project(m, 200, 300);
    EXPECT_EQ(100.0f, out.v);
    EXPECT_EQ(300.0f, out.h);
}

TEST(Matrix4, Rotate90TurnsTheSquareFrameAboutItsCentre)
{
    Frame frame(400, 300);  // aspect 1
    frame.host.GetFrameWorld()->SetBounds(Rect{0, 0, 400, 400});
    Matrix4 m(&frame.host);
    KeyFrame key(&frame.host);
    PutDefaults(key);
    key.PutFloatValue(6, 90.0f);
    m.SetFromParams(key, false);
    FloatPoint out = Project(m, 0, 0);  // top-left goes to top-right
    EXPECT_EQ(0.0f, out.v);
    EXPECT_EQ(400.0f, out.h);
    out = Project(m, 400, 400);  // bottom-right goes to bottom-left
    EXPECT_EQ(400.0f, out.v);
    EXPECT_EQ(0.0f, out.h);
}

TEST(Matrix4, RotationsActInSquarePixels)
{
    // 720 x 486 has pixel aspect 0.9; its centre is row 243, column 360.
    Frame frame(720, 486);
    Matrix4 m(&frame.host);
    KeyFrame key(&frame.host);
    PutDefaults(key);
    key.PutFloatValue(6, 90.0f);
    m.SetFromParams(key, false);
    // 90 host pixels to the right of the centre end up 90 x 0.9 rows below it...
    FloatPoint out = Project(m, 243, 450);
    EXPECT_EQ(324.0f, out.v);
    EXPECT_EQ(360.0f, out.h);
    // ...and 90 rows below it end up 90 / 0.9 host pixels to its left.
    out = Project(m, 333, 360);
    EXPECT_EQ(243.0f, out.v);
    EXPECT_EQ(260.0f, out.h);
}

TEST(Matrix4, CameraZoomsPointsOffThePlaneTowardsItsAxis)
{
    Frame frame(720, 540);  // aspect exactly 1
    Matrix4 m(&frame.host);
    KeyFrame key(&frame.host);
    PutDefaults(key);  // Camera Z 2: distance 1440, axis through (360, 270)
    m.SetFromParams(key, false);
    EXPECT_EQ(1440.0f, m.GetCameraDistance());

    struct Case {
        Vector3 in;
        float v, h;
    } cases[] = {
        {{0, 270, 1440}, 270, 180},     // twice as far: half the distance from the axis
        {{720, 0, 1440}, 135, 540},
        {{100, 50, -1440}, 0, 0},       // at the camera
        {{0, 270, -2880}, 270, 720},    // behind the camera: mirrored, not clipped
        {{123.5f, 77.25f, 0}, 77.25f, 123.5f},  // on the image plane: unmoved
    };
    for (const Case& c : cases) {
        FloatPoint out;
        m.ProjectVector(out, c.in);
        EXPECT_EQ(c.v, out.v) << c.in.x << "," << c.in.y << "," << c.in.z;
        EXPECT_EQ(c.h, out.h) << c.in.x << "," << c.in.y << "," << c.in.z;
    }
}

TEST(Matrix4, ProjectionRoundsHalvesAwayFromZero)
{
    Frame frame(640, 480);
    Matrix4 m(&frame.host);
    FloatPoint out;
    // 1/512 is half of the 1/256 step.
    m.ProjectVector(out, Vector3(1.0f / 512, -1.0f / 512, 0));
    EXPECT_EQ(1.0f / 256, out.h);
    EXPECT_EQ(-1.0f / 256, out.v);
}

TEST(Matrix4, NestedTransformsAccumulateScalesAndOffsets)
{
    Frame frame(640, 480);
    Matrix4 m(&frame.host);
    KeyFrame key(&frame.host);
    PutDefaults(key);
    key.PutFloatValue(1, 50.0f);
    key.PutFloatValue(4, 0.6f);
    key.PutFloatValue(6, 10.0f);
    m.SetFromParams(key, false);
    m.SetFromParams(key, false);
    EXPECT_FLOAT_EQ(25.0f, m.GetScaleX());
    EXPECT_FLOAT_EQ(100.0f, m.GetScaleY());
    EXPECT_FLOAT_EQ(0.7f, m.GetPositionX());
    EXPECT_FLOAT_EQ(20.0f, m.GetRotate());

    m.Reset();
    EXPECT_EQ(100.0f, m.GetScaleX());
    EXPECT_EQ(0.5f, m.GetPositionX());
    EXPECT_EQ(0.0f, m.GetRotate());
    EXPECT_EQ(12.0f, Project(m, 34, 12).h);
}

TEST(Matrix4, EmitterTurnsAboutItsOffsetAndMovesItInDepth)
{
    Frame frame(640, 480);
    const Rect bounds = {0, 0, 100, 200};
    Matrix4 m(&frame.host, 0, 0, 90, bounds, 50, 40, 30);
    EXPECT_EQ(100.0f, m.GetCameraH());
    EXPECT_EQ(50.0f, m.GetCameraV());
    EXPECT_EQ(430.0f, m.GetCameraDistance());

    Vector3 out;
    m.TransformPoint(out, Vector3(50, 40, 0));
    EXPECT_NEAR(50.0f, out.x, 1e-4);
    EXPECT_NEAR(40.0f, out.y, 1e-4);
    EXPECT_NEAR(30.0f, out.z, 1e-4);
    m.TransformPoint(out, Vector3(60, 40, 0));
    EXPECT_NEAR(50.0f, out.x, 1e-4);
    EXPECT_NEAR(50.0f, out.y, 1e-4);
    // Directions ignore the translation.
    m.RotateVector(out, Vector3(10, 0, 0));
    EXPECT_NEAR(0.0f, out.x, 1e-4);
    EXPECT_NEAR(10.0f, out.y, 1e-4);
    EXPECT_NEAR(0.0f, out.z, 1e-4);
}

TEST(Matrix4, TumbleTiltsTheImageOutOfThePlane)
{
    // RotateX(90) turns +y into +z: the row below the centre goes away from the viewer.
    Frame frame(640, 480);
    const Rect bounds = {0, 0, 100, 100};
    Matrix4 m(&frame.host, 90, 0, 0, bounds);
    Vector3 out;
    m.RotateVector(out, Vector3(0, 10, 0));
    EXPECT_NEAR(0.0f, out.y, 1e-4);
    EXPECT_NEAR(10.0f, out.z, 1e-4);
    m.RotateVector(out, Vector3(0, 0, 10));
    EXPECT_NEAR(-10.0f, out.y, 1e-4);
}
