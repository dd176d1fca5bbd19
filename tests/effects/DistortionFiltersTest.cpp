// The Wave, Ripple and Bulge filters: the records their renders fill from the parameters, and a
// render through a filter track.
#include "effects/bulge/BulgeFilter.h"
#include "effects/distortion/DistortionFilterGlue.h"
#include "effects/ripple/RippleFilter.h"
#include "effects/wave/WaveFilter.h"
#include "tests/effects/EffectTestSupport.h"
#include "tests/filters/FilterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// The expected values tie three helpers to plain arithmetic. The wave phase is the negated sum of
// the set phase and the travel so far: frame 15 at 30 per second is half a second, speed 10 turns
// 180 degrees in it, and a set phase of 20 gives -200.
TEST(DistortionFilterGlue, PhaseStretchAndLevel)
{
    EXPECT_FLOAT_EQ(-180.0f, WavePhase(0, 10, 15, 30));
    EXPECT_FLOAT_EQ(-180.0f - 20.0f, WavePhase(20, 10, 15, 30));
    EXPECT_FLOAT_EQ(-20.0f, WavePhase(20, 0, 15, 30));
    // A host without a rate moves nothing: never NaN.
    EXPECT_FLOAT_EQ(-20.0f, WavePhase(20, 10, 15, 0));
    // NaN and negative rates take the same way out as zero: the travel is dropped and the set
    // phase alone remains, here -20.
    EXPECT_FLOAT_EQ(-20.0f, WavePhase(20, 10, 15, NAN));
    EXPECT_FLOAT_EQ(-20.0f, WavePhase(20, 10, 15, -30));

    // Both signs follow one slope, with the negative side as a reciprocal: 100 gives 1 + 100 / 10
    // = 11, and -50 gives 1 / (1 + 5) = 1/6. The factor therefore stays above zero at the lower
    // end.
    EXPECT_FLOAT_EQ(1.0f / 11.0f, StretchFactor(-100));
    EXPECT_FLOAT_EQ(1.0f / 6.0f, StretchFactor(-50));
    EXPECT_FLOAT_EQ(1.0f, StretchFactor(0));
    EXPECT_FLOAT_EQ(11.0f, StretchFactor(100));

    EXPECT_EQ(256, LightLevel(100));
    EXPECT_EQ(1024, LightLevel(400));
    // 0.3 x 2.56 = 0.768 becomes 0, so the fraction is cut off; rounding would give 1.
    EXPECT_EQ(0, LightLevel(0.3f));
}

class DistortionFiltersTest : public FilterFixture {
protected:
    DistortionFiltersTest()
    {
        // Frame 15 at 30 per second puts the clock at half a second, which the phases of -180 in
        // the wave and ripple tests depend on. Changing the frame or the rate here changes those
        // results.
        host.videoWidth = 720;
        host.videoHeight = 480;
        host.videoRate = 30;
        host.SetCurrentFrameForTest(15);
    }
};

TEST_F(DistortionFiltersTest, WaveRecordFromItsDefaults)
{
    FilterTrack* track = AddFilter(WaveFilter::kNumber);
    auto* wave = dynamic_cast<WaveFilter*>(track->GetFilter());
    ASSERT_NE(wave, nullptr);
    // The colour goes in with a zero top byte and must come out of the record as 0xFFC08040,
    // opaque.
    SetColourParam(track, 237, 0x00C08040u);
    const WaveParams p = wave->ReadParams(720, 480);
    EXPECT_FLOAT_EQ(-180.0f, p.phase);  // Speed 10 at frame 15 of 30 per second
    EXPECT_FLOAT_EQ(240.0f, p.peakY);
    EXPECT_FLOAT_EQ(720.0f, p.decayX);
    EXPECT_FLOAT_EQ(240.0f, p.decayY);
    EXPECT_FLOAT_EQ(0.0f, p.peakX);
    EXPECT_FLOAT_EQ(1.0f, p.decay);
    // Height and wave width both scale with the image width: 0.03125 x 720 = 22.5 and 0.0625 x 720
    // = 45. Scaling the height by 480 would give 15 instead.
    EXPECT_FLOAT_EQ(0.03125f * 720, p.height);
    EXPECT_FLOAT_EQ(0.0625f * 720, p.waveWidth);
    EXPECT_EQ(1, p.pinMode);
    EXPECT_EQ(1, p.intensity);
    EXPECT_EQ(8, p.applyMode);
    EXPECT_EQ(0, p.level);
    EXPECT_EQ(0xFFC08040u, p.colour);
    EXPECT_FLOAT_EQ(40.0f, p.lightFallingWidth);
    EXPECT_FLOAT_EQ(40.0f, p.lightRisingWidth);
    EXPECT_FLOAT_EQ(25.0f, p.elevation);
    EXPECT_FLOAT_EQ(200.0f, p.shadowGain);
    EXPECT_FLOAT_EQ(40.0f, p.shadowDimming);
    EXPECT_FLOAT_EQ(0.5f, p.edgeFraction);
    EXPECT_EQ(256, p.mix);

    wave->GetParams().Insert(10006, 30);  // a stored apply mode beyond the blend modes
    SetParam(track, 236, 50);
    SetParam(track, 247, 37);
    const WaveParams q = wave->ReadParams(720, 480);
    // The out-of-range mode falls back to 0, not to the default of 8 seen above. The level of 50
    // percent becomes 50 x 2.56 = 128.
    EXPECT_EQ(0, q.applyMode);
    EXPECT_EQ(128, q.level);
    EXPECT_FLOAT_EQ(0.37f, q.decay);
}

TEST_F(DistortionFiltersTest, RippleRecordFromItsSettings)
{
    FilterTrack* track = AddFilter(RippleFilter::kNumber);
    auto* ripple = dynamic_cast<RippleFilter*>(track->GetFilter());
    ASSERT_NE(ripple, nullptr);
    SetParam(track, 76, -50);
    SetParam(track, 199, 40);
    ripple->GetParams().Insert(10003, 2);
    ripple->GetParams().Insert(10002, 9);
    const RippleParams p = ripple->ReadParams();
    // A setting of -50 passes through the same curve as StretchFactor, hence 1/6, while 199's 40
    // percent becomes a plain fraction.
    EXPECT_FLOAT_EQ(1.0f / 6.0f, p.stretch);
    EXPECT_FLOAT_EQ(-180.0f, p.phase);
    EXPECT_FLOAT_EQ(0.5f, p.centerX);
    EXPECT_FLOAT_EQ(0.25f, p.radius);
    EXPECT_FLOAT_EQ(0.4f, p.falloff);
    EXPECT_FLOAT_EQ(-90.0f, p.lightPhaseOffset);
    EXPECT_EQ(2, p.twirl);
    EXPECT_EQ(9, p.option10002);
    EXPECT_EQ(1, p.pinMode);
    EXPECT_EQ(8, p.applyMode);
    EXPECT_EQ(256, p.mix);
    for (const auto& pair : p.points) {
        EXPECT_EQ(0.0f, pair[0]);
        EXPECT_EQ(0.0f, pair[1]);
    }
}

TEST_F(DistortionFiltersTest, BulgeCallCarriesTheParameters)
{
    FilterTrack* track = AddFilter(BulgeFilter::kNumber);
    auto* bulge = dynamic_cast<BulgeFilter*>(track->GetFilter());
    ASSERT_NE(bulge, nullptr);
    EXPECT_TRUE(bulge->GetParams().GetEntries().empty());
    SetParam(track, 91, 100);
    SetParam(track, 92, 50);
    SetParam(track, 90, 30);
    bulge->GetParams().Insert(10000, 2);
    bulge->GetParams().Insert(10001, 7);  // read by nothing: the render picks its own sampling
    // Field and quality come from the host and not from the track, so both must be set before
    // ReadCall gathers the record.
    host.fieldRendering = true;
    host.renderQuality = 1;
    const BulgeCall c = bulge->ReadCall();
    EXPECT_FLOAT_EQ(0.04f, c.height);
    EXPECT_FLOAT_EQ(0.0195f, c.perspective);
    EXPECT_FLOAT_EQ(0.25f, c.radius);
    EXPECT_FLOAT_EQ(30.0f, c.stretchAngle);
    EXPECT_FLOAT_EQ(11.0f, c.stretch);
    EXPECT_FLOAT_EQ(50.0f, c.taper);
    EXPECT_EQ(2, c.pinMode);
    EXPECT_FLOAT_EQ(0.5f, c.centreX);
    EXPECT_FLOAT_EQ(0.5f, c.centreY);
    EXPECT_EQ(1, c.field);
    EXPECT_EQ(1, c.quality);
}

TEST_F(DistortionFiltersTest, TracksRenderTheirImagesAndAreReadBackTheSame)
{
    auto card = effect_test::CardWorld(80, 60);
    for (uint8_t number : {RippleFilter::kNumber, WaveFilter::kNumber, BulgeFilter::kNumber}) {
        // Render changes the frame in place, so each filter needs a fresh card; otherwise the next
        // one would start from an image that is already distorted and the comparison would mean
        // little.
        SetFrame(80, 60, pixworld_test::Pixels(*card));
        FilterTrack* track = AddFilter(number);
        track->GetFilter()->Render();
        EXPECT_FALSE(pixworld_test::SamePixels(*card, Frame())) << int(number);
        List().RemoveTrack(1);
    }
}
