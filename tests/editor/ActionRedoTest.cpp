// Every kind of undoable edit, done at one current time, undone all and redone all from another
// current time: the redo gives back the effect byte for byte as the edits had left it, and a second
// undo of everything the effect as it was before them.
#include "editor/undo/KeyFrameActions.h"
#include "editor/undo/MediaActions.h"
#include "editor/undo/SelectionActions.h"
#include "editor/undo/SettingsActions.h"
#include "editor/undo/TrackActions.h"
#include "engine/BaseMedia.h"
#include "port/XOleManager.h"
#include "tests/editor/UndoFixture.h"
#include <cstring>
#include <functional>
#include <ostream>

namespace {

// A path leads down from the root, which is the empty path, so the channel {2, 1} is a node below
// the sphere {2}.
const NodePath kSphere = {2}, kChannel = {2, 1};
constexpr int32_t kOpacity = 3, kPositionX = 4, kPositionY = 5;
// Actions take times as fractions of the duration, so frame 20 of 100 is the 0.2f given to the
// cases that edit at the current time. A redo that read the current time instead of its recorded
// one would work at 0.7 and the bytes would differ.
constexpr int32_t kEditFrame = 20, kRedoFrame = 70;  // of the fixture's 100

// Declared ahead because the case's function takes the fixture, while the fixture is itself
// parameterised by the case.
class ActionRedoTest;

// The name becomes the last part of the test's name, so it must be unique and made of letters and
// digits. The edit may post more than one action, and may prepare the effect directly before the
// first of them.
struct RedoCase {
    const char* name;
    std::function<void(ActionRedoTest&)> edit;
};

// GoogleTest prints the parameter with this; without it a failure would show the raw bytes of the
// struct.
std::ostream& operator<<(std::ostream& out, const RedoCase& c)
{
    return out << c.name;
}

// Copies the bytes into a memory handle of exactly their size, the form in which the settings
// actions take a written effect.
Handle HandleOf(const Bytes& bytes)
{
    Handle data = NewMemHandle(int32_t(bytes.size()));
    std::memcpy(data->data, bytes.data(), bytes.size());
    return data;
}

// The edits are lambdas outside the class and cannot reach protected members. The wrappers and
// using-declarations below open to them just what they need of the fixtures.
class ActionRedoTest : public UndoFixture, public testing::WithParamInterface<RedoCase> {
public:
    void SetUp() override
    {
        // The base sets up first, then the effect is made, and the current frame is set last, so
        // that each edit starts at frame 20.
        UndoFixture::SetUp();
        MakeFixtureEffect();
        host.SetFrameSize(720, 486);
        host.acceptsDuration = true;
        host.SetCurrentFrameForTest(kEditFrame);
    }
    void TearDown() override
    {
        // Clipboard state is let go while the fixture still stands; the cut and copy cases would
        // otherwise leave it to the next test.
        ResetTrackClipboardState();
        ReleaseOleAtEditorClose();  // the cut's clipboard rendered, OLE let go
        UndoFixture::TearDown();
    }

    using EditorFixture::Architect;
    using EditorFixture::context;
    using EditorFixture::EffectBytes;
    using EditorFixture::host;
    using EditorFixture::Keys;

    // The effect before the first edit: what undoing every edit gives back.
    void Begin()
    {
        // The first call takes the snapshot and later calls do nothing, so a case with several
        // actions is compared with the state before its first one.
        if (!begun)
            original = EffectBytes();
        begun = true;
    }
    // Hides the fixture's Post in order to take the snapshot at the last moment. What a case
    // changed directly before this, such as an added keyframe, belongs to the original and is not
    // expected to be undone.
    void Post(LAction* action)
    {
        Begin();
        UndoFixture::Post(action);
    }
    void At(int32_t frame) { host.SetCurrentFrameForTest(frame); }
    KeyFrameShepherd* Keeper() { return &Shepherd(); }
    RenderTree* Document() { return document.get(); }
    // Only the sphere selected, and on its list only the keyframe at t (when it is there).
    void SelectSphereKeyAt(float t)
    {
        Doc().DeselectAll(false);
        Doc().SelectNode(kSphere, true, false);
        Keys(kSphere)->SelectAtTime(t, false);
    }
    void SelectTrack(const NodePath& path)
    {
        Doc().DeselectAll(false);
        Doc().SelectNode(path, true, false);
    }
    // The kind and the data belong together: a paste action needs both to know what it is given.
    Handle CopyOf(OSType* kind)
    {
        Handle data = nullptr;
        *kind = Doc().CopySelection(&data);
        return data;
    }

    bool begun = false;
    Bytes original;
};

const RedoCase kCases[] = {
    // ---- Keyframes ----
    {"NewKeyFrame", [](ActionRedoTest& t) { t.Post(new CNewKeyFrameAction(kSphere, t.Keeper(), 0.3f, 0)); }},
    {"NewKeyFrameOfAParameter",
     [](ActionRedoTest& t) { t.Post(new CNewKeyFrameAction(kSphere, t.Keeper(), 0.3f, kOpacity)); }},
    {"NewKeyFrameOnCurve",
     [](ActionRedoTest& t) { t.Post(new CNewKeyFrameOnCurveAction(kSphere, t.Keeper(), 0.3f, kOpacity)); }},
    {"MoveKeyFrame",
     [](ActionRedoTest& t) {
         // Added directly and not by an action, before the first Post: the keyframe at 0.3 is part
         // of the original, and undoing the move must leave it at 0.3.
         t.Keys(kSphere)->AddKeyFrameAtTime(0.3f);
         t.SelectSphereKeyAt(0.3f);
         t.Post(new CMoveKeyFrameAction(kSphere, t.Keeper(), 30.0f, 0.45f, false, false, true, 0));
     }},
    {"KeyFrameDrag",
     [](ActionRedoTest& t) {
         t.Keys(kSphere)->AddKeyFrameAtTime(0.3f);
         t.SelectSphereKeyAt(0.3f);
         auto* drag = new CMoveKeyFrameAction(kSphere, t.Keeper(), 30.0f, 30.0f, false, false, false, 0);
         t.Post(drag);
         // One action stands for the whole drag. It is posted first; then each step moves the
         // keyframes through the shepherd and tells the action the new time, so that a single redo
         // can go straight to the final 0.5.
         for (float step : {0.35f, 0.4f, 0.5f}) {
             t.Keeper()->MoveSelectedKeyFrames(kSphere, step, false, false);
             drag->UpdateMove(step, false, false);
         }
         drag->FinishDrag(0.5f, false, false);
     }},
    {"ValueNow",
     [](ActionRedoTest& t) {
         t.SelectTrack(kSphere);
         t.Post(new CParamChangeAction(kSphere, t.Keeper(), 0.2f, 50.0f, kOpacity, false));
     }},
    {"ValueAtTheSelection",
     [](ActionRedoTest& t) {
         // Time, value and parameter are the same as in ValueNow; what differs is the selected
         // keyframe at 1.0, away from the time 0.2 passed to the action.
         t.SelectSphereKeyAt(1.0f);
         t.Post(new CParamChangeAction(kSphere, t.Keeper(), 0.2f, 50.0f, kOpacity, false));
     }},
    {"ValueDraggedNow",
     [](ActionRedoTest& t) {
         t.SelectTrack(kSphere);
         // The action starts with 90 and is told 80 and 60 after it was posted. The redo has to
         // give 60, since the edited bytes are taken after the last step.
         auto* drag = new CParamChangeAction(kSphere, t.Keeper(), 0.2f, 90.0f, kOpacity, false);
         t.Post(drag);
         for (float v : {80.0f, 60.0f}) {
             t.Keeper()->SetParamValue(kSphere, kOpacity, v, false);
             drag->SetValue(v);
         }
     }},
    {"ValueOfTheCurrentKeyFrame",
     [](ActionRedoTest& t) {
         t.Keeper()->AddKeyFrame(kSphere, 0.4f, kOpacity);
         t.SelectSphereKeyAt(0.4f);
         t.Post(new CFrameParamChangeAction(kSphere, t.Keeper(), 0.4f, 30.0f, kOpacity));
     }},
    {"CurveHandle",
     [](ActionRedoTest& t) {
         t.Keeper()->AddKeyFrame(kSphere, 0.4f, kOpacity);
         // The interpolation is set directly before the action moves the handle, so it too is part
         // of the original and survives the undo.
         t.Keeper()->SetInterpolationAt(kSphere, kOpacity, 8, 0.4f);
         t.SelectSphereKeyAt(0.4f);
         t.Post(new CParamControlChangeAction(kSphere, t.Keeper(), 0.4f, 0.45f, 70.0f, kOpacity, 0));
     }},
    {"Point", [](ActionRedoTest& t) {
         t.Post(new CXYParamChangeAction(kSphere, t.Keeper(), 0.3f, 100.0f, kPositionX, 200.0f, kPositionY));
     }},
    {"PointHandle",
     [](ActionRedoTest& t) {
         t.Keeper()->SmoothPointAt(kSphere, kPositionX, kPositionY, 0.0f);
         t.Post(new CXYBezierChangeAction(kSphere, t.Keeper(), 0.0f, 0.2f, kPositionX, 0.3f, kPositionY, 1));
     }},
    {"CentreButtonNow",
     [](ActionRedoTest& t) {
         t.SelectTrack(kSphere);
         t.Post(new CCenterButtonAction(kSphere, t.Keeper(), 0.2f, kPositionX, kPositionY));
     }},
    {"SmoothPoint",
     [](ActionRedoTest& t) { t.Post(new CNewXYKeyFrameAction(kSphere, t.Keeper(), 0.3f, kPositionX, kPositionY)); }},
    {"InterpolationNow",
     [](ActionRedoTest& t) {
         t.SelectTrack(kSphere);
         t.Post(new CInterpolChangeAction(kSphere, t.Keeper(), 0.2f, 7, kOpacity));
     }},
    {"LockNow",
     [](ActionRedoTest& t) {
         t.SelectTrack(kSphere);
         t.Post(new CLockFlipAction(kSphere, t.Keeper(), 0.2f, kOpacity, 1));
     }},
    // A value typed at one frame and a keyframe made at another, the current time moved between.
    {"ValueThenNewKeyFrameElsewhere",
     [](ActionRedoTest& t) {
         t.SelectTrack(kSphere);
         // Two actions are posted at different current times, frame 0 with 0.0f and frame 15 with
         // 0.15f. The redo runs both from frame 70, so each must bring its own time along.
         t.At(0);
         t.Post(new CParamChangeAction(kSphere, t.Keeper(), 0.0f, 50.0f, kOpacity, false));
         t.At(15);
         t.Post(new CNewKeyFrameAction(kSphere, t.Keeper(), 0.15f, 0));
     }},
    // ---- Tracks ----
    {"NewTrack", [](ActionRedoTest& t) { t.Post(new CNewTrackAction(t.Document(), {}, -1, 'shap', kShapeCube)); }},
    {"NewTextTrack",
     [](ActionRedoTest& t) {
         // Five bytes for five letters: the handle carries its size, and no terminating zero is
         // stored.
         Handle text = NewMemHandle(5);
         std::memcpy(text->data, "Hello", 5);
         t.Post(new CNewTextTrackAction(t.Document(), {}, 100.0f, 180.0f, text));
     }},
    {"ShapeChange", [](ActionRedoTest& t) { t.Post(new CChangeTrackAction(t.Architect(), kSphere, kShapeCube)); }},
    {"OptionChange",
     [](ActionRedoTest& t) { t.Post(new COptionChangeAction(t.Architect(), kSphere, 10002, 3, true)); }},
    {"TrackOff", [](ActionRedoTest& t) { t.Post(new CTrackOnAction(t.Architect(), kSphere, false)); }},
    {"MultiChannel", [](ActionRedoTest& t) { t.Post(new CMultiChannelOnAction(t.Architect(), kSphere, false)); }},
    {"EffectsOff", [](ActionRedoTest& t) { t.Post(new CEffectsOnAction(t.Architect(), kSphere, false)); }},
    {"TrackDragAndDrop",
     [](ActionRedoTest& t) {
         t.SelectTrack(kSphere);
         OSType kind;
         Handle data = t.CopyOf(&kind);
         t.Begin();  // before the drag locks the dragged track
         CMoveTrackAction* move = new CMoveTrackAction(t.Document());
         // The paste goes in before the move that removes the source. Undoing therefore takes back
         // the removal first and then the pasted copy, and redoing pastes before it removes.
         t.Post(new CPasteTrackAction(t.Document(), {}, 3, kind, data));
         move->MarkSourceRemoved();
         t.Post(move);
     }},
    {"TrackPaste",
     [](ActionRedoTest& t) {
         t.SelectTrack({1});
         OSType kind;
         Handle data = t.CopyOf(&kind);
         t.Post(new CPasteTrackAction(t.Document(), {}, 0, kind, data));
     }},
    {"KeyFramePasteNow",
     [](ActionRedoTest& t) {
         t.SelectSphereKeyAt(1.0f);
         OSType kind;
         Handle data = t.CopyOf(&kind);
         // A selected keyframe has to be copied as keyframes; any other kind would make this a
         // test of another paste. The ASSERT leaves just the lambda, which is why the test body
         // asks for fatal failures after the edit.
         ASSERT_EQ(kind, OSType('ZEkf'));
         t.Post(new CPasteTrackAction(t.Document(), kSphere, 0, kind, data));
     }},
    // ---- Selections ----
    {"DeleteKeyFrame",
     [](ActionRedoTest& t) {
         t.SelectSphereKeyAt(1.0f);
         t.Post(new CClearSelectionAction(t.Document()));
     }},
    {"DeleteTrack",
     [](ActionRedoTest& t) {
         t.SelectTrack(kSphere);
         t.Post(new CClearSelectionAction(t.Document()));
     }},
    {"CutTrack",
     [](ActionRedoTest& t) {
         t.SelectTrack({1});
         t.Post(new CCutSelectionAction(t.Document()));
     }},
    {"DuplicateTrack",
     [](ActionRedoTest& t) {
         t.SelectTrack(kSphere);
         t.Post(new CDupSelectionAction(t.Document()));
     }},
    {"ResetKeyFrames",
     [](ActionRedoTest& t) {
         // The keyframe at 0.4 is made before the snapshot, so the undo of the reset has to bring
         // it back.
         t.Keeper()->AddKeyFrame(kSphere, 0.4f, kOpacity);
         t.SelectSphereKeyAt(0.4f);
         t.Post(new CResetSelectionAction(t.Document()));
     }},
    {"ResetTrack",
     [](ActionRedoTest& t) {
         t.Keeper()->AddKeyFrame(kSphere, 0.4f, kOpacity);
         t.SelectTrack(kSphere);
         t.Post(new CResetSelectionAction(t.Document()));
     }},
    // ---- Media, settings, duration, names ----
    {"MediaMode",
     [](ActionRedoTest& t) {
         // The mode is chosen after the action is built, so whether the action is worth posting
         // can be asked only once the mode is set.
         auto* action = new CChangeMediaAction(t.Document(), kChannel);
         action->SetMediaMode(BaseMedia::kInvertAlpha);
         ASSERT_TRUE(action->IsPostable());
         t.Post(action);
     }},
    {"Face", [](ActionRedoTest& t) { t.Post(new CFaceChangeAction(t.Document(), kChannel, 2)); }},
    {"Duration", [](ActionRedoTest& t) { t.Post(new CDurationChangeAction(60, t.Document())); }},
    {"TrackName",
     [](ActionRedoTest& t) {
         // A Pascal string: the first byte, 4, is the length of the letters that follow, and there
         // is no terminating zero.
         const unsigned char name[] = {4, 'B', 'a', 'l', 'l'};
         t.Post(new CTrackNameChangeAction(name, t.Document(), kSphere));
     }},
    {"OpenSettings",
     [](ActionRedoTest& t) {
         // A second, separate effect with one flat track is written to bytes and ends with the
         // lambda. The action gets the written form alone and must not depend on the object.
         EffectContext other(t.host, false);
         other.GetTrackList()->CreateTrack('shap', kShapeFlat, 1);
         const Bytes file = WrittenBytes([&](Stream& out) { EffectContext::Write(out, other); });
         t.Post(new COpenSettingsAction(t.context.get(), HandleOf(file)));
     }},
    {"InsertSettings",
     [](ActionRedoTest& t) {
         t.SelectTrack(kSphere);
         // The effect is inserted into itself. Its bytes are written before the action is posted,
         // so they hold the state before the insertion.
         t.Post(new CInsertSettingsAction(t.Document(), HandleOf(t.EffectBytes())));
     }},
};

// Works on whole written effects instead of single values, so a side effect of an undo or redo
// anywhere in the written effect shows up as well.
TEST_P(ActionRedoTest, RedoAllFromAnotherTimeGivesBackTheEditedEffect)
{
    GetParam().edit(*this);
    if (HasFatalFailure())
        return;
    // The count is asked for and not taken as one, because cases such as TrackDragAndDrop post two
    // actions. Every loop below runs that many steps.
    const int32_t steps = undoer->CountActions();
    ASSERT_GT(steps, 0);
    const Bytes edited = EffectBytes();
    // An edit that changed nothing would pass the comparisons below without testing anything.
    ASSERT_NE(edited, original);

    for (int32_t i = 0; i < steps; ++i)
        Undo();
    EXPECT_EQ(EffectBytes(), original);
    // The current time moves after the undo, so that the redo alone runs from frame 70.
    At(kRedoFrame);
    for (int32_t i = 0; i < steps; ++i)
        Redo();
    EXPECT_EQ(EffectBytes(), edited);

    // Frame 25 is neither the time of the edit nor that of the redo. The second undo must rest on
    // what the actions hold, which the redo may have recorded anew.
    At(kEditFrame + 5);
    for (int32_t i = 0; i < steps; ++i)
        Undo();
    EXPECT_EQ(EffectBytes(), original);
}

// Each case becomes a test of its own, such as
// EveryKind/ActionRedoTest.RedoAllFromAnotherTimeGivesBackTheEditedEffect/NewKeyFrame, and can be
// run alone by that name.
INSTANTIATE_TEST_SUITE_P(EveryKind, ActionRedoTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RedoCase>& info) { return std::string(info.param.name); });

}  // namespace
