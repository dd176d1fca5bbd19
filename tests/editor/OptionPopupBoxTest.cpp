/*
 * Builds the pop-up box from its view resource and checks that its value, its pop-up menu and the
 * visible panel stay in step. A value set by code must change all three without a broadcast, while
 * a change made through the menu's inner control must also send one message.
 */
#include "ControlsFixture.h"
#include "editor/app/EditorClassRegistry.h"
#include "editor/params/COptionPopupBoxView.h"
#include "framework/LGroupBoxes.h"
#include "framework/LMultiPanelView.h"
#include <memory>
#include <vector>

namespace {
class OptionPopupBoxTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // CreateView in the test makes the box by its registered class, so registration has to
        // come first.
        RegisterEditorClasses();
    }
    void TearDown() override
    {
        ControlsTest::TearDown();
        URegistrar::DisposeClasses();
    }
};

// Keeps messages in order with repeats, so a double broadcast shows up.
struct OptionLog : public LListener {
    std::vector<MessageT> heard;
    void ListenToMessage(MessageT message, void*) override { heard.push_back(message); }
};
}  // namespace

// The pixel chooser's pop-up box: a model set shows the panel quietly, a user's pick says 'oSet'.
TEST_F(OptionPopupBoxTest, AModelSetShowsThePanelQuietlyAndAPickSaysOSetOnce)
{
    std::unique_ptr<LPane> made(UReanimator::CreateView(3500, window.get(), window.get()));
    auto* pageView = dynamic_cast<LView*>(made.get());
    ASSERT_NE(pageView, nullptr);
    auto* box = dynamic_cast<COptionPopupBoxView*>(pageView->GetSubPaneAt(1));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetUserCon(), 10000);
    LMultiPanelView* panels = box->GetPanels();
    ASSERT_EQ(panels->CountPanels(), 14);
    // Returns every visible panel, not just the first, so a panel left showing after a switch
    // fails the comparison.
    auto shown = [panels] {
        std::vector<int16_t> visible;
        for (int16_t i = 1; i <= panels->CountPanels(); ++i)
            if (panels->GetPanel(i) != nullptr && panels->GetPanel(i)->GetVisibleState() != 0)
                visible.push_back(i);
        return visible;
    };
    EXPECT_EQ(box->GetValue(), 0);
    EXPECT_EQ(shown(), std::vector<int16_t>{1});

    OptionLog log;
    box->AddListener(&log);
    // The box counts from 0, the menu and panels from 1: value 2 is item 3 and panel 3, and item 8
    // below is value 7.
    box->SetValue(2);
    EXPECT_EQ(box->GetValue(), 2);
    EXPECT_EQ(box->GetPopup()->GetValue(), 3);
    EXPECT_EQ(shown(), std::vector<int16_t>{3});
    EXPECT_TRUE(log.heard.empty());

    // The user picks the eighth item (Hue): its panel shows and the window hears of it once.
    box->GetPopup()->GetControlSubPane()->SetValue(8);
    EXPECT_EQ(box->GetValue(), 7);
    EXPECT_EQ(shown(), std::vector<int16_t>{8});
    EXPECT_EQ(log.heard, std::vector<MessageT>{'oSet'});
}
