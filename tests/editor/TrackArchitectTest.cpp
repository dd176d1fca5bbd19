/*
 * Drives the document's Architect() calls against a small effect and checks two things after each
 * one: the state the node ends up in and the messages that spy heard. Nodes are addressed by paths
 * of indices counted from 1, so {2} is the second top-level track and {2, 1} its first child row.
 * spy.Take() returns the messages gathered so far and empties that list, so a test can call it
 * between steps to look at one step alone. The paths in spy.paths stay readable after Take().
 */
#include "engine/Channel.h"
#include "engine/ChannelList.h"
#include "engine/FilterTrack.h"
#include "port/LException.h"
#include "tests/editor/EditorFixture.h"

namespace {

class TrackArchitectTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        MakeFixtureEffect();
    }
};

TEST_F(TrackArchitectTest, FindsTheTrackOfAParameterRowButNotOfAChannel)
{
    // Two rows in the filter's tree, so the filter track shows them as its own children.
    host.GetUserPrefs().showTransformTracks = 1;
    FilterTrack* filter = static_cast<FilterTrack*>(Tracks().GetTrack(1));
    ParamTabNode* tree = dynamic_cast<ParamTabNode*>(filter->GetTrackAction()->GetParamTree());
    ASSERT_NE(tree, nullptr);
    tree->AddChild(new ParamNode(filter->GetKeyFrameList(), 3));
    tree->AddChild(new ParamNode(filter->GetKeyFrameList(), 4));
    // The cast proves that {1, 2} reaches the second added row, so the lookups below start from a
    // real parameter row.
    ASSERT_NE(dynamic_cast<ParamNode*>(Node({1, 2})), nullptr);
    EXPECT_EQ(Architect().FindTrack({1, 2}), filter);
    EXPECT_EQ(Architect().FindTrack({2}), Tracks().GetTrack(2));
    EXPECT_EQ(Architect().FindTrack({2, 1}), nullptr);
    EXPECT_EQ(Architect().GetTrackListAt({1, 2}), &Tracks());  // a row answers its track's list
}

TEST_F(TrackArchitectTest, SwitchesAnnounceThemselvesEvenWithoutAChange)
{
    const NodePath track = {2};
    ASSERT_TRUE(Architect().IsNodeRendered(track));
    // The track already renders, so this call changes nothing, yet it accounts for the first of
    // the two messages expected below.
    Architect().SetNodeRendered(track, true);
    EXPECT_TRUE(Architect().IsNodeRendered(track));
    Architect().SetNodeRendered(track, false);
    EXPECT_FALSE(Architect().IsNodeRendered(track));
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_RenderedChanged, msg_RenderedChanged}));

    Node(track)->SetFlag(RenderTreeNode::kOwnTracks, false);
    Architect().SetNodeFlags(track, 8, true);
    EXPECT_TRUE(Architect().TestNodeFlags(track, 8));
    // The whole flag word is kept, so the repeated call is shown to leave the other bits alone
    // too, not just bit 8.
    const int16_t flags = Node(track)->GetFlags();
    Architect().SetNodeFlags(track, 8, true);
    EXPECT_EQ(Node(track)->GetFlags(), flags);
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_NodeFlagsChanged, msg_NodeFlagsChanged}));
}

TEST_F(TrackArchitectTest, OptionsBelowTheSettingsRangeAreDroppedButAnnounced)
{
    const NodePath track = {2};
    Architect().SetTrackOption(track, 42, 7);
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_ValueChanged}));
    // The 7 was not stored: the option reads back as 0 although the change was announced.
    EXPECT_EQ(Architect().GetTrackOption(track, 42), 0);
    Architect().SetTrackOption(track, 10001, 7);
    EXPECT_EQ(Architect().GetTrackOption(track, 10001), 7);
    EXPECT_THROW(Architect().SetTrackOption({2, 1}, 10001, 1), LException);  // a channel
}

TEST_F(TrackArchitectTest, MultiChannelFollowsTheShapeFaces)
{
    Tracks().CreateTrack('shap', kShapeCube, 4);
    const NodePath cube = {4};
    EffectTrack* track = static_cast<EffectTrack*>(Node(cube));
    EXPECT_TRUE(Architect().ShapeHasSeveralFaces(cube));
    Architect().SetMultiChannel(cube, true);
    EXPECT_TRUE(Architect().IsMultiChannel(cube));
    // One channel per face: 6 for the cube, and back to 1 when the switch goes off.
    EXPECT_EQ(track->GetChannelList().CountChannels(), 6);
    Architect().SetMultiChannel(cube, false);
    EXPECT_FALSE(Architect().IsMultiChannel(cube));
    EXPECT_EQ(track->GetChannelList().CountChannels(), 1);
    // Must stop the test on a mismatch, since the next line indexes the second path.
    ASSERT_EQ(spy.paths.size(), 2u);
    EXPECT_EQ(spy.paths[1], cube);

    EXPECT_FALSE(Architect().ShapeHasSeveralFaces({3, 1}));  // flat
    // Drops the messages of the two switches, so the empty list at the end shows that the refused
    // calls announced nothing.
    spy.Take();
    EXPECT_THROW(Architect().IsMultiChannel({1}), LException);
    EXPECT_THROW(Architect().SetMultiChannel({1}, true), LException);
    EXPECT_TRUE(spy.Take().empty());
}

TEST_F(TrackArchitectTest, StateChangeRebuildsTheShapeAndCarriesThePath)
{
    Architect().SetTrackState({2}, kShapeCube);
    EXPECT_EQ(Architect().GetTrackState({2}), kShapeCube);
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_TrackStateChanged}));
    ASSERT_EQ(spy.paths.size(), 1u);
    EXPECT_EQ(spy.paths[0], NodePath({2}));
}

TEST_F(TrackArchitectTest, NewTrackAtMinusOneIsFirstAndTheOnlySelection)
{
    Doc().SelectNode({1}, true, false);
    Doc().SelectNode({3, 1}, true, false);
    Architect().CreateTrack({}, -1, 'filt', RecordingFilter::kNumber);
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_NodeSelectionChanged, msg_NodesInserted}));
    ASSERT_EQ(Doc().CountTracks(), 4);
    EXPECT_EQ(Doc().GetNodeKindAt({1}), FilterTrack::kViewId);
    EXPECT_TRUE(Doc().IsNodeSelected({1}));
    // The old tracks moved down by one: the selected {1} is now {2}, and the selected {3, 1} is
    // now {4, 1}. Neither kept its selection.
    for (const NodePath& path : {NodePath{2}, NodePath{3}, NodePath{4}, NodePath{4, 1}})
        EXPECT_FALSE(Doc().IsNodeSelected(path));

    // Inside the container, after its own track; the container opens.
    Architect().CreateTrack({4}, 5, 'shap', kShapeFlat);
    // The container held one track, so index 5 lies past its end and the new track lands second,
    // at {4, 2}.
    EXPECT_EQ(Doc().CountChildrenAt({4}), 2);
    EXPECT_TRUE(Doc().IsNodeExpanded({4}));
    EXPECT_TRUE(Doc().IsNodeSelected({4, 2}));
}

TEST_F(TrackArchitectTest, TextGoesOnlyToATextShape)
{
    Tracks().CreateTrack('shap', kShapeText, 4);
    Handle text = NewMemHandle(3);
    // Three bare characters, with no length byte or terminator; the handle's size gives the
    // length.
    std::memcpy(text->data, "abc", 3);
    Architect().SetTrackText({4}, text);
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_TrackTextChanged}));
    EXPECT_THROW(Architect().SetTrackText({2}, text), LException);
    EXPECT_TRUE(spy.Take().empty());
    DisposeMemHandle(text);  // the shape kept its own copy
}

}  // namespace
