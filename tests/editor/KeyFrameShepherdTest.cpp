/*
 * Checks how the shepherd reads and edits a node's keyframes, using the sphere of the fixture
 * effect. Edits go through the shepherd, and their results are looked up in the node's key list,
 * asked back from the shepherd, or both. The spy records the messages sent on the way; taking them
 * empties the record, so a later check sees only what was sent since. SetUp puts the current time
 * at 0.5, where the sphere has no keyframe yet, so an edit made there has to create one.
 */
#include "engine/KeyFrame.h"
#include "engine/ParamValue.h"
#include "port/LException.h"
#include "tests/editor/EditorFixture.h"
#include <cmath>

namespace {

const NodePath kSphere = {2};
const int32_t kPositionX = 4;
const int32_t kPositionY = 5;
const int32_t kPositionZ = 20;
const int32_t kBorderColor = 13;

class KeyFrameShepherdTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        MakeFixtureEffect();
        host.SetCurrentFrameForTest(50);  // now = 0.5, between the default keyframes at 0 and 1
        host.SetFrameSize(720, 486);
    }
};

TEST_F(KeyFrameShepherdTest, SettingAValueWhereNoKeyframeIsCreatesOne)
{
    // The creation message expected below depends on this: with a keyframe already at 0.5 only the
    // value message would come.
    ASSERT_EQ(Keys(kSphere)->FindKeyFrameAtTime(0.5f), 0);
    EXPECT_TRUE(Shepherd().SetParamValue(kSphere, kPositionX, 0.25f, false));
    // The order matters: the keyframe is announced before the value that is put in it.
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_KeyFrameCreated, msg_ValueChanged}));
    const int32_t k = Keys(kSphere)->FindKeyFrameAtTime(0.5f);
    ASSERT_NE(k, 0);
    EXPECT_EQ(Keys(kSphere)->GetKeyFrame(k)->GetFloatValue(kPositionX), 0.25f);

    EXPECT_TRUE(Shepherd().SetParamValue(kSphere, kPositionX, 0.75f, false));
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_ValueChanged}));
    EXPECT_EQ(Keys(kSphere)->GetKeyFrame(k)->GetFloatValue(kPositionX), 0.75f);
}

TEST_F(KeyFrameShepherdTest, AValueOutsideTheRangeChangesNothing)
{
    const Bytes before = KeyBytes(kSphere);
    // Position X runs from -100 to 100; 360 pixels of a 720 frame is 0.5.
    EXPECT_FALSE(Shepherd().SetParamValue(kSphere, kPositionX, 100.5f, false));
    // 101 frame widths given in pixels, so the limit has to hold after the conversion too.
    EXPECT_FALSE(Shepherd().SetParamValue(kSphere, kPositionX, 720.0f * 101.0f, true));
    EXPECT_FALSE(Shepherd().SetParamValue(kSphere, kPositionX, std::nanf(""), false));
    EXPECT_TRUE(spy.Take().empty());
    // Equal bytes also show that a refused value leaves no new keyframe behind at 0.5.
    EXPECT_EQ(KeyBytes(kSphere), before);

    EXPECT_TRUE(Shepherd().SetParamValue(kSphere, kPositionX, 100.0f, false));  // the bound itself
    EXPECT_TRUE(Shepherd().SetParamValue(kSphere, kPositionX, 360.0f, true));
    // The value is stored as 0.5 and read back in pixels: 0.5 x 720 = 360. The bits read in the
    // next check are those of the converted value, not of the stored one.
    EXPECT_EQ(Shepherd().GetParamValue(kSphere, kPositionX), 360.0f);
    EXPECT_EQ(BitsToFloat(Shepherd().GetParamBits(kSphere, kPositionX)), 360.0f);
}

TEST_F(KeyFrameShepherdTest, ColourValuesKeepEveryBit)
{
    // Alpha 0xFF with a red byte under 0x40 is a signalling-NaN pattern as a float: a pass through
    // a float result register would change it.
    for (uint32_t color : {0xFF102030u, 0xFFFFFFFFu, 0x00000000u, 0x7F800001u}) {
        EXPECT_TRUE(Shepherd().SetParamBits(kSphere, kBorderColor, color, false));
        // Compared as integers because 0xFFFFFFFF and 0x7F800001 are NaNs when taken as floats,
        // and a NaN is unequal even to itself.
        EXPECT_EQ(Shepherd().GetParamBits(kSphere, kBorderColor), color);
    }
}

TEST_F(KeyFrameShepherdTest, ValueIsReadAtTheCurrentKeyframeWhenOneIsSelected)
{
    KeyFrameList* keys = Keys(kSphere);
    // Both ends are linear, 0 at time 0 and 0.5 at time 1, so halfway the value is 0.25, or 180
    // pixels.
    keys->EnsureKeyAt(kPositionX, 1.0f, kInterpLinear);
    keys->GetKeyFrame(keys->FindKeyFrameAtTime(1.0f))->SetFloatValue(kPositionX, 0.5f);
    keys->EnsureKeyAt(kPositionX, 0.0f, kInterpLinear);
    keys->GetKeyFrame(keys->FindKeyFrameAtTime(0.0f))->SetFloatValue(kPositionX, 0.0f);
    EXPECT_FLOAT_EQ(Shepherd().GetParamValue(kSphere, kPositionX), 0.25f * 720.0f);  // now, halfway
    // With the keyframe at 1.0 selected its own value counts, 0.5 x 720 = 360, instead of the
    // interpolated 180.
    Shepherd().SelectKeyFrame(kSphere, 1.0f, false);
    EXPECT_EQ(Shepherd().GetParamValue(kSphere, kPositionX), 360.0f);
}

TEST_F(KeyFrameShepherdTest, LockOfThePositionGroupSetsXYAndZ)
{
    for (int32_t code : {kPositionX, kPositionY, kPositionZ})
        ASSERT_TRUE(Shepherd().IsParamLocked(kSphere, code)) << code;
    // Code 9 addresses the whole group: one call unlocks all three parameters and sends a single
    // message, not one for each.
    Shepherd().SetParamLock(kSphere, 9, 0);
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_LockChanged}));
    for (int32_t code : {kPositionX, kPositionY, kPositionZ})
        EXPECT_FALSE(Shepherd().IsParamLocked(kSphere, code)) << code;
}

TEST_F(KeyFrameShepherdTest, EaseInOutKeepsPositionXAndYTogether)
{
    const float t = 0.5f;
    // No keyframe lies at 0.5 before this call, so it has to make the one looked up below.
    Shepherd().SetInterpolationAt(kSphere, kPositionX, kInterpEaseInOut, t);
    KeyFrameList* keys = Keys(kSphere);
    const int32_t k = keys->FindKeyFrameAtTime(t);
    ASSERT_NE(k, 0);
    EXPECT_EQ(keys->GetInterpolationAt(k, kPositionX), kInterpEaseInOut);
    EXPECT_EQ(keys->GetInterpolationAt(k, kPositionY), kInterpEaseInOut);
    // Only X and Y are linked; Z keeps its own interpolation.
    EXPECT_EQ(keys->GetInterpolationAt(k, kPositionZ), 0);

    // Set from the Y side this time, to show that the link works in both directions.
    Shepherd().SetInterpolationAt(kSphere, kPositionY, kInterpLinear, t);
    EXPECT_EQ(keys->GetInterpolationAt(k, kPositionX), kInterpLinear);
    EXPECT_EQ(keys->GetInterpolationAt(k, kPositionY), kInterpLinear);
    // One message per call, although each call changes two parameters.
    EXPECT_EQ(spy.CountOf(msg_InterpolationChanged), 2);
}

TEST_F(KeyFrameShepherdTest, KeyframeSelectionCountsOnlyOnASelectedNode)
{
    // The keyframe is marked in the list here, but counts as selected only once its node is.
    // Selecting the node afterwards is enough; the keyframe need not be chosen again.
    Shepherd().SelectKeyFrame(kSphere, 0.0f, false);
    EXPECT_FALSE(Shepherd().IsKeyFrameSelected(kSphere, 0.0f));
    Doc().SelectNode(kSphere, true, false);
    EXPECT_TRUE(Shepherd().IsKeyFrameSelected(kSphere, 0.0f));
    EXPECT_FALSE(Shepherd().IsKeyFrameSelected(kSphere, 1.0f));

    // Halfway between two keyframes the earlier one is taken.
    Shepherd().SelectKeyFrame(kSphere, 0.5f, false);
    EXPECT_TRUE(Shepherd().IsKeyFrameSelected(kSphere, 0.0f));
    // 0.6 is 0.4 away from the keyframe at 1 and 0.6 from the one at 0, so the nearer, later one
    // is taken and replaces the earlier selection.
    Shepherd().SelectKeyFrame(kSphere, 0.6f, false);
    EXPECT_TRUE(Shepherd().IsKeyFrameSelected(kSphere, 1.0f));
    EXPECT_FALSE(Shepherd().IsKeyFrameSelected(kSphere, 0.0f));
}

TEST_F(KeyFrameShepherdTest, AddingWhereAKeyframeIsStillAnnouncesIt)
{
    const int32_t count = Shepherd().CountKeyFrames(kSphere);
    Shepherd().AddKeyFrame(kSphere, 0.0f, 0);
    EXPECT_EQ(Shepherd().CountKeyFrames(kSphere), count);
    Shepherd().AddKeyFrame(kSphere, 0.3f, 0);
    EXPECT_EQ(Shepherd().CountKeyFrames(kSphere), count + 1);
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_KeyFrameCreated, msg_KeyFrameCreated}));

    // The reset drops the keyframe at 0.3 and leaves just the two at the ends, 0 and 1.
    Shepherd().ResetKeyFrames(kSphere, 0);
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_KeyFramesReset}));
    ASSERT_EQ(Shepherd().CountKeyFrames(kSphere), 2);
    EXPECT_NE(Keys(kSphere)->FindKeyFrameAtTime(0.0f), 0);
    EXPECT_NE(Keys(kSphere)->FindKeyFrameAtTime(1.0f), 0);
}

TEST_F(KeyFrameShepherdTest, ANodeWithoutKeyframesIsRefusedBeforeAnyMessage)
{
    const NodePath channel = {2, 1};
    ASSERT_EQ(Keys(channel), nullptr);
    // The refusal must come before the broadcast, or listeners would react to a change that never
    // happened.
    EXPECT_THROW(Shepherd().DeselectKeyFrames(channel), LException);
    EXPECT_THROW(Shepherd().SetParamLock(channel, kPositionX, 1), LException);
    EXPECT_THROW(Shepherd().SmoothPointAt(channel, kPositionX, kPositionY, 0.5f), LException);
    EXPECT_TRUE(spy.Take().empty());
}

TEST_F(KeyFrameShepherdTest, AZeroLengthHandleLeavesTheOtherHandle)
{
    KeyFrameList* keys = Keys(kSphere);
    const float t = 0.5f;
    Shepherd().SetInterpolationAt(kSphere, 6, kInterpEaseInOut, t);  // Rotate, no linked parameters
    KeyFrame* key = keys->GetKeyFrame(keys->FindKeyFrameAtTime(t));
    ASSERT_NE(key, nullptr);
    key->SetFloatValue(6, 10.0f);
    keys->EnsureKeyAt(kPositionX, t, kInterpEaseInOut);
    keys->EnsureKeyAt(kPositionY, t, kInterpEaseInOut);
    // The keyframe's value is 10, so a point at time 0.6 and value 30 lies 0.1 and 20 away from
    // it; the incoming handle takes the same offsets negated.
    Shepherd().SetCurveHandle(kSphere, 6, t + 0.1f, 30.0f, t, 0, 2);  // mirrored: incoming -0.1, -20
    const float incomingTime = key->GetHandleOffset(6, 3);
    const float incomingValue = key->GetHandleOffset(6, 1);
    ASSERT_FLOAT_EQ(incomingValue, -20.0f);

    // The outgoing handle dragged onto its keyframe: no direction for the other one to follow.
    Shepherd().SetCurveHandle(kSphere, 6, t, 10.0f, t, 0, 0);
    // Exact equality, because the incoming handle must be left untouched, not computed again to
    // nearly the same place.
    EXPECT_EQ(key->GetHandleOffset(6, 3), incomingTime);
    EXPECT_EQ(key->GetHandleOffset(6, 1), incomingValue);
    // The same case for the handle of a point in X and Y: both values are the keyframe's own, so
    // the handle has no length. Dividing by that length would leave NaN or infinity in the
    // offsets, which the loop looks for in all four of each parameter.
    Shepherd().SetPointBezierHandle(kSphere, kPositionX, keys->GetValueAtTime(t, kPositionX), kPositionY,
                                    keys->GetValueAtTime(t, kPositionY), t, 0, 0);
    for (int16_t h = 0; h < 4; ++h) {
        EXPECT_TRUE(std::isfinite(key->GetHandleOffset(kPositionX, h))) << h;
        EXPECT_TRUE(std::isfinite(key->GetHandleOffset(kPositionY, h))) << h;
    }
}

}  // namespace
