// A render run as the host scripts it: Open, Render of two frames, Close, of two boxes before a
// camera, to the screen and to an SWF movie.
#include "vector3d/max/VectorRenderer.h"

#include "testhosts/MessageBoxWatcher.h"
#include "vector3d/max/VectorRenderFrame.h"

#include "../SwfReader.h"
#include "testhosts/max/StandInScene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace standin_max;

namespace {

// Camera at (0, 0, 50) looking down -z with a 90 degree field: a point at depth d lands
// 80 * x / d pixels right of the centre column 80 and 80 * y / d pixels above the centre row 60.
// Box A (centre (-15, 0, 0), half-size 5): front face at depth 45 spans columns 44.4..62.2 and
// rows 51.1..68.9. Box B (centre (15, 5, 0)): front face spans columns 97.8..115.6, rows
// 42.2..60.
struct Scene {
    Scene()
        : materialA(Color(0.5f, 0.25f, 0.75f)),
          materialB(Color(1.0f, 0.125f, 0.375f)),
          boxA(-15, 0, 0, 5),
          boxB(15, 5, 0, 5),
          nodeA("box A", &boxA, &materialA),
          nodeB("box B", &boxB, &materialB),
          cameraNode("camera")
    {
        camera.state.fov = 1.5707964f;
        cameraNode.state.obj = &camera;
        cameraNode.tm.SetTrans(Point3(0.0f, 0.0f, 50.0f));
        root.children = {&nodeA, &nodeB, &cameraNode};
    }
    PlainMaterial materialA, materialB;
    BoxObject boxA, boxB;
    MeshNode nodeA, nodeB;
    StandInCamera camera;
    SceneNode cameraNode;
    SceneNode root{"root"};
};

struct Rgb {
    int r, g, b;
};

Rgb PixelOf(Bitmap* bitmap, int x, int y)
{
    const COLORREF c = bitmap->GetPixel(x, y);
    return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)};
}

void ExpectPixel(Bitmap* bitmap, int x, int y, Rgb expected)
{
    const Rgb p = PixelOf(bitmap, x, y);
    EXPECT_EQ(p.r, expected.r) << x << "," << y;
    EXPECT_EQ(p.g, expected.g) << x << "," << y;
    EXPECT_EQ(p.b, expected.b) << x << "," << y;
}

}  // namespace

TEST(ScriptedRunTest, TwoFramesFillTheFacesWithTheirDiffuseColoursAndWriteAMovie)
{
    CreateDirectoryA(VECTOR3D_SWF_DIR, nullptr);
    const std::string path = std::string(VECTOR3D_SWF_DIR) + "\\strokon_run.swf";
    DeleteFileA(path.c_str());

    Scene scene;
    VectorRenderer renderer;
    renderer.outputMode = kOutputSwf;
    std::strcpy(renderer.outputFileName, path.c_str());
    MessageBoxWatcher watcher("Strokon3D");

    RendParams rp;
    ASSERT_EQ(renderer.Open(&scene.root, &scene.cameraNode, nullptr, rp, nullptr, nullptr, 0), 1);
    EXPECT_EQ(renderer.instances.Count(), 2);
    Bitmap* bitmaps[2] = {Bitmap::Create(160, 120, 1.0f, 0), Bitmap::Create(160, 120, 1.0f, 0)};
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        FrameRendParams frp;
        EXPECT_EQ(renderer.Render(frame * 160, bitmaps[frame], frp, nullptr, nullptr, nullptr), 1);
        Bitmap* b = bitmaps[frame];
        b->WriteBmp((path + std::to_string(frame) + ".bmp").c_str());
        EXPECT_EQ(b->FromDibCount(), 1);
        // Diffuse times 255, truncated: 127.5, 63.75, 191.25 and 255, 31.875, 95.625.
        const Rgb a = {127, 63, 191}, bb = {255, 31, 95}, white = {255, 255, 255};
        for (const POINT& p : {POINT{53, 60}, POINT{48, 55}, POINT{58, 66}})
            ExpectPixel(b, p.x, p.y, a);
        for (const POINT& p : {POINT{106, 51}, POINT{101, 45}, POINT{112, 57}})
            ExpectPixel(b, p.x, p.y, bb);
        // Outside both boxes, and below box B (the picture's top row is up).
        for (const POINT& p : {POINT{5, 5}, POINT{80, 60}, POINT{106, 66}, POINT{53, 40}})
            ExpectPixel(b, p.x, p.y, white);
        // A black hairline runs down the left side of box A (column 44.4) and along the top of
        // box B (row 42.2). Drawn one sample wide at twice the size, it covers half of its pixel,
        // the other half lying outside the box: black and white average to 127.
        auto hasHairline = [b](int x0, int y0, int dx, int dy) {
            for (int i = 0; i < 5; ++i) {
                const Rgb p = PixelOf(b, x0 + i * dx, y0 + i * dy);
                if (p.r == 127 && p.g == 127 && p.b == 127)
                    return true;
            }
            return false;
        };
        EXPECT_TRUE(hasHairline(42, 60, 1, 0));
        EXPECT_TRUE(hasHairline(106, 40, 0, 1));
    }
    renderer.Close(nullptr);
    ASSERT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.LastText(), "Rendered to file '" + path + "'.");

    swf_test::File file = swf_test::Parse(swf_test::ReadBytes(path));
    EXPECT_EQ(file.error, "");
    EXPECT_TRUE(file.endSeen);
    int showFrames = 0;
    for (const swf_test::Tag& t : file.tags)
        showFrames += t.code == 1 ? 1 : 0;
    EXPECT_EQ(showFrames, 2);
    // The independent parser reads it too (vector3d_swf_parse).
    std::FILE* f = std::fopen((path + ".tags").c_str(), "wb");
    if (f != nullptr) {
        const std::string listing = swf_test::Listing(file);
        std::fwrite(listing.data(), 1, listing.size(), f);
        std::fclose(f);
    }
    for (Bitmap* b : bitmaps)
        b->DeleteThis();
}

// The movie and the picture the screen output drew of the same frames, for the player check
// (strokon_player_check opens the movie in a current SWF player and compares). The screen output
// draws directly here, as on a display with a palette: supersampling smooths edges its own way.
TEST(ScriptedRunTest, TheMovieAndTheScreenPictureOfItGoToThePlayerCheck)
{
    CreateDirectoryA(STROKON_PLAYER_DIR, nullptr);
    const std::string base = std::string(STROKON_PLAYER_DIR) + "\\strokon_boxes";
    DeleteFileA((base + ".swf").c_str());
    DeleteFileA((base + ".bmp").c_str());
    SetScreenPaletteQuery([] { return 256; });

    Scene scene;
    VectorRenderer renderer;
    renderer.outputMode = kOutputSwf;
    std::strcpy(renderer.outputFileName, (base + ".swf").c_str());
    MessageBoxWatcher watcher("Strokon3D");
    RendParams rp;
    ASSERT_EQ(renderer.Open(&scene.root, &scene.cameraNode, nullptr, rp, nullptr, nullptr, 0), 1);
    Bitmap* bitmaps[2] = {Bitmap::Create(160, 120, 1.0f, 0), Bitmap::Create(160, 120, 1.0f, 0)};
    for (int frame = 0; frame < 2; ++frame) {
        FrameRendParams frp;
        EXPECT_EQ(renderer.Render(frame * 160, bitmaps[frame], frp, nullptr, nullptr, nullptr), 1);
    }
    renderer.Close(nullptr);
    SetScreenPaletteQuery(nullptr);
    EXPECT_EQ(watcher.Count(), 1);

    // Drawn directly, the faces keep their colours and the outlines are whole black pixels.
    const Rgb a = {127, 63, 191}, black = {0, 0, 0};
    ExpectPixel(bitmaps[0], 53, 60, a);
    int blackOnRow = 0;
    for (int x = 40; x < 50; ++x) {
        const Rgb p = PixelOf(bitmaps[0], x, 60);
        blackOnRow += p.r == black.r && p.g == black.g && p.b == black.b ? 1 : 0;
    }
    EXPECT_GE(blackOnRow, 1) << "the left side of box A";
    // The scene stands still, so both frames of the movie show this one picture.
    int differing = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            differing += bitmaps[0]->GetPixel(x, y) != bitmaps[1]->GetPixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(bitmaps[1]->WriteBmp((base + ".bmp").c_str()));
    for (Bitmap* b : bitmaps)
        b->DeleteThis();
}
