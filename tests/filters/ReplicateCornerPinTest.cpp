// Replicate and Corner Pin have no catalogue number: the tests make them over a plain filter's
// track, whose keyframes hold their parameters.
#include "filters/distort/CornerPinFilter.h"
#include "filters/distort/ReplicateFilter.h"

#include "tests/filters/ConvolutionTestSupport.h"
#include "tests/filters/FilterTestSupport.h"

#include <gtest/gtest.h>

class ReplicateCornerPinTest : public FilterFixture {
protected:
    FilterTrack* PlainTrack() { return AddFilter(0); }
};

TEST_F(ReplicateCornerPinTest, ReplicateLaysOutCentredGrids)
{
    auto source = convolution_test::Uniform(720, 480, 0xFF000000u), destination = convolution_test::Uniform(720, 480, 0);
    Replicate three(&host, 3.0f, 3.0f, true, 0, 0, 720, 480, 0.02f * 720, 0.0f, 0, 0, false, true, 2, source.get(),
                    destination.get(), 0, 0);
    three.Layout();
    ASSERT_TRUE(three.ok);
    EXPECT_EQ(three.nX, 3);
    const int32_t starts[3] = {3, 243, 483}, ends[3] = {237, 477, 717};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(three.tileStartX[i], starts[i]);
        EXPECT_EQ(three.tileEndX[i], ends[i]);
    }
    Replicate partial(&host, 2.5f, 2.5f, true, 0, 0, 720, 480, 0, 0, 0, 0, false, true, 2, source.get(),
                      destination.get(), 0, 0);
    partial.Layout();
    const int32_t s2[3] = {-72, 216, 504}, e2[3] = {215, 503, 791};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(partial.tileStartX[i], s2[i]);
        EXPECT_EQ(partial.tileEndX[i], e2[i]);
    }
}

TEST_F(ReplicateCornerPinTest, ReplicateDrawsTilesAndSurvivesItsOwnDefaults)
{
    FilterTrack* track = PlainTrack();
    // Its own counts (0) count as one tile: with the crop cut to the left half, that one tile
    // stretches the half over the whole width. Columns 0..9 are one colour, 10..19 another, the
    // right half a third: one tile shows the first colour up to column 19 and the second from
    // column 20 on; two tiles would repeat both every 20 columns, none would keep the third.
    const uint32_t a = Px(200, 10, 10), b = Px(10, 200, 10), c = Px(10, 10, 200);
    std::vector<uint32_t> halves;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            halves.push_back(x < 10 ? a : (x < 20 ? b : c));
    SetFrame(40, 30, halves);
    SetParam(track, 164, 0.5f);
    ReplicateFilter defaults(&host, nullptr, track);
    defaults.Render();
    for (int y : {0, 15, 29}) {
        for (int x : {0, 5, 15, 17})
            EXPECT_EQ(At(x, y), a) << x << ", " << y;
        for (int x : {23, 25, 35, 38})
            EXPECT_EQ(At(x, y), b) << x << ", " << y;
    }
    SetParam(track, 164, 1.0f);

    // Two by two of a uniform image, gaps 0.1 of the width in an opaque colour.
    SetFrame(40, 30, std::vector<uint32_t>(40 * 30, Px(10, 20, 30)));
    SetParam(track, 160, 20.0f);
    SetParam(track, 161, 20.0f);
    SetParam(track, 166, 0.1f);
    SetParam(track, 167, 0.1f);
    SetColourParam(track, 168, Px(200, 0, 0, 0));
    SetParam(track, 169, 100.0f);
    ReplicateFilter filter(&host, nullptr, track);
    filter.Render();
    // Gap 4 px over two tiles: 1 px each side of every 20-px tile; rows: 3 px over 15-px tiles.
    EXPECT_EQ(At(0, 10), Px(200, 0, 0, 255));
    EXPECT_EQ(At(5, 10), Px(10, 20, 30));
    EXPECT_EQ(At(20, 10), Px(200, 0, 0, 255));
    EXPECT_EQ(At(5, 0), Px(200, 0, 0, 255));
    EXPECT_EQ(At(25, 20), Px(10, 20, 30));
}

TEST_F(ReplicateCornerPinTest, CornerPinDefaultsAndSqueeze)
{
    FilterTrack* track = PlainTrack();
    // The defaults map the image onto itself: an opaque picture whose every pixel differs comes
    // back as it was, so no shifted, turned or mirrored mapping passes.
    auto picture = convolution_test::RandomWorld(32, 24, 5);
    std::vector<uint32_t> original = convolution_test::Pixels(*picture);
    for (uint32_t& p : original)
        p |= 0xFF000000u;
    SetFrame(32, 24, original);
    CornerPinFilter identity(&host, nullptr, track);
    identity.Render();
    EXPECT_EQ(convolution_test::Pixels(Frame()), original);

    SetFrame(32, 24, std::vector<uint32_t>(32 * 24, Px(90, 180, 45)));
    CornerPinFilter pin(&host, nullptr, track);

    SetParam(track, 252, 0.5f);
    SetParam(track, 254, 0.5f);
    pin.Render();
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            if (x >= 16) {
                EXPECT_EQ(At(x, y), 0u) << x << "," << y;
            } else if (x < 15) {
                EXPECT_EQ(At(x, y), Px(90, 180, 45)) << x << "," << y;
            }
        }
}
