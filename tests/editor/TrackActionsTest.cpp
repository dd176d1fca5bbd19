/*
 * Runs the undoable track actions against a small effect and checks the tracks, locks, selection,
 * menu text and messages after posting, undoing and redoing them. A drag is the involved case: a
 * CMoveTrackAction makes itself the pending move when constructed, and a paste posted meanwhile is
 * taken into it instead of becoming a step of its own. Posting the move then closes the drag, and
 * what happened in between decides its name and whether a step remains at all. The pending move is
 * state shared outside the fixture, so it is cleared after each test.
 */
#include "editor/undo/TrackActions.h"
#include "engine/FilterTrack.h"
#include "shapes/TextShape.h"
#include "tests/editor/UndoFixture.h"
#include <cstring>

namespace {

// Paths count from 1, so this is the second top-level track. The fixture effect holds a filter,
// this sphere and a container, in that order.
const NodePath kSphere = {2};

class TrackActionsTest : public UndoFixture {
protected:
    void SetUp() override
    {
        UndoFixture::SetUp();
        MakeFixtureEffect();
    }
    void TearDown() override
    {
        // The pending move is reached through a free function and would carry over into the next
        // test, so it is cleared while the fixture is still up.
        ResetTrackClipboardState();
        UndoFixture::TearDown();
    }

    std::vector<int32_t> TopKinds()
    {
        std::vector<int32_t> kinds;
        for (int32_t i = 1; i <= Doc().CountTracks(); ++i)
            kinds.push_back(Doc().GetNodeKindAt({i}));
        return kinds;
    }
    // Looks at the top-level tracks only; locks on nodes further down aren't seen.
    bool AnyLocked()
    {
        for (int32_t i = 1; i <= Doc().CountTracks(); ++i) {
            if (Doc().IsNodeLocked({i}))
                return true;
        }
        return false;
    }
};

TEST_F(TrackActionsTest, ADragAndItsDropAreOneUndoStep)
{
    Doc().SelectNode(kSphere, true, false);
    const Bytes before = EffectBytes();
    Handle data = nullptr;
    const OSType kind = Doc().CopySelection(&data);
    ASSERT_EQ(kind, OSType('shap'));

    // Must be created while the sphere is selected, since it takes the dragged tracks from the
    // selection. It locks them, and a locked node refuses a paste into itself.
    CMoveTrackAction* move = new CMoveTrackAction(document.get());
    EXPECT_EQ(GetPendingTrackMove(), move);
    EXPECT_TRUE(Doc().IsNodeLocked(kSphere));
    EXPECT_FALSE(Doc().CanPasteAt(kSphere, -1, 'filt'));

    // Dropped after the last track of the same timeline.
    Post(new CPasteTrackAction(document.get(), {}, 3, kind, data));
    EXPECT_EQ(undoer->CountActions(), 0);
    // Marks the drag as a move, so posting it removes the source. The copy went in as fourth
    // track; with the second gone it ends up at {3}, where it is still selected.
    move->MarkSourceRemoved();
    Post(move);
    EXPECT_EQ(undoer->CountActions(), 1);
    EXPECT_EQ(UndoText(), "&Undo Move Track");
    EXPECT_EQ(GetPendingTrackMove(), nullptr);
    const std::vector<int32_t> moved = {FilterTrack::kViewId, 12170, EffectTrack::kViewId};  // filter, container, shape
    EXPECT_EQ(TopKinds(), moved);
    EXPECT_FALSE(AnyLocked());
    EXPECT_TRUE(Doc().IsNodeSelected({3}));

    // One undo must take back both the paste and the removal, down to the same effect bytes.
    Undo();
    EXPECT_EQ(EffectBytes(), before);
    EXPECT_FALSE(AnyLocked());
    EXPECT_EQ(RedoText(), "Redo Move Track");
    Redo();
    EXPECT_EQ(TopKinds(), moved);
}

TEST_F(TrackActionsTest, TheTextSaysWhatTheDragDid)
{
    Doc().SelectNode(kSphere, true, false);
    CMoveTrackAction* removed = new CMoveTrackAction(document.get());
    // No paste was taken in, so only the removal is left: the step is named Delete and 3 tracks
    // become 2.
    removed->MarkSourceRemoved();  // dropped as a move in another program
    Post(removed);
    EXPECT_EQ(UndoText(), "&Undo Delete");
    EXPECT_EQ(Doc().CountTracks(), 2);

    Doc().SelectNode({1}, true, false);
    Handle data = nullptr;
    Doc().CopySelection(&data);
    CMoveTrackAction* copied = new CMoveTrackAction(document.get());
    // Here the source isn't marked as removed, so the original stays beside its copy and 2 tracks
    // become 3.
    Post(new CPasteTrackAction(document.get(), {}, 0, 'filt', data));
    Post(copied);
    EXPECT_EQ(UndoText(), "&Undo Paste Track");
    EXPECT_EQ(Doc().CountTracks(), 3);
}

TEST_F(TrackActionsTest, ADragWithoutDropOrMoveLeavesNothing)
{
    Doc().SelectNode(kSphere, true, false);
    // With nothing pasted and nothing removed, the posted move leaves no undo step, yet it still
    // has to release its locks and stop being pending.
    Post(new CMoveTrackAction(document.get()));
    EXPECT_EQ(undoer->CountActions(), 0);
    EXPECT_EQ(GetPendingTrackMove(), nullptr);
    EXPECT_FALSE(AnyLocked());
}

TEST_F(TrackActionsTest, NoMoveIsLeftPendingAfterItsActionGoes)
{
    {
        CMoveTrackAction first(document.get());
        // The newer move replaces the older as the pending one. Leaving the scope destroys second
        // before first, and neither may leave its address behind.
        CMoveTrackAction second(document.get());
        EXPECT_EQ(GetPendingTrackMove(), &second);
    }
    EXPECT_EQ(GetPendingTrackMove(), nullptr);

    CMoveTrackAction move(document.get());
    // The move object is still alive here, so this shows that the reset alone detaches it. The
    // paste that follows is then a step of its own, taking 3 tracks to 4.
    ResetTrackClipboardState();
    EXPECT_EQ(GetPendingTrackMove(), nullptr);
    // A paste now is a paste of its own.
    Doc().SelectNode({1}, true, false);
    Handle data = nullptr;
    Doc().CopySelection(&data);
    Post(new CPasteTrackAction(document.get(), {}, 0, 'filt', data));
    EXPECT_EQ(UndoText(), "&Undo Paste Track");
    EXPECT_EQ(Doc().CountTracks(), 4);
    EXPECT_FALSE(AnyLocked());
}

TEST_F(TrackActionsTest, UndoOfANewTrackPutsBackSelectionAndExpansion)
{
    Doc().SelectNode({1}, true, false);
    // Selection and expansion are set before the snapshot, so the undo has to restore this state
    // as well as the track list.
    Doc().SetNodeExpanded({3}, true);
    const Bytes before = EffectBytes();
    Post(new CNewTrackAction(document.get(), {}, -1, 'shap', kShapeCube));
    EXPECT_EQ(Doc().CountTracks(), 4);
    EXPECT_TRUE(Doc().IsNodeSelected({1}));
    EXPECT_FALSE(Doc().IsNodeSelected({2}));
    // Take empties the record, so the final check sees only the messages of the undo, which must
    // be a single structure change.
    spy.Take();
    Undo();
    EXPECT_EQ(EffectBytes(), before);
    EXPECT_TRUE(Doc().IsNodeSelected({1}));
    EXPECT_TRUE(Doc().IsNodeExpanded({3}));
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_StructureChanged}));
}

TEST_F(TrackActionsTest, OptionChangeAnnouncesStructureOnlyWhenAsked)
{
    Post(new COptionChangeAction(Architect(), kSphere, 10002, 3, false));
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_ValueChanged}));
    EXPECT_EQ(Architect().GetTrackOption(kSphere, 10002), 3);
    // The last argument adds the structure message, which comes after the value message.
    Post(new COptionChangeAction(Architect(), kSphere, 10002, 4, true));
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_ValueChanged, msg_StructureChanged}));
    // Goes back to 3, the value set by the first action, so two changes of the same option remain
    // separate steps.
    Undo();
    EXPECT_EQ(Architect().GetTrackOption(kSphere, 10002), 3);
}

TEST_F(TrackActionsTest, NewTextTrackTakesItsTextAndPlace)
{
    host.SetFrameSize(720, 486);
    // Five bytes with no terminator: the text's length is the handle's size, which is why the size
    // is checked along with the characters.
    Handle text = NewMemHandle(5);
    std::memcpy(text->data, "Hello", 5);
    Post(new CNewTextTrackAction(document.get(), {}, 100.0f, 180.0f, text));
    ASSERT_EQ(Doc().CountTracks(), 4);
    EffectTrack* track = dynamic_cast<EffectTrack*>(Node({1}));
    ASSERT_NE(track, nullptr);
    TextShape* shape = dynamic_cast<TextShape*>(track->GetShape());
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(shape->GetTextHandle(), nullptr);
    EXPECT_EQ(GetMemHandleSize(shape->GetTextHandle()), 5);
    EXPECT_EQ(std::memcmp(shape->GetTextHandle()->data, "Hello", 5), 0);
    // The two numbers land in crossed order: the second argument, 180, in parameter 4 and the
    // first, 100, in parameter 5.
    EXPECT_FLOAT_EQ(Shepherd().GetParamValue({1}, 4), 180.0f);
    EXPECT_FLOAT_EQ(Shepherd().GetParamValue({1}, 5), 100.0f);
    EXPECT_EQ(UndoText(), "&Undo New Track");
}

TEST_F(TrackActionsTest, ShapeChangeAndSwitchesAreUndone)
{
    Post(new CChangeTrackAction(Architect(), kSphere, kShapeCube));
    EXPECT_EQ(Architect().GetTrackState(kSphere), kShapeCube);
    EXPECT_EQ(UndoText(), "&Undo Shape Change");
    // Turning the channels on raises the sphere track's children from 2 to 6.
    Post(new CMultiChannelOnAction(Architect(), kSphere, true));
    EXPECT_EQ(Doc().CountChildrenAt(kSphere), 6);
    // Steps are undone newest first: this one takes the channels back, the next restores the
    // sphere.
    Undo();
    Undo();
    EXPECT_EQ(Architect().GetTrackState(kSphere), kShapeSphere);
    EXPECT_EQ(Doc().CountChildrenAt(kSphere), 2);
}

}  // namespace
