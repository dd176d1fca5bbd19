// A finished frame drawn into a bitmap: directly, and at twice the size averaged over 2x2 blocks.
#include "VectorTestSupport.h"
#include "vector3d/EnginePasses.h"
#include "vector3d/ScreenOutput.h"

#include <gtest/gtest.h>

using namespace vector_test;

namespace {

TEST(AverageBlocksTest, EachChannelIsTheTruncatedMeanOfItsBlock)
{
    const struct {
        uint32_t a, b, c, d, result;
    } cases[] = {
        {0xFFFFFFu, 0xFFFFFFu, 0xFFFFFFu, 0xFFFFFFu, 0xFFFFFFu},
        {0xFFFFFFu, 0x000000u, 0xFFFFFFu, 0x000000u, 0x7F7F7Fu},  // 510 x 0.25 = 127.5
        {0xFF102030u, 0x00000000u, 0x00000000u, 0x00000003u, 0x04080Cu},  // blue (48 + 3) / 4 = 12
    };
    for (const auto& c : cases) {
        const uint32_t source[4] = {c.a, c.b, c.c, c.d};  // one block: two rows of two
        uint32_t result = 0xDEADBEEFu;
        AverageBlocks(source, 1, 1, &result);
        EXPECT_EQ(c.result, result);
    }
}

// Red quad from (-60, -30) to (20, 30) behind a blue quad from (-20, -20) to (60, 20), both with
// black hairline outlines.
void TwoQuads(RenderJob& job)
{
    VectorScene* scene = new VectorScene();
    scene->AddObject(MakeQuad(-60, -30, 20, 30, 8, DirectColourWord(255, 0, 0)));
    scene->AddObject(MakeQuad(-20, -20, 60, 20, 3, DirectColourWord(0, 0, 255)));
    job.InstallScene(scene);
    job.SetView(FlatView());
    job.Run(kPassFills | kPassOutlines);
}

TEST(ScreenOutputTest, DirectDrawingShowsTheNearerSurfaceAndTheVisibleOutlines)
{
    RenderJob job;
    TwoQuads(job);
    Dib dib(200, 100);
    dib.pixels[0] = 0x123456;  // painted over: the frame starts white
    const RECT frame{0, 0, 200, 100};
    EXPECT_TRUE(DrawDirect(job, dib.dc, frame, kPassFills | kPassOutlines));
    // Pixel (100 + x, 50 - y) shows the output point (x, y).
    const struct {
        int x, y;
        uint32_t colour;
    } probes[] = {
        {100, 50, 0x0000FF},  // both quads: the blue one is nearer
        {60, 50, 0xFF0000},   // the red quad only
        {140, 50, 0x0000FF},  // the blue quad only
        {20, 50, 0xFFFFFF},   // neither
        {140, 25, 0xFFFFFF},
        {0, 0, 0xFFFFFF},
        {80, 50, 0x000000},   // the blue quad's left outline
        {40, 50, 0x000000},   // the red quad's left outline
        {120, 25, 0x000000},  // the red quad's right outline above the blue quad
        {120, 50, 0x0000FF},  // ... hidden behind it
    };
    for (const auto& p : probes)
        EXPECT_EQ(p.colour, dib.Pixel(p.x, p.y)) << p.x << "," << p.y;
}

TEST(ScreenOutputTest, SupersamplingAveragesAHalfCoveredBlock)
{
    // A white quad whose black left outline at x = 0.5 lands, at twice the size, on the odd
    // column 201: the block of columns 200 and 201 is half white, half black.
    RenderJob job;
    VectorScene* scene = new VectorScene();
    scene->AddObject(MakeQuad(0.5f, -40, 300, 40, 5, DirectColourWord(255, 255, 255)));
    job.InstallScene(scene);
    job.SetView(FlatView());
    job.Run(kPassFills | kPassOutlines);
    Dib dib(200, 100);
    const RECT frame{0, 0, 200, 100};
    EXPECT_TRUE(DrawSupersampled(job, dib.dc, frame, kPassFills | kPassOutlines));
    EXPECT_EQ(0x7F7F7Fu, dib.Pixel(100, 50));
    EXPECT_EQ(0xFFFFFFu, dib.Pixel(99, 50));
    EXPECT_EQ(0xFFFFFFu, dib.Pixel(101, 50));
}

}  // namespace
