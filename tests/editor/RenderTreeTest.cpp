/*
 * Checks the editor's tree of tracks, channels and media rows, addressed by paths of child indexes
 * that count from 1, with the empty path for the root. The fixture effect has three top tracks: a
 * filter track, an effect track with two channels, and a track with a track list of its own.
 * Editing calls work on the current selection, so tests select nodes first, then run the operation
 * and compare the tree and the messages gathered by the spy. Taking the messages empties the spy,
 * so a later check sees only what came after.
 */
#include "engine/Channel.h"
#include "engine/ContainerTrack.h"
#include "engine/FilterTrack.h"
#include "port/LException.h"
#include "tests/editor/EditorFixture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

namespace {

// The effect is built anew for each test, so a test may delete or lock tracks without affecting
// the next.
class RenderTreeTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        MakeFixtureEffect();
    }
};

TEST_F(RenderTreeTest, PathsOutsideTheTreeStopAtTheDeepestNodeReached)
{
    RenderTreeNode* root = context.get();
    EXPECT_EQ(Doc().FindNodeByPath(nullptr), root);
    // 0 and -1 lie before the first child and 4 is one past the last track; the walk then stays at
    // the root.
    for (const NodePath& path : {NodePath{}, NodePath{0}, NodePath{-1}, NodePath{4}, NodePath{70000}})
        EXPECT_EQ(Node(path), root) << "path of length " << path.size() << " first " << (path.empty() ? 0 : path[0]);
    RenderTreeNode* track2 = Tracks().GetTrack(2);
    EXPECT_EQ(Node({2, 99}), track2);
    // The walk ends at the bad index 0, and the 1 after it is not applied to track 2.
    EXPECT_EQ(Node({2, 0, 1}), track2);
    EXPECT_EQ(Node({2, 2}), static_cast<RenderTreeNode*>(static_cast<EffectTrack*>(track2)->GetChannel(2)));
    EXPECT_EQ(Node({3, 1}), static_cast<RenderTreeNode*>(Tracks().GetTrack(3)->GetTrackList()->GetTrack(1)));
    EXPECT_EQ(Doc().CountTracks(), 3);
    EXPECT_EQ(Doc().CountChildrenAt({2}), 2);
    EXPECT_EQ(Doc().GetNodeKindAt({1}), FilterTrack::kViewId);
    EXPECT_EQ(Doc().GetParentTrackListAt({3, 1}), Tracks().GetTrack(3)->GetTrackList());
    EXPECT_EQ(Doc().GetParentTrackListAt({2}), &Tracks());
}

TEST_F(RenderTreeTest, SelectionParentIsTheRootForTopTracksAndTheTrackForItsChannels)
{
    Doc().SelectNode({1}, true, false);
    Doc().SelectNode({3}, true, false);
    EXPECT_EQ(Doc().GetSelectedPath(), NodePath({1}));
    // Continues the walk that GetSelectedPath began; an empty path marks its end.
    EXPECT_EQ(Doc().FindNextSelectedPath(), NodePath({3}));
    EXPECT_EQ(Doc().FindNextSelectedPath(), NodePath());
    EXPECT_EQ(Doc().GetSelectionParentPath(), NodePath());

    Doc().DeselectAll(false);
    // The track must be open, as the search for selected nodes does not enter collapsed ones.
    Doc().SetNodeExpanded({2}, true);
    Doc().SelectNode({2, 1}, true, false);
    Doc().SelectNode({2, 2}, true, false);
    EXPECT_EQ(Doc().GetSelectionParentPath(), NodePath({2}));

    // A selection one level up wins: the parent of the shallowest.
    Doc().SelectNode({3}, true, false);
    EXPECT_EQ(Doc().GetSelectionParentPath(), NodePath());
}

TEST_F(RenderTreeTest, SelectionInsideACollapsedTrackIsNotFound)
{
    Doc().SelectNode({2, 1}, true, false);  // track 2 is collapsed
    EXPECT_TRUE(Doc().IsNodeSelected({2, 1}));
    EXPECT_EQ(Doc().GetSelectedPath(), NodePath());
    EXPECT_EQ(Doc().GetSelectionScrapType(), RenderTreeNode::kNoScrap);
    // The channel keeps its selected flag but the search passes it by, so nothing is deleted; the
    // message is sent all the same.
    Doc().DeleteSelection(false);
    EXPECT_EQ(Doc().CountChildrenAt({2}), 2);
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_NodesRemoved}));
}

TEST_F(RenderTreeTest, CollapsingMovesTheSelectionUpWithOneMessage)
{
    Doc().SetNodeExpanded({2}, true);
    Doc().SelectNode({2, 2}, true, false);
    // Drops earlier messages so that the next check sees those of the collapse alone.
    spy.Take();
    Doc().SetNodeExpanded({2}, false);
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_NodeSelectionChanged}));
    EXPECT_FALSE(Doc().IsNodeSelected({2, 2}));
    EXPECT_TRUE(Doc().IsNodeSelected({2}));
    EXPECT_FALSE(Doc().IsNodeExpanded({2}));

    // Expanding touches no selection and says nothing.
    Doc().SetNodeExpanded({2}, true);
    EXPECT_TRUE(spy.Take().empty());
    EXPECT_TRUE(Doc().IsNodeSelected({2}));
}

TEST_F(RenderTreeTest, SelectAllTracksAlwaysBroadcasts)
{
    Doc().SelectAllTracks();
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_NodeSelectionChanged}));
    for (int32_t i = 1; i <= 3; ++i)
        EXPECT_TRUE(Doc().IsNodeSelected({i}));

    // Even with no track left to select, the message goes out.
    Tracks().RemoveAll();
    Doc().SelectAllTracks();
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_NodeSelectionChanged}));
}

TEST_F(RenderTreeTest, LockedSelectionRefusesPastesIntoAndBelowIt)
{
    Doc().SelectNode({2}, true, false);
    // The lock is set on the selected track 2 and also covers paths below it, while the root and
    // track 3 still accept pastes.
    Doc().LockSelection(true);
    EXPECT_TRUE(Doc().IsNodeLocked({2}));
    EXPECT_FALSE(Doc().IsNodeLocked({3}));
    EXPECT_FALSE(Doc().CanPasteAt({2}, -1, 'filt'));
    EXPECT_FALSE(Doc().CanPasteAt({2, 1}, -1, 'filt'));
    EXPECT_TRUE(Doc().CanPasteAt({}, 0, 'shap'));
    EXPECT_TRUE(Doc().CanPasteAt({3}, -1, 'shap'));
    EXPECT_FALSE(Doc().CanPasteAt({1}, -1, 'shap'));  // a filter track takes no tracks

    Doc().LockSelection(false);
    EXPECT_FALSE(Doc().IsNodeLocked({2}));
    EXPECT_TRUE(Doc().CanPasteAt({2}, -1, 'filt'));
}

TEST_F(RenderTreeTest, DeleteSaysWhetherKeyframesOrNodesWent)
{
    KeyFrameList* keys = Keys({2});
    const int32_t before = keys->Count();
    Doc().SelectNode({2}, true, false);
    // With both a keyframe and its track selected, the first delete takes only the keyframe; the
    // second finds no selected key and removes the track.
    keys->SelectAtTime(0.0f, false);
    Doc().DeleteSelection(false);
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_KeyFramesDeleted}));
    EXPECT_EQ(keys->Count(), before - 1);
    EXPECT_EQ(Doc().CountTracks(), 3);

    Doc().DeleteSelection(false);  // the track itself now
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_NodesRemoved}));
    EXPECT_EQ(Doc().CountTracks(), 2);
}

// A channel's media row stays whatever the selection: Delete (or a drag away) with it selected
// turned on that row for ever, the editor no longer answering.
TEST_F(RenderTreeTest, DeletingAChannelsMediaRowRemovesNothingAndEnds)
{
    // Both levels are opened so that the delete really reaches the media row; under a collapsed
    // parent it would find nothing and prove little.
    Doc().SetNodeExpanded({2}, true);
    Doc().SetNodeExpanded({2, 2}, true);
    const int32_t rows = Doc().CountChildrenAt({2, 2});
    ASSERT_GE(rows, 1);
    // The media row is the last child, so its index equals the row count.
    RenderTreeNode* media = Node({2, 2, rows});
    ASSERT_EQ(media, static_cast<RenderTreeNode*>(Node({2, 2})->GetMediaNode()));
    Doc().SelectNode({2, 2, rows}, true, false);
    // The delete runs on its own thread so that the test can give up after 20 seconds.
    auto deleting = std::async(std::launch::async, [this] { Doc().DeleteSelection(false); });
    if (deleting.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the delete did not end";
        std::fflush(stdout);
        // Returning is no way out here: the destructor of a future from std::async waits for its
        // thread, so the test would hang too. _Exit ends the process at once but need not flush
        // stdio, hence the fflush before it.
        std::_Exit(1);
    }
    EXPECT_EQ(Doc().CountChildrenAt({2, 2}), rows);
    EXPECT_EQ(Node({2, 2, rows}), media);
}

TEST_F(RenderTreeTest, DuplicateCopiesTheSelectedTrackNextToItself)
{
    Doc().SelectNode({1}, true, false);
    Keys({1})->DeselectAll();
    Doc().DuplicateSelection();
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_StructureChanged}));
    ASSERT_EQ(Doc().CountTracks(), 4);
    EXPECT_EQ(Doc().GetNodeKindAt({1}), FilterTrack::kViewId);
    // The copy takes place 2 and the effect track that stood there moves on to 3.
    EXPECT_EQ(Doc().GetNodeKindAt({2}), FilterTrack::kViewId);

    Doc().DeselectAll(false);
    // With nothing selected no track is added, yet the structure message is still sent.
    Doc().DuplicateSelection();
    EXPECT_EQ(Doc().CountTracks(), 4);
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_StructureChanged}));
}

TEST_F(RenderTreeTest, CopyWithNothingSelectedWritesNothing)
{
    Handle data = nullptr;
    EXPECT_EQ(Doc().CopySelection(&data), RenderTreeNode::kNoScrap);
    EXPECT_EQ(data, nullptr);
}

TEST_F(RenderTreeTest, TimeChangesGoToTheHostWithTheirMessages)
{
    // The host already stands at frame 10, so setting 10 again is no change and sends no message.
    host.SetCurrentFrameForTest(10);
    Doc().SetCurrentFrame(10, false);
    EXPECT_EQ(host.GetCurrentFrame(), 10);
    EXPECT_TRUE(spy.Take().empty());
    Doc().SetCurrentFrame(11, false);
    EXPECT_EQ(host.GetCurrentFrame(), 11);
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_CurrentFrameChanged}));

    host.acceptsDuration = false;
    EXPECT_FALSE(Doc().SetDuration(40));
    // A refused duration is announced too, while the host keeps its 100 frames.
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_DurationChanged}));
    EXPECT_EQ(host.GetFrameCount(), 100);
}

TEST_F(RenderTreeTest, WorkingImageIsTheHostFrameOverTheDivisorInOpaqueBlack)
{
    struct Case {
        // Only the low byte counts: 0x104 gives the size of divisor 4, where the whole value, 260,
        // would leave 720 / 260 = 2 pixels.
        int16_t divisor;
        int width;
        int height;
    };
    // 720 / 4 = 180, 486 / 4 = 121.5 truncated; a divisor of 0 is full size.
    const Case cases[] = {{4, 180, 121}, {2, 360, 243}, {1, 720, 486}, {0, 720, 486}, {0x104, 180, 121}};
    host.SetFrameSize(720, 486);
    for (const Case& c : cases) {
        // Set before the resize, which takes the divisor from the preferences.
        host.GetUserPrefs().previewResolution = c.divisor;
        PixWorld* image = Doc().ResizeToHostFrame();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Width(), c.width) << c.divisor;
        EXPECT_EQ(image->Height(), c.height) << c.divisor;
        PixWorld* frame = host.GetFrameWorld();
        ASSERT_TRUE(frame->HasPixels());
        EXPECT_EQ(image->pixels, frame->pixels);  // shared, not copied
        EXPECT_EQ(frame->PixelRow(0)[0], 0xFF000000u);
        // The last pixel of the last row shows that the fill reaches the far corner of the
        // truncated size.
        EXPECT_EQ(frame->PixelRow(c.height - 1)[c.width - 1], 0xFF000000u);
    }
}

TEST(RenderTreeConstruction, RefusesAMissingContext)
{
    // The constructor throws on a null context, so no tree without a root comes about.
    EXPECT_THROW(RenderTree(nullptr), LException);
}

}  // namespace
