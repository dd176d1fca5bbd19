// The row bases: a left cell bound to a node of the fixture effect, its hit parts, selection and
// title, and its background drawn in an offscreen port; the plain track view's palette and its
// answers to the window's messages.
#include "editor/timeline/CBaseControlView.h"
#include "editor/timeline/CBaseTrackView.h"
#include "editor/timeline/CFilterTrackView.h"
#include "editor/timeline/CParamTrackView.h"
#include "editor/timeline/CShapeTrackView.h"
#include "framework/LCaption.h"
#include "tests/editor/ControlsFixture.h"
#include "tests/editor/TimelineFixture.h"

namespace {

class TestCell : public CBaseControlView {
public:
    enum : uint32_t { class_ID = 'tCel' };
    explicit TestCell(LStream* stream) : CBaseControlView(stream) {}
    int32_t GetCellKind() override { return 2; }
    using CBaseControlView::DrawSelf;
    using CBaseControlView::ClickSelf;
};

class TestParamCell : public CBaseParamCellView {
public:
    enum : uint32_t { class_ID = 'tPar' };
    explicit TestParamCell(LStream* stream) : CBaseParamCellView(stream) {}
    int32_t GetCellKind() override { return 4; }
    using CBaseParamCellView::DrawSelf;
};

class CellViewsTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        URegistrar::Register<TestCell>();
        URegistrar::Register<TestParamCell>();
        URegistrar::Register<LCaption>();
        MakeFixtureEffect();
    }
    void TearDown() override
    {
        cells.clear();  // before the window that holds them
        TimelineFixture::TearDown();
    }
    // A 200 x 22 row with its title at (22, 3) and a triangle pane 'Flip' at (4, 4).
    template <typename T>
    T* MakeCell(bool withTitle = true)
    {
        ViewStreamWriter w;
        w.Object(T::class_ID, ByteWriter().Pane('cell', 200, 22, 0, 0).View(0, 0, 16, 16)).Begin();
        if (withTitle)
            w.Object('capt', ByteWriter().Pane('Titl', 100, 14, 22, 3).PStr("Name").I16(0));
        w.Object('pane', ByteWriter().Pane('Flip', 12, 12, 4, 4)).End();
        LPane* made = Read(w);
        cells.emplace_back(made);
        return dynamic_cast<T*>(made);
    }
    std::vector<std::unique_ptr<LPane>> cells;
};

TEST_F(CellViewsTest, FreshCellKnowsNothing)
{
    TestCell* cell = MakeCell<TestCell>();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetDepth(), -1);
    EXPECT_FALSE(cell->IsSelected());
    EXPECT_FALSE(cell->IsSelectable());
    EXPECT_EQ(cell->FindHitPart(Point{10, 50}), hitPart_Ignore);
    EXPECT_EQ(cell->GetRequestedHeight(), -1);
    cell->SetSelected(true, true);
    EXPECT_TRUE(spy.heard.empty());
}

TEST_F(CellViewsTest, MissingTitleRefusesTheRow)
{
    ViewStreamWriter w;
    w.Object('tCel', ByteWriter().Pane('cell', 200, 22, 0, 0).View(0, 0));
    try {
        std::unique_ptr<LPane> made(Read(w));
        FAIL();
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), int32_t('nilP'));
    }
}

TEST_F(CellViewsTest, SelectionHitPartsAndTitle)
{
    TestCell* cell = MakeCell<TestCell>();
    cell->SetNodePath({2, 1});
    cell->SetRenderTree(document.get());
    EXPECT_EQ(cell->GetDepth(), 2);

    // Quietly: the flag without message 12.
    cell->SetSelected(true, false);
    EXPECT_TRUE(cell->IsSelected());
    EXPECT_EQ(spy.CountOf(msg_NodeSelectionChanged), 0);
    cell->SetSelected(false, true);
    EXPECT_EQ(spy.CountOf(msg_NodeSelectionChanged), 1);

    // A channel row is not selected while its track is, but lies in a selected branch.
    Doc().SelectNode({2}, true, false);
    EXPECT_FALSE(cell->IsSelected());
    EXPECT_TRUE(cell->IsInSelectedBranch());
    Doc().DeselectAll(false);
    EXPECT_FALSE(cell->IsInSelectedBranch());

    window->Show();  // hidden panes are never hit
    Rect frame;
    cell->CalcPortFrameRect(frame);
    const int16_t top = frame.top, left = frame.left;
    EXPECT_EQ(cell->FindHitPart(Point{int16_t(top + 6), int16_t(left + 6)}), hitPart_Subpane);  // triangle
    const uint8_t selectable = Doc().IsNodeSelectableAt({2, 1}) ? hitPart_Select : hitPart_Ignore;
    EXPECT_EQ(cell->FindHitPart(Point{int16_t(top + 6), int16_t(left + 40)}), selectable);  // title
    EXPECT_EQ(cell->FindHitPart(Point{int16_t(top + 20), int16_t(left + 190)}), selectable);

    const unsigned char sphere[] = "\x06Sphere";
    cell->SetCellTitle(sphere);
    Str255 title;
    StringPtr got = cell->GetCellTitle(title);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got + 1), got[0]), "Sphere");

    HeardMessages heard;
    cell->AddListener(&heard);
    SMouseDownEvent press = {};
    cell->ClickSelf(press);
    ASSERT_EQ(heard.messages.size(), 1u);
    EXPECT_EQ(heard.messages[0], std::make_pair(MessageT('TofD'), int32_t(-1)));
}

TEST_F(CellViewsTest, RowBackgroundIsIndentedAndBevelled)
{
    TestCell* cell = MakeCell<TestCell>();
    cell->SetNodePath({1, 2, 1});  // the document resolves it; the drawing needs only the depth
    cell->SetRenderTree(document.get());
    cell->Show();
    DibSurface& s = BeginDrawing();
    cell->DrawSelf();
    // Depth 3: a strip 12 x 2 - 2 = 22 wide, its dark separator at x = 21 (rows 1 ... 19).
    EXPECT_EQ(s.Pixel(5, 10), Shown(43908, 43908, 43908));
    EXPECT_EQ(s.Pixel(20, 10), Shown(43908, 43908, 43908));
    EXPECT_EQ(s.Pixel(21, 10), Shown(31456, 31456, 31456));
    EXPECT_EQ(s.Pixel(21, 0), Shown(43908, 43908, 43908));
    // The body from x = 22: 0.75 grey, a 0.87 top edge and a dark bottom edge.
    EXPECT_EQ(s.Pixel(22, 10), Shown(49151, 49151, 49151));
    EXPECT_EQ(s.Pixel(150, 0), Shown(57015, 57015, 57015));
    EXPECT_EQ(s.Pixel(150, 21), Shown(31456, 31456, 31456));

    Doc().SelectNode({3}, true, false);
    cell->SetNodePath({3});
    DibSurface& selected = BeginDrawing();
    cell->DrawSelf();
    // Depth 1 has no strip; the selected body and top edge are blue.
    EXPECT_EQ(selected.Pixel(2, 10), Shown(41942, 47185, 57670));
    EXPECT_EQ(selected.Pixel(150, 0), Shown(53738, 57670, 65535));
    RGBColor fill;
    EXPECT_EQ(cell->GetFillColor(fill)->blue, 57670);

    TestParamCell* param = MakeCell<TestParamCell>();
    param->SetNodePath({1});
    param->SetRenderTree(document.get());
    Doc().DeselectAll(false);
    BeginDrawing();
    param->DrawSelf();
    EXPECT_EQ(surface->Pixel(150, 10), Shown(55049, 55049, 55049));
    EXPECT_EQ(surface->Pixel(150, 0), Shown(65535, 65535, 65535));
}

TEST_F(CellViewsTest, PlainTrackViewPaletteAndMessages)
{
    CBaseTrackView view(counter.get(), {1}, document.get());
    const CBaseTrackView::Palette& p = view.GetPalette();
    EXPECT_EQ(p.background.red, 14417);
    EXPECT_EQ(p.background.green, 29490);
    EXPECT_EQ(p.background.blue, 38010);
    EXPECT_EQ(p.outerBarDark.green, 26214);
    EXPECT_EQ(p.selectedBar.blue, 62965);
    EXPECT_EQ(p.selectedBarDark.red, 12079);
    EXPECT_EQ(view.GetCellKind(), 1);
    EXPECT_EQ(view.FindHitPart(Point{5, 5}), hitPart_Ignore);

    view.ResizeFrameTo(100, 20, false);
    uint16_t width = 640;
    view.ListenToMessage('tvwC', &width);
    SDimension16 size;
    view.GetFrameSize(size);
    EXPECT_EQ(size.width, 640);
    EXPECT_EQ(size.height, 20);
}

// The three keyframe rows' bars as the views hold them: each float channel times 65535 truncated,
// the selected body with 0.5 more saturation and 56 levels more lightness, the selected dark edge
// with 0.2 less saturation (worked in 8-bit HSL by hand).
TEST_F(CellViewsTest, KeyFrameRowPalettes)
{
    struct Colour {
        uint16_t r, g, b;
    };
    struct Case {
        const char* what;
        std::unique_ptr<CBaseTrackView> view;
        Colour bar, light, dark, selectedBar, selectedDark;
    } cases[] = {
        {"shape", std::make_unique<CShapeTrackView>(counter.get(), NodePath{2}, document.get()),
         {29490, 39976, 46529}, {46529, 53083, 57015}, {8519, 20971, 27524}, {41634, 54741, 62965},
         {12079, 19532, 23901}},
        {"filter", std::make_unique<CFilterTrackView>(counter.get(), NodePath{1}, document.get()),
         {30801, 49151, 51117}, {41942, 47840, 51117}, {16383, 19660, 24247}, {46003, 62708, 64507},
         {20046, 20046, 20046}},
        {"parameter", std::make_unique<CParamTrackView>(counter.get(), NodePath{2}, document.get()),
         {37354, 39976, 50461}, {50461, 52428, 58981}, {20971, 24903, 35388}, {52428, 54741, 63993},
         {26214, 27242, 29812}},
    };
    const auto expect = [](const RGBColor& c, Colour want, const std::string& what) {
        EXPECT_EQ(c.red, want.r) << what;
        EXPECT_EQ(c.green, want.g) << what;
        EXPECT_EQ(c.blue, want.b) << what;
    };
    for (const Case& c : cases) {
        const CBaseTrackView::Palette& p = c.view->GetPalette();
        expect(p.bar, c.bar, std::string(c.what) + " bar");
        expect(p.barLight, c.light, std::string(c.what) + " light edge");
        expect(p.barDark, c.dark, std::string(c.what) + " dark edge");
        expect(p.selectedBar, c.selectedBar, std::string(c.what) + " selected bar");
        expect(p.selectedBarDark, c.selectedDark, std::string(c.what) + " selected dark edge");
    }
}

}  // namespace
