// The mask and media rows and the media popup button: the popup's items for the host's video
// inputs and the media change it posts, and the rows' buttons with the options on and off.
#include "editor/controls/CBevelButton.h"
#include "editor/timeline/CMaskControlView.h"
#include "editor/timeline/CMediaBevelButton.h"
#include "editor/timeline/CMediaControlView.h"
#include "engine/HostMedia.h"
#include "engine/MediaNode.h"
#include "engine/SolidColorMedia.h"
#include "tests/editor/RowCellFixture.h"

namespace {

const NodePath kChannel = {2, 1}, kMedia = {2, 1, 1};

class MaskMediaCellsTest : public RowCellFixture {
protected:
    void SetUp() override
    {
        RowCellFixture::SetUp();
        MakeFixtureEffect();
    }
    void ShowMedia(BaseMedia* media) { Node(kMedia)->GetMediaNode()->SetMedia(media); }
    std::string ItemText(CBevelButton* button, int16_t item)
    {
        Str255 text;
        button->GetMenuItemText(item, text);
        return std::string(reinterpret_cast<char*>(text + 1), text[0]);
    }
    int MarkedItem(CBevelButton* button)
    {
        int marked = 0;
        for (int16_t item = 1; item <= button->CountMenuItems(); ++item) {
            int16_t mark = 0;
            GetItemMark(button->GetMacMenuH(), item, &mark);
            if (mark != 0)
                marked = marked == 0 ? item : -1;
        }
        return marked;
    }
};

TEST_F(MaskMediaCellsTest, MediaPopupListsTheHostInputs)
{
    ShowMedia(new HostMedia(*context, 1, BaseMedia::kUseAlpha));
    auto* cell = MakeCell<CMediaControlView>(12190, kMedia);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetCellKind(), 9);
    auto* button = Sub<CMediaBevelButton>(cell, 'facM');
    // The test host has two inputs: the three kinds of menu 1130, then one item each.
    ASSERT_EQ(button->CountMenuItems(), 5);
    EXPECT_EQ(ItemText(button, 1), "Movie File...");
    EXPECT_EQ(ItemText(button, 4), "Video 1");
    EXPECT_EQ(ItemText(button, 5), "Video 2");
    // Input 1 (from 0) is item 4 + 1.
    EXPECT_EQ(button->GetCurrentMenuItem(), 5);
    EXPECT_EQ(button->GetValue(), 5);
    EXPECT_EQ(MarkedItem(button), 5);

    // The input it already shows: nothing to undo.
    Press(button, 4);
    EXPECT_EQ(undoer->CountActions(), 0);
    // The other input: one media change, and the popup follows.
    Press(button, 3);
    EXPECT_EQ(undoer->CountActions(), 1);
    EXPECT_EQ(UndoText(), "&Undo Change Media");
    EXPECT_EQ(Node(kMedia)->GetMediaNode()->GetMedia()->GetMediaType(), 3);
    EXPECT_EQ(button->GetCurrentMenuItem(), 4);
    EXPECT_EQ(MarkedItem(button), 4);

    // Media changed elsewhere: message 13 marks its item.
    ShowMedia(new SolidColorMedia(*context, 0xFF102030u));
    cell->ListenToMessage(13, nullptr);
    EXPECT_EQ(button->GetCurrentMenuItem(), 3);
    EXPECT_EQ(MarkedItem(button), 3);
    // Binding again does not list the inputs twice.
    button->SetMediaNode(document.get(), cell);
    EXPECT_EQ(button->CountMenuItems(), 5);
}

TEST_F(MaskMediaCellsTest, OptionsMoveTheMaskAndMediaButtons)
{
    auto* media = MakeCell<CMediaControlView>(12190, kMedia);
    auto* mask = MakeCell<CMaskControlView>(12180, kChannel);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->GetCellKind(), 8);
    int32_t on = 1, off = 0;
    for (CBaseControlView* cell : {static_cast<CBaseControlView*>(media), static_cast<CBaseControlView*>(mask)})
        cell->ListenToMessage('expD', &on);
    EXPECT_EQ(LeftOf(media, 'facM'), 160 - 56);
    EXPECT_EQ(LeftOf(media, 'enbC'), 182 - 56);
    EXPECT_EQ(LeftOf(mask, 'enbC'), 182 - 56);
    EXPECT_TRUE(Shown(media, 'sSrc'));
    EXPECT_TRUE(Shown(mask, 'sSrc'));
    for (CBaseControlView* cell : {static_cast<CBaseControlView*>(media), static_cast<CBaseControlView*>(mask)})
        cell->ListenToMessage('expD', &off);
    EXPECT_EQ(LeftOf(media, 'facM'), 160);
    EXPECT_EQ(LeftOf(mask, 'enbC'), 182);
    EXPECT_FALSE(Shown(mask, 'sSrc'));

    // The render toggle of a mask row is an undo step on its own node.
    Sub(mask, 'enbC')->SimulateHotSpotClick(1);
    EXPECT_EQ(undoer->CountActions(), 1);
    EXPECT_FALSE(Architect().IsNodeRendered(kChannel));
}

}  // namespace
