// The header cells of shape and filter tracks and the face and tab rows below them, made from
// their view resources: what they show, where their buttons sit with the options on and off, and
// the actions and broadcasts of their controls.
#include "editor/controls/CBevelButton.h"
#include "editor/timeline/CFaceCellView.h"
#include "editor/timeline/CFilterCellView.h"
#include "editor/timeline/CMediaBevelButton.h"
#include "editor/timeline/CShapeCellView.h"
#include "editor/timeline/CTransformCellView.h"
#include "framework/LButtonControls.h"
#include "tests/editor/RowCellFixture.h"

namespace {

// What the cells broadcast, with the path of 'pvSC'.
struct CellBroadcasts : public LListener {
    std::vector<MessageT> messages;
    std::vector<NodePath> paths;
    void ListenToMessage(MessageT message, void* parameter) override
    {
        messages.push_back(message);
        if (message == 'pvSC' && parameter != nullptr)
            paths.push_back(*static_cast<const NodePath*>(parameter));
    }
};

class TrackCellsTest : public RowCellFixture {
protected:
    void SetUp() override
    {
        RowCellFixture::SetUp();
        MakeFixtureEffect();
        // (4) a flat track, (5) a cube, beside the fixture's filter (1), sphere (2) and container (3).
        Tracks().CreateTrack('shap', kShapeFlat, 4);
        Tracks().CreateTrack('shap', kShapeCube, 5);
        Doc().DeselectAll(false);
        for (int32_t i = 4; i <= 5; ++i)
            Node({i})->SetFlag(RenderTreeNode::kExpanded, false);
        spy.Take();
    }
    int32_t Actions() const { return undoer->CountActions(); }
};

const NodePath kFilter = {1}, kSphere = {2}, kFlat = {4}, kCube = {5};

TEST_F(TrackCellsTest, ChoosingAShapePostsOneShapeChange)
{
    auto* cell = MakeCell<CShapeCellView>(12100, kFlat);
    ASSERT_NE(cell, nullptr);
    auto* menu = Sub<CBevelButton>(cell, 'shpM');
    // Flat 3D is item 1: image 5003 + 1; binding posted nothing.
    EXPECT_EQ(menu->GetCurrentMenuItem(), 1);
    EXPECT_EQ(menu->GetContentResourceID(), 5004);
    EXPECT_EQ(Actions(), 0);

    Press(menu, 3002);  // "&Cube"
    EXPECT_EQ(Actions(), 1);
    EXPECT_NE(dynamic_cast<CChangeTrackAction*>(undoer->GetActionAt(1)), nullptr);
    EXPECT_EQ(UndoText(), "&Undo Shape Change");
    EXPECT_EQ(Architect().GetTrackState(kFlat), kShapeCube);
    EXPECT_EQ(menu->GetCurrentMenuItem(), 2);
    EXPECT_EQ(menu->GetContentResourceID(), 5005);

    // The shape it already has still posts.
    Press(menu, 3002);
    EXPECT_EQ(Actions(), 2);
    // Undo rebuilds the track from its snapshot; message 8 brings the menu back.
    Undo();
    Undo();
    cell->ListenToMessage(8, nullptr);
    EXPECT_EQ(menu->GetCurrentMenuItem(), 1);
    EXPECT_EQ(menu->GetContentResourceID(), 5004);
}

TEST_F(TrackCellsTest, ShapeKindWithoutAnItemShowsTheFlatSquare)
{
    auto* cell = MakeCell<CShapeCellView>(12100, kFlat);
    Architect().SetTrackState(kFlat, kShapeFlat2D);  // no item of the menu carries it
    auto* menu = Sub<CBevelButton>(cell, 'shpM');
    EXPECT_EQ(menu->GetCurrentMenuItem(), 0);
    EXPECT_EQ(menu->GetContentResourceID(), 5003);
    EXPECT_EQ(Actions(), 0);
}

TEST_F(TrackCellsTest, HeaderButtonsWithTheOptionsOnAndOff)
{
    auto* flat = MakeCell<CShapeCellView>(12100, kFlat);
    // Collapsed: shape menu and enable toggle only.
    EXPECT_EQ(LeftOf(flat, 'shpM'), 160);
    EXPECT_EQ(LeftOf(flat, 'enbC'), 182);
    for (PaneIDT id : {'tfxC', 'sSrc', 'facM', 'mltI'})
        EXPECT_FALSE(Shown(flat, id)) << std::hex << id;

    int32_t on = 1;
    flat->ListenToMessage('expD', &on);
    const struct {
        PaneIDT id;
        int32_t left;
    } expanded[] = {{'shpM', 104}, {'enbC', 126}, {'tfxC', 143}, {'sSrc', 162}, {'facM', 181}};
    for (const auto& e : expanded) {
        EXPECT_EQ(LeftOf(flat, e.id), e.left) << std::hex << e.id;
        EXPECT_TRUE(Shown(flat, e.id)) << std::hex << e.id;
    }
    // One face: the media button, no multi-channel toggle.
    EXPECT_FALSE(Shown(flat, 'mltI'));
    // The name ends 5 pixels before the shape menu.
    SDimension16 size;
    flat->FindPaneByID('Titl')->GetFrameSize(size);
    EXPECT_EQ(22 + size.width, 104 - 5);

    // Expanding the row hides the media button; collapsing shows it again.
    auto* triangle = Sub<LDisclosureTriangle>(flat, 'Flip');
    EXPECT_TRUE(Shown(flat, 'Flip'));  // its channel
    triangle->SetValue(1);
    EXPECT_TRUE(Doc().IsNodeExpanded(kFlat));
    EXPECT_FALSE(Shown(flat, 'facM'));
    triangle->SetValue(0);
    EXPECT_TRUE(Shown(flat, 'facM'));

    // A cube: the multi-channel toggle in the media button's place.
    auto* cube = MakeCell<CShapeCellView>(12100, kCube, true);
    EXPECT_TRUE(Shown(cube, 'mltI'));
    EXPECT_FALSE(Shown(cube, 'facM'));
    EXPECT_EQ(LeftOf(cube, 'mltI'), 181);

    int32_t off = 0;
    flat->ListenToMessage('expD', &off);
    EXPECT_EQ(LeftOf(flat, 'shpM'), 160);
    EXPECT_EQ(LeftOf(flat, 'enbC'), 182);
    for (PaneIDT id : {'tfxC', 'sSrc', 'facM', 'mltI'})
        EXPECT_FALSE(Shown(flat, id)) << std::hex << id;
    flat->FindPaneByID('Titl')->GetFrameSize(size);
    EXPECT_EQ(22 + size.width, 160 - 5);
    // Off twice stays where it is.
    flat->ListenToMessage('expD', &off);
    EXPECT_EQ(LeftOf(flat, 'shpM'), 160);

    // A wider name side: the buttons follow the right edge and the name still ends before them.
    flat->ResizeFrameBy(40, 0, false);
    EXPECT_EQ(LeftOf(flat, 'shpM'), 200);
    flat->FindPaneByID('Titl')->GetFrameSize(size);
    EXPECT_EQ(22 + size.width, 200 - 5);
}

TEST_F(TrackCellsTest, TogglesPostOptionChangesAndTheSourceButtonBroadcasts)
{
    auto* cell = MakeCell<CShapeCellView>(12100, kCube, true);
    CellBroadcasts said;
    cell->AddListener(&said);
    auto* enable = Sub<CBevelButton>(cell, 'enbC');
    EXPECT_EQ(enable->GetValue(), 1);  // from the document: the track renders
    EXPECT_EQ(enable->GetContentResourceID(), 5031);
    enable->SimulateHotSpotClick(1);
    EXPECT_EQ(Actions(), 1);
    EXPECT_EQ(UndoText(), "&Undo Option Change");
    EXPECT_FALSE(Architect().IsNodeRendered(kCube));
    EXPECT_EQ(enable->GetContentResourceID(), 5030);

    Sub(cell, 'tfxC')->SimulateHotSpotClick(1);
    EXPECT_EQ(Actions(), 2);
    Sub(cell, 'mltI')->SimulateHotSpotClick(1);
    EXPECT_EQ(Actions(), 3);
    EXPECT_NE(dynamic_cast<CMultiChannelOnAction*>(undoer->GetActionAt(3)), nullptr);

    Sub(cell, 'sSrc')->SimulateHotSpotClick(1);
    ASSERT_EQ(said.paths.size(), 1u);
    EXPECT_EQ(said.paths[0], kCube);
    EXPECT_EQ(Actions(), 3);

    // A track deeper down: name and triangle indented 12 pixels per level.
    auto* nested = MakeCell<CShapeCellView>(12100, {3, 1});
    EXPECT_EQ(LeftOf(nested, 'Titl'), 22 + 12);
    EXPECT_EQ(LeftOf(nested, 'Flip'), 4 + 12);
    nested->SetNodePath({3, 1, 1});
    EXPECT_EQ(LeftOf(nested, 'Flip'), 4 + 24);
}

TEST_F(TrackCellsTest, DragsStartFromTheNameButNotFromAButton)
{
    auto* cell = MakeCell<CShapeCellView>(12100, kSphere);
    Rect frame;
    cell->CalcPortFrameRect(frame);
    const auto at = [&](int h) { return Point{int16_t(frame.top + 8), int16_t(frame.left + h)}; };
    EXPECT_TRUE(cell->CanDragTrack(at(40)));    // the name
    EXPECT_TRUE(cell->CanDragTrack(at(130)));   // the empty header
    EXPECT_FALSE(cell->CanDragTrack(at(168)));  // the shape menu
    EXPECT_EQ(cell->FindHitPart(at(188)), hitPart_Subpane);
    // No children: no triangle.
    auto* filter = MakeCell<CFilterCellView>(12130, kFilter);
    EXPECT_FALSE(Shown(filter, 'Flip'));

    // The buttons take the row's colour: grey, or the selected blue.
    auto* enable = Sub<CBevelButton>(cell, 'enbC');
    EXPECT_EQ(enable->GetBackgroundColor().red, 39976);
    Doc().SelectNode(kSphere, true, false);
    EXPECT_EQ(enable->GetBackgroundColor().blue, 57670);
}

TEST_F(TrackCellsTest, FilterCellChangesTheFilterAndShowsItsName)
{
    auto* cell = MakeCell<CFilterCellView>(12130, kFilter);
    ASSERT_NE(cell, nullptr);
    auto* menu = Sub<CBevelButton>(cell, 'filM');
    EXPECT_EQ(menu->GetCurrentMenuItem(), 0);
    Press(menu, 2003);
    EXPECT_EQ(Actions(), 1);
    EXPECT_EQ(UndoText(), "&Undo Shape Change");
    EXPECT_EQ(Architect().GetTrackState(kFilter), 3);

    Sub(cell, 'enbC')->SimulateHotSpotClick(1);
    EXPECT_EQ(Actions(), 2);
    EXPECT_EQ(UndoText(), "&Undo Option Change");

    int32_t on = 1, off = 0;
    cell->ListenToMessage('expD', &on);
    EXPECT_EQ(LeftOf(cell, 'filM'), 104);
    EXPECT_EQ(LeftOf(cell, 'enbC'), 126);
    cell->ListenToMessage('expD', &off);
    EXPECT_EQ(LeftOf(cell, 'filM'), 160);
    EXPECT_EQ(LeftOf(cell, 'enbC'), 182);

    const unsigned char stale[] = "\x05Stale";
    cell->SetCellTitle(stale);
    cell->ListenToMessage(8, nullptr);
    Str255 expected, shown;
    Doc().GetNodeNameAt(kFilter, expected);
    cell->GetCellTitle(shown);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(shown + 1), shown[0]),
              std::string(reinterpret_cast<char*>(expected + 1), expected[0]));
}

TEST_F(TrackCellsTest, FaceCellActsOnTheChannel)
{
    const NodePath channel = {2, 1};
    auto* face = MakeCell<CFaceCellView>(12120, channel);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(LeftOf(face, 'facM'), 160);
    EXPECT_EQ(LeftOf(face, 'enbC'), 182);
    EXPECT_EQ(LeftOf(face, 'Titl'), 22 + 12);  // a top-level track's channel
    EXPECT_TRUE(Shown(face, 'facM'));
    EXPECT_FALSE(Shown(face, 'tfxC'));

    face->ExpandOptions();
    const struct {
        PaneIDT id;
        int32_t left;
    } expanded[] = {{'facM', 104}, {'enbC', 126}, {'tfxC', 143}, {'sSrc', 162}};
    for (const auto& e : expanded) {
        EXPECT_EQ(LeftOf(face, e.id), e.left) << std::hex << e.id;
        EXPECT_TRUE(Shown(face, e.id)) << std::hex << e.id;
    }

    CellBroadcasts said;
    face->AddListener(&said);
    Sub(face, 'enbC')->SimulateHotSpotClick(1);
    EXPECT_EQ(Actions(), 1);
    EXPECT_EQ(UndoText(), "&Undo Option Change");
    EXPECT_FALSE(Architect().IsNodeRendered(channel));
    EXPECT_TRUE(Architect().IsNodeRendered(kSphere));
    Sub(face, 'sSrc')->SimulateHotSpotClick(1);
    ASSERT_EQ(said.paths.size(), 1u);
    EXPECT_EQ(said.paths[0], channel);
    // Message 8 is not the face row's: its title, buttons and history stay as they are.
    const unsigned char stale[] = "\x05Stale";
    face->SetCellTitle(stale);
    const size_t heardBefore = said.messages.size();
    face->ListenToMessage(8, nullptr);
    Str255 title;
    face->GetCellTitle(title);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Stale");
    EXPECT_EQ(said.messages.size(), heardBefore);
    EXPECT_EQ(Actions(), 1);
    EXPECT_TRUE(Shown(face, 'facM'));

    // Expanding the channel moves its media to the row below.
    Sub(face, 'Flip')->SetValue(1);
    EXPECT_TRUE(Doc().IsNodeExpanded(channel));
    EXPECT_FALSE(Shown(face, 'facM'));
    EXPECT_EQ(said.messages.back(), MessageT('Flip'));

    int32_t off = 0;
    face->ListenToMessage('expD', &off);
    EXPECT_EQ(LeftOf(face, 'facM'), 160);
    EXPECT_EQ(LeftOf(face, 'enbC'), 182);
    EXPECT_FALSE(Shown(face, 'sSrc'));
}

TEST_F(TrackCellsTest, TabRowOnlyOpensAndCloses)
{
    auto* tab = MakeCell<CTransformCellView>(12110, {2, 1});
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetCellKind(), 1);
    CellBroadcasts said;
    tab->AddListener(&said);
    Sub(tab, 'Flip')->SetValue(1);
    EXPECT_TRUE(Doc().IsNodeExpanded({2, 1}));
    EXPECT_EQ(said.messages, std::vector<MessageT>{'Flip'});
    int32_t on = 1;
    tab->ListenToMessage('expD', &on);
    tab->ListenToMessage('enbC', nullptr);
    EXPECT_EQ(said.messages.size(), 1u);
    EXPECT_EQ(Actions(), 0);
}

TEST_F(TrackCellsTest, EveryButtonPictureIsThere)
{
    // Toggles show their icon plus their value, the shape menu 5003 + its item, the media button
    // 5049 + its item up to the tenth.
    std::vector<int> ids = {5003, 5004, 5005, 5006, 5007, 5008, 5020, 5021, 5022, 5023, 5024, 5025, 5030, 5031, 5032};
    for (int id = 5050; id <= 5059; ++id)
        ids.push_back(id);
    for (int id : ids) {
        EXPECT_NE(LoadIconA(GetResourceModule(), MAKEINTRESOURCEA(id)), nullptr) << id;
    }
}

TEST_F(TrackCellsTest, MissingControlRefusesTheRow)
{
    // A shape header whose media button is a plain bevel button.
    ViewStreamWriter w;
    w.Doppelganger('shpC').Object('view', ByteWriter().Pane('shpC', 200, 20, 0, 0).View(0, 0)).Begin();
    w.Object('capt', ByteWriter().Pane('Titl', 80, 12, 22, 5).PStr("x").I16(0)).End();
    try {
        std::unique_ptr<LPane> made(Read(w));
        FAIL();
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), int32_t('nilP'));
    }
}

}  // namespace
