// The timeline's drag of its selection: the flavors it puts in the drag's data object, the outline
// of the selected rows, and the one move action a real drag posts when it ends. Rows [1] [2] [3] of
// the fixture effect stand in the track table, 20 pixels each from the window's top.
#include "editor/drag/CTrackDragTask.h"
#include "editor/timeline/CBaseTrackView.h"
#include "editor/timeline/CPaneTableSelector.h"
#include "editor/timeline/CTrackViewPaneTable.h"
#include "editor/undo/CMultipleUndoer.h"
#include "editor/undo/TrackActions.h"
#include "framework/FrameworkStatics.h"
#include "framework/LDropArea.h"
#include "port/XDragDataHandler.h"
#include "tests/editor/TimelineFixture.h"
#include "tests/support/DragScript.h"

namespace {

class Row : public CBaseTrackView {
public:
    Row(CTickCounter* counter, const NodePath& path, RenderTree* document) : CBaseTrackView(counter, path, document)
    {
        ResizeFrameTo(0, 20, false);
    }
};

// Keeps what AddFlavors adds, flags included, which the data object does not keep.
class RecordingTask : public CTrackDragTask {
public:
    using CTrackDragTask::CTrackDragTask;
    struct Flavor {
        FlavorType type;
        Bytes data;
        FlavorFlags flags;
    };
    std::vector<Flavor> added;

protected:
    OSErr AddItemFlavor(DragReference drag, FlavorType type, const void* data, int32_t size,
                        FlavorFlags flags) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        added.push_back({type, bytes != nullptr ? Bytes(bytes, bytes + size) : Bytes(), flags});
        return CTrackDragTask::AddItemFlavor(drag, type, data, size, flags);
    }
};

// A drag that fails while it puts its data in the drag.
class FailingTask : public CTrackDragTask {
public:
    using CTrackDragTask::CTrackDragTask;

protected:
    void AddFlavors(DragReference) override { throw LException(memFullErr); }
};

// A drop area over a whole window that takes every drag and does nothing with it.
class TakingArea : public LDropArea {
public:
    using LDropArea::LDropArea;
    Boolean ItemIsAcceptable(DragReference, ItemReference) override { return true; }
};

class TrackDragTaskTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        URegistrar::Register<CTrackViewPaneTable>();
        MakeFixtureEffect();
        window->Show();
        application.reset(new LCommander(nullptr));
        undoer = new CMultipleUndoer(document.get());
        application->AddAttachment(undoer);
        LCommander::SwitchTarget(application.get());

        ViewStreamWriter w;
        ByteWriter data;
        data.Pane('tdTB', 300, 200, 0, 0).View(0, 0);
        data.I32(800).I32(20).I32(0).I16(1).I32(0).U8(0).Colour(0x3851, 0x7332, 0x947A);
        w.Object('OPTb', data);
        table = dynamic_cast<CTrackViewPaneTable*>(Read(w));
        ASSERT_NE(table, nullptr);
        table->SetRenderTree(document.get());
        table->SetTickCounter(counter.get());
        table->InsertCols(1, 0);
        for (TableIndexT row = 1; row <= 3; ++row) {
            table->InsertRows(1, row - 1);
            table->SetCellPane(STableCell(row, 1), new Row(counter.get(), {int32_t(row)}, document.get()));
        }
    }
    void TearDown() override
    {
        delete table;
        LCommander::SwitchTarget(nullptr);
        application.reset();
        DisposeFrameworkStatics();
        TimelineFixture::TearDown();
    }
    EventRecord NoPress()
    {
        EventRecord e;
        e.InitWithPoint(Point{0, 0});
        return e;
    }
    POINT ClientToGlobal(int x, int y)
    {
        POINT p = {x, y};
        ClientToScreen(window->GetNativeWindow(), &p);
        return p;
    }
    std::string UndoText()
    {
        Boolean on = false, usesMark = false;
        uint16_t mark = 0;
        Str255 name = {0};
        application->ProcessCommandStatus(cmd_Undo, on, usesMark, mark, name);
        return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
    }

    std::unique_ptr<LCommander> application;
    CMultipleUndoer* undoer = nullptr;
    CTrackViewPaneTable* table = nullptr;
};

TEST_F(TrackDragTaskTest, TracksTravelWithAFilePromise)
{
    Doc().SelectNode({1}, true, false);
    Doc().SelectNode({3}, true, false);
    Handle copy = nullptr;
    ASSERT_EQ(Doc().CopySelection(&copy), OSType('Kyfe'));
    const Bytes copied(static_cast<uint8_t*>(copy->data), static_cast<uint8_t*>(copy->data) + GetMemHandleSize(copy));
    DisposeMemHandle(copy);

    RecordingTask task(NoPress(), document.get(), table);
    task.AddFlavors(task.GetDragReference());
    // File type, creator, no Finder flags, and the flavor that would carry the file.
    const Bytes promise = {'K', 'y', 'f', 'e', 'Z', 'E', 'f', 'x', 0, 0, 'f', 's', 's', 'P'};
    ASSERT_EQ(task.added.size(), 3u);
    EXPECT_EQ(task.added[0].type, OSType('Kyfe'));
    EXPECT_EQ(task.added[0].data, copied);
    EXPECT_EQ(task.added[0].flags, 0u);
    EXPECT_EQ(task.added[1].type, OSType('phfs'));
    EXPECT_EQ(task.added[1].data, promise);
    EXPECT_EQ(task.added[1].flags, 4u);
    EXPECT_EQ(task.added[2].type, OSType('fssP'));
    EXPECT_TRUE(task.added[2].data.empty());
    EXPECT_EQ(task.added[2].flags, 4u);

    // What a drop target reads from the data object.
    XDragDataHandler reader(task.GetDragReference(), 1);
    uint8_t bytes[32] = {};
    int32_t size = sizeof(bytes);
    ASSERT_EQ(reader.GetFlavorData('phfs', bytes, &size, 0), noErr);
    EXPECT_EQ(Bytes(bytes, bytes + size), promise);
    Handle carried = nullptr;
    ASSERT_EQ(reader.GetFlavorDataHandle('Kyfe', &carried), noErr);
    ASSERT_GE(GetMemHandleSize(carried), int32_t(copied.size()));
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(carried->data), static_cast<uint8_t*>(carried->data) + copied.size()),
              copied);
    DisposeMemHandle(carried);
}

TEST_F(TrackDragTaskTest, KeyframesTravelAloneAndNothingSelectedAddsNothing)
{
    {
        RecordingTask task(NoPress(), document.get(), table);
        task.AddFlavors(task.GetDragReference());
        EXPECT_TRUE(task.added.empty());
    }
    Doc().SelectNode({2}, true, false);
    Keys({2})->SelectAtTime(0.0f, false);
    RecordingTask task(NoPress(), document.get(), table);
    task.AddFlavors(task.GetDragReference());
    ASSERT_EQ(task.added.size(), 1u);
    EXPECT_EQ(task.added[0].type, OSType('ZEkf'));
    EXPECT_EQ(task.added[0].flags, 0u);
}

// Rows 1 and 3 selected: two row-high frames from the window's left edge to 16 pixels before its
// right edge, hollow, and nothing over row 2.
TEST_F(TrackDragTaskTest, OutlineFramesTheSelectedRows)
{
    Doc().SelectNode({1}, true, false);
    Doc().SelectNode({3}, true, false);
    RecordingTask task(NoPress(), document.get(), table);
    task.MakeDragRegion(task.GetDragReference(), task.GetDragRegion());
    RECT client = {};
    GetClientRect(window->GetNativeWindow(), &client);
    const POINT topLeft = ClientToGlobal(0, 0), right = ClientToGlobal(client.right - 16, 0);
    RECT box = {};
    ASSERT_EQ(GetRgnBox(task.GetDragRegion(), &box), COMPLEXREGION);
    EXPECT_EQ(box.left, topLeft.x);
    EXPECT_EQ(box.right, right.x);
    EXPECT_EQ(box.top, topLeft.y);
    EXPECT_EQ(box.bottom, topLeft.y + 60);
    HRGN r = task.GetDragRegion();
    const int x0 = topLeft.x, y0 = topLeft.y, xr = right.x - 1;
    EXPECT_TRUE(PtInRegion(r, x0, y0 + 10));        // row 1: its left edge
    EXPECT_TRUE(PtInRegion(r, xr, y0 + 10));        // its right edge
    EXPECT_TRUE(PtInRegion(r, x0 + 50, y0));        // its top
    EXPECT_TRUE(PtInRegion(r, x0 + 50, y0 + 19));   // its bottom
    EXPECT_FALSE(PtInRegion(r, x0 + 50, y0 + 10));  // hollow
    EXPECT_FALSE(PtInRegion(r, x0, y0 + 30));       // row 2
    EXPECT_TRUE(PtInRegion(r, x0, y0 + 50));        // row 3
    EXPECT_FALSE(PtInRegion(r, x0 + 50, y0 + 50));
}

// Real drags over a window that takes them. Dropped in another window the tracks are copied and
// nothing is posted. Dropped in the window the drag began in, through the drag the tables run,
// they move (and, the drop placing them nowhere, are only removed) as one undo step.
TEST_F(TrackDragTaskTest, ADragMovePostsOneMoveAction)
{
    HWND source = DragScript::MakeWindow(560, 320, 200, 200), other = DragScript::MakeWindow(800, 320, 200, 200);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(other, nullptr);
    const CPaneTableSelector::TrackDragRunner tablesDrag = CPaneTableSelector::SetTrackDragRunner(nullptr);
    CPaneTableSelector::SetTrackDragRunner(tablesDrag);
    ASSERT_TRUE(tablesDrag);
    {
        TakingArea sourceArea(source), otherArea(other);
        for (bool move : {false, true}) {
            Doc().DeselectAll(false);
            Doc().SelectNode({1}, true, false);
            Doc().SelectNode({3}, true, false);
            std::vector<POINT> path = {{600, 400}, {640, 420}, {660, 430}};
            if (!move)
                path.push_back({900, 420});
            DragScript script(path, DragScript::kDrop);
            EventRecord press;
            ASSERT_TRUE(script.Press(&press));
            script.Start();
            if (move) {
                tablesDrag(press, document.get(), table);
            } else {
                CTrackDragTask task(press, document.get(), table);
                EXPECT_EQ(task.DoDrag(), noErr);
                EXPECT_EQ(task.GetDropAction(), kDragActionCopy);
            }
            EXPECT_EQ(Doc().CountTracks(), move ? 1 : 3);
            EXPECT_EQ(undoer->CountActions(), move ? 1 : 0);
            EXPECT_EQ(GetPendingTrackMove(), nullptr);
            EXPECT_FALSE(Doc().IsNodeLocked({1}));
        }
    }
    EXPECT_EQ(UndoText(), "&Undo Delete");
    application->ProcessCommand(cmd_Undo, nullptr);
    EXPECT_EQ(Doc().CountTracks(), 3);
    DestroyWindow(source);
    DestroyWindow(other);
}

// A drag that fails leaves the selected tracks unlocked, posts nothing, and its error reaches the
// caller.
TEST_F(TrackDragTaskTest, AFailedDragUnlocksTheTracks)
{
    Doc().DeselectAll(false);
    Doc().SelectNode({1}, true, false);
    Doc().SelectNode({3}, true, false);
    FailingTask task(NoPress(), document.get(), table);
    try {
        task.DoDrag();
        ADD_FAILURE() << "the failure was swallowed";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), memFullErr);
    }
    for (int32_t track : {1, 2, 3})
        EXPECT_FALSE(Doc().IsNodeLocked({track})) << track;
    EXPECT_EQ(undoer->CountActions(), 0);
    EXPECT_EQ(GetPendingTrackMove(), nullptr);
    EXPECT_EQ(Doc().CountTracks(), 3);
}

}  // namespace
