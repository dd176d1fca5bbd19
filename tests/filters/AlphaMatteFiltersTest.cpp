// Make Alpha Key, Clean Up Alpha and Edge Bevel on the effect's frame: the new alpha and its
// selection blend, the matte softener's radii (through a recording stand-in), the snap, grow and
// shrink inside the Area only, and the bevel's rings.
#include "filters/keys/KeyRenderCalls.h"
#include "filters/keys/MakeAlphaFilter.h"
#include "tests/filters/FilterTestSupport.h"
#include "tests/support/ChooserSettings.h"

#include <map>

namespace {

// Filter numbers as the track list expects them when it creates a track.
enum : uint8_t { kBevel = 1, kMakeAlpha = 18, kCleanUp = 24 };

struct MatteCall {
    int32_t h, v;
    bool field;
    uint32_t firstPixel;  // the image's first pixel when the softener was called
};
std::vector<MatteCall> gMatteCalls;

void RecordMatteEdge(PixWorld& world, int32_t h, int32_t v, bool field)
{
    // Only records; the image is left as the key made it. The first pixel shows what had already
    // been done to the image when the softener was called.
    gMatteCalls.push_back({h, v, field, world.PixelRow(0)[0]});
}

// The renders call the recording softener while one lives.
class RecordingMatteEdge {
public:
    // Starts from a copy of the current calls and replaces only the softener, so the other calls
    // in the table stay the same.
    RecordingMatteEdge() : mCalls(GetKeyRenderCalls())
    {
        gMatteCalls.clear();
        mCalls.matteEdge = RecordMatteEdge;
        // The address of a member is handed over, so this object must outlive every render that
        // uses it, and the destructor has to take the pointer back.
        SetKeyRenderCallsForTest(&mCalls);
    }
    ~RecordingMatteEdge() { SetKeyRenderCallsForTest(nullptr); }

private:
    KeyRenderCalls mCalls;
};

// Gives every pixel the same colour, so only alpha differs along the row.
std::vector<uint32_t> Alphas(const std::vector<uint32_t>& alphas)
{
    std::vector<uint32_t> out;
    for (uint32_t a : alphas)
        out.push_back(Px(10, 20, 30, a));
    return out;
}

}  // namespace

class AlphaMatteFiltersTest : public FilterFixture {
protected:
    // Settings go into the filter's own registry as whole numbers, while params are float values
    // set on the track by parameter number. What a test leaves out keeps its default.
    FilterTrack* Filter(uint8_t number, const std::map<uint32_t, int32_t>& settings,
                        const std::map<int32_t, float>& params)
    {
        FilterTrack* track = AddFilter(number);
        for (const auto& s : settings)
            track->GetFilter()->GetParams().Insert(s.first, s.second);
        for (const auto& p : params)
            SetParam(track, p.first, p.second);
        return track;
    }

    std::vector<uint32_t> Row(int width)
    {
        std::vector<uint32_t> out;
        for (int x = 0; x < width; ++x)
            out.push_back(At(x));
        return out;
    }

    // Alphas row by row from the top, the order in which the expected grids are joined together.
    std::vector<uint32_t> AlphaGrid()
    {
        std::vector<uint32_t> out;
        for (int y = 0; y < Frame().Height(); ++y)
            for (int x = 0; x < Frame().Width(); ++x)
                out.push_back(At(x, y) >> 24);
        return out;
    }
};

TEST_F(AlphaMatteFiltersTest, MakeAlphaChannelsAndLevels)
{
    const std::vector<uint32_t> in = {Px(0, 5, 6, 10), Px(128, 128, 128, 20), Px(255, 255, 255, 30), Px(200, 9, 9, 40)};
    // The luma fold doubles the lower half and mirrors the upper one: 66 gives 132, 128 gives (255
    // - 128) x 2 = 254, and 255 gives 0. With output levels 255 and 0 the alpha is turned round,
    // so 10 becomes 245.
    const struct {
        const char* what;
        std::map<uint32_t, int32_t> settings;
        std::map<int32_t, float> params;
        std::vector<uint32_t> alphas;
    } cases[] = {
        {"defaults: alpha from red", {}, {}, {0, 128, 255, 200}},
        {"Full On", {{10002, 5}}, {}, {255, 255, 255, 255}},
        {"Full Off", {{10002, 6}}, {}, {0, 0, 0, 0}},
        // Luminances 3, 128, 255 and 66.
        {"Luma Fold: 128 gives 254, white 0", {{10002, 14}}, {}, {6, 254, 0, 132}},
        {"Alpha through inverted output levels", {{10002, 3}}, {{138, 255}, {139, 0}}, {245, 235, 225, 215}},
        {"Output Black = White = 128", {}, {{138, 128}, {139, 128}}, {128, 128, 128, 128}},
    };
    for (const auto& c : cases) {
        FilterTrack* track = Filter(kMakeAlpha, c.settings, c.params);
        SetFrameRow(in);
        track->GetFilter()->Render();
        // The track is removed after each render so that the next case's filter is again the only
        // one, at position 1.
        List().RemoveTrack(1);
        for (size_t x = 0; x < in.size(); ++x) {
            EXPECT_EQ(At(int(x)) >> 24, c.alphas[x]) << c.what << " " << x;
            // Whatever happens to alpha, the colour channels must come through unchanged.
            EXPECT_EQ(At(int(x)) & 0xFFFFFF, in[x] & 0xFFFFFF) << c.what;
        }
    }
}

TEST_F(AlphaMatteFiltersTest, MakeAlphaOutsideTheSelectionTakesTheInputAlpha)
{
    // A Rect lists top, left, bottom, right, so this is one row of two pixels.
    const Rect bounds{0, 0, 1, 2};
    // A chooser that selects nothing: Off, On, the pixel's own.
    for (uint8_t mode : {0, 1, 2}) {
        // A new image for each mode, because the render gets the same image for all its image
        // arguments and overwrites it in place.
        PixWorld image(&bounds);
        image.PixelRow(0)[0] = Px(200, 1, 2, 77);
        image.PixelRow(0)[1] = Px(3, 4, 5, 0);
        MakeAlphaRender(&host, &image, &image, mode, &image, &image,
                        chooser_settings::Colour(kChooseLuminance, 10, 10, 0), 0, 0, 255, 1, 0, 255, 0, 0);
        const uint32_t expected[3][2] = {{0, 0}, {255, 255}, {77, 0}};
        EXPECT_EQ(image.PixelRow(0)[0], (Px(200, 1, 2, 0) & 0xFFFFFF) | expected[mode][0] << 24) << int(mode);
        EXPECT_EQ(image.PixelRow(0)[1] >> 24, expected[mode][1]) << int(mode);
    }
    // Mix 75 scales every weight to 64: with Input Alpha On and a new alpha of 0 (Full Off) the
    // alpha is (192 x 255 + 64 x 0) >> 8 = 191, blended toward the input alpha, not the pixel's.
    PixWorld image(&bounds);
    image.PixelRow(0)[0] = Px(9, 9, 9, 10);
    image.PixelRow(0)[1] = Px(9, 9, 9, 10);
    MakeAlphaRender(&host, &image, &image, kInputAlphaOn, &image, &image, chooser_settings::Colour(kChooseAll, 0, 0, 0),
                    75, 0, 255, 1, 0, 255, 6, 0);
    // Blending toward the pixel's own alpha of 10 would give (192 x 10) >> 8 = 7 instead.
    EXPECT_EQ(image.PixelRow(0)[0], Px(9, 9, 9, 191));
}

TEST_F(AlphaMatteFiltersTest, PostBlurRadiusComesFromTheWidthAfterTheKey)
{
    RecordingMatteEdge recording;
    // The radius fits width x Post Blur / 20: 720 x 10 / 20 = 360. In the last row 10 x 0.1 / 20
    // is 0.05, which becomes 0.
    const struct {
        int width;
        float postBlur;
        int32_t radius;
    } cases[] = {{720, 10, 360}, {720, 100, 3600}, {10, 0.1f, 0}};
    for (const auto& c : cases) {
        gMatteCalls.clear();
        FilterTrack* track = Filter(kMakeAlpha, {}, {{179, c.postBlur}});
        SetFrame(c.width, 2, std::vector<uint32_t>(size_t(c.width) * 2, Px(90, 0, 0, 255)));
        track->GetFilter()->Render();
        List().RemoveTrack(1);
        // A radius of 0 still makes one call, as the last case shows. Only a Post Blur of exactly
        // 0, tested below, skips the softener.
        ASSERT_EQ(gMatteCalls.size(), 1u) << c.width;
        EXPECT_EQ(gMatteCalls[0].h, c.radius);
        EXPECT_EQ(gMatteCalls[0].v, c.radius);
        // The frame starts with alpha 255 and red 90, so an alpha of 90 here means the key had
        // already copied red into alpha.
        EXPECT_EQ(gMatteCalls[0].firstPixel >> 24, 90u) << "the key ran first";
    }
    gMatteCalls.clear();
    FilterTrack* track = Filter(kMakeAlpha, {}, {});
    SetFrameRow({Px(1, 2, 3)});
    track->GetFilter()->Render();
    EXPECT_TRUE(gMatteCalls.empty()) << "Post Blur 0 softens nothing";
}

TEST_F(AlphaMatteFiltersTest, CleanUpSnapsFlatAlpha)
{
    // White 99 is level 252, Gain 80 is 204: 253 snaps to 255 where its neighbours are within
    // 204, not next to 40 (213 apart); the Area's last column is never snapped.
    FilterTrack* track = Filter(kCleanUp, {}, {{152, 99}});
    SetFrameRow(Alphas({253, 253, 253, 253, 40, 253, 253}));
    track->GetFilter()->Render();
    std::vector<uint32_t> alphas;
    for (uint32_t p : Row(7))
        alphas.push_back(p >> 24);
    // The fourth and sixth pixels stay at 253 because 40 lies to the right of one and to the left
    // of the other, so both neighbours count. The seventh has no such neighbour and stays only
    // because it is in the last column.
    EXPECT_EQ(alphas, (std::vector<uint32_t>{255, 255, 255, 253, 40, 253, 253}));
}

// One opaque pixel in the middle of 5 x 5: Choke 10 grows it by one pixel each way, one pass of
// weight 256 per axis; in a field render the vertical pass has weight 128 (255 x 128 >> 8).
TEST_F(AlphaMatteFiltersTest, CleanUpChokeGrowsOnePixelAndHalfVerticallyInFields)
{
    const std::vector<uint32_t> o = {0, 0, 0, 0, 0};
    // In a field render the centre row is still 255, since the horizontal pass keeps its full
    // weight; only the rows above and below drop to 127.
    const std::vector<uint32_t> block = {0, 255, 255, 255, 0}, half = {0, 127, 127, 127, 0};
    const struct {
        bool field;
        int16_t fullWidth;  // the host's full frame width; 0 counts as full size
        std::vector<std::vector<uint32_t>> rows;
    } cases[] = {
        {false, 5, {o, block, block, block, o}},
        {true, 5, {o, half, block, half, o}},
        {false, 0, {o, block, block, block, o}},
    };
    for (const auto& c : cases) {
        host.fieldRendering = c.field;
        host.SetFrameSize(c.fullWidth, 5);
        FilterTrack* track = Filter(kCleanUp, {}, {{147, 10}});
        std::vector<uint32_t> image(25, Px(1, 1, 1, 0));
        // Index 12 is row 2, column 2, the centre of the 5 x 5 image.
        image[12] = Px(1, 1, 1, 255);
        SetFrame(5, 5, image);
        track->GetFilter()->Render();
        List().RemoveTrack(1);
        std::vector<uint32_t> expected;
        for (const auto& r : c.rows)
            expected.insert(expected.end(), r.begin(), r.end());
        EXPECT_EQ(AlphaGrid(), expected) << c.field << " " << c.fullWidth;
    }
}

TEST_F(AlphaMatteFiltersTest, CleanUpLeavesEverythingOutsideTheArea)
{
    host.SetFrameSize(6, 6);
    std::vector<uint32_t> image;
    // Every third pixel is 250, above the White level of 95 percent (242), and the others lie
    // between 0 and 160, so the Area offers high and low alphas side by side for the snap and the
    // choke to work on.
    for (int i = 0; i < 36; ++i)
        image.push_back(Px(1, 2, 3, uint32_t(i % 3 == 0 ? 250 : (i % 5) * 40)));
    // The Area is columns 3 .. 5 of rows 3 .. 5; then an empty Area (Right < Left).
    for (float right : {1.0f, 0.25f}) {
        // The Area starts at 0.5 x 6 = 3 in both directions. A right edge of 0.25 lies left of
        // that start, which leaves the Area empty.
        FilterTrack* track = Filter(kCleanUp, {}, {{152, 95}, {147, -15}, {153, 0.5f}, {154, 0.5f}, {155, right}});
        SetFrame(6, 6, image);
        track->GetFilter()->Render();
        List().RemoveTrack(1);
        bool changedInside = false;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                // Pixels inside the full Area only need to change somewhere. With the empty Area
                // this branch is never taken, so all 36 pixels are compared with the original.
                if (x >= 3 && y >= 3 && right == 1.0f)
                    changedInside = changedInside || At(x, y) != image[size_t(y * 6 + x)];
                else
                    EXPECT_EQ(At(x, y), image[size_t(y * 6 + x)]) << right << " " << x << "," << y;
            }
        EXPECT_EQ(changedInside, right == 1.0f);
    }
}

TEST_F(AlphaMatteFiltersTest, CleanUpBlendRadiusFollowsTheFrameScale)
{
    RecordingMatteEdge recording;
    // The radius is Blend x 256, scaled by the frame's width over the full width: 2 x 256 x 8 / 16
    // = 256. A full width of 0 counts as full size, so the same Blend gives 512.
    const struct {
        float blend;
        int16_t fullWidth;
        bool field;
        int32_t radius;
    } cases[] = {{0.5f, 8, false, 128}, {2, 16, true, 256}, {2, 0, false, 512}, {100, 8, false, 25600}};
    for (const auto& c : cases) {
        gMatteCalls.clear();
        host.fieldRendering = c.field;
        host.SetFrameSize(c.fullWidth, 8);
        FilterTrack* track = Filter(kCleanUp, {}, {{148, c.blend}});
        SetFrame(8, 2, std::vector<uint32_t>(16, Px(1, 1, 1, 9)));
        track->GetFilter()->Render();
        List().RemoveTrack(1);
        ASSERT_EQ(gMatteCalls.size(), 1u);
        EXPECT_EQ(gMatteCalls[0].h, c.radius) << c.blend;
        // The vertical radius equals the horizontal one even in a field render; the softener is
        // told about fields through its own argument.
        EXPECT_EQ(gMatteCalls[0].v, c.radius);
        EXPECT_EQ(gMatteCalls[0].field, c.field);
    }
}

TEST_F(AlphaMatteFiltersTest, BevelRingsOnAGreyTile)
{
    // Angle 45, Light 20: sides 1 -/+ 0.1414; Span 0.2 of 10 rows is two rings.
    FilterTrack* track = Filter(kBevel, {}, {});
    SetFrame(10, 10, std::vector<uint32_t>(100, Px(100, 100, 100, 33)));
    track->GetFilter()->Render();
    // The top and left sides darken to 100 x 0.8586 = 85, and the bottom and right ones brighten
    // to 114. A corner gets the factors of both its sides: 85 x 0.8586 = 72 at the top left and 85
    // x 1.1414 = 97 where a dark side meets a bright one. Pixel (1, 1) belongs to the second ring
    // and (2, 2) lies inside both, so it stays at 100.
    const struct {
        int x, y;
        uint32_t level;
    } cases[] = {{5, 0, 85}, {5, 9, 114}, {0, 5, 85}, {9, 5, 114}, {0, 0, 72}, {0, 9, 97},
                 {9, 0, 97}, {1, 1, 72}, {5, 1, 85}, {2, 2, 100}, {5, 5, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(At(c.x, c.y), Px(c.level, c.level, c.level, 33)) << c.x << "," << c.y;
    List().RemoveTrack(1);
    // With no rings even the corner keeps its level, and the corner is the first pixel that a ring
    // would change.
    track = Filter(kBevel, {}, {{67, 0}});
    SetFrame(3, 3, std::vector<uint32_t>(9, Px(100, 100, 100)));
    track->GetFilter()->Render();
    EXPECT_EQ(At(0, 0), Px(100, 100, 100)) << "Span 0";
}
