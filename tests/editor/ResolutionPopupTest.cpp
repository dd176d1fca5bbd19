// The resolution popup's limits: which scales the window's width and the duration leave, where the
// current item goes, and which scale is applied, with a stand-in for the timeline window.
#include "ControlsFixture.h"
#include "editor/controls/CBevelButton.h"
#include "editor/controls/CBevelButtonImp.h"
#include "editor/curves/CTickCounter.h"
#include "editor/timeline/ResolutionPopupLimits.h"
#include "port/Menus.h"
#include <set>

namespace {

// The window as the limits see it: a track table of width W, a duration D, the fit mode, and the
// scales it was told to apply.
class WindowStandIn : public ResolutionScaleOwner {
public:
    explicit WindowStandIn(CBevelButton* p) : popup(p) {}
    int32_t GetDurationFrames() override { return duration; }
    float GetFitPixelsPerFrame() override { return float(uint32_t(width - 16)) / float(duration); }
    bool IsFitToWidth() override { return fit; }
    float GetResolutionPixelsPerFrame() override
    {
        return CTickCounter::PixelsPerFrameForCommand(popup->CommandForMenuItem(popup->GetCurrentMenuItem()), 30.0f);
    }
    void SetPixelsPerFrame(float p) override { applied.push_back(p); }

    CBevelButton* popup;
    int32_t width = 790;
    int32_t duration = 150;
    bool fit = false;
    std::vector<float> applied;
};

class ResolutionPopupTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        URegistrar::Register<CBevelButton>();
        URegistrar::Register<CBevelButtonImp>();
        // 'resC' as the window's resource has it: menu 12002, text, item 1, following its value
        // with a popup arrow.
        ByteWriter data;
        data.Pane('resC', 89, 16, 0, 300).Control('resM', 12002, 0, 0).Imp(0, 0, "");
        data.I16(0).I16(0).I16(0).I16(0).I16(1);
        data.U8(1).U8(1).U8(0).Colour(0xBFFF, 0xBFFF, 0xBFFF);
        popup = Make<CBevelButton>('Bbev', data);
        heard.reset(new HeardMessages);
        popup->AddListener(heard.get());
    }
    void TearDown() override
    {
        delete popup;
        ControlsTest::TearDown();
    }
    std::set<int> DisabledItems() const
    {
        std::set<int> out;
        HMENU items = GetSubMenu(popup->GetMacMenuH(), 0);
        for (int item = 1; item <= 9; ++item)
            if (GetMenuState(items, UINT(item - 1), MF_BYPOSITION) & MF_GRAYED)
                out.insert(item);
        return out;
    }
    int MarkedItem() const
    {
        int marked = 0;
        for (int16_t item = 1; item <= 9; ++item) {
            int16_t mark = 0;
            GetItemMark(popup->GetMacMenuH(), item, &mark);
            if (mark != 0)
                marked = item;
        }
        return marked;
    }
    CBevelButton* popup = nullptr;
    std::unique_ptr<HeardMessages> heard;
};

TEST_F(ResolutionPopupTest, ItemScalesAsTheLimitsCountThem)
{
    const float expected[] = {0, 16, 8, 4, 2, 1, 0.5f, 0.25f, 0.125f, 0.025f, 0};
    for (int16_t item = 0; item <= 10; ++item)
        EXPECT_FLOAT_EQ(ResolutionPopupLimits::ItemPixelsPerFrame(item), expected[item]) << item;
}

TEST_F(ResolutionPopupTest, WidthAndDurationLimitTheItems)
{
    // Worked by hand: F = (W - 16) / D; an item is too coarse when its scale is below F, too wide
    // when D x its scale exceeds 16368.
    const struct Case {
        int32_t width, duration;
        int16_t current;
        std::set<int> disabled;
        int16_t after;
        float applied;
    } cases[] = {
        // F = 5.16: items 3 ... 9 too coarse.
        {790, 150, 5, {3, 4, 5, 6, 7, 8, 9}, 2, 8.0f},
        // F = 0.086: item 9 too coarse; 9000 x 2 = 18000 > 16368, so 1 ... 4 too wide.
        {790, 9000, 1, {1, 2, 3, 4, 9}, 5, 1.0f},
        // 40000 x 0.5 = 20000 > 16368 but 40000 x 0.25 = 10000 is not.
        {790, 40000, 1, {1, 2, 3, 4, 5, 6}, 7, 0.25f},
        // 32737 x 0.5 just above the limit; 32736 x 0.5 = 16368 just within.
        {790, 32737, 9, {1, 2, 3, 4, 5, 6}, 9, 0.025f},
        {790, 32736, 6, {1, 2, 3, 4, 5}, 6, 0.5f},
        // 1023 x 16 = 16368 fits, 1024 x 16 does not.
        {30, 1023, 1, {}, 1, 16.0f},
        {30, 1024, 1, {1}, 2, 8.0f},
        // F = 0.014: every item passes both tests and the current one stays.
        {30, 1000, 4, {}, 4, 2.0f},
        // No current item: the finest allowed one.
        {30, 1000, 0, {}, 9, 0.025f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.duration << " from item " << c.current);
        if (c.current > 0)
            popup->SetMenuItem(c.current, false);
        else {
            popup->SetMenuItem(3, false);
            popup->SetValue(0);
            CheckItem(popup->GetMacMenuH(), 3, false);
        }
        ASSERT_EQ(popup->GetCurrentMenuItem(), c.current);
        heard->messages.clear();
        WindowStandIn owner(popup);
        owner.width = c.width;
        owner.duration = c.duration;
        ResolutionPopupLimits::UpdateResolutionPopup(*popup, owner);
        EXPECT_EQ(DisabledItems(), c.disabled);
        EXPECT_EQ(popup->GetCurrentMenuItem(), c.after);
        EXPECT_EQ(popup->GetValue(), c.after);
        EXPECT_EQ(MarkedItem(), c.after);
        ASSERT_FALSE(owner.applied.empty());
        EXPECT_FLOAT_EQ(owner.applied.back(), c.applied);
        // Clamping moves the item quietly: the window hears no 'resM' of its own making.
        EXPECT_TRUE(heard->messages.empty());
    }
}

TEST_F(ResolutionPopupTest, FitModeKeepsTheFitScaleAndShowsTheNearestItem)
{
    WindowStandIn owner(popup);
    owner.fit = true;
    owner.duration = 1100;
    owner.width = 1000;
    ResolutionPopupLimits::UpdateResolutionPopup(*popup, owner);
    // A resize to 786: F = 770 / 1100 = 0.7. "1 Frame" would be 17600 pixels wide and the
    // fractions of a frame are coarser than the fit; the popup shows "15 Frames" (1 pixel a
    // frame), the item nearest to the fit, but the scale stays the fit.
    owner.width = 786;
    owner.applied.clear();
    ResolutionPopupLimits::UpdateResolutionPopup(*popup, owner);
    EXPECT_EQ(popup->GetCurrentMenuItem(), 5);
    EXPECT_EQ(DisabledItems(), (std::set<int>{1, 6, 7, 8, 9}));
    ASSERT_FALSE(owner.applied.empty());
    for (float p : owner.applied)
        EXPECT_NEAR(p, 0.70f, 1e-5f);

    // Leaving fit mode: the same limits apply the item's own scale.
    owner.fit = false;
    owner.applied.clear();
    ResolutionPopupLimits::UpdateResolutionPopup(*popup, owner);
    EXPECT_FLOAT_EQ(owner.applied.back(), 1.0f);

    // The zoom-in button's item: the finest the width leaves, "2 Frames" here.
    ResolutionPopupLimits::ShowFinestItem(*popup, owner);
    EXPECT_EQ(popup->GetCurrentMenuItem(), 2);
}

TEST_F(ResolutionPopupTest, FitFinerThanEveryItem)
{
    // A 10-frame effect in 790 pixels: F = 77.4, finer than every item. "1 Frame" stays, current
    // and marked, and its scale is applied: the popup never goes blank and greyed.
    WindowStandIn owner(popup);
    owner.duration = 10;
    popup->SetMenuItem(3, false);
    ResolutionPopupLimits::UpdateResolutionPopup(*popup, owner);
    EXPECT_EQ(DisabledItems(), (std::set<int>{2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(popup->GetCurrentMenuItem(), 1);
    EXPECT_EQ(MarkedItem(), 1);
    EXPECT_FLOAT_EQ(owner.applied.back(), 16.0f);

    // In fit mode the window's fit scale.
    owner.fit = true;
    ResolutionPopupLimits::UpdateResolutionPopup(*popup, owner);
    EXPECT_FLOAT_EQ(owner.applied.back(), 77.4f);
    EXPECT_EQ(popup->GetCurrentMenuItem(), 1);

    // A longer effect later re-enables what fits again.
    owner.fit = false;
    owner.duration = 150;
    popup->SetMenuItem(3, false);
    ResolutionPopupLimits::UpdateResolutionPopup(*popup, owner);
    EXPECT_EQ(DisabledItems(), (std::set<int>{3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(popup->GetCurrentMenuItem(), 2);
}

TEST_F(ResolutionPopupTest, EffectWithoutFramesCountsAsOne)
{
    WindowStandIn owner(popup);
    owner.duration = 0;
    ResolutionPopupLimits::LimitResolutionToMaxWidth(*popup, owner);
    EXPECT_TRUE(DisabledItems().empty());
    EXPECT_EQ(popup->GetCurrentMenuItem(), 1);
    EXPECT_TRUE(owner.applied.empty());
}

}  // namespace
