/*
 * Tests how an action is posted, done, undone and disposed of. NamedAction writes each step into
 * the shared list gDone, so a test can check the order as well as the steps. A posted action
 * starts at the current target and climbs the chain of commanders until an attached undoer takes
 * it; with no target it is done and deleted at once. The target is static, so the fixture clears
 * it after each test.
 */
#include "framework/LAction.h"
#include "framework/LApplication.h"
#include "framework/LCommander.h"
#include "framework/LStream.h"
#include "framework/LUndoer.h"
#include "port/LException.h"
#include "tests/support/OwnResourcesTest.h"
#include <string>
#include <vector>

namespace {

std::vector<std::string> gDone;

class NamedAction : public LAction {
public:
    // The flag must outlive the action, whose destructor writes to it. PostAnAction takes over the
    // action, so the flag is how a test learns of the deletion.
    explicit NamedAction(const char* name, bool* deleted = nullptr) : LAction(150, 3, false), mName(name), mDeleted(deleted) {}
    ~NamedAction() override
    {
        if (mDeleted != nullptr)
            *mDeleted = true;
    }
    void Finalize() override { gDone.push_back(mName + ".finalize"); }

protected:
    void RedoSelf() override { gDone.push_back(mName + ".redo"); }
    void UndoSelf() override { gDone.push_back(mName + ".undo"); }

private:
    std::string mName;
    bool* mDeleted;
};

// Byte 0 holds the length and the characters follow: {3, 'C', 'u', 't'} becomes "Cut".
std::string Text(const unsigned char* text)
{
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string StatusText(LCommander& commander, CommandT command, bool* enabled)
{
    // Starts as enabled and with an empty name, so a disabled result or a text must have come from
    // the commander.
    Boolean on = true, usesMark = false;
    uint16_t mark = 0;
    Str255 name = {0};
    commander.ProcessCommandStatus(command, on, usesMark, mark, name);
    *enabled = on != 0;
    return Text(name);
}

class ActionTest : public OwnResourcesTest {
protected:
    void SetUp() override
    {
        OwnResourcesTest::SetUp();
        gDone.clear();
    }
    void TearDown() override
    {
        LCommander::SwitchTarget(nullptr);
        OwnResourcesTest::TearDown();
    }
};

TEST_F(ActionTest, TheDoneFlagKeepsUndoAndRedoFromRepeating)
{
    NamedAction action("a");
    EXPECT_TRUE(action.CanRedo());
    EXPECT_FALSE(action.CanUndo());
    // Not done yet, so this undo has no effect. The five calls leave one redo and one undo in the
    // list.
    action.Undo();
    action.Redo();
    action.Redo();
    EXPECT_TRUE(action.IsDone());
    action.Undo();
    action.Undo();
    EXPECT_EQ(gDone, (std::vector<std::string>{"a.redo", "a.undo"}));
}

TEST_F(ActionTest, WithoutATargetAPostedActionIsDoneAndDeleted)
{
    bool deleted = false;
    LCommander::PostAnAction(new NamedAction("a", &deleted));
    EXPECT_TRUE(deleted);
    EXPECT_EQ(gDone, (std::vector<std::string>{"a.redo", "a.finalize"}));
}

TEST_F(ActionTest, ActionsTravelUpTheChainToTheUndoer)
{
    LCommander top(nullptr);
    LCommander window(&top);
    LCommander field(&window);
    LUndoer* undoer = new LUndoer;
    top.AddAttachment(undoer);  // owned by top
    LCommander::SwitchTarget(&field);

    bool enabled = true;
    EXPECT_EQ(StatusText(field, cmd_Undo, &enabled), "Can't Undo");
    EXPECT_FALSE(enabled);
    bool firstDeleted = false;
    LCommander::PostAnAction(new NamedAction("a", &firstDeleted));
    EXPECT_NE(undoer->GetAction(), nullptr);
    EXPECT_EQ(StatusText(field, cmd_Undo, &enabled), "&Undo Cut");
    EXPECT_TRUE(enabled);

    field.ProcessCommand(cmd_Undo, nullptr);  // one level: undo, then redo again
    EXPECT_EQ(StatusText(field, cmd_Undo, &enabled), "Redo Cut");
    field.ProcessCommand(cmd_Undo, nullptr);
    // The next action replaces the first, which is finalized and deleted.
    LCommander::PostAnAction(new NamedAction("b"));
    EXPECT_TRUE(firstDeleted);
    // The new action is done before the old one is finalized. b is still held by the undoer, so it
    // has no finalize entry yet.
    EXPECT_EQ(gDone, (std::vector<std::string>{"a.redo", "a.undo", "a.redo", "b.redo", "a.finalize"}));
}

TEST_F(ActionTest, AnUndoerFromAViewResourceTakesEveryMessageItNeeds)
{
    // Attachment data: message 815 alone, execute host, no host flag.
    const uint8_t data[] = {0x00, 0x00, 0x03, 0x2F, 0x01, 0x00};
    // The number is big-endian, 0x0000032F = 815, with one byte for each flag after it. The
    // constructor must use up all six bytes, or data following it in a resource would be misread.
    LDataStream stream(data, int32_t(sizeof(data)));
    LCommander top(nullptr);
    LUndoer* undoer = new LUndoer(&stream);
    EXPECT_EQ(stream.GetMarker(), int32_t(sizeof(data)));
    EXPECT_FALSE(undoer->WantsHost());
    top.AddAttachment(undoer);
    LCommander::SwitchTarget(&top);

    // The stored message 815 alone would not bring the action, the status query and the command to
    // the undoer; the checks below need all three.
    LCommander::PostAnAction(new NamedAction("a"));
    EXPECT_NE(undoer->GetAction(), nullptr);
    bool enabled = false;
    EXPECT_EQ(StatusText(top, cmd_Undo, &enabled), "&Undo Cut");
    EXPECT_TRUE(enabled);
    top.ProcessCommand(cmd_Undo, nullptr);
    EXPECT_EQ(gDone, (std::vector<std::string>{"a.redo", "a.undo"}));
}

TEST_F(ActionTest, AnApplicationWithoutUndoerCannotUndo)
{
    LApplication application;
    bool enabled = true;
    EXPECT_EQ(StatusText(application, cmd_Undo, &enabled), "Can't Undo");
    EXPECT_FALSE(enabled);
}

TEST_F(ActionTest, RestoreTargetReturnsToTheRememberedCommander)
{
    LCommander top(nullptr);
    LCommander window(&top);
    LCommander other(&top);
    {
        LCommander field(&window);
        window.SetTarget(&field);
        EXPECT_EQ(window.GetRememberedTarget(), &field);
        // A target outside the chain is not remembered, and it also wipes out the field remembered
        // before.
        window.SetTarget(&other);  // not in the window's chain
        EXPECT_EQ(window.GetRememberedTarget(), nullptr);
        window.SetTarget(&field);
        LCommander::SwitchTarget(&other);
        window.RestoreTarget();
        EXPECT_EQ(LCommander::GetTarget(), &field);
        // Moves the target off the field before the field is destroyed at the end of this block.
        LCommander::SwitchTarget(&other);
    }
    // The field went: the window takes the keyboard itself.
    EXPECT_EQ(window.GetRememberedTarget(), nullptr);
    window.RestoreTarget();
    EXPECT_EQ(LCommander::GetTarget(), &window);
}

}  // namespace
