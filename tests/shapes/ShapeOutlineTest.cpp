// Shape outlines: the edge pattern, the drawing into an image or the current port, and the quads
// of the flat, box and text kinds.
#include "engine/EffectContext.h"
#include "engine/EffectTrack.h"
#include "engine/EffectTrackList.h"
#include "engine/TrackShape.h"
#include "hosts/EngineServices.h"
#include "port/XGrafPort.h"
#include "shapes/BaseShape.h"
#include "shapes/OutlineSegment.h"
#include "tests/support/DibSurface.h"
#include "tests/support/PixWorldHelpers.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

namespace {

// The line drawer keeps 1/256 of what was under a fully covered pixel.
bool IsBlue(uint32_t p) { return (p & 255) >= 254 && ((p >> 16) & 255) <= 1; }
bool IsRed(uint32_t p) { return ((p >> 16) & 255) >= 254 && (p & 255) <= 1; }

void SetUpHost(TestHost& host)
{
    InstallEngineServices();
    host.callKind = TestHost::kRenderCall;
    host.SetFrameSize(64, 48);
    host.GetFrameWorld()->SetBounds(Rect{0, 0, 48, 64});
    host.SetFrameCountForTest(100);
    host.SetCurrentFrameForTest(10);
}

}  // namespace

TEST(ShapeOutline, EdgesHaveBlueEndsAndMiddlesRedElsewhere)
{
    auto image = pixworld_test::FilledWorld(128, 80, 0xFF000000);
    // Mapped by (v x 2 + 10, h x 1 + 10): the quad (0, 0) .. (25, 100) lands on rows 10 .. 60.
    FloatQuad quad = {{0, 0}, {0, 100}, {25, 100}, {25, 0}};
    BaseShape::DrawQuadOutline(*image, 10, 10, 1, 2, quad);
    EXPECT_FLOAT_EQ(60.0f, quad[2].v);
    EXPECT_FLOAT_EQ(110.0f, quad[2].h);
    // Along the top edge (row 10, columns 10 .. 110): blue to 6 %, red to 47 %, blue to 53 % ...
    struct {
        int h;
        bool blue;
    } top[] = {{12, true}, {30, false}, {55, false}, {60, true}, {80, false}, {108, true}};
    for (const auto& t : top) {
        const uint32_t p = image->PixelRow(10)[t.h];
        EXPECT_TRUE(t.blue ? IsBlue(p) : IsRed(p)) << t.h << " " << std::hex << p;
    }
    // The left edge, down column 10, has its middle at row 35.
    EXPECT_TRUE(IsBlue(image->PixelRow(35)[10]));
    EXPECT_TRUE(IsRed(image->PixelRow(25)[10]));
    // Nothing away from the edges.
    EXPECT_EQ(0xFF000000u, image->PixelRow(35)[60]);
}

TEST(ShapeOutline, WithoutPixelsTheSegmentGoesToThePortsPen)
{
    DibSurface surface(40, 40);
    XGrafPort* saved = nullptr;
    GetPort(&saved);
    XGrafPort port;
    port.OpenOffscreenDC(surface.Bitmap());
    PixWorld empty;
    DrawOutlineSegment(empty, 0xFFFF0000u, 5, 2, 5, 30);
    DrawOutlineSegment(empty, 0xFF0000FFu, 20, 2, 20, 30);
    GdiFlush();
    EXPECT_EQ(RGB(255, 0, 0), surface.Pixel(10, 5));
    EXPECT_EQ(RGB(0, 0, 255), surface.Pixel(10, 20));
    EXPECT_EQ(RGB(0x11, 0x22, 0x33), surface.Pixel(10, 12));
    port.CloseOffscreenDC();
    SetPort(saved);
}

TEST(ShapeOutline, QuadsOfFlatBoxAndTextShapes)
{
    TestHost host;
    SetUpHost(host);
    EffectContext effect(host, false);
    struct {
        uint8_t kind;
        int quads;
    } cases[] = {{kShapeFlat, 1}, {kShapeCube, 1}, {kShapeText, 0}};
    for (const auto& c : cases) {
        EffectTrack* track = static_cast<EffectTrack*>(effect.GetTrackList()->CreateTrack('shap', int8_t(c.kind), 1));
        ASSERT_NE(nullptr, track);
        BaseShape* shape = track->GetShape();
        ASSERT_NE(nullptr, shape);
        FloatQuad quads[6];
        for (auto& q : quads)
            for (auto& p : q)
                p = {-777.0f, -777.0f};
        shape->GetOutlineQuads(0, 0, 1, 1, quads);
        int written = 0;
        for (auto& q : quads)
            written += q[0].v != -777.0f ? 1 : 0;
        // At rest a flat card covers the frame; a cube seen from the front shows its front face only.
        EXPECT_EQ(c.quads, written) << int(c.kind);
        if (c.kind == kShapeFlat) {
            EXPECT_NEAR(0.0f, quads[0][0].v, 0.5f);
            EXPECT_NEAR(0.0f, quads[0][0].h, 0.5f);
            EXPECT_NEAR(48.0f, quads[0][2].v, 0.5f);
            EXPECT_NEAR(64.0f, quads[0][2].h, 0.5f);
            auto image = pixworld_test::FilledWorld(64, 48, 0);
            shape->DrawOutline(*image, 0, 0, 0.5f, 0.5f);
            // Scale 0.5: the top edge runs over columns 0 .. 32, its middle 15.04 .. 16.96.
            EXPECT_TRUE(IsBlue(image->PixelRow(0)[0])) << std::hex << image->PixelRow(0)[0];
            EXPECT_TRUE(IsRed(image->PixelRow(0)[8])) << std::hex << image->PixelRow(0)[8];
            // Each segment starts at the pixel of its start point, and the next one draws over the end.
            EXPECT_TRUE(IsBlue(image->PixelRow(0)[15])) << std::hex << image->PixelRow(0)[15];
            EXPECT_TRUE(IsRed(image->PixelRow(0)[16])) << std::hex << image->PixelRow(0)[16];
            EXPECT_TRUE(IsBlue(image->PixelRow(0)[31])) << std::hex << image->PixelRow(0)[31];
            EXPECT_EQ(0u, image->PixelRow(30)[40]);
        }
    }
}
