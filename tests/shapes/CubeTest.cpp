// The box renderer: which faces turn toward the camera, the silhouette, when the pass of the faces
// turned away runs, and the per-face opacity and light.
#include "engine/KeyFrame.h"
#include "engine/ParamDescription.h"
#include "hosts/EngineServices.h"
#include "imaging/PixWorld.h"
#include "shapes/Cube.h"
#include "shapes/Matrix4.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

const int16_t kWidth = 80;
const int16_t kHeight = 60;  // 4:3, so square pixels

// A host with an 80 x 60 frame, the shape's values (every parameter at its default, no shadow, no
// displacement) and a cleared world; the box is built on demand from the values as they are then.
class CubeScene {
public:
    CubeScene()
    {
        InstallEngineServices();
        host.SetFrameSize(kWidth, kHeight);
        host.GetFrameWorld()->SetBounds(Rect{0, 0, kHeight, kWidth});
        ParamDescriptionOwner table;
        for (int32_t id = 1; id <= 57; ++id)
            values.PutValue(id, table.GetDefaultBits(id));
        values.PutFloatValue(14, 0.0f);   // shadow intensity
        values.PutFloatValue(19, 50.0f);  // depth, percent of the width
        values.PutFloatValue(49, 0.0f);   // displace
        world.SetBounds(Rect{0, 0, kHeight, kWidth});
        world.FillRect(world.bounds, 0);
    }

    Cube& Build()
    {
        transform.reset(new Matrix4(&host));
        transform->SetFromParams(values, true);
        cube.reset(new Cube(&host, &values, *transform, nullptr, world));
        return *cube;
    }

    Cube& SetUp()
    {
        Cube& c = Build();
        FloatPoint quad[4] = {{0, 0}, {0, float(kWidth)}, {float(kHeight), float(kWidth)}, {float(kHeight), 0}};
        c.SetUpGeometry(quad, world.bounds);
        return c;
    }

    std::set<int16_t> FacingFaces(Cube& c)
    {
        std::set<int16_t> facing;
        for (int16_t face = 1; face <= 6; ++face) {
            FloatPoint quad[4];
            Vector3 corners[4];
            if (c.GetFace(face, quad, corners))
                facing.insert(face);
        }
        return facing;
    }

    void Camera(float x, float y, float z)
    {
        values.PutFloatValue(40, x);
        values.PutFloatValue(41, y);
        values.PutFloatValue(42, z);
    }

    uint32_t Pixel(int row, int column) const { return world.PixelRow(row)[column]; }

    TestHost host;
    KeyFrame values{&host};
    PixWorld world;
    std::unique_ptr<Matrix4> transform;
    std::unique_ptr<Cube> cube;
};

// A solid image of the frame's size.
struct Solid {
    explicit Solid(uint32_t colour)
    {
        image.SetBounds(Rect{0, 0, kHeight, kWidth});
        image.FillRect(image.bounds, colour);
    }
    Cube::FaceImage Face(bool seeThrough = false) { return {&image, seeThrough, 0}; }
    PixWorld image;
};

}  // namespace

TEST(Cube, FacesTurnedTowardTheCameraFollowTheCamera)
{
    using F = std::set<int16_t>;
    struct Row {
        const char* what;
        float depth, x, y, z;
        F facing;
    } rows[] = {
        {"straight ahead", 50, 0.5f, 0.5f, 2.0f, F{Cube::kFront}},
        {"above right", 50, 2.0f, -1.0f, 2.0f, F{Cube::kFront, Cube::kTop, Cube::kRight}},
        {"below left", 50, -1.0f, 2.0f, 2.0f, F{Cube::kFront, Cube::kBottom, Cube::kLeft}},
        {"behind", 50, 0.5f, 0.5f, -3.0f, F{Cube::kBack}},
        {"flat, above right", 0, 2.0f, -1.0f, 2.0f, F{Cube::kFront}},
        {"flat, behind", 0, 0.5f, 0.5f, -3.0f, F{Cube::kFront}},
        {"inside the box", 100, 0.5f, 0.5f, -0.25f, F{}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CubeScene scene;
        scene.values.PutFloatValue(19, row.depth);
        scene.Camera(row.x, row.y, row.z);
        Cube& cube = scene.SetUp();
        EXPECT_EQ(row.depth == 0, cube.IsFlat());
        EXPECT_EQ(row.facing, scene.FacingFaces(cube));
    }
}

// At rest the Front face lies in the image plane and projects onto its own corners; the Back and
// Top quads are reordered so their images read unmirrored.
TEST(Cube, FaceQuadsAtRest)
{
    CubeScene scene;
    Cube& cube = scene.SetUp();
    FloatPoint quad[4];
    Vector3 corners[4];
    cube.GetFace(Cube::kFront, quad, corners);
    const FloatPoint expected[4] = {{0, 0}, {0, 80}, {60, 80}, {60, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(expected[i].v, quad[i].v) << i;
        EXPECT_EQ(expected[i].h, quad[i].h) << i;
        EXPECT_EQ(0.0f, corners[i].z) << i;
    }
    cube.GetFace(Cube::kBack, quad, corners);
    EXPECT_GT(quad[0].h, quad[1].h);  // left and right exchanged
    EXPECT_EQ(40.0f, corners[0].z);   // 80 x 50 %
    cube.GetFace(Cube::kTop, quad, corners);
    EXPECT_GT(quad[0].h, quad[1].h);
    EXPECT_FALSE(cube.GetFace(7, quad, corners));
}

TEST(Cube, OutlineFollowsTheFacesSeen)
{
    CubeScene scene;
    FloatPoint outline[6] = {};
    scene.SetUp().GetOutline(outline);
    // Only the Front face: F0 F1 F2 F3 F3 F3.
    const FloatPoint front[6] = {{0, 0}, {0, 80}, {60, 80}, {60, 0}, {60, 0}, {60, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(front[i].v, outline[i].v) << i;
        EXPECT_EQ(front[i].h, outline[i].h) << i;
    }

    // Seen from above right: F0 B0 B1 B2 F2 F3, the back corners pulled toward the camera's side.
    scene.Camera(2.0f, -1.0f, 2.0f);
    FloatPoint seen[6] = {};
    scene.SetUp().GetOutline(seen);
    EXPECT_EQ(0.0f, seen[0].v);
    EXPECT_EQ(0.0f, seen[0].h);
    EXPECT_LT(seen[1].v, 0.0f);  // B0 above the frame
    EXPECT_GT(seen[3].h, 80.0f); // B2 right of it
    EXPECT_EQ(60.0f, seen[4].v);
    EXPECT_EQ(80.0f, seen[4].h);
    EXPECT_EQ(60.0f, seen[5].v);
    EXPECT_EQ(0.0f, seen[5].h);

    // No face seen (camera inside the box): the caller's points stay.
    scene.values.PutFloatValue(19, 100.0f);
    scene.Camera(0.5f, 0.5f, -0.25f);
    FloatPoint untouched[6] = {};
    untouched[2] = {7, 9};
    scene.SetUp().GetOutline(untouched);
    EXPECT_EQ(7.0f, untouched[2].v);
    EXPECT_EQ(9.0f, untouched[2].h);
    EXPECT_EQ(0.0f, untouched[0].v);
}

// The silhouette for every combination of faces seen, as the outline table gives it. The camera
// sees a face exactly when it lies beyond the face's plane, so each row places it in front of,
// behind or between the planes of each pair (the box spans x 0..80, y 0..60, z 0..40).
TEST(Cube, OutlineTableCoversEveryCombinationOfFacesSeen)
{
    // Index 0: the first face of the pair seen, 1: the second, 2: neither.
    const float cameraZ[3] = {2.0f, -2.5f, -0.125f};   // z = -160 (Front), 200 (Back), 10
    const float cameraY[3] = {-0.25f, 1.375f, 0.375f};  // y = -15 (Top), 82.5 (Bottom), 22.5
    const float cameraX[3] = {1.375f, -0.25f, 0.375f};  // x = 110 (Right), -20 (Left), 30
    const int16_t pairs[3][2] = {{Cube::kFront, Cube::kBack}, {Cube::kTop, Cube::kBottom}, {Cube::kRight, Cube::kLeft}};
    // Front or Back, then Top or Bottom, then Right or Left, each followed by neither.
    const char* const table[27] = {
        "F0 B0 B1 B2 F2 F3", "B3 B0 B1 F1 F2 F3", "F0 B0 B1 F1 F2 F3",
        "F0 F1 B1 B2 B3 F3", "F0 F1 F2 B2 B3 B0", "F0 F1 F2 B2 B3 F3",
        "F0 F1 B1 B2 F2 F3", "F0 F1 F2 F3 B3 B0", "F0 F1 F2 F3 F3 F3",
        "B0 F0 F1 F2 B2 B3", "F3 F0 F1 B1 B2 B3", "B0 F0 F1 B1 B2 B3",
        "B0 B1 F1 F2 F3 B3", "B0 B1 B2 F2 F3 F0", "B0 B1 B2 F2 F3 B3",
        "B0 B1 F1 F2 B2 B3", "B0 B1 B2 B3 F3 F0", "B0 B1 B2 B3 B3 B3",
        "F0 B0 B1 B2 F2 F1", "B0 B1 F1 F0 F3 B3", "B0 B1 F1 F0 F0 F0",
        "F1 B1 B2 B3 F3 F2", "B0 F0 F3 F2 B2 B3", "F3 F2 B2 B3 B3 B3",
        "F1 B1 B2 F2 F2 F2", "B0 F0 F3 B3 B3 B3", "",
    };
    for (int fb = 0; fb < 3; ++fb)
        for (int tb = 0; tb < 3; ++tb)
            for (int rl = 0; rl < 3; ++rl) {
                const char* row = table[fb * 9 + tb * 3 + rl];
                SCOPED_TRACE(testing::Message() << "row " << fb * 9 + tb * 3 + rl + 1 << ": " << row);
                CubeScene scene;
                scene.Camera(cameraX[rl], cameraY[tb], cameraZ[fb]);
                Cube& cube = scene.SetUp();
                std::set<int16_t> seen;
                const int choice[3] = {fb, tb, rl};
                for (int a = 0; a < 3; ++a)
                    if (choice[a] < 2)
                        seen.insert(pairs[a][choice[a]]);
                ASSERT_EQ(seen, scene.FacingFaces(cube));

                // The eight corners projected, all apart, so each outline point names one corner.
                FloatPoint corner[2][4];
                Vector3 stored[2][4];
                FloatPoint quad[4];
                cube.GetFace(Cube::kFront, quad, stored[0]);
                cube.GetFace(Cube::kBack, quad, stored[1]);
                for (int fbi = 0; fbi < 2; ++fbi)
                    for (int i = 0; i < 4; ++i)
                        scene.transform->ProjectVector(corner[fbi][i], stored[fbi][i]);
                for (int i = 0; i < 8; ++i)
                    for (int j = i + 1; j < 8; ++j)
                        ASSERT_FALSE(corner[i / 4][i % 4].v == corner[j / 4][j % 4].v &&
                                     corner[i / 4][i % 4].h == corner[j / 4][j % 4].h);

                FloatPoint outline[6];
                for (FloatPoint& p : outline)
                    p = {-999.0f, -999.0f};
                cube.GetOutline(outline);
                for (int i = 0; i < 6; ++i) {
                    FloatPoint expected = {-999.0f, -999.0f};  // nothing written
                    if (row[0] != 0) {
                        const char* name = row + 3 * i;
                        expected = corner[name[0] == 'B' ? 1 : 0][name[1] - '0'];
                    }
                    EXPECT_EQ(expected.v, outline[i].v) << "point " << i;
                    EXPECT_EQ(expected.h, outline[i].h) << "point " << i;
                }
            }
}

// In wireframe every drawn face is framed in white, so the turned-away faces' frames show inside
// the Front face exactly when their pass runs.
TEST(Cube, TheTurnedAwayPassRunsOnlyWhenSomethingCanShowThrough)
{
    struct Row {
        const char* what;
        float opacity, frontOpacity, displace;
        bool frontSeeThrough, frontEmpty;
        bool backPass;
    } rows[] = {
        {"opaque, undisplaced", 100, 100, 0, false, false, false},
        {"opacity 99", 99, 100, 0, false, false, true},
        {"front opacity 50", 100, 50, 0, false, false, true},
        {"displaced", 100, 100, 0.1f, false, false, true},
        {"front may show through", 100, 100, 0, true, false, true},
        {"front without pixels", 100, 100, 0, false, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CubeScene scene;
        scene.host.renderQuality = 0;
        scene.values.PutFloatValue(3, row.opacity);
        scene.values.PutFloatValue(45, row.frontOpacity);
        scene.values.PutFloatValue(49, row.displace);
        Solid image(0xFF102030u);
        PixWorld empty;
        Cube::FaceImage front = row.frontEmpty ? Cube::FaceImage{&empty, false, 0} : image.Face(row.frontSeeThrough);
        scene.Build().DrawFaces(front, image.Face(), image.Face(), image.Face(), image.Face(), image.Face(), nullptr);
        int inner = 0;
        for (int v = 4; v < kHeight - 4; ++v)
            for (int h = 4; h < kWidth - 4; ++h)
                inner += scene.Pixel(v, h) == 0xFFFFFFFFu;
        EXPECT_EQ(row.backPass, inner > 0) << inner << " white pixels inside the Front face";
    }
}

TEST(Cube, FrontFacesTakeFrontOpacityOverTheFacesBehind)
{
    CubeScene scene;
    scene.values.PutFloatValue(45, 50.0f);
    Solid green(0xFF00FF00u), red(0xFFFF0000u);
    scene.Build().DrawFaces(green.Face(), red.Face(), red.Face(), red.Face(), red.Face(), red.Face(), nullptr);
    // The Back face, drawn first at full opacity, then green at truncate(50 x 2.555) = 127 over
    // it: green 255 x 127 / 256 = 126, red 255 - 127 = 128 (to one step of the compositor's rounding).
    const uint32_t centre = scene.Pixel(30, 40);
    EXPECT_EQ(0xFFu, centre >> 24);
    EXPECT_NEAR(128, int((centre >> 16) & 255), 1);
    EXPECT_NEAR(126, int((centre >> 8) & 255), 1);
    EXPECT_EQ(0u, centre & 255);
}

TEST(Cube, EachFaceIsLitByItsOwnLight)
{
    CubeScene scene;
    scene.values.PutFloatValue(53, 50.0f);  // ambient 50 %: 128 in 8.8, no geometry needed
    Solid grey(0xFFC8C8C8u);
    scene.Build().DrawFacesOneImage(&grey.image, false, 0, nullptr);
    // (200 x 128) >> 8 = 100 on each colour channel; alpha stays.
    EXPECT_EQ(0xFF646464u, scene.Pixel(30, 40));
    EXPECT_EQ(0xFF646464u, scene.Pixel(1, 1));
}

// Each face turned toward the camera is lit with its own normal and its own face's points.
// The box: the 80 x 60 image on every face, Scale 50 % (so x' = x / 2 + 20, y' = y / 2 + 15, z
// unchanged), Depth 50 % (40): Front at z = 0 over columns 20..60 and rows 15..45, Top in the
// plane y = 15, Right in the plane x = 60, normals (0, 0, 1), (0, -1, 0), (-1, 0, 0) up to sign.
// Seen from above right (camera (120, -30, -160)): Front, Top (rows 6 to 15) and Right (columns
// 60 to 72). Light positions are Light X x 80, Light Y x 60, -(Light Z x 80), and each colour byte
// c of a face, as sampled (the same box drawn unlit), becomes (c x (ambient + d)) >> 8.
//   A light 8e6 x (2, -3, -6) away acts as a directional light along (2, -3, -6) / 7, with
//   ambient 0: d = trunc(256 x 6/7) = 219 on Front, trunc(256 x 3/7) = 109 on Top and
//   trunc(256 x 2/7) = 73 on Right, so a face lit with another face's normal changes.
//   A light at the corner (60, 15, 0) where the three faces meet lies in the plane of each, so
//   N . (P - L) = 0 and d = 0 at every point a face's own number maps onto it (Front (h, v, 0),
//   Top (h, 0, v), Right (80, v, h), before the transform); with ambient 50 % (128) each byte
//   becomes (c x 128) >> 8. A face mapped as another would leave the plane and get light.
TEST(Cube, DirectionalAndCornerLightsOnEachFaceSeen)
{
    const struct {
        const char* what;
        float x, y, z, ambient;
        uint32_t front, top, right;  // ambient + d
    } lights[] = {
        {"far off", 2e5f, -4e5f, 6e5f, 0.0f, 219, 109, 73},
        {"at the corner", 0.75f, 0.25f, 0.0f, 50.0f, 128, 128, 128},
    };
    const struct {
        const char* face;
        int top, bottom, left, right;  // a region inside the face's projection
    } regions[] = {{"front", 20, 40, 25, 55}, {"top", 8, 14, 45, 59}, {"right", 20, 29, 62, 70}};
    for (const auto& light : lights) {
        SCOPED_TRACE(light.what);
        CubeScene scene;
        scene.values.PutFloatValue(1, 50.0f);
        scene.values.PutFloatValue(2, 50.0f);
        scene.Camera(1.5f, -0.5f, 2.0f);
        scene.values.PutFloatValue(50, light.x);
        scene.values.PutFloatValue(51, light.y);
        scene.values.PutFloatValue(52, light.z);
        Solid grey(0xFFC8C8C8u);
        scene.Build().DrawFacesOneImage(&grey.image, false, 0, nullptr);
        PixWorld unlit(&scene.world.bounds);
        unlit.CopyFrom(scene.world);

        scene.values.PutFloatValue(53, light.ambient);
        scene.values.PutFloatValue(54, 100.0f);
        scene.world.FillRect(scene.world.bounds, 0);
        scene.Build().DrawFacesOneImage(&grey.image, false, 0, nullptr);
        const uint32_t level[3] = {light.front, light.top, light.right};
        for (int f = 0; f < 3; ++f) {
            const auto& r = regions[f];
            for (int v = r.top; v < r.bottom; ++v)
                for (int h = r.left; h < r.right; ++h) {
                    const uint32_t before = unlit.PixelRow(v)[h];
                    const uint32_t c = before & 255;
                    ASSERT_EQ(c * 0x010101u, before & 0xFFFFFFu) << r.face << std::hex << before;
                    ASSERT_NEAR(200, int(c), 2) << r.face;
                    ASSERT_EQ((before & 0xFF000000u) | ((c * level[f]) >> 8) * 0x010101u, scene.Pixel(v, h))
                        << r.face << " row " << v << " column " << h;
                }
        }
    }
}

TEST(Cube, AnOpaqueBoxCastsOneOutlineShadowBeforeItsFaces)
{
    CubeScene scene;
    scene.values.PutFloatValue(14, 100.0f);  // intensity
    scene.values.PutFloatValue(15, 10.0f);   // distance, frame pixels
    scene.values.PutFloatValue(16, 0.0f);    // angle: to the right
    scene.values.PutFloatValue(23, 0.0f);    // hard edge
    scene.values.PutValue(17, 0x000000FFu);  // blue; its alpha byte is forced to 255
    Solid small(0xFF00FF00u);
    small.image.SetBounds(Rect{0, 0, 30, 40});
    small.image.FillRect(small.image.bounds, 0xFF00FF00u);
    scene.Build().DrawFacesOneImage(&small.image, false, 0, nullptr);
    // The face covers columns 20 to 59 and rows 15 to 44; the shadow is the same box moved right by
    // 10: 100 % of 100 % gives alpha 255.
    EXPECT_EQ(0xFF00FF00u, scene.Pixel(30, 40));
    EXPECT_EQ(0xFF0000FFu, scene.Pixel(30, 65));
    EXPECT_EQ(0u, scene.Pixel(30, 72));
    EXPECT_EQ(0u, scene.Pixel(30, 15));
}

// Displaced, the faces cast their own shadows in their own passes: each face turned away casts
// its shadow (at Opacity) before the faces turned away are drawn, and the Front face casts its
// shadow (at Opacity x Front Opac.) over them before it is drawn itself.
// The 40 x 30 image centred in 80 x 60, Depth 25 % (20), Displace 0.125 (10 pixels), camera
// 160 pixels in front of the centre (40, 30); shadow 8 pixels to the right, hard edged, blue.
// Front (z = -10, scale 160 / 150): columns 18.67..61.33, rows 14..46; its shadow reaches 69.33.
// Right (x = 70, z 0..20): from column 70 (rows 15..45) to column 66.67 (rows 16.67..43.33);
// its shadow spans columns 74.67..78.
TEST(Cube, ADisplacedBoxCastsAShadowPerFace)
{
    const struct {
        float frontOpacity;
        int blueOverRight;  // B of the Front face's shadow over the green Right face
        int greenOverRight; // G of it
    } rows[] = {
        {100, 255, 0},
        // Alpha trunc(50 x 100 x 0.0255) = 127 over opaque green: B 0 + (255 x 127) >> 8 = 126,
        // G 255 + ((0 - 255) x 127) >> 8 = 128 (to one step of the painter's rounding).
        {50, 126, 128},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.frontOpacity);
        CubeScene scene;
        scene.values.PutFloatValue(14, 100.0f);  // intensity
        scene.values.PutFloatValue(15, 8.0f);    // distance
        scene.values.PutFloatValue(16, 0.0f);    // angle: to the right
        scene.values.PutFloatValue(23, 0.0f);    // hard edge
        scene.values.PutValue(17, 0x000000FFu);  // blue
        scene.values.PutFloatValue(19, 25.0f);
        scene.values.PutFloatValue(49, 0.125f);
        scene.values.PutFloatValue(45, row.frontOpacity);
        Solid small(0xFF00FF00u);
        small.image.SetBounds(Rect{0, 0, 30, 40});
        small.image.FillRect(small.image.bounds, 0xFF00FF00u);
        scene.Build().DrawFacesOneImage(&small.image, false, 0, nullptr);

        EXPECT_EQ(0xFF0000FFu, scene.Pixel(30, 76));  // the Right face's own shadow, at Opacity
        EXPECT_EQ(0u, scene.Pixel(30, 72));           // between the Right face and its shadow
        const uint32_t over = scene.Pixel(30, 68);    // the Front face's shadow over the Right face
        EXPECT_EQ(0xFFu, over >> 24);
        EXPECT_EQ(0u, (over >> 16) & 255);
        EXPECT_NEAR(row.greenOverRight, int((over >> 8) & 255), 1);
        EXPECT_NEAR(row.blueOverRight, int(over & 255), 1);
        if (row.frontOpacity == 100) {
            EXPECT_EQ(0xFF00FF00u, scene.Pixel(30, 40));  // the Front face over its own shadow
        }
    }
}
