// The composite preview's grey pane: the picture's size and place at a scale, the image the
// scroller scrolls, and the curve overlay kept centred on the picture. Expectations are the
// truncated products and integer halves worked by hand for a 720 x 486 frame in the 338 x 259
// pane of view resource 2.
#include "framework/LScrollerView.h"
#include "tests/editor/CompositePreviewFixture.h"

namespace {

using GreyPaneTest = CompositePreviewFixture;

SPoint32 PlaceInPane(CPreviewGrayPane& gray, CPicturePreview& picture)
{
    SPoint32 frame, image;
    picture.GetFrameLocation(frame);
    gray.GetImageLocation(image);
    return SPoint32{frame.h - image.h, frame.v - image.v};
}

TEST_F(GreyPaneTest, ThePictureIsSizedAndCentredForTheScale)
{
    const struct {
        float scale;
        int16_t width, height;  // trunc(720 s), trunc(486 s)
        int32_t left, top;      // (338 - w) / 2 when positive, else 0; likewise (259 - h) / 2
    } cases[] = {
        {0.5f, 360, 243, 0, 8},       // wider than the pane: at its left edge
        {0.0625f, 45, 30, 146, 114},  // 45.0 and 30.375, centred both ways
        {0.25f, 180, 121, 79, 69},    // 121.5 truncated
        {1.0f, 720, 486, 0, 0},
    };
    for (const auto& c : cases) {
        Gray().SetScale(c.scale);
        SDimension16 frame;
        Picture().GetFrameSize(frame);
        EXPECT_EQ(frame.width, c.width) << c.scale;
        EXPECT_EQ(frame.height, c.height) << c.scale;
        SDimension32 image;
        static_cast<LView&>(Picture()).GetImageSize(image);
        EXPECT_EQ(image.width, c.width) << c.scale;
        const SPoint32 at = PlaceInPane(Gray(), Picture());
        EXPECT_EQ(at.h, c.left) << c.scale;
        EXPECT_EQ(at.v, c.top) << c.scale;
        // The pane's image is the picture's, so the scroller scrolls exactly the overhang.
        SDimension32 pane;
        Gray().GetImageSize(pane);
        EXPECT_EQ(pane.width, c.width) << c.scale;
        EXPECT_EQ(pane.height, c.height) << c.scale;
    }
}

TEST_F(GreyPaneTest, AtHalfScaleTheScrollerScrollsTheTwentyTwoPixelsOfOverhang)
{
    Gray().SetScale(0.5f);
    Scroller().AdjustScrollBars();
    Scroller().ScrollToPosition(100, 50);
    // 360 - 338 across; 243 fits in 259 down.
    EXPECT_EQ(ScrollOf(Gray()).h, 22);
    EXPECT_EQ(ScrollOf(Gray()).v, 0);
    // Back to a smaller picture, the scroll position is pulled back to the image.
    Gray().SetScale(0.0625f);
    EXPECT_EQ(ScrollOf(Gray()).h, 0);
}

TEST_F(GreyPaneTest, TheOverlayKeepsItsImageCentreOverThePicture)
{
    LView* overlay = Gray().GetOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->GetPaneID(), 1);
    EXPECT_EQ(Gray().GetSubPaneAt(Gray().CountSubPanes()), overlay);  // over the picture
    SDimension16 frame;
    overlay->GetFrameSize(frame);
    EXPECT_EQ(frame.width, 338);
    EXPECT_EQ(frame.height, 259);
    SDimension32 image;
    overlay->GetImageSize(image);
    EXPECT_EQ(image.width, 32768);

    // Smaller than the pane: ((32768 - 338) / 2, (32768 - 259) / 2), however the pane stood.
    for (float scale : {0.0625f, 0.25f}) {
        Gray().SetScale(scale);
        EXPECT_EQ(ScrollOf(*overlay).h, 16215) << scale;
        EXPECT_EQ(ScrollOf(*overlay).v, 16254) << scale;
    }
    // Larger than the pane and not scrolled: 16384 - w / 2 and 16384 - h / 2, which puts the
    // overlay's image point (16384, 16384) on the picture's centre.
    Gray().SetScale(1.0f);
    EXPECT_EQ(ScrollOf(*overlay).h, 16384 - 360);
    EXPECT_EQ(ScrollOf(*overlay).v, 16384 - 243);
    const Point centre = PortOfImagePoint(*overlay, 16384, 16384);
    Rect picture;
    Picture().CalcPortFrameRect(picture);
    EXPECT_EQ(centre.h, picture.left + 360);
    EXPECT_EQ(centre.v, picture.top + 243);
}

}  // namespace
