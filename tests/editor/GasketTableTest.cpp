/*
 * Checks how the table pane with ID 'GkTb' on the page of view 3600 lays out panes in its cells,
 * and how a version caption dims its colour and reads itself from a stream. The table tests share
 * a fixture that builds the page afresh, then insert columns and rows, hand a pane to a cell and
 * place it there, and measure where it landed. The caption tests need no page: one calls a static
 * function, the other reads a pane from bytes it writes itself.
 */
#include "ControlsFixture.h"
#include "editor/app/EditorClassRegistry.h"
#include "editor/params/CGasketTable.h"
#include "editor/params/CVersCaption.h"
#include <memory>

namespace {

class GasketTableTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        RegisterEditorClasses();
        // The reader makes panes by their registered class, so registration has to come first or
        // the table would not be found below.
        page.reset(UReanimator::CreateView(3600, window.get(), window.get()));
        auto* view = dynamic_cast<LView*>(page.get());
        ASSERT_NE(view, nullptr);
        table = dynamic_cast<CGasketTable*>(view->FindPaneByID('GkTb'));
        ASSERT_NE(table, nullptr);
    }
    void TearDown() override
    {
        // The page was created with the window as its parent, so it goes before the base fixture
        // is torn down; `table` points into it and is invalid from here on.
        page.reset();
        ControlsTest::TearDown();
        URegistrar::DisposeClasses();
    }
    LPane* NewRow(int16_t height)
    {
        SPaneInfo info;
        info.paneID = PaneIDT_Undefined;
        info.width = 342;
        info.height = height;
        return new LPane(info);
    }
    // The pane's place in the table's image.
    static SPoint32 PlaceOf(LPane* pane, CGasketTable* table)
    {
        // Frame and image origin are both in port coordinates, so their difference does not depend
        // on the scroll position.
        Rect frame;
        pane->CalcPortFrameRect(frame);
        SPoint32 image;
        table->GetImageLocation(image);
        return SPoint32{frame.left - image.h, frame.top - image.v};
    }

    std::unique_ptr<LPane> page;
    CGasketTable* table = nullptr;
};

}  // namespace

TEST_F(GasketTableTest, ThePluginPagesTablePlacesRowsInItsColumnEvery22Pixels)
{
    EXPECT_EQ(page->GetPaneID(), PaneIDT('Gask'));
    EXPECT_EQ(table->GetColumnWidth(), 384);
    EXPECT_EQ(table->GetRowHeight(), 22);
    SPoint32 unit;
    table->GetScrollUnit(unit);
    EXPECT_EQ(unit.h, 5);
    EXPECT_EQ(unit.v, 5);

    table->InsertCols(1, 0);
    table->InsertRows(3, 0);
    LPane* row = NewRow(22);
    // Cells are given as row, then column, counted from 1: two rows of 22 lie above row 3, so its
    // top is at 44.
    const STableCell third(3, 1);
    table->SetCellPane(third, row);
    table->PlacePaneInCell(row, third);
    EXPECT_EQ(row->GetSuperView(), table);
    EXPECT_EQ(table->GetCellPane(third), row);
    const SPoint32 place = PlaceOf(row, table);
    EXPECT_EQ(place.h, 0);
    EXPECT_EQ(place.v, 2 * 22);
    int32_t left, top, right, bottom;
    table->GetImageCellBounds(third, left, top, right, bottom);
    EXPECT_EQ(right - left, 384);
    EXPECT_EQ(bottom - top, 22);

    STableCell found;
    EXPECT_TRUE(table->FindCellOfPane(found, row));
    EXPECT_EQ(found, third);
    std::unique_ptr<LPane> stray(NewRow(22));
    EXPECT_FALSE(table->FindCellOfPane(found, stray.get()));
    // A failed search leaves the caller's cell as it was.
    EXPECT_EQ(found, third);

    // Cells outside the table take and give nothing.
    EXPECT_EQ(table->GetCellPane(STableCell(4, 1)), nullptr);
    table->SetCellPane(STableCell(1, 2), stray.get());
    EXPECT_EQ(stray->GetSuperView(), nullptr);
}

TEST_F(GasketTableTest, ATallerRowPushesTheRowsBelowDown)
{
    table->InsertCols(1, 0);
    table->InsertRows(2, 0);
    // Only row 1 grows, so row 2 starts at 70 instead of 22.
    table->SetRowHeight(70, 1, 1);
    LPane* second = NewRow(28);
    table->SetCellPane(STableCell(2, 1), second);
    table->PlacePaneInCell(second, STableCell(2, 1));
    EXPECT_EQ(PlaceOf(second, table).v, 70);
}

TEST(VersCaption, AnInactiveCaptionDrawsHalfwayToWhite)
{
    const struct {
        RGBColor colour;
        RGBColor dimmed;
    } cases[] = {
        {{0, 0, 0}, {32767, 32767, 32767}},
        {{0xFFFF, 0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF, 0xFFFF}},
        {{0x1000, 0x8000, 0xFFFE}, {0x87FF, 0xBFFF, 0xFFFE}},
    };
    for (const auto& c : cases) {
        // Each channel is averaged with 65535 and truncated: 0x8000 gives (32768 + 65535) / 2 =
        // 49151, or 0xBFFF.
        const RGBColor dimmed = CVersCaption::DimmedColor(c.colour);
        EXPECT_EQ(dimmed.red, c.dimmed.red);
        EXPECT_EQ(dimmed.green, c.dimmed.green);
        EXPECT_EQ(dimmed.blue, c.dimmed.blue);
    }
}

TEST(VersCaption, ReadsItsTwoFlagsAfterTheCaption)
{
    ByteWriter data;
    // The flags differ, so reading them in the wrong order would show.
    data.Pane('Vers', 80, 14, 0, 0).PStr("1.0").I16(12000).U8(1).U8(0);
    ViewStreamWriter w;
    w.Object('VCpt', data);
    LDataStream stream = w.Finish();
    URegistrar::Register<CVersCaption>();
    std::unique_ptr<LPane> made(UReanimator::ReadObjects(&stream));
    auto* caption = dynamic_cast<CVersCaption*>(made.get());
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetFlagA(), 1);
    EXPECT_EQ(caption->GetFlagB(), 0);
    // The number does not come from the stream; it stays 0 until set.
    EXPECT_EQ(caption->GetNumber(), 0);
    caption->SetNumber(7);
    EXPECT_EQ(caption->GetNumber(), 7);
    URegistrar::DisposeClasses();
}
