/*
 * Runs editing actions through an undoer and checks what they leave behind in the effect's bytes,
 * the menu texts, the broadcast messages and the number of kept actions. Post hands over a new
 * action, which is run at once and then either kept or deleted; Undo and Redo move a position back
 * and forth through the kept ones. A probe action writes its own fate to a log, for cases no real
 * action shows. The spy collects messages until Take empties it, and the two Editor flags are
 * globals, so tests clear both just before the step they want to measure.
 */
#include "editor/undo/KeyFrameActions.h"
#include "editor/undo/SettingsActions.h"
#include "editor/undo/TrackActions.h"
#include "engine/FilterTrack.h"
#include "engine/ShapeTrack.h"
#include "port/LException.h"
#include "tests/editor/UndoFixture.h"
#include <new>

namespace {

// A path of one number names a node of the top level; a second number, as in {3, 1} below, names a
// child of that node, counted from 1.
const NodePath kSphere = {2};

// Counts what the undoer does with it; its redo can be made to throw or to stop being postable.
class ProbeAction : public LAction {
public:
    // Kept outside the action because the undoer deletes the action. The log must outlive it,
    // since the destructor still writes here.
    struct Log {
        int redos = 0;
        int finalized = 0;
        bool deleted = false;
    };
    ProbeAction(Log& log, bool postable, int16_t index = 1) : LAction(1000, index, false), mLog(log), mPostable(postable) {}
    ~ProbeAction() override { mLog.deleted = true; }
    bool IsPostable() const override { return mPostable; }
    void Finalize() override { ++mLog.finalized; }

    // Both switches have to be set before the probe is posted: afterwards it may already be
    // deleted.
    bool throwOnRedo = false;
    bool postableAfterRedo = true;

protected:
    // The run is counted before the throw, so a failed redo shows in the log too. Only a redo that
    // succeeds replaces the postable answer, which lets a probe be postable when handed over and
    // no longer so once it has run.
    void RedoSelf() override
    {
        ++mLog.redos;
        if (throwOnRedo)
            throw std::bad_alloc();
        mPostable = postableAfterRedo;
    }

private:
    Log& mLog;
    bool mPostable;
};

class UndoerTest : public UndoFixture {
protected:
    void SetUp() override
    {
        UndoFixture::SetUp();
        MakeFixtureEffect();
        host.SetCurrentFrameForTest(30);
    }
    // Each call makes a fresh action, as a posted one belongs to the undoer and cannot be posted
    // again.
    CNewKeyFrameAction* NewKey(float t) { return new CNewKeyFrameAction(kSphere, &Shepherd(), t, 0); }
};

TEST_F(UndoerTest, NewKeyframeUndoAndRedoAlternateTheWholeList)
{
    const Bytes before = KeyBytes(kSphere);
    Post(NewKey(0.3f));
    const Bytes after = KeyBytes(kSphere);
    ASSERT_NE(after, before);
    EXPECT_EQ(UndoText(), "&Undo New Keyframe");
    for (int round = 0; round < 2; ++round) {
        // Empties the spy of what the post or the previous round's redo sent, so that the check
        // below sees the undo's message alone.
        spy.Take();
        Undo();
        EXPECT_EQ(KeyBytes(kSphere), before);
        EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_KeyFramesRestored}));
        EXPECT_EQ(RedoText(), "Redo New Keyframe");
        Redo();
        EXPECT_EQ(KeyBytes(kSphere), after);
    }
}

TEST_F(UndoerTest, UndoPutsBackTheKeyframeSelectionOfTheSnapshot)
{
    // Selected before the post, so it is part of the state the undo returns to; the selection at
    // 1.0 is made after it and has to vanish.
    Keys(kSphere)->SelectAtTime(0.0f, false);
    Post(NewKey(0.3f));
    Keys(kSphere)->SelectAtTime(1.0f, false);
    Undo();
    EXPECT_TRUE(Keys(kSphere)->IsSelectedAtTime(0.0f));
    EXPECT_FALSE(Keys(kSphere)->IsSelectedAtTime(1.0f));
}

TEST_F(UndoerTest, TextsOutsideTheListAreEmptyAndIndexZeroIsTheFirst)
{
    // Left uninitialized: the zero length bytes checked below must have been written by
    // GetDescription. Byte 0 is the length and the text starts at byte 1.
    Str255 redo, undo;
    LAction past(CZFXBaseAction::kUndoTextList, 29, false);
    past.GetDescription(redo, undo);
    EXPECT_EQ(redo[0], 0);
    EXPECT_EQ(undo[0], 0);
    LAction first(CZFXBaseAction::kUndoTextList, 0, false);
    first.GetDescription(redo, undo);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(redo + 1), redo[0]), "Redo Shape Change");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(undo + 1), undo[0]), "&Undo Shape Change");
}

TEST_F(UndoerTest, PostingAfterUndoesDiscardsTheUndoneActions)
{
    // Starts as true, so the false expected next can only come from the call.
    bool enabled = true;
    EXPECT_EQ(UndoText(&enabled), "Can't Undo");
    EXPECT_FALSE(enabled);
    EXPECT_EQ(RedoText(&enabled), "Can't Redo");
    EXPECT_FALSE(enabled);
    Undo();  // nothing to undo

    Post(NewKey(0.3f));                                        // A
    Post(new CTrackOnAction(Architect(), kSphere, false));     // B
    Post(new CDurationChangeAction(50, document.get()));       // C
    // Three actions are done; the two undos take back C, then B. That leaves position 1 with A
    // done, B as the next redo and C behind it.
    Undo();
    Undo();
    EXPECT_EQ(undoer->GetCurrentPosition(), 1);
    EXPECT_EQ(RedoText(&enabled), "Redo Option Change");
    EXPECT_TRUE(enabled);
    EXPECT_EQ(UndoText(&enabled), "&Undo New Keyframe");
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(Architect().IsNodeRendered(kSphere));  // B undone

    // Posting at position 1 drops B and C and adds D, so 1 + 1 = 2 actions remain and nothing is
    // left to redo.
    Post(new CEffectsOnAction(Architect(), kSphere, false));  // D
    EXPECT_EQ(undoer->CountActions(), 2);
    EXPECT_EQ(RedoText(&enabled), "Can't Redo");
    EXPECT_FALSE(enabled);
    EXPECT_EQ(UndoText(), "&Undo Option Change");
}

TEST_F(UndoerTest, AnActionThatIsNotKeptRunsOnceAndLeavesTheUndoText)
{
    // One kept action as a baseline: its count and its undo text must survive the two probes.
    Post(NewKey(0.3f));
    ProbeAction::Log never, handedOn;
    // Not postable from the start: it is still run once, then finalized and deleted before Post
    // returns.
    Post(new ProbeAction(never, false));
    EXPECT_EQ(never.redos, 1);
    EXPECT_EQ(never.finalized, 1);
    EXPECT_TRUE(never.deleted);

    ProbeAction* probe = new ProbeAction(handedOn, true);
    // Postable when handed over but not after its redo, so the undoer has to ask again once the
    // action has run.
    probe->postableAfterRedo = false;  // it gave its work to another action
    Post(probe);
    EXPECT_EQ(handedOn.redos, 1);
    EXPECT_TRUE(handedOn.deleted);
    EXPECT_EQ(undoer->CountActions(), 1);
    EXPECT_EQ(UndoText(), "&Undo New Keyframe");
}

TEST_F(UndoerTest, AFailingActionIsDroppedAndItsFailurePassedOn)
{
    Post(NewKey(0.3f));
    ProbeAction::Log log;
    ProbeAction* probe = new ProbeAction(log, true);
    probe->throwOnRedo = true;
    // Caught by hand rather than with EXPECT_THROW, to look at the error code: the probe's
    // std::bad_alloc arrives as an LException carrying memFullErr.
    try {
        Post(probe);
        ADD_FAILURE() << "the failure was swallowed";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), memFullErr);
    }
    EXPECT_EQ(log.finalized, 1);
    EXPECT_TRUE(log.deleted);
    EXPECT_EQ(undoer->CountActions(), 1);

    // The same for one that was never to be kept.
    ProbeAction::Log unkept;
    ProbeAction* once = new ProbeAction(unkept, false);
    once->throwOnRedo = true;
    EXPECT_THROW(Post(once), LException);
    EXPECT_EQ(unkept.finalized, 1);
    EXPECT_TRUE(unkept.deleted);
    EXPECT_EQ(UndoText(), "&Undo New Keyframe");

    // A document operation that finds no keyframe list.
    EXPECT_THROW(Post(new CInterpolChangeAction({2, 1}, &Shepherd(), 0.5f, 5, 4)), LException);
    EXPECT_EQ(undoer->CountActions(), 1);
}

TEST_F(UndoerTest, ActionsMarkTheEffectChangedAlsoWhenUndone)
{
    Post(NewKey(0.3f));
    EXPECT_EQ(EditorSettingsModified, 1);
    EXPECT_EQ(EditorDocumentChanged, 1);
    // After a save the file matches the effect, so an undo makes them differ again and must set
    // the flag anew. The document flag is not cleared here and stays at 1.
    EditorSettingsModified = 0;  // saved to a settings file
    Undo();
    EXPECT_EQ(EditorSettingsModified, 1);
    EXPECT_EQ(EditorDocumentChanged, 1);

    Post(new CTrackOnAction(Architect(), kSphere, false));
    EditorSettingsModified = 0;
    Undo();
    EXPECT_EQ(EditorSettingsModified, 1);
}

TEST_F(UndoerTest, DurationUndoGivesTheHostTheOldCount)
{
    host.acceptsDuration = true;
    Post(new CDurationChangeAction(60, document.get()));
    EXPECT_EQ(host.GetFrameCount(), 60);
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_DurationChanged}));
    // Cleared to tell the directions apart: undoing a duration change leaves the settings flag at
    // 0, while redoing it sets the flag to 1.
    EditorSettingsModified = 0;
    EditorDocumentChanged = 0;
    Undo();
    EXPECT_EQ(host.GetFrameCount(), 100);
    EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_DurationChanged}));
    EXPECT_EQ(EditorSettingsModified, 0);
    Redo();
    EXPECT_EQ(host.GetFrameCount(), 60);
    EXPECT_EQ(EditorSettingsModified, 1);
    // The constructor itself refuses a missing document; nothing is posted here.
    EXPECT_THROW(CDurationChangeAction(60, nullptr), LException);
}

TEST_F(UndoerTest, RenameUndoGivesTheOldNameBack)
{
    Str255 before;
    Doc().GetNodeNameAt(kSphere, before);
    // The name is a length byte and then the text. The literal is split because a hex escape takes
    // in each hex digit that follows it: in one piece, B, e and a would be read as part of the
    // number.
    Post(new CTrackNameChangeAction(reinterpret_cast<const unsigned char*>("\x04"
                                                                           "Beam"),
                                    document.get(), kSphere));
    Str255 name;
    Doc().GetNodeNameAt(kSphere, name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Beam");
    Undo();
    Doc().GetNodeNameAt(kSphere, name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]),
              std::string(reinterpret_cast<char*>(before + 1), before[0]));
    EXPECT_EQ(RedoText(), "Redo Name Change");
}

TEST_F(UndoerTest, OpeningSettingsEndsTheHistoryAndItsUndoBringsTheEffectBack)
{
    // Taken before the flat track and the edits are added, so loading these bytes visibly changes
    // the effect.
    const Bytes settings = EffectBytes();
    Tracks().CreateTrack('shap', kShapeFlat, 4);
    const int32_t numbered = CurrentTrackNumber(TrackNameCounter::kShapeTrack);
    ASSERT_GE(numbered, 3);  // the fixture's two shape tracks and this one
    Post(NewKey(0.3f));
    Post(new CTrackOnAction(Architect(), kSphere, false));
    // Holds the added flat track and both edits. The open's single undo has to bring back this
    // state, although the two edits can no longer be undone one by one.
    const Bytes before = EffectBytes();

    Handle data = NewMemHandle(int32_t(settings.size()));
    std::memcpy(data->data, settings.data(), settings.size());
    COpenSettingsAction* open = new COpenSettingsAction(context.get(), data);
    Post(open);
    // The keyframe and track actions are gone from the history; only the open is left.
    EXPECT_EQ(undoer->CountActions(), 1);
    EXPECT_EQ(UndoText(), "&Undo Load Settings");
    // Counted from 0 again before the file was read (which may number a track of its own).
    EXPECT_LT(CurrentTrackNumber(TrackNameCounter::kShapeTrack), numbered);
    EXPECT_LE(CurrentTrackNumber(TrackNameCounter::kShapeTrack), 2);
    EXPECT_EQ(EffectBytes(), settings);

    // The application announces the new effect, naming the open, which stays undoable.
    Doc().BroadcastMessage(msg_EffectReplaced, open);
    EXPECT_EQ(undoer->CountActions(), 1);
    // Undo and redo each announce the effect they put in place once they are over.
    for (int round = 0; round < 2; ++round) {
        spy.Take();
        EditorSettingsModified = 0;
        Undo();
        EXPECT_EQ(EffectBytes(), before);
        EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_EffectReplaced}));
        EXPECT_EQ(EditorSettingsModified, 1);
        // Nothing lies before the open, so one undo reaches the start of the history.
        EXPECT_EQ(UndoText(), "Can't Undo");
        EXPECT_EQ(RedoText(), "Redo Load Settings");
        Redo();
        EXPECT_EQ(EffectBytes(), settings);
        EXPECT_EQ(spy.Take(), std::vector<MessageT>({msg_EffectReplaced}));
        EXPECT_EQ(undoer->CountActions(), 1);
        EXPECT_EQ(UndoText(), "&Undo Load Settings");
    }
}

TEST_F(UndoerTest, ANewEffectEndsTheHistory)
{
    const Bytes settings = EffectBytes();
    const struct {
        const char* name;
        bool open;
    } cases[] = {{"edits, one undone", false}, {"an open and edits before it", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Post(NewKey(0.3f));
        Post(new CTrackOnAction(Architect(), kSphere, false));
        // Leaves one action done and one undone, so that there is something to discard on both
        // sides of the position.
        Undo();
        if (c.open) {
            Handle data = NewMemHandle(int32_t(settings.size()));
            std::memcpy(data->data, settings.data(), settings.size());
            COpenSettingsAction* open = new COpenSettingsAction(context.get(), data);
            Post(open);
            Doc().BroadcastMessage(msg_EffectReplaced, open);
            ASSERT_EQ(UndoText(), "&Undo Load Settings");
        }
        // New names no action.
        Doc().BroadcastMessage(msg_EffectReplaced);
        EXPECT_EQ(undoer->CountActions(), 0);
        EXPECT_EQ(UndoText(), "Can't Undo");
        EXPECT_EQ(RedoText(), "Can't Redo");
    }
}

TEST_F(UndoerTest, InsertedSettingsGoToTheTopOfTheSelectionsList)
{
    // A settings file of one flat track and one filter.
    EffectContext other(host, false);
    other.GetTrackList()->CreateTrack('shap', kShapeFlat, 1);
    other.GetTrackList()->CreateTrack('filt', RecordingFilter::kNumber, 2);
    const Bytes file = WrittenBytes([&](Stream& out) { EffectContext::Write(out, other); });
    Handle data = NewMemHandle(int32_t(file.size()));
    std::memcpy(data->data, file.data(), file.size());

    // Node 3 has one child, which is selected to mark where the insertion goes.
    Doc().SetNodeExpanded({3}, true);
    Doc().SelectNode({3, 1}, true, false);
    Post(new CInsertSettingsAction(document.get(), data));
    EXPECT_EQ(UndoText(), "&Undo Insert Settings");
    // The two inserted tracks come first: the flat one at {3, 1}, the filter at {3, 2}. The old
    // child moves from {3, 1} to {3, 3} and loses its selection to the inserted track, so 1 + 2 =
    // 3 children until the undo.
    ASSERT_EQ(Doc().CountChildrenAt({3}), 3);
    EXPECT_EQ(Doc().GetNodeKindAt({3, 2}), FilterTrack::kViewId);
    EXPECT_TRUE(Doc().IsNodeSelected({3, 1}));
    EXPECT_FALSE(Doc().IsNodeLocked({3, 1}));
    EXPECT_FALSE(Doc().IsNodeSelected({3, 3}));
    Undo();
    EXPECT_EQ(Doc().CountChildrenAt({3}), 1);
}

}  // namespace
