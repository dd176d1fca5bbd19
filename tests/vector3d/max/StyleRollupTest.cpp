// The style page of the command panel: what it shows for a selection, its changes as one undo
// step each, and applying its widths and colours to a picked node.
#include "vector3d/max/StyleRollup.h"

#include "StrokonUi.h"
#include "sdk/max/Hold.h"
#include "testhosts/max/StandInNode.h"
#include "vector3d/max/NodeStyle.h"
#include "vector3d/max/StrokonIds.h"
#include "vector3d/max/StylePickMode.h"

#include <functional>
#include <stdexcept>
#include <string>

using standin_max::SceneNode;
using strokon_test::StrokonUiTest;

namespace {

// Fixture that gives each test a new main window, the style page the host receives from
// AddS3DRollup, an empty undo list and a cleared save flag. The tests drive the page with window
// messages, then read the outcome from the nodes, theHold and the page's lists.
class StylePageTest : public StrokonUiTest {
protected:
    void SetUp() override
    {
        StrokonUiTest::SetUp();
        // An ASSERT in the base SetUp only returns from that function, so a failure there has to
        // be checked here before building more on it.
        if (HasFatalFailure())
            return;
        host.mainWindow = CreateWindowExA(0, "STATIC", "Stand-in 3D program", WS_POPUP, 0, 0, 640, 480, nullptr,
                                          nullptr, nullptr, nullptr);
        ASSERT_NE(host.mainWindow, nullptr);
        ASSERT_EQ(AddS3DRollup(), 1);
        ASSERT_EQ(host.pages.size(), 1u);
        page = host.pages[0];
        // Building the page may leave steps or a set flag behind; the tests count steps from zero
        // and expect the flag to start at 0.
        theHold.Reset();
        SetSaveRequiredFlag(0);
    }

    void TearDown() override
    {
        theHold.Reset();
        host.DestroyPages();
        // TearDown also runs after a SetUp that stopped early, so the window may not exist.
        if (host.mainWindow != nullptr)
            DestroyWindow(host.mainWindow);
        StrokonUiTest::TearDown();
    }

    // Makes the given nodes the host's selection and refreshes the page at once. The forced
    // refresh comes first, so that the second call shows the nodes again even where the page would
    // take the selection as already shown.
    void ShowSelection(std::vector<INode*> nodes)
    {
        host.selection = std::move(nodes);
        ForceRollupRefresh();
        RefreshRollupFromSelection();
    }

    // Gives the zero-based list position, or CB_ERR when the list has no current item, which is
    // how the page shows differing or unlisted widths.
    LRESULT CurrentItem(int id) { return SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0); }

    // The user choosing the list item of a width code.
    void ChooseWidth(int id, int32_t code)
    {
        // The list position of a width is its position in kLineWidthCodes, so the code is looked
        // up there; -1 means the code is not offered.
        int index = -1;
        for (int i = 0; i < kLineWidthCodeCount; ++i)
            if (kLineWidthCodes[i] == code)
                index = i;
        // This ends only the helper, not the calling test, which then goes on without a choice
        // having been made.
        ASSERT_GE(index, 0);
        // CB_SETCURSEL does not notify the parent window, so the CBN_SELCHANGE a user's choice
        // would cause is sent by hand on the next line.
        SendDlgItemMessageA(page, id, CB_SETCURSEL, WPARAM(index), 0);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    }

    HWND page = nullptr;
};

NodeStyle StyleOf(INode* node)
{
    NodeStyle s;
    ReadNodeStyle(node, s);
    return s;
}

// Compares the stored style field by field with EXPECT, so one run reports each field that
// differs. Calls for several nodes look alike in the output, hence the SCOPED_TRACE in the tests
// with cases.
void ExpectStyle(INode* node, const NodeStyle& e)
{
    const NodeStyle s = StyleOf(node);
    EXPECT_EQ(s.highlightWidth, e.highlightWidth);
    EXPECT_EQ(s.highlightColour, e.highlightColour);
    EXPECT_EQ(s.outlineWidth, e.outlineWidth);
    EXPECT_EQ(s.outlineColour, e.outlineColour);
    EXPECT_EQ(s.renderBackFaces, e.renderBackFaces);
    EXPECT_EQ(s.highlightUsesOutline, e.highlightUsesOutline);
    EXPECT_EQ(s.breakAngle, e.breakAngle);
}

}  // namespace

TEST_F(StylePageTest, DifferingWidthsShowNoItemAndAChoiceWritesAllSelectedNodesInOneUndoableStep)
{
    SceneNode a("a"), b("b");
    // The last argument picks the line: 1 is the outline, 0 the highlight. Positive width codes
    // count twentieths of a pixel, so 10 is 0.50 px and 20 is 1.00 px.
    SetStyleLineWidth(&a, 10, 1);
    SetStyleLineWidth(&b, 20, 1);
    SetStyleColour(&b, RGB(0, 0, 255), 1);
    ShowSelection({&a, &b});
    EXPECT_EQ(CurrentItem(IDC_OUTLINE_WIDTH), CB_ERR) << "0.50 px and 1.00 px: no item";
    EXPECT_EQ(CurrentItem(IDC_HIGHLIGHT_WIDTH), 1) << "both at the default, code -2";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_OUTLINE_WIDTH)));

    ChooseWidth(IDC_OUTLINE_WIDTH, 20);  // 1.00 px
    EXPECT_EQ(GetStyleLineWidth(&a, 1), 20);
    EXPECT_EQ(GetStyleLineWidth(&b, 1), 20);
    EXPECT_EQ(GetStyleColour(&b, 1), COLORREF(RGB(0, 0, 255))) << "only the width is written";
    ASSERT_EQ(theHold.StepCount(), 1);
    EXPECT_STREQ(theHold.StepName(0), "Change Strokon3D outlines linewidth");
    // Both nodes share a single undo record, so one Undo has to bring back 10 on a and 20 on b.
    EXPECT_EQ(theHold.StepRecordCount(0), 1);
    EXPECT_EQ(GetSaveRequiredFlag(), 1);

    ASSERT_TRUE(theHold.Undo());
    EXPECT_EQ(GetStyleLineWidth(&a, 1), 10);
    EXPECT_EQ(GetStyleLineWidth(&b, 1), 20);
    EXPECT_EQ(GetStyleColour(&b, 1), COLORREF(RGB(0, 0, 255)));
    EXPECT_EQ(GetSaveRequiredFlag(), 0) << "undo puts the scene's flag back";
    // The page shows the restored widths at its next refresh, as the next message through the
    // window hook runs it: the undo record itself makes that refresh show the selection again.
    EXPECT_EQ(CurrentItem(IDC_OUTLINE_WIDTH), 5) << "still the chosen item before the refresh";
    RefreshRollupFromSelection();
    EXPECT_EQ(CurrentItem(IDC_OUTLINE_WIDTH), CB_ERR);

    ASSERT_TRUE(theHold.Redo());
    EXPECT_EQ(GetStyleLineWidth(&a, 1), 20);
    EXPECT_EQ(GetStyleLineWidth(&b, 1), 20);
}

TEST_F(StylePageTest, APickedNodeReceivesOnlyTheWidthsAndColoursThePageShows)
{
    SceneNode source("source"), other("other");
    // The first four values are the highlight's width and colour, then the outline's width and
    // colour. The two sources differ only in the outline width, 40 against 60.
    WriteNodeStyle(&source, NodeStyle{5, int32_t(RGB(0, 255, 0)), 40, int32_t(RGB(255, 0, 0)), 0, 1, 60});
    WriteNodeStyle(&other, NodeStyle{5, int32_t(RGB(0, 255, 0)), 60, int32_t(RGB(255, 0, 0)), 0, 1, 60});
    // Each value differs from those of both sources, so a field copied by mistake and a field left
    // out both show in the comparison.
    const NodeStyle target = {100, int32_t(RGB(1, 2, 3)), 120, int32_t(RGB(4, 5, 6)), 1, 0, 30};
    StylePickMouseProc mouse;
    struct Case {
        const char* name;
        std::vector<INode*> selection;
        // The last three values of each expected style are the target's own: 1, 0, 30 and not the
        // source's 0, 1, 60.
        NodeStyle expected;
    } cases[] = {
        {"one node shown", {&source}, {5, int32_t(RGB(0, 255, 0)), 40, int32_t(RGB(255, 0, 0)), 1, 0, 30}},
        // Differing outline widths leave the list without an item: that width stays the target's.
        {"two nodes shown", {&source, &other}, {5, int32_t(RGB(0, 255, 0)), 120, int32_t(RGB(255, 0, 0)), 1, 0, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        theHold.Reset();
        SceneNode picked("picked");
        WriteNodeStyle(&picked, target);
        ShowSelection(c.selection);
        // Writing styles and showing the selection come before this, so that the flag is known to
        // be 0 when the pick starts and undo has a definite value to return to.
        SetSaveRequiredFlag(0);
        host.picked = &picked;
        // Emptied just before the click, so the single entry expected below can only come from the
        // pick.
        host.flagged.clear();
        // A result of 1 keeps the pick mode running for further clicks; the right click at the end
        // of the test returns 0.
        EXPECT_EQ(mouse.proc(host.mainWindow, MOUSE_POINT, 0, 0, IPoint2(10, 10)), 1);
        ExpectStyle(&picked, c.expected);
        ASSERT_EQ(theHold.StepCount(), 1);
        EXPECT_STREQ(theHold.StepName(0), "Change Strokon3D properties");
        ASSERT_EQ(host.flagged.size(), 1u);
        EXPECT_EQ(host.flagged[0], &picked);
        ASSERT_TRUE(theHold.Undo());
        ExpectStyle(&picked, target);
        EXPECT_EQ(GetSaveRequiredFlag(), 0);
    }

    // A click on empty space records nothing; a right click leaves the mode.
    theHold.Reset();
    host.picked = nullptr;
    EXPECT_EQ(mouse.proc(host.mainWindow, MOUSE_POINT, 0, 0, IPoint2(10, 10)), 1);
    EXPECT_EQ(theHold.StepCount(), 0);
    EXPECT_EQ(mouse.proc(host.mainWindow, MOUSE_PROPCLICK, 0, 0, IPoint2(10, 10)), 0);
    // Besides returning 0, the right click has the host go back to its object selection mode.
    EXPECT_EQ(host.stdCommandMode, CID_OBJSELECT);
}

// A width the list does not offer (25, 1.25 px) shows no item, not the previous node's; a pick
// then leaves the picked node's widths as they are.
TEST_F(StylePageTest, AWidthTheListDoesNotOfferShowsNoItemAndAPickLeavesWidthsAlone)
{
    SceneNode shown("shown"), odd("odd"), picked("picked");
    WriteNodeStyle(&shown, NodeStyle{40, 0, 40, 0, 0, 0, 60});
    WriteNodeStyle(&odd, NodeStyle{25, int32_t(RGB(9, 9, 9)), 25, int32_t(RGB(7, 7, 7)), 0, 0, 60});
    WriteNodeStyle(&picked, NodeStyle{100, 0, 120, 0, 0, 0, 60});
    // A node with a listed width is shown first, so that an item left standing from it would be
    // noticed when the odd node follows.
    ShowSelection({&shown});
    EXPECT_EQ(CurrentItem(IDC_OUTLINE_WIDTH), 7) << "2.00 px";
    EXPECT_EQ(CurrentItem(IDC_HIGHLIGHT_WIDTH), 7);
    ShowSelection({&odd});
    EXPECT_EQ(CurrentItem(IDC_OUTLINE_WIDTH), CB_ERR);
    EXPECT_EQ(CurrentItem(IDC_HIGHLIGHT_WIDTH), CB_ERR);
    EXPECT_EQ(GetStyleLineWidth(&odd, 1), 25) << "stays stored";

    StylePickMouseProc mouse;
    host.picked = &picked;
    EXPECT_EQ(mouse.proc(host.mainWindow, MOUSE_POINT, 0, 0, IPoint2(10, 10)), 1);
    // With no current item in either width list there is no width to apply, so 100 and 120 survive
    // the click.
    EXPECT_EQ(GetStyleLineWidth(&picked, 0), 100);
    EXPECT_EQ(GetStyleLineWidth(&picked, 1), 120);
    EXPECT_EQ(GetStyleColour(&picked, 1), COLORREF(RGB(7, 7, 7))) << "the colours are applied";
    EXPECT_EQ(GetStyleColour(&picked, 0), COLORREF(RGB(9, 9, 9)));
}

namespace {

// The node whose write is to fail; set for each case before the hook is installed.
INode* gFailingNode = nullptr;
int gFailures = 0;

// The host failing once, halfway through an edit: after the failing node's first chunk is written.
void FailOnceOnNode(INode* node, DWORD)
{
    // Counting before the throw limits the failure to one write: further writes to the same node
    // while the hook is installed go through, including those of a rollback.
    if (node == gFailingNode && gFailures == 0) {
        ++gFailures;
        throw std::runtime_error("host call failed");
    }
}

}  // namespace

// An edit that fails halfway puts back what it wrote and leaves no hold open: the next edit is
// one step of its own, and Undo works.
TEST_F(StylePageTest, AnEditThatFailsHalfwayPutsTheStylesBackAndClosesTheHold)
{
    SceneNode a("a"), b("b"), picked("picked");
    // The outline widths 10 and 30 differ from each other and from the 40 and 20 chosen below, so
    // a missed restore cannot pass unnoticed.
    const NodeStyle styleA = {5, 0, 10, 0, 0, 1, 60}, styleB = {5, 0, 30, 0, 0, 1, 60};
    const NodeStyle stylePicked = {100, int32_t(RGB(1, 2, 3)), 120, int32_t(RGB(4, 5, 6)), 1, 0, 30};
    ShowSelection({&a, &b});
    StylePickMouseProc mouse;
    ApplyByNameCallback byName;
    struct Case {
        const char* name;
        // In the two page cases this is the second selected node, so the check covers a node other
        // than the failing one as well.
        INode* failing;
        std::function<void()> edit;
    } cases[] = {
        {"width from the list", &b, [this]() { ChooseWidth(IDC_OUTLINE_WIDTH, 40); }},
        {"back faces box", &b,
         [this]() {
             SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_RENDER_BACK_FACES, BN_CLICKED),
                          reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_RENDER_BACK_FACES)));
         }},
        {"pick in the scene", &picked,
         [&]() { mouse.proc(host.mainWindow, MOUSE_POINT, 0, 0, IPoint2(10, 10)); }},
        {"apply by name", &picked,
         [&]() {
             INodeTab nodes;
             // The failing node stands second again, behind a, whose style must also come back.
             INode* chosen[2] = {&a, &picked};
             nodes.Append(2, chosen);
             byName.proc(nodes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Styles are written anew for each case, so a rollback that fails in one does not disturb
        // the next.
        WriteNodeStyle(&a, styleA);
        WriteNodeStyle(&b, styleB);
        WriteNodeStyle(&picked, stylePicked);
        ShowSelection({&a, &b});
        theHold.Reset();
        SetSaveRequiredFlag(0);
        host.picked = &picked;
        gFailingNode = c.failing;
        gFailures = 0;
        // The hook is in place only around the edit: the setup writes before it and the follow-up
        // edit after it must not fail.
        SetStyleWriteHook(FailOnceOnNode);
        c.edit();
        SetStyleWriteHook(nullptr);
        // Without this check a case whose edit never reached the failing node would pass, since
        // nothing would have changed.
        EXPECT_EQ(gFailures, 1) << "the failure happened";
        ExpectStyle(&a, styleA);
        ExpectStyle(&b, styleB);
        ExpectStyle(&picked, stylePicked);
        EXPECT_FALSE(theHold.Holding());
        EXPECT_EQ(theHold.StepCount(), 0);
        EXPECT_EQ(GetSaveRequiredFlag(), 0);
        // The next edit is a step of its own and can be undone.
        ChooseWidth(IDC_OUTLINE_WIDTH, 20);
        // A hold left open by the failed edit would take this change into itself, and the count
        // would not be 1.
        ASSERT_EQ(theHold.StepCount(), 1);
        EXPECT_EQ(GetStyleLineWidth(&a, 1), 20);
        EXPECT_TRUE(theHold.Undo());
        ExpectStyle(&a, styleA);
    }
}

TEST_F(StylePageTest, PickingLoadsTheModulesCursorsAndLetsGoOfThemAtTheEnd)
{
    StylePickMouseProc mouse;
    EXPECT_EQ(mouse.proc(host.mainWindow, MOUSE_INIT, 0, 0, IPoint2(0, 0)), 1);
    // Stops here on null, because the cursor comparisons below mean nothing without loaded
    // cursors.
    ASSERT_NE(PickApplyCursor(), nullptr);
    ASSERT_NE(PickRefuseCursor(), nullptr);
    const HCURSOR apply = PickApplyCursor();
    SceneNode node("node");
    host.picked = &node;
    // The free move picks the cursor by what lies under the mouse: the apply cursor over a node,
    // the refuse cursor over empty space.
    mouse.proc(host.mainWindow, MOUSE_FREEMOVE, 0, 0, IPoint2(0, 0));
    EXPECT_EQ(GetCursor(), apply);
    host.picked = nullptr;
    mouse.proc(host.mainWindow, MOUSE_FREEMOVE, 0, 0, IPoint2(0, 0));
    EXPECT_EQ(GetCursor(), PickRefuseCursor());
    EXPECT_EQ(mouse.proc(host.mainWindow, MOUSE_UNINIT, 0, 0, IPoint2(0, 0)), 1);
    EXPECT_EQ(PickApplyCursor(), nullptr);
    EXPECT_EQ(PickRefuseCursor(), nullptr);
    // The cursor is the module's shared one: a second pick gets it again, still whole.
    mouse.proc(host.mainWindow, MOUSE_INIT, 0, 0, IPoint2(0, 0));
    EXPECT_EQ(PickApplyCursor(), apply);
    ICONINFO info = {};
    // GetIconInfo fails for a destroyed cursor, so this shows that the end of the first pick did
    // not destroy the shared handle.
    EXPECT_TRUE(GetIconInfo(PickApplyCursor(), &info));
    // GetIconInfo creates new bitmaps that belong to the caller, so they are deleted here; the
    // cursor itself is not.
    if (info.hbmMask != nullptr)
        DeleteObject(info.hbmMask);
    if (info.hbmColor != nullptr)
        DeleteObject(info.hbmColor);
    mouse.proc(host.mainWindow, MOUSE_UNINIT, 0, 0, IPoint2(0, 0));
}
