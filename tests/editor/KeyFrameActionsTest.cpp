/*
 * Runs the undoable keyframe actions on one node of the fixture effect and checks what they leave
 * behind. An action is posted, its result is read back through the shepherd or the node's key
 * list, and Undo must then bring the earlier state back; two tests compare that state as a byte
 * snapshot. The range test posts nothing and only asks freshly built actions whether their value
 * is allowed.
 */
#include "editor/undo/KeyFrameActions.h"
#include "engine/KeyFrame.h"
#include "tests/editor/UndoFixture.h"
#include <cmath>
#include <limits>

namespace {

const NodePath kSphere = {2};
const int32_t kPositionX = 4;

class KeyFrameActionsTest : public UndoFixture {
protected:
    void SetUp() override
    {
        UndoFixture::SetUp();
        MakeFixtureEffect();
        host.SetFrameSize(720, 486);
    }
    float TimeOf(int32_t index) { return Keys(kSphere)->GetKeyFrame(index)->GetTime(); }
};

TEST_F(KeyFrameActionsTest, ARedoneDragRepeatsTheWholeDrag)
{
    KeyFrameList* keys = Keys(kSphere);
    keys->AddKeyFrameAtTime(0.2f);
    // The drag from 0.2 to 0.5 stays between the keyframes at 0 and 1, so this index keeps naming
    // the same keyframe through the drag and the redo.
    const int32_t dragged = keys->FindKeyFrameAtTime(0.2f);
    keys->SelectAtTime(0.2f, false);
    const Bytes before = KeyBytes(kSphere);

    // Mouse-down: built without applying; first movement: posted, which changes nothing.
    CMoveKeyFrameAction* drag = new CMoveKeyFrameAction(kSphere, &Shepherd(), 20.0f, 0.0f, false, false, false, 0);
    Post(drag);
    EXPECT_EQ(KeyBytes(kSphere), before);
    // The drag moves the keyframes itself, step by step, keeping the action current.
    for (float t : {0.3f, 0.4f, 0.5f}) {
        Shepherd().MoveSelectedKeyFrames(kSphere, t, false, false);
        drag->UpdateMove(t, false, false);
    }
    drag->FinishDrag(0.5f, false, false);
    EXPECT_FLOAT_EQ(TimeOf(dragged), 0.5f);
    EXPECT_EQ(UndoText(), "&Undo Move KeyFrame");

    Undo();
    EXPECT_EQ(KeyBytes(kSphere), before);
    Redo();  // the drag's steps in one move
    EXPECT_FLOAT_EQ(TimeOf(dragged), 0.5f);
    EXPECT_TRUE(keys->IsSelectedAtTime(TimeOf(dragged)));
    EXPECT_NE(keys->FindKeyFrameAtTime(0.0f), 0);
    EXPECT_NE(keys->FindKeyFrameAtTime(1.0f), 0);
}

TEST_F(KeyFrameActionsTest, AMoveBuiltToApplyMovesOnItsFirstRedo)
{
    Keys(kSphere)->SelectAtTime(0.0f, false);
    // The seventh argument is true here and false in the drag test: posting this action moves the
    // keyframe by itself.
    Post(new CMoveKeyFrameAction(kSphere, &Shepherd(), 0.0f, 0.25f, false, false, true, 0));
    EXPECT_TRUE(Keys(kSphere)->IsSelectedAtTime(0.25f));
    Undo();
    EXPECT_TRUE(Keys(kSphere)->IsSelectedAtTime(0.0f));
}

TEST_F(KeyFrameActionsTest, ParameterChangeIsInRangeUpToBothBounds)
{
    struct Case {
        float value;
        bool inPixels;
        bool inRange;
    };
    // Position X runs from -100 to 100 frame widths.
    const float above = std::nextafter(100.0f, 200.0f);
    // The frame is 720 wide, so 72000 pixels are exactly 100 widths, while 72001 are about 100.001
    // and fall outside.
    const Case cases[] = {
        {100.0f, false, true},  {-100.0f, false, true}, {above, false, false},
        {-above, false, false}, {std::nanf(""), false, false}, {72000.0f, true, true},
        {72001.0f, true, false},
    };
    for (const Case& c : cases) {
        CParamChangeAction action(kSphere, &Shepherd(), 0.5f, c.value, kPositionX, c.inPixels);
        EXPECT_EQ(action.IsInRange(), c.inRange) << c.value << (c.inPixels ? " px" : "");
    }
    // Parameter 13 holds a colour, whose 32 bits may happen to form a NaN, so no numeric range
    // applies to it.
    CParamChangeAction color(kSphere, &Shepherd(), 0.5f, std::numeric_limits<float>::quiet_NaN(), 13, false);
    EXPECT_TRUE(color.IsInRange());
}

TEST_F(KeyFrameActionsTest, ParameterChangeIsUndoneWithTheKeyframeItMade)
{
    // Frame 40 is time 0.4, so the value read back below comes from the keyframe the action makes.
    host.SetCurrentFrameForTest(40);
    const int32_t count = Keys(kSphere)->Count();
    Post(new CParamChangeAction(kSphere, &Shepherd(), 0.4f, 180.0f, kPositionX, true));
    EXPECT_EQ(Keys(kSphere)->Count(), count + 1);
    EXPECT_FLOAT_EQ(Shepherd().GetParamValue(kSphere, kPositionX), 180.0f);
    EXPECT_EQ(UndoText(), "&Undo Parameter Change");
    Undo();
    EXPECT_EQ(Keys(kSphere)->Count(), count);
}

TEST_F(KeyFrameActionsTest, InterpolationAndLockChangesAreUndone)
{
    host.SetCurrentFrameForTest(50);
    const Bytes before = KeyBytes(kSphere);
    Post(new CInterpolChangeAction(kSphere, &Shepherd(), 0.5f, kInterpHold, kPositionX));
    EXPECT_EQ(Shepherd().GetInterpolation(kSphere, kPositionX), kInterpHold);
    // The parameter starts locked, so the flip unlocks it.
    Post(new CLockFlipAction(kSphere, &Shepherd(), 0.5f, kPositionX, 0));
    EXPECT_FALSE(Shepherd().IsParamLocked(kSphere, kPositionX));
    // The lock is undone first, then the interpolation.
    Undo();
    Undo();
    EXPECT_EQ(KeyBytes(kSphere), before);
}

}  // namespace
