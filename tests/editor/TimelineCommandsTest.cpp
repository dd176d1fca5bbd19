// The timeline window's commands on the fixture effect: the Edit items' state and texts for each
// kind of selection, where new and pasted tracks go, and the keys that move keyframes, jump between
// them and step through the rows.
#include "editor/fields/CTrackNameEditField.h"
#include "editor/timeline/CPaneTable.h"
#include "editor/timeline/CTimelineWindow.h"
#include "editor/undo/KeyFrameActions.h"
#include "engine/FilterTrack.h"
#include "engine/KeyFrame.h"
#include "port/QuestionBox.h"
#include "port/ToolboxMisc.h"
#include "port/XClipboardDataHandler.h"
#include "port/XDataObject.h"
#include "port/XOleManager.h"
#include "tests/editor/RowCellFixture.h"
#include <algorithm>
#include <functional>
#include <string>

namespace {

// Paths count from 1 at each level: {3, 1} is the first track inside the third top-level track.
const NodePath kFilter = {1}, kSphere = {2}, kContainer = {3}, kInner = {3, 1};
constexpr int32_t kDuration = 100;  // the fixture's frames
constexpr int32_t kOpacity = 3;

// The modifier keys a test holds down. They are globals because the key state reader is a plain
// function pointer and can carry no state of its own.
bool gShiftDown = false;
bool gCtrlDown = false;
bool gAltDown = false;

SHORT WINAPI FakeKeys(int key)
{
    const bool down = (key == VK_SHIFT && gShiftDown) || (key == VK_CONTROL && gCtrlDown) ||
                      (key == VK_MENU && gAltDown);
    // Answers as GetKeyState does, where the high bit means down. As a SHORT that value is
    // negative, so callers may test either the bit or the sign.
    return down ? SHORT(0x8000) : SHORT(0);
}

int gBeeps = 0;
void CountBeep()
{
    ++gBeeps;
}

// OLE for one test, closed as the editor closes it.
struct OleTestScope {
    // Declare it before any data handler in a test: locals are destroyed in reverse order, so the
    // handler is gone by the time OLE is closed.
    OleTestScope() { EnsureOleInitialized(); }
    ~OleTestScope() { ReleaseOleAtEditorClose(); }
};

// Collects the paths sent with 'pvSC' messages. The parameter is a pointer to the sender's path,
// so the path is copied and can be compared after the call has returned.
struct PreviewRequests : public LListener {
    std::vector<NodePath> paths;
    void ListenToMessage(MessageT message, void* parameter) override
    {
        if (message == 'pvSC' && parameter != nullptr)
            paths.push_back(*static_cast<const NodePath*>(parameter));
    }
};

class TimelineCommandsTest : public RowCellFixture {
protected:
    void SetUp() override
    {
        RowCellFixture::SetUp();
        MakeFixtureEffect();
        savedKeys = SetKeyStateReader(FakeKeys);
        savedBeep = SetBeepSound(CountBeep);
        // The count is a global and would otherwise carry over from the test before.
        gBeeps = 0;
    }
    void TearDown() override
    {
        gShiftDown = gCtrlDown = gAltDown = false;
        SetBeepSound(savedBeep);
        SetKeyStateReader(savedKeys);
        timeline.reset();  // before the document its rows listen to
        RowCellFixture::TearDown();
    }

    // Shows the timeline window on the fixture document and makes it the command target. Tests
    // that prepare rows or tracks may do so before this call. The ASSERT needs a function that
    // returns void, so the window is kept in a member and not returned.
    void Open()
    {
        LWindow* made = LWindow::CreateWindow(CTimelineWindow::kViewResource, application.get());
        timeline.reset(dynamic_cast<CTimelineWindow*>(made));
        ASSERT_NE(timeline, nullptr);
        timeline->SetRenderTree(document.get());
        timeline->Show();
        LCommander::SwitchTarget(timeline.get());
    }

    int32_t Actions() const { return undoer->CountActions(); }

    // Returns the item's text as the window leaves it and puts the state in enabled.
    std::string Status(CommandT command, bool* enabled)
    {
        Boolean on = false, usesMark = false;
        uint16_t mark = 0;
        Str255 name;
        // The text starts as a known word, so a command whose text the window leaves alone can be
        // told from one that it sets. The track items rely on this and expect "stale" back.
        CopyCToPascal(name, "stale");
        timeline->FindCommandStatus(command, on, usesMark, mark, name);
        *enabled = on != 0;
        return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
    }

    // Sends one key press straight to the window, with the modifiers down only for the length of
    // the call. The result tells whether the window took the key; false means that it is left for
    // others.
    bool Key(WPARAM key, bool shift = false, bool ctrl = false, bool alt = false)
    {
        gShiftDown = shift;
        gCtrlDown = ctrl;
        gAltDown = alt;
        EventRecord event;
        event.Clear();
        // With Alt the key arrives as a system key message, so the Alt shortcuts are tested on
        // that path.
        event.message = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
        event.wParam = key;
        const bool handled = timeline->HandleKeyPress(event);
        gShiftDown = gCtrlDown = gAltDown = false;
        return handled;
    }

    // Only the given frames, selected or not, on the node's list.
    void KeyFramesAt(const NodePath& path, std::initializer_list<float> times)
    {
        KeyFrameList* list = Keys(path);
        // Empties the list one keyframe at a time: DeleteSelected works on the selection, so the
        // first keyframe is selected before each call. Keyframes count from 1.
        while (list->Count() > 0) {
            list->SelectAtTime(list->GetKeyFrame(1)->GetTime(), false);
            list->DeleteSelected(0);
        }
        for (float t : times)
            list->AddKeyFrameAtTime(t);
        // Tests make their own selection, and the order of their clicks matters to some of them,
        // so none is left from the setup.
        list->DeselectAll();
    }
    // Sorted, so that a comparison does not depend on the order in which the list holds its
    // keyframes.
    std::vector<float> SortedTimes(const NodePath& path)
    {
        std::vector<float> times;
        for (int32_t i = 1; i <= Keys(path)->Count(); ++i)
            times.push_back(Keys(path)->GetKeyFrame(i)->GetTime());
        std::sort(times.begin(), times.end());
        return times;
    }
    // A parameter row under the filter track, {1, 1}.
    void AddParameterRows()
    {
        host.GetUserPrefs().showTransformTracks = 1;
        BaseTrack* filter = Tracks().GetTrack(1);
        auto* tree = dynamic_cast<ParamTabNode*>(filter->GetTrackAction()->GetParamTree());
        ASSERT_NE(tree, nullptr);
        // Two rows: a tree of one row would stand in the track's place.
        tree->AddChild(new ParamNode(filter->GetKeyFrameList(), kOpacity));
        tree->AddChild(new ParamNode(filter->GetKeyFrameList(), 12));
        // The tests select the path {1, 1}, so it must lead to a parameter row before they go on.
        ASSERT_NE(dynamic_cast<ParamNode*>(Node({1, 1})), nullptr);
    }

    std::unique_ptr<CTimelineWindow> timeline;
    KeyStateReader savedKeys = nullptr;
    BeepSound savedBeep = nullptr;
};

// ---- Status ----

TEST_F(TimelineCommandsTest, EditItemsFollowTheKindOfTheSelection)
{
    // The rows are added before the window is opened, so that it is built with them in place.
    AddParameterRows();
    Open();
    struct Item {
        CommandT command;
        bool enabled;
        const char* text;
    };
    const struct {
        const char* selection;
        // A function, because the selection has to be made inside the loop, after the one from the
        // case before has been cleared.
        std::function<void()> select;
        std::vector<Item> items;
    } cases[] = {
        {"nothing",
         [] {},
         {{12, false, "Cu&t"}, {13, false, "&Copy"}, {15, false, "&Delete"}, {1010, false, "Du&plicate"},
          {1011, false, "&Reset"}}},
        {"keyframes",
         [this] {
             // Both the track and one of its keyframes are selected here. The keyframe decides the
             // texts, and Duplicate, which a track alone would allow, is off.
             Doc().SelectNode(kSphere, true, false);
             Keys(kSphere)->SelectAtTime(0.0f, false);
         },
         {{12, true, "Cu&t KeyFrame"}, {13, true, "&Copy KeyFrame"}, {15, true, "&Delete KeyFrame"},
          {1010, false, "Du&plicate"}, {1011, true, "&Reset KeyFrame"}}},
        {"parameter",
         [this] { Doc().SelectNode({1, 1}, true, false); },
         {{12, false, "Cu&t"}, {13, false, "&Copy"}, {15, false, "&Delete"}, {1010, false, "Du&plicate"},
          {1011, true, "&Reset Parameter"}}},
        {"shape track",
         [this] { Doc().SelectNode(kSphere, true, false); },
         {{12, true, "Cu&t Track"}, {13, true, "&Copy Track"}, {15, true, "&Delete Track"},
          {1010, true, "Du&plicate Track"}, {1011, true, "&Reset Track"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selection);
        Doc().DeselectAll(false);
        // Keyframes are selected in their own list, apart from the rows. One left over from the
        // keyframes case would turn the shape track's texts into those for keyframes.
        Keys(kSphere)->DeselectAll();
        c.select();
        for (const Item& item : c.items) {
            bool enabled = !item.enabled;
            EXPECT_EQ(Status(item.command, &enabled), item.text) << item.command;
            EXPECT_EQ(enabled, item.enabled) << item.command;
        }
    }
}

TEST_F(TimelineCommandsTest, TrackItemsAskWhetherThePlaceTakesTheItem)
{
    Open();
    bool enabled = false;
    // Nothing selected: the root takes every kind of track.
    for (CommandT command : {3001, 3005, 3008, 1023, 1024}) {
        // The window enables these items but leaves their text as it was.
        EXPECT_EQ(Status(command, &enabled), "stale") << command;
        EXPECT_TRUE(enabled) << command;
    }
    // Preview and Rename need a node with an image and a shape.
    Status(1025, &enabled);
    EXPECT_FALSE(enabled);
    Status(1035, &enabled);
    EXPECT_FALSE(enabled);
    Doc().SelectNode(kSphere, true, false);
    Status(1025, &enabled);
    EXPECT_TRUE(enabled);
    Status(1035, &enabled);
    EXPECT_TRUE(enabled);
    Doc().DeselectAll(false);
    Doc().SelectNode(kFilter, true, false);
    Status(1035, &enabled);
    EXPECT_FALSE(enabled);
}

// ---- New tracks ----

TEST_F(TimelineCommandsTest, NewTracksGoToTheInsertionPointAsOneUndoStep)
{
    Open();
    // Expanded once, before any effect bytes are taken, so that the flag is the same on both sides
    // of every comparison.
    Node(kContainer)->SetFlag(RenderTreeNode::kExpanded, true);
    // The made path is where the new track stands afterwards. For the sphere at {2} that is {2}
    // again, with the sphere itself pushed to {3}. For the container it is {3, 1}, in front of the
    // track already there.
    const struct {
        const char* selection;
        NodePath selected;
        CommandT command;
        NodePath made;
        OSType type;
        int32_t kind;
    } cases[] = {
        // Nothing selected: the first top-level track.
        {"nothing", {}, 3002, {1}, 'shap', kShapeCube},
        // A shape track takes no shape tracks: in front of it among the top-level tracks.
        {"sphere", kSphere, 3001, {2}, 'shap', kShapeFlat},
        // Only a command reaches it: the old flat card.
        {"sphere", kSphere, 3006, {2}, 'shap', kShapeFlatOld},
        // A filter track holds no tracks.
        {"filter", kFilter, 2003, {1}, 'filt', 3},
        // A container takes tracks itself, in its first place; from a track inside, in front of it.
        {"container", kContainer, 1024, {3, 1}, 'cont', 0},
        {"track in the container", kInner, 3004, {3, 1}, 'shap', kShapeCylinder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selection + std::string(" ") + std::to_string(c.command));
        Doc().DeselectAll(false);
        if (!c.selected.empty())
            Doc().SelectNode(c.selected, true, false);
        // One Undo has to bring back exactly these bytes. The cases share one effect and name
        // their tracks by position, so a case that left something behind would shift the paths of
        // the next.
        const Bytes before = EffectBytes();
        EXPECT_TRUE(timeline->ObeyCommand(c.command, nullptr));
        EXPECT_EQ(UndoText(), "&Undo New Track");
        auto* made = dynamic_cast<BaseTrack*>(Node(c.made));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetScrapType(), c.type);
        // A container is told by its type alone; its kind in the table is not compared.
        if (c.type != 'cont') {
            EXPECT_EQ(Architect().GetTrackState(c.made), c.kind);
        }
        // The new track is the only selection.
        EXPECT_EQ(Doc().GetSelectedPath(), c.made);
        EXPECT_TRUE(Doc().FindNextSelectedPath().empty());
        Undo();
        EXPECT_EQ(EffectBytes(), before);
    }
}

// ---- Paste ----

TEST_F(TimelineCommandsTest, PasteTakesTheFirstFlavourThatFits)
{
    Open();
    Doc().SelectNode(kSphere, true, false);
    Handle shape = nullptr;
    ASSERT_EQ(Doc().CopySelection(&shape), OSType('shap'));
    // The handle belongs to the test. Its bytes are copied into a string, so it can be disposed of
    // at once and the string offered as often as needed.
    const std::string shapeBytes(static_cast<const char*>(shape->data), size_t(GetMemHandleSize(shape)));
    DisposeMemHandle(shape);

    // Nothing here takes a parameter; the sphere takes no shape track, so the copy goes in front
    // of it among the top-level tracks.
    OleTestScope ole;
    XDataObject* object = new XDataObject;
    XDataHandler handler;
    handler.SetDataObject(object);
    // Gives up the reference from new. The handler goes on working with the object, which lives by
    // the reference the handler holds.
    object->Release();
    // The flavours are offered in this order on purpose: the first fits nowhere here, the second
    // fits, and the third holds a shape's bytes under the container's type, so choosing it would
    // not give the sphere expected below.
    ASSERT_EQ(handler.AddFlavor('para', "p", 1, 0), noErr);
    ASSERT_EQ(handler.AddFlavor('shap', shapeBytes.data(), int32_t(shapeBytes.size()), 0), noErr);
    ASSERT_EQ(handler.AddFlavor('cont', shapeBytes.data(), int32_t(shapeBytes.size()), 0), noErr);
    ASSERT_TRUE(timeline->FindPastableKind(handler, true));

    const int32_t tracks = Doc().CountTracks();
    timeline->PasteFromHandler(handler);
    EXPECT_EQ(Actions(), 1);
    EXPECT_EQ(UndoText(), "&Undo Paste Track");
    ASSERT_EQ(Doc().CountTracks(), tracks + 1);
    // The copy stands at {2} and the sphere it was made from has moved to {3}. Both have the same
    // kind, so the selection on {2} is what marks the new one.
    EXPECT_EQ(Architect().GetTrackState({2}), kShapeSphere);
    EXPECT_EQ(Architect().GetTrackState({3}), kShapeSphere);
    EXPECT_EQ(Doc().GetSelectedPath(), NodePath{2});
    // The object is let go while OLE is still open.
    handler.SetDataObject(nullptr);
}

TEST_F(TimelineCommandsTest, PasteOfDataThatComesUpShortPastesNothing)
{
    Open();
    Doc().SelectNode(kSphere, true, false);
    Handle shape = nullptr;
    ASSERT_EQ(Doc().CopySelection(&shape), OSType('shap'));
    const std::string shapeBytes(static_cast<const char*>(shape->data), size_t(GetMemHandleSize(shape)));
    DisposeMemHandle(shape);

    OleTestScope ole;
    const Bytes before = EffectBytes();
    // One byte short, half the data, and only the first four bytes, so that reading stops at the
    // end, in the middle and near the start of the track.
    const int32_t cuts[] = {int32_t(shapeBytes.size()) - 1, int32_t(shapeBytes.size()) / 2, 4};
    for (int32_t length : cuts) {
        SCOPED_TRACE(length);
        XDataObject* object = new XDataObject;
        XDataHandler handler;
        handler.SetDataObject(object);
        object->Release();
        // Same data, but only the first length bytes of it are offered.
        ASSERT_EQ(handler.AddFlavor('shap', shapeBytes.data(), length, 0), noErr);
        Doc().SelectNode(kSphere, true, false);
        // The cut data still counts as pastable, because its type fits. That it is too short comes
        // out only in PasteFromHandler, which must then leave neither an undo step nor part of a
        // track.
        ASSERT_TRUE(timeline->FindPastableKind(handler, true));
        timeline->PasteFromHandler(handler);
        EXPECT_EQ(Actions(), 0);
        EXPECT_EQ(EffectBytes(), before);
        handler.SetDataObject(nullptr);
    }
}

TEST_F(TimelineCommandsTest, PasteItemNamesTheClipboardsFittingKind)
{
    Open();
    Doc().SelectNode(kFilter, true, false);
    Handle filter = nullptr;
    ASSERT_EQ(Doc().CopySelection(&filter), OSType('filt'));
    Doc().DeselectAll(false);
    OleTestScope ole;
    // The clipboard is the desktop's: another program may write it between the steps, so the
    // answer counts only when the clipboard stayed ours.
    bool settled = false;
    for (int attempt = 0; attempt < 5 && !settled; ++attempt) {
        {
            // In a block of its own, so that the writer is destroyed, and done with the clipboard,
            // before the menu item is asked about.
            XClipboardDataHandler writer(true);
            ASSERT_EQ(writer.AddFlavor('para', "p", 1, 0), noErr);
            ASSERT_EQ(writer.AddFlavor('filt', filter->data, GetMemHandleSize(filter), 0), noErr);
        }
        // Windows changes this number whenever the clipboard's contents change. The same number
        // before and after Status means that the answer was worked out from one unchanged content;
        // otherwise everything is written again.
        const DWORD sequence = GetClipboardSequenceNumber();
        bool enabled = false;
        const std::string text = Status(14, &enabled);
        if (GetClipboardSequenceNumber() != sequence)
            continue;
        settled = true;
        EXPECT_TRUE(enabled);
        // The parameter flavour was written first but fits nowhere at the root, so the item names
        // the filter.
        EXPECT_EQ(text, "&Paste Filter");
    }
    EXPECT_TRUE(settled);
    // Kept until here because each attempt writes its data again.
    DisposeMemHandle(filter);
}

// ---- Keyframe keys ----

TEST_F(TimelineCommandsTest, CtrlArrowsMoveTheSelectedKeyFramesFromTheOneClickedLast)
{
    Open();
    Doc().SelectNode(kSphere, true, false);
    // Two selected keyframes, the later one clicked last. Ten-frame steps start from keyframes
    // further apart: a keyframe is not moved onto another one.
    const struct {
        const char* keys;
        WPARAM key;
        bool shift, ctrl;
        // Frames, turned into fractions of the duration below: frame 10 of 100 is 0.1. Shift makes
        // the step ten frames, {10, 40} to {20, 50}. Home steps right like Ctrl+Right, and End
        // steps left.
        std::vector<float> from, to;
    } cases[] = {
        {"Ctrl+Right", VK_RIGHT, false, true, {10, 20}, {11, 21}},
        {"Ctrl+Left", VK_LEFT, false, true, {10, 20}, {9, 19}},
        {"Shift+Ctrl+Right", VK_RIGHT, true, true, {10, 40}, {20, 50}},
        {"Shift+Ctrl+Left", VK_LEFT, true, true, {10, 40}, {0, 30}},
        {"Home", VK_HOME, false, false, {10, 20}, {11, 21}},
        {"End", VK_END, false, false, {10, 20}, {9, 19}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        const float first = c.from[0] / kDuration, second = c.from[1] / kDuration;
        KeyFramesAt(kSphere, {first, second});
        Keys(kSphere)->SelectAtTime(first, true);
        // With true the second keyframe joins the first in the selection; being last, it is the
        // one the move starts from.
        Keys(kSphere)->SelectAtTime(second, true);
        // Steps from earlier cases stay in the undoer, so the count is compared with the one
        // before the key. Two keyframes move, but as a single step.
        const int32_t actions = Actions();
        EXPECT_TRUE(Key(c.key, c.shift, c.ctrl));
        EXPECT_EQ(Actions(), actions + 1);
        EXPECT_EQ(UndoText(), "&Undo Move KeyFrame");
        const std::vector<float> times = SortedTimes(kSphere);
        ASSERT_EQ(times.size(), 2u);
        for (size_t i = 0; i < 2; ++i)
            EXPECT_NEAR(times[i] * kDuration, c.to[i], 1e-3) << i;
    }
}

TEST_F(TimelineCommandsTest, NudgeOfAKeyFrameAtTheStartPostsTheFrameBeforeIt)
{
    Open();
    Doc().SelectNode(kSphere, true, false);
    KeyFramesAt(kSphere, {0.0f, 0.5f});
    Keys(kSphere)->SelectAtTime(0.0f, false);
    EXPECT_TRUE(Key(VK_LEFT, false, true));
    ASSERT_EQ(Actions(), 1);
    auto* move = dynamic_cast<CMoveKeyFrameAction*>(undoer->GetActionAt(1));
    ASSERT_NE(move, nullptr);
    // The action is given 0 - 1 / 100 = -0.01; the time is not held at the start before it is
    // posted.
    EXPECT_EQ(move->GetNewTime(), -1.0f / kDuration);

    // Plain and Shift-only arrows go on to the application, which steps the current frame.
    EXPECT_FALSE(Key(VK_LEFT));
    EXPECT_FALSE(Key(VK_RIGHT, true));
    EXPECT_EQ(Actions(), 1);
}

TEST_F(TimelineCommandsTest, JumpsStepPastKeyFramesBetweenFrames)
{
    Open();
    Doc().SelectNode(kSphere, true, false);
    // Frames 30.43 and 59.09: each shows at its nearest frame.
    KeyFramesAt(kSphere, {7.0f / 23.0f, 13.0f / 22.0f});
    // Keyframes are compared by the frame they show at. From frame 30 a jump right goes to 59, not
    // to the keyframe at 30.43, which already shows at 30. Jumps do not wrap: right from 80 goes
    // back to the last keyframe, 59, and left from 10 goes on to the first, 30.
    const struct {
        const char* keys;
        int32_t from;
        WPARAM key;
        bool ctrl, alt;
        int32_t to;
    } cases[] = {
        {"Alt+Right", 0, VK_RIGHT, false, true, 30},
        {"Alt+Right", 30, VK_RIGHT, false, true, 59},
        {"Alt+Right past the last", 59, VK_RIGHT, false, true, 59},
        {"Alt+Right after the last", 80, VK_RIGHT, false, true, 59},
        {"Ctrl+Alt+Left", 59, VK_LEFT, true, true, 30},
        {"Alt+Left before the first", 10, VK_LEFT, false, true, 30},
        {"K", 30, 'K', false, false, 59},
        {"J", 59, 'J', false, false, 30},
        {"Ctrl+Tab", 31, VK_TAB, true, false, 59},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys + std::string(" from ") + std::to_string(c.from));
        Doc().SetCurrentFrame(c.from, false);
        EXPECT_TRUE(Key(c.key, false, c.ctrl, c.alt));
        EXPECT_EQ(host.GetCurrentFrame(), c.to);
    }
    // Tab alone is taken and does nothing.
    EXPECT_TRUE(Key(VK_TAB));
    EXPECT_EQ(host.GetCurrentFrame(), 59);
    // Moving the current frame is not an undo step.
    EXPECT_EQ(Actions(), 0);
}

TEST_F(TimelineCommandsTest, DeleteKeyBeepsWithNothingToDelete)
{
    Open();
    EXPECT_TRUE(Key(VK_BACK));
    EXPECT_EQ(gBeeps, 1);
    EXPECT_EQ(Actions(), 0);
    Doc().SelectNode(kSphere, true, false);
    EXPECT_TRUE(Key(VK_DELETE));
    // Still the beep from the first key: deleting a track makes none.
    EXPECT_EQ(gBeeps, 1);
    EXPECT_EQ(Actions(), 1);
    EXPECT_EQ(UndoText(), "&Undo Delete Track");
}

// ---- Rows ----

TEST_F(TimelineCommandsTest, UpAndDownStepAmongSiblingsAndWrap)
{
    Open();
    // Up from the filter, the first track, wraps to the container and not to the track inside it,
    // although the container is expanded: only tracks of the same level are visited.
    const struct {
        NodePath from;
        WPARAM key;
        NodePath to;
    } cases[] = {
        {kFilter, VK_UP, kContainer},
        {kContainer, VK_DOWN, kFilter},
        {kFilter, VK_DOWN, kSphere},
        // The only child: nothing changes.
        {kInner, VK_UP, kInner},
    };
    Node(kContainer)->SetFlag(RenderTreeNode::kExpanded, true);
    // The flag was set on the node directly, so the rows are built again to match it.
    timeline->RebuildRows();
    for (const auto& c : cases) {
        Doc().DeselectAll(false);
        Doc().SelectNode(c.from, true, false);
        EXPECT_TRUE(Key(c.key));
        EXPECT_EQ(Doc().GetSelectedPath(), c.to);
        EXPECT_TRUE(Doc().FindNextSelectedPath().empty());
    }
}

TEST_F(TimelineCommandsTest, NewKeyFrameAddsOneAtTheCurrentFrameOrBeeps)
{
    Open();
    Doc().SetCurrentFrame(25, false);
    // Nothing selected, a container row: nothing at all.
    for (const NodePath& selected : {NodePath{}, kContainer}) {
        Doc().DeselectAll(false);
        if (!selected.empty())
            Doc().SelectNode(selected, true, false);
        timeline->ObeyCommand(1020, nullptr);
        EXPECT_EQ(Actions(), 0);
        EXPECT_EQ(gBeeps, 0);
    }
    Doc().DeselectAll(false);
    Doc().SelectNode(kSphere, true, false);
    const int32_t count = Keys(kSphere)->Count();
    timeline->ObeyCommand(1020, nullptr);
    EXPECT_EQ(Actions(), 1);
    EXPECT_EQ(UndoText(), "&Undo New Keyframe");
    EXPECT_EQ(Keys(kSphere)->Count(), count + 1);
    // Frame 25 of 100 is the time 0.25. The search returns a position counted from 1, and 0 when
    // there is no such keyframe.
    EXPECT_NE(Keys(kSphere)->FindKeyFrameAtTime(0.25f), 0);
    // Once more on the same frame: a beep and no undo step.
    timeline->ObeyCommand(1020, nullptr);
    EXPECT_EQ(Actions(), 1);
    EXPECT_EQ(gBeeps, 1);
}

TEST_F(TimelineCommandsTest, PreviewAndRenameActOnTheSelectedTrack)
{
    Open();
    // Lives only as long as this test, while the window is kept until TearDown, so it must be
    // removed as a listener before the test ends.
    PreviewRequests requests;
    timeline->AddListener(&requests);
    Doc().SelectNode(kSphere, true, false);
    timeline->ObeyCommand(1025, nullptr);
    ASSERT_EQ(requests.paths.size(), 1u);
    EXPECT_EQ(requests.paths[0], kSphere);

    // F2 as Return: the row's name field takes the keyboard.
    EXPECT_TRUE(Key(VK_F2));
    EXPECT_NE(LCommander::GetTarget(), timeline.get());
    EXPECT_NE(dynamic_cast<CTrackNameEditField*>(LCommander::GetTarget()), nullptr);
    // Takes the keyboard back from the name field, so that the window is the target again before
    // it is torn down.
    timeline->MakeTarget();
    EXPECT_EQ(LCommander::GetTarget(), timeline.get());
    timeline->RemoveListener(&requests);
}

TEST_F(TimelineCommandsTest, CloseQuitsTheEditor)
{
    Open();
    // Stands above the timeline in the chain of commanders and notes each command that is passed
    // up to it.
    struct QuitWatch : public LCommander {
        using LCommander::LCommander;
        std::vector<CommandT> obeyed;
        bool ObeyCommand(CommandT command, void*) override
        {
            obeyed.push_back(command);
            return true;
        }
    };
    QuitWatch top(nullptr);
    timeline->SetSuperCommander(&top);
    EXPECT_TRUE(timeline->ObeyCommand(cmd_Close, nullptr));
    // Closing is passed up as a single Quit command, so the window itself is still there for the
    // next line.
    EXPECT_EQ(top.obeyed, std::vector<CommandT>{cmd_Quit});
    // The watcher is destroyed at the end of this test and the window only in TearDown, so the
    // window must not be left pointing to it.
    timeline->SetSuperCommander(application.get());
}

}  // namespace
