// The particle and scatter filters: the record they hand the particle engine, the shapes, the
// chooser's behind image, and the scatter render's pixels.
#include "particles/LoadAlphaMap.h"
#include "particles/ParticleFilter.h"
#include "tests/filters/FilterTestSupport.h"
#include "tests/hosts/BlobTestSupport.h"
#include "tests/particles/ParticleTestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Holds the settings of the latest recorded render. Recording resets the call count but not this
// record, so a test has to render before it reads these fields, or it sees what an earlier render
// left here.
ParticleParams gRecorded;
int gCalls = 0;

// Takes the engine's place and draws nothing, so the frame afterwards shows only what the filter
// itself did. The settings are copied by value, which lets a test read them after Render has
// returned.
void Record(Host*, PixWorld*, PixWorld*, const ParticleParams* params, bool, int32_t)
{
    gRecorded = *params;
    ++gCalls;
}

// Swaps the recorder in for one scope and puts the previous renderer back in the destructor, so a
// failed ASSERT that leaves the test early cannot leak the recorder into the next test. Tests
// without this object run the renderer that was already installed.
struct Recording {
    Recording() : previous(SetParticleRendererForTest(Record)) { gCalls = 0; }
    ~Recording() { SetParticleRendererForTest(previous); }
    ParticleRenderer previous;
};

class ParticleFilters : public FilterFixture {
protected:
    ParticleFilters()
    {
        // The largest channel values are 15 x 16 = 240, 11 x 20 = 220 and 15 x 11 = 165, so
        // nothing wraps and each position has its own colour.
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                pixels.push_back(Px(uint32_t(x * 16), uint32_t(y * 20), uint32_t((x * y) & 255)));
        SetFrame(16, 12, pixels);
        original = pixworld_test::Pixels(Frame());
    }
    void Render(FilterTrack* track) { track->GetFilter()->Render(); }
    std::vector<uint32_t> original;
};

}  // namespace

TEST_F(ParticleFilters, AdvancedDefaults)
{
    Recording recording;
    FilterTrack* track = AddFilter(36);
    Render(track);
    ASSERT_EQ(gCalls, 1);
    EXPECT_EQ(gRecorded.count, 40000);
    EXPECT_EQ(gRecorded.scatter, 1000.0f);
    EXPECT_EQ(gRecorded.fullAge, 1000.0f);
    EXPECT_EQ(gRecorded.density, 1.0f);
    EXPECT_EQ(gRecorded.frameSize, 1.0f);
    EXPECT_EQ(gRecorded.useAlphaChannel, 1);
    EXPECT_EQ(gRecorded.invert, 0);
    EXPECT_EQ(gRecorded.gravityType, 1);
    EXPECT_EQ(gRecorded.gravityDirection, 180.0f);
    EXPECT_EQ(gRecorded.direction, 90.0f);
    EXPECT_EQ(gRecorded.sizeTweak, 1);
    EXPECT_EQ(gRecorded.wipe, 0);
    EXPECT_EQ(gRecorded.wipeSpan, 10000.0f);
    EXPECT_EQ(gRecorded.hasShape, 0);
    // The target is cleared before the engine draws into it.
    EXPECT_EQ(At(3, 3), 0u);
}

TEST_F(ParticleFilters, AdvancedWipeAndAStoredParticlesXOutOfRange)
{
    Recording recording;
    FilterTrack* track = AddFilter(36);
    // Option 0 turns the wipe off, and 1 to 4 each select an angle. The stored value 9 lies
    // outside that list and still wipes, at the same angle 0 as option 3.
    const struct {
        int32_t option;
        uint8_t wipe;
        float angle;
    } cases[] = {{0, 0, 0.0f}, {1, 1, 270.0f}, {2, 1, 90.0f}, {3, 1, 0.0f}, {4, 1, 180.0f}, {9, 1, 0.0f}};
    for (const auto& c : cases) {
        track->GetFilter()->GetParams().Insert(10007, c.option);
        Render(track);
        EXPECT_EQ(gRecorded.wipe, c.wipe) << c.option;
        EXPECT_EQ(gRecorded.wipeAngle, c.angle) << c.option;
    }
    // A stored 7 must leave the count at the default 40000. With 0 stored instead, parameter 209
    // is used directly as the count, so 100 gives 100.
    track->GetFilter()->GetParams().Insert(10002, 7);
    Render(track);
    EXPECT_EQ(gRecorded.count, 40000);
    track->GetFilter()->GetParams().Insert(10002, 0);
    SetParam(track, 209, 100.0f);
    Render(track);
    EXPECT_EQ(gRecorded.count, 100);
}

// "FrameSize" scales every tile and image: far past its range (from a settings block or set
// directly) it reaches the engine held to 500 percent, and a value that is no number to 0.
TEST_F(ParticleFilters, FrameSizeReachesTheEngineInsideItsRange)
{
    Recording recording;
    const struct {
        float stored;
        bool throughBlock;
        float frameSize;
    } cases[] = {
        {100000.0f, false, 5.0f},
        {100000.0f, true, 5.0f},
        {-40.0f, false, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), false, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), true, 1.0f},  // a read turns it into the default
        {250.0f, true, 2.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << (c.throughBlock ? " read" : " set"));
        // Every case starts from an empty list, so a value from the case before cannot reach this
        // render.
        List().RemoveAll();
        FilterTrack* track = AddFilter(36);
        SetParam(track, 282, c.stored);
        // The round trip writes the settings to a block, empties the list and reads them back. The
        // track has to be fetched again, because the one that was written is no longer in the
        // list.
        if (c.throughBlock) {
            const Bytes blob = BlobOf(context);
            List().RemoveAll();
            ASSERT_EQ(ReadBlob(context, blob), noErr);
            track = static_cast<FilterTrack*>(List().GetTrack(1));
        }
        Render(track);
        // The stored value is a percentage and the engine gets a factor: 250 becomes 2.5, and
        // 100000 is held to 500, which becomes 5.
        EXPECT_EQ(gRecorded.frameSize, c.frameSize);
    }
}

TEST_F(ParticleFilters, BasicFixesGravityOrderAndSizes)
{
    Recording recording;
    FilterTrack* track = AddFilter(41);
    // The same stored option means something else here than in filter 36: 3 gives wipe 3 at 180
    // degrees, where filter 36 gives wipe 1 at 0 degrees.
    track->GetFilter()->GetParams().Insert(10007, 3);
    Render(track);
    ASSERT_EQ(gCalls, 1);
    EXPECT_EQ(gRecorded.zOrder, 2);
    EXPECT_EQ(gRecorded.gravity, 0.0f);
    EXPECT_EQ(gRecorded.gravityType, 1);
    EXPECT_EQ(gRecorded.gravityDirection, 90.0f);
    EXPECT_EQ(gRecorded.sizeTweak, 1);
    EXPECT_EQ(gRecorded.count, 40000);
    EXPECT_EQ(gRecorded.wipe, 3);
    EXPECT_EQ(gRecorded.wipeAngle, 180.0f);
}

// The real renderer runs here. The filter clears its target before the engine draws, so an
// unchanged frame means that the picture was put back, not merely left alone.
TEST_F(ParticleFilters, ChooserThatSelectsNothingGivesThePictureBack)
{
    FilterTrack* track = AddFilter(36);
    track->GetFilter()->GetParams().Insert(10000, 99);
    Render(track);
    EXPECT_EQ(pixworld_test::Pixels(Frame()), original);
}

TEST_F(ParticleFilters, ScatterZeroLeavesNoParticles)
{
    for (uint8_t number : {36, 41}) {
        // The picture is set again for each filter number, so the second filter is not judged on
        // the first one's output.
        SetFrame(16, 12, original);
        FilterTrack* track = AddFilter(number);
        SetParam(track, 210, 0.0f);
        Render(track);
        EXPECT_EQ(pixworld_test::Pixels(Frame()), original) << int(number);
    }
}

TEST_F(ParticleFilters, ParticlesAreCutFromThePicture)
{
    // Keep Original at a small scatter: every pixel still holds the picture's colours somewhere.
    FilterTrack* track = AddFilter(41);
    SetParam(track, 209, 10.0f);
    track->GetFilter()->GetParams().Insert(10002, 1);
    Render(track);
    const std::vector<uint32_t> after = pixworld_test::Pixels(Frame());
    EXPECT_NE(after, original);
    // Only a changed frame and at least one fully opaque pixel are required, so this test does not
    // pin where the particles land.
    int opaque = 0;
    for (uint32_t p : after)
        opaque += (p >> 24) == 255;
    EXPECT_GT(opaque, 0);
}

TEST(LoadAlphaMap, ShapesFromTheResources)
{
    PixWorld star;
    // The load has to succeed before any row is read, hence the ASSERT. In these shapes alpha 0 is
    // inside and 255 is outside.
    ASSERT_TRUE(LoadAlphaMap(&star, 8));
    ASSERT_EQ(star.Width(), 160);
    ASSERT_EQ(star.Height(), 160);
    EXPECT_TRUE(star.bottomUp);
    auto alpha = [&](int x, int y) { return star.PixelRow(y)[x] >> 24; };
    EXPECT_EQ(alpha(0, 0), 255u);
    EXPECT_EQ(alpha(159, 0), 255u);
    EXPECT_EQ(alpha(0, 159), 255u);
    EXPECT_EQ(alpha(159, 159), 255u);
    // The point at the top: inside near row 20 in the middle; between the two lower points, outside.
    EXPECT_EQ(alpha(80, 20), 0u);
    EXPECT_EQ(alpha(80, 140), 255u);
    for (int shape = 1; shape <= 8; ++shape) {
        PixWorld w;
        EXPECT_TRUE(LoadAlphaMap(&w, shape)) << shape;
        EXPECT_EQ(w.Width(), 160);
    }
    // The numbers just beyond both ends of 1 to 8, and a negative one, must fail and leave the
    // world without pixels.
    for (int shape : {0, 9, -1}) {
        PixWorld w;
        EXPECT_FALSE(LoadAlphaMap(&w, shape));
        EXPECT_FALSE(w.HasPixels());
    }
}

namespace {

class ScatterFilterFixture : public FilterFixture {
protected:
    // Every pixel different, with its own position in its colour.
    void UniqueFrame(int w, int h)
    {
        std::vector<uint32_t> pixels;
        // The row goes in bits 12 to 23 and the column in bits 0 to 11: x = 5, y = 3 gives
        // 0xFF003005. Colours stay unique while both sides are at most 4096.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels.push_back(0xFF000000u | uint32_t(y << 12 | x));
        SetFrame(w, h, pixels);
    }
    // Sorting drops the positions. As every colour in a unique frame occurs once, equal sorted
    // lists prove that pixels were only exchanged, with none lost or duplicated.
    std::vector<uint32_t> Sorted()
    {
        std::vector<uint32_t> v = pixworld_test::Pixels(Frame());
        std::sort(v.begin(), v.end());
        return v;
    }
};

}  // namespace

TEST_F(ScatterFilterFixture, AllAndNormalKeepTheHistogram)
{
    UniqueFrame(30, 20);
    const std::vector<uint32_t> before = Sorted();
    FilterTrack* track = AddFilter(37);
    SetParam(track, 222, 20.0f);
    track->GetFilter()->Render();
    EXPECT_EQ(Sorted(), before);
    // An untouched picture would pass the histogram check too, so one pixel must also have left
    // its place.
    EXPECT_NE(At(5, 5), 0xFF000000u | (5u << 12 | 5u));

    // Variance 0 leaves the picture.
    UniqueFrame(30, 20);
    // This comparison is unsorted, so it checks positions as well as colours.
    const std::vector<uint32_t> image = pixworld_test::Pixels(Frame());
    SetParam(track, 222, 0.0f);
    track->GetFilter()->Render();
    EXPECT_EQ(pixworld_test::Pixels(Frame()), image);
}

TEST_F(ScatterFilterFixture, DirectionalMovesAlongOneAxis)
{
    // Direction 0 may move pixels only within their row, and 90 only within their column.
    for (float direction : {0.0f, 90.0f}) {
        UniqueFrame(30, 20);
        FilterTrack* track = AddFilter(37);
        SetParam(track, 222, 30.0f);
        SetParam(track, 213, direction);
        track->GetFilter()->GetParams().Insert(10002, 1);
        track->GetFilter()->Render();
        int moved = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                const uint32_t p = At(x, y);
                // Undoes the packing of UniqueFrame to find where the pixel came from: 0xFF003005
                // came from column 5, row 3.
                const int fromX = int(p & 0xFFF), fromY = int((p >> 12) & 0xFFF);
                moved += fromX != x || fromY != y;
                if (direction == 0.0f)
                    ASSERT_EQ(fromY, y);
                else
                    ASSERT_EQ(fromX, x);
            }
        // The axis checks would also hold if nothing moved, so more than 100 of the 600 pixels
        // must have changed place.
        EXPECT_GT(moved, 100) << direction;
    }
}

TEST_F(ScatterFilterFixture, CentreFarRightStaysAtTheRightEdge)
{
    // The centre only orders the walk in the Normal style: 50 widths right walks as the right edge.
    UniqueFrame(720, 4);
    FilterTrack* track = AddFilter(37);
    SetParam(track, 222, 2.0f);
    SetParam(track, 214, 50.0f);
    track->GetFilter()->Render();
    const std::vector<uint32_t> farRight = pixworld_test::Pixels(Frame());
    // Render overwrites the frame, so each run needs a fresh picture. The comparison also relies
    // on equal settings giving the same scatter on every run.
    UniqueFrame(720, 4);
    SetParam(track, 214, 1.0f);
    track->GetFilter()->Render();
    EXPECT_EQ(pixworld_test::Pixels(Frame()), farRight);
    UniqueFrame(720, 4);
    SetParam(track, 214, 0.0f);
    track->GetFilter()->Render();
    // A centre at the left edge must give another result. Otherwise the match above would also
    // pass if the centre had no effect at all.
    EXPECT_NE(pixworld_test::Pixels(Frame()), farRight);
}
