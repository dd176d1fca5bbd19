/*
 * Exercises the message, command and timing parts of the framework on plain objects, then the
 * building of view hierarchies from resources. The first tests need no window and use local
 * commanders, listeners and periodicals that record what reaches them. Much of what they check is
 * lifetime: objects are destroyed or stopped while others still refer to them, sometimes in the
 * middle of a pass. The last two run on the shared fixture, because reading view resources needs
 * the module instance and registered classes it sets up.
 */
#include "FrameworkFixture.h"
#include "framework/LBroadcaster.h"
#include "framework/LCommander.h"
#include "framework/LPeriodical.h"
#include "port/LException.h"
#include <memory>
#include <string>
#include <vector>

namespace {

// The log is kept outside the listeners so that it survives their destruction. It is shared, so a
// test clears it before relying on its contents.
std::vector<std::string> gHeard;

class NamedListener : public LListener {
public:
    explicit NamedListener(std::string name) : mName(std::move(name)) {}
    void ListenToMessage(MessageT message, void*) override { gHeard.push_back(mName + ":" + std::to_string(message)); }

private:
    std::string mName;
};

// Removes another listener while it hears the message.
class RemovingListener : public LListener {
public:
    // Points at the owner rather than the listener, so that reset() really destroys the object
    // while the broadcaster is still going through its list.
    std::unique_ptr<NamedListener>* victim = nullptr;
    void ListenToMessage(MessageT, void*) override
    {
        gHeard.push_back("remover");
        victim->reset();
    }
};

}  // namespace

TEST(Broadcasters, DeliverInOrderOfAdditionAndForgetListenersThatGo)
{
    gHeard.clear();
    LBroadcaster broadcaster;
    auto first = std::make_unique<NamedListener>("first");
    RemovingListener remover;
    auto last = std::make_unique<NamedListener>("last");
    remover.victim = &last;
    broadcaster.AddListener(first.get());
    broadcaster.AddListener(&remover);
    broadcaster.AddListener(last.get());
    broadcaster.AddListener(first.get());  // once only
    broadcaster.BroadcastMessage(7);
    // "last" went away during the broadcast and heard nothing.
    EXPECT_EQ(gHeard, (std::vector<std::string>{"first:7", "remover"}));
    // Destroyed without RemoveListener: the listener has to take itself off the list, or the next
    // broadcast would call a dead object. With the remover taken off by hand, message 8 finds
    // nobody.
    first.reset();
    gHeard.clear();
    broadcaster.RemoveListener(&remover);
    broadcaster.BroadcastMessage(8);
    EXPECT_TRUE(gHeard.empty());
    {
        auto shortLived = std::make_unique<LBroadcaster>();
        NamedListener listener("l");
        shortLived->AddListener(&listener);
        // Here the broadcaster goes first. The listener, destroyed at the end of the block, must
        // by then have dropped its link to it.
        shortLived.reset();
        EXPECT_FALSE(listener.HasBroadcaster(nullptr));
    }
}

namespace {

class KeyRecorder : public LCommander {
public:
    using LCommander::LCommander;
    std::vector<WPARAM> keys;
    bool HandleKeyPress(const EventRecord& event) override
    {
        keys.push_back(event.wParam);
        // Returning true ends the climb and becomes the result of ProcessKeyPress at the target.
        return true;
    }
};

class Swallow : public LAttachment {
public:
    Swallow() : LAttachment(msg_KeyPress, false) {}
    int seen = 0;

protected:
    void ExecuteSelf(MessageT, void*) override { ++seen; }
};

}  // namespace

TEST(Commanders, KeysGoUpTheTargetChainAndTheTargetMovesUpWhenItGoes)
{
    KeyRecorder top(nullptr);
    LCommander middle(&top);
    auto target = std::make_unique<LCommander>(&middle);
    ASSERT_TRUE(LCommander::SwitchTarget(target.get()));
    // Duty covers the target's whole chain of commanders, not just the target.
    EXPECT_TRUE(middle.IsOnDuty());
    EXPECT_TRUE(top.IsOnDuty());
    EventRecord key;
    key.Clear();
    key.message = WM_KEYDOWN;
    key.wParam = 'K';
    EXPECT_TRUE(LCommander::GetTarget()->ProcessKeyPress(key));
    // Neither the target nor the middle commander handles 'K', so it climbs two steps to the top.
    EXPECT_EQ(top.keys, (std::vector<WPARAM>{'K'}));
    // An attachment that forbids the default action keeps the key from the chain.
    Swallow* swallow = new Swallow;
    middle.AddAttachment(swallow);
    // The result is still true: a key stopped by an attachment counts as handled, and the top
    // keeps the one key it had from before.
    EXPECT_TRUE(target->ProcessKeyPress(key));
    EXPECT_EQ(swallow->seen, 1);
    EXPECT_EQ(top.keys.size(), 1u);
    // Destroying the target hands the role to its super commander, so the target pointer does not
    // dangle.
    target.reset();
    EXPECT_EQ(LCommander::GetTarget(), &middle);
    LCommander::SwitchTarget(nullptr);
    EXPECT_FALSE(top.IsOnDuty());
}

TEST(Commanders, UnhandledCommandsAreRefusedAtTheTop)
{
    LCommander top(nullptr);
    LCommander sub(&top);
    EXPECT_FALSE(sub.ProcessCommand(1234, nullptr));
    // Starts as true so that the check below proves the refusal was written, not merely left over
    // from initialisation.
    Boolean enabled = true, usesMark = false;
    uint16_t mark = 0;
    Str255 name = {0};
    sub.ProcessCommandStatus(1234, enabled, usesMark, mark, name);
    EXPECT_FALSE(enabled);
}

namespace {

class Counter : public LPeriodical {
public:
    int calls = 0;
    LPeriodical* stopOther = nullptr;
    void SpendTime(const EventRecord&) override
    {
        ++calls;
        if (stopOther != nullptr)
            stopOther->StopRepeating();
    }
};

}  // namespace

TEST(Periodicals, PassesSkipPeriodicalsStoppedDuringThePass)
{
    Counter first, second;
    first.stopOther = &second;
    first.StartRepeating();
    second.StartRepeating();
    // Repeating and idling are separate: being stopped as a repeater in the first pass leaves this
    // one idling, so the idle pass brings its count from 0 to 1.
    second.StartIdling();
    EventRecord event;
    event.Clear();
    LPeriodical::DevoteTimeToRepeaters(event);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0);
    LPeriodical::DevoteTimeToIdlers(event);
    EXPECT_EQ(second.calls, 1);
}

TEST_F(FrameworkTest, ViewResourceBecomesPanesOfTheRightClassesFramesAndIds)
{
    std::unique_ptr<LPane> top(UReanimator::CreateView(128, nullptr, nullptr));
    auto* window = dynamic_cast<LWindow*>(top.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetPaneID(), 128);
    // Counts direct children, panes 10 and 12. Pane 11 sits inside view 10, yet FindPaneByID on
    // the window reaches it.
    EXPECT_EQ(window->CountSubPanes(), 2);

    auto* view = dynamic_cast<LView*>(window->FindPaneByID(10));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetSuperView(), window);
    EXPECT_EQ(view->GetUserCon(), 7);
    Rect frame;
    view->CalcPortFrameRect(frame);
    EXPECT_EQ(frame.left, 20);
    EXPECT_EQ(frame.top, 10);
    EXPECT_EQ(frame.right, 220);
    EXPECT_EQ(frame.bottom, 110);
    SDimension32 image;
    view->GetImageSize(image);
    EXPECT_EQ(image.width, 400);
    EXPECT_EQ(image.height, 300);

    LPane* inner = window->FindPaneByID(11);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(dynamic_cast<LView*>(inner), nullptr);
    EXPECT_EQ(inner->GetSuperView(), view);
    // Port coordinates add up through the parents: 20 + 6 = 26 across and 10 + 5 = 15 down. Local
    // ones stay at (6, 5), and scrolling by (4, 3) takes the port position to (22, 12).
    inner->CalcPortFrameRect(frame);  // (6, 5) in the view's image
    EXPECT_EQ(frame.left, 26);
    EXPECT_EQ(frame.top, 15);
    EXPECT_EQ(frame.right, 76);
    EXPECT_EQ(frame.bottom, 55);
    inner->CalcLocalFrameRect(frame);
    EXPECT_EQ(frame.left, 6);
    EXPECT_EQ(frame.top, 5);
    // Scrolling the view moves what it holds.
    view->ScrollImageTo(4, 3, false);
    inner->CalcPortFrameRect(frame);
    EXPECT_EQ(frame.left, 22);
    EXPECT_EQ(frame.top, 12);

    LPane* side = window->FindPaneByID(12);
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->GetSuperView(), window);
    EXPECT_EQ(side->GetUserCon(), 9);
    EXPECT_EQ(window->FindPaneByID(99), nullptr);
}

TEST_F(FrameworkTest, BadViewResourcesRaiseAndLeaveNothing)
{
    // Compared after each case, so that a window created before the failure and left behind would
    // show up under the id that caused it.
    const int32_t windowsBefore = CountNativeWindows();
    const struct {
        int16_t id;
        int32_t code;
    } cases[] = {{133, eofErr}, {134, int32_t('nilP')}, {30999, int32_t('nilP')}};
    for (const auto& c : cases) {
        try {
            // The delete matters just when no exception comes: it disposes of the unexpected view
            // before the failure is reported.
            delete UReanimator::CreateView(c.id, nullptr, nullptr);
            ADD_FAILURE() << c.id;
        } catch (const LException& e) {
            EXPECT_EQ(e.GetErrorCode(), c.code) << c.id;
        }
        EXPECT_EQ(CountNativeWindows(), windowsBefore) << c.id;
    }
}
