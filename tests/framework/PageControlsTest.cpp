/*
 * Tests the controls that divide a window into pages: a view that swaps panels, a row of tabs, and
 * a commander group that moves the target on Tab. Controls are read from streams built in memory
 * and placed in a shown window. Tabs and panels know each other just through the message 'TABS',
 * whose parameter points to a 1-based index. The panel tests therefore send that message by hand,
 * and a later test connects the two through AddListener.
 */
#include "FrameworkFixture.h"
#include "framework/LMultiPanelView.h"
#include "framework/LPageController.h"
#include "framework/LTabGroup.h"
#include "framework/UFrameworkRegistrations.h"
#include "port/LException.h"
#include "tests/support/ViewStreamWriter.h"
#include <memory>
#include <utility>
#include <vector>

namespace {

struct Heard : public LListener {
    std::vector<std::pair<MessageT, int32_t>> messages;
    void ListenToMessage(MessageT message, void* parameter) override
    {
        // Copies the number at once, since the parameter is a pointer that may not outlive the
        // call; -1 stands for a message without one.
        messages.emplace_back(message, parameter != nullptr ? *static_cast<int32_t*>(parameter) : -1);
    }
};

class PageControlsTest : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        RegisterFrameworkClasses();
        URegistrar::Register<LPageController>();
        URegistrar::Register<LTabGroup>();
        window.reset(LWindow::CreateWindow(128, nullptr));
        window->Show();
    }
    void TearDown() override
    {
        window.reset();
        // The current target is global, so it is cleared lest one test's target carry over into
        // the next.
        LCommander::SwitchTarget(nullptr);
        FrameworkTest::TearDown();
    }
    // Writes a single object under classId and lets the registry build it, with the window as
    // default view and commander for that time alone. An object of another class fails the
    // expectation and comes back as null, so callers check the result before using it.
    template <typename T>
    T* Make(uint32_t classId, const ByteWriter& data)
    {
        ViewStreamWriter w;
        w.Object(classId, data);
        LDataStream stream = w.Finish();
        LView::SetDefaultView(window.get());
        LCommander::SetDefaultCommander(window.get());
        LPane* made = UReanimator::ReadObjects(&stream);
        LView::SetDefaultView(nullptr);
        LCommander::SetDefaultCommander(nullptr);
        auto* typed = dynamic_cast<T*>(made);
        EXPECT_NE(typed, nullptr);
        return typed;
    }
    LMultiPanelView* MakePanels(std::vector<int16_t> panels, int16_t initial, bool listenToSuperView = false)
    {
        ByteWriter data;
        // The count comes before the resource ids, and the initial panel follows them as a 1-based
        // index into that list, not as a resource id.
        data.Pane('MPVW', 200, 100, 0, 0).View(200, 100).I16(int32_t(panels.size()));
        for (int16_t id : panels)
            data.I16(id);
        data.I16(initial).I32('TABS').U8(listenToSuperView);
        return Make<LMultiPanelView>('mpvw', data);
    }
    // titles is the id of a title list and selected a 1-based page. 'TABS' serves both as the pane
    // id and as the message sent when the value changes.
    LPageController* MakeTabs(int16_t titles, int16_t selected)
    {
        ByteWriter data;
        data.Pane('TABS', 300, 35, 0, 0).View(300, 35).I16(12000).I32('TABS').I16(titles).I16(selected);
        data.Colour(0xFFFF, 0xFFFF, 0xFFFF).Colour(0xBBBB, 0xBBBB, 0xBBBB).Colour(0, 0x3333, 0xFFFF).U8(0);
        return Make<LPageController>('pctl', data);
    }

    std::unique_ptr<LWindow> window;
};

}  // namespace

TEST_F(PageControlsTest, PanelsAreMadeWhenFirstShownAndKeptHiddenAfterwards)
{
    LMultiPanelView* panels = MakePanels({7001, 7002}, 1);
    ASSERT_NE(panels, nullptr);
    ASSERT_EQ(panels->CountPanels(), 2);
    LView* first = panels->GetPanel(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPaneID(), PaneIDT('Pnl1'));
    EXPECT_TRUE(first->IsVisible());
    // The second entry is listed but has no view until something switches to it.
    EXPECT_EQ(panels->GetPanel(2), nullptr);

    // The switch message carries the panel as an int32, as a tab control's value does.
    int32_t chosen = 2;
    panels->ListenToMessage('TABS', &chosen);
    LView* second = panels->GetPanel(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetPaneID(), PaneIDT('Pnl2'));
    EXPECT_TRUE(second->IsVisible());
    EXPECT_FALSE(first->IsVisible());
    EXPECT_EQ(panels->GetCurrentPanel(), second);

    chosen = 1;
    panels->ListenToMessage('TABS', &chosen);
    EXPECT_EQ(panels->GetPanel(1), first);  // shown again as it was, not made anew
    EXPECT_TRUE(first->IsVisible());
    EXPECT_FALSE(second->IsVisible());
    panels->ListenToMessage('Othr', &chosen);
    EXPECT_EQ(panels->GetCurrentIndex(), 1);
}

TEST_F(PageControlsTest, AllPanelsCanBeMadeAtOnceAndTakenOutAgain)
{
    LMultiPanelView* panels = MakePanels({7001, 7002, 7001}, 2);
    ASSERT_NE(panels, nullptr);
    // Fills in the missing views without changing the current panel, so the second stays the
    // visible one.
    panels->CreateAllPanels();
    for (int16_t i = 1; i <= 3; ++i) {
        ASSERT_NE(panels->GetPanel(i), nullptr) << i;
        EXPECT_EQ(panels->GetPanel(i)->IsVisible(), i == 2) << i;
        EXPECT_EQ(panels->GetPanel(i)->GetSuperView(), panels) << i;
    }
    // Taking the current panel out leaves none current; the caller owns the view.
    std::unique_ptr<LView> removed(panels->RemovePanel(2));
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->GetSuperView(), nullptr);
    // The entry goes along with its view and the later one moves down: {7001, 7002, 7001} becomes
    // {7001, 7001}, which is why the panel added below is number 3.
    EXPECT_EQ(panels->CountPanels(), 2);
    EXPECT_EQ(panels->GetCurrentIndex(), 0);
    EXPECT_EQ(panels->GetCurrentPanel(), nullptr);
    EXPECT_EQ(panels->RemovePanel(5), nullptr);

    // Panels listed later start without a view; switching makes it.
    panels->AddPanel(7002);
    EXPECT_EQ(panels->GetPanelResID(3), 7002);
    EXPECT_EQ(panels->GetPanel(3), nullptr);
    panels->SwitchToPanel(3);
    ASSERT_NE(panels->GetPanel(3), nullptr);
    EXPECT_EQ(panels->GetPanel(3)->GetPaneID(), PaneIDT('Pnl2'));
    // Switching away with deletion forgets the old view.
    panels->SwitchToPanel(1, true);
    // Deletion drops the view but keeps the entry, so index 3 remains listed and merely has no
    // view again.
    EXPECT_EQ(panels->GetPanel(3), nullptr);
    EXPECT_EQ(panels->GetCurrentIndex(), 1);
    // An index past the end is not held to the last panel, as the tabs do with their value; it
    // leaves no panel current, which index 0 reports.
    panels->SwitchToPanel(9);
    EXPECT_EQ(panels->GetCurrentIndex(), 0);
}

TEST_F(PageControlsTest, AMissingPanelResourceThrowsAndTheListStays)
{
    LMultiPanelView* panels = MakePanels({7001, 7999}, 1);
    ASSERT_NE(panels, nullptr);
    // The view is made during the switch, so the exception comes from here and not from building
    // the list. The entry stays, still without a view.
    EXPECT_THROW(panels->SwitchToPanel(2), LException);
    EXPECT_EQ(panels->CountPanels(), 2);
    EXPECT_EQ(panels->GetPanel(2), nullptr);
}

TEST_F(PageControlsTest, ThePageControllerTakesItsTitlesAndBroadcastsOnlyChanges)
{
    LPageController* tabs = MakeTabs(7000, 1);
    ASSERT_NE(tabs, nullptr);
    Heard heard;
    tabs->AddListener(&heard);
    ASSERT_EQ(tabs->CountPages(), 3);
    Str255 title;
    tabs->GetPageTitle(2, title);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Second");
    // A page number past the last gives an empty title, a length byte of 0, instead of stale text
    // from the previous call.
    EXPECT_EQ(tabs->GetPageTitle(4, title)[0], 0);
    EXPECT_EQ(tabs->GetValue(), 1);

    tabs->SetValue(3);
    tabs->SetValue(3);
    tabs->SetValue(9);  // held to the last page, which is already chosen
    // Three calls, one message: 1 to 3 is a change, 3 to 3 is not, and 9 becomes 3 again.
    EXPECT_EQ(heard.messages, (std::vector<std::pair<MessageT, int32_t>>{{'TABS', 3}}));

    // A click chooses the tab under it; the tabs stand side by side from the left.
    Rect second;
    tabs->CalcPageRect(2, second);
    Rect first;
    tabs->CalcPageRect(1, first);
    EXPECT_EQ(second.left, first.right);
    EXPECT_GT(second.right, second.left);
    SMouseDownEvent click = {};
    // Point takes the vertical coordinate first, so top comes before left. The small offsets put
    // the click just inside the second tab.
    click.whereLocal = Point{int16_t(second.top + 5), int16_t(second.left + 2)};
    tabs->ClickSelf(click);
    EXPECT_EQ(tabs->GetValue(), 2);
    EXPECT_EQ(heard.messages.back(), (std::pair<MessageT, int32_t>{'TABS', 2}));

    heard.messages.clear();
    tabs->RemoveAllPages();
    EXPECT_EQ(tabs->CountPages(), 0);
    EXPECT_EQ(tabs->GetValue(), 0);
    // Emptying the control takes the value from 2 to 0 without a broadcast, so listeners are not
    // told of a page 0.
    EXPECT_TRUE(heard.messages.empty());
    tabs->AddPageTitles(7999);  // no such list: no pages
    EXPECT_EQ(tabs->CountPages(), 0);
    // The first byte is the length of "Media". The hex escape ends there because M is not a hex
    // digit; a title starting with A to F would be drawn into it.
    const unsigned char name[] = "\x05Media";
    tabs->AddPage(name);
    EXPECT_EQ(tabs->CountPages(), 1);
    // The first page added to an empty control becomes the chosen one.
    EXPECT_EQ(tabs->GetValue(), 1);
}

TEST_F(PageControlsTest, APageControllerTellsItsPanelsWhichToShow)
{
    LMultiPanelView* panels = MakePanels({7001, 7002}, 1);
    LPageController* tabs = MakeTabs(7000, 1);
    ASSERT_NE(panels, nullptr);
    ASSERT_NE(tabs, nullptr);
    // Listening has to be set up before the value changes, as the panels learn of the switch from
    // the broadcast alone.
    tabs->AddListener(panels);
    tabs->SetValue(2);
    EXPECT_EQ(panels->GetCurrentIndex(), 2);
    ASSERT_NE(panels->GetCurrentPanel(), nullptr);
    EXPECT_EQ(panels->GetCurrentPanel()->GetPaneID(), PaneIDT('Pnl2'));
}

namespace {
class Field : public LCommander {
public:
    explicit Field(LCommander* super) : LCommander(super) {}
};
}  // namespace

TEST_F(PageControlsTest, TabMovesTheTargetRoundTheGroup)
{
    ByteWriter data;
    data.Pane('TbGp', 200, 100, 0, 0).View(200, 100);
    LTabGroup* group = Make<LTabGroup>('tabg', data);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetSuperCommander(), window.get());
    // The group rotates in the order its members were constructed, so these declarations fix the
    // sequence a, b, c.
    Field a(group), b(group), c(group);
    ASSERT_TRUE(LCommander::SwitchTarget(&a));
    EventRecord tab = {};
    tab.message = WM_CHAR;
    tab.wParam = '\t';
    EXPECT_TRUE(group->HandleKeyPress(tab));
    EXPECT_EQ(LCommander::GetTarget(), &b);
    // false goes forward and true backward, wrapping at both ends: b to c, c to a, then back from
    // a to c.
    EXPECT_TRUE(group->RotateTarget(false));
    EXPECT_EQ(LCommander::GetTarget(), &c);
    EXPECT_TRUE(group->RotateTarget(false));
    EXPECT_EQ(LCommander::GetTarget(), &a);
    EXPECT_TRUE(group->RotateTarget(true));
    EXPECT_EQ(LCommander::GetTarget(), &c);
    // The fields are locals and die before the group and window do, so the target is moved off
    // them first.
    LCommander::SwitchTarget(window.get());
}
