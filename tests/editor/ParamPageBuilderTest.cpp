/*
 * Builds parameter pages from numbered tab sets and compares the resulting tree of tabs and rows
 * with tables written out in the tests. The helpers walk a tab's own children by index from 1 and
 * tell rows from tabs by dynamic_cast, so the checks see the tree's structure and not what a
 * selector would show. Both fixtures register the editor classes after their base set-up and
 * dispose of them before the base tear-down, because the pages are made from registered view
 * classes. The last test goes round the tree builder: it gathers the page numbers of the tab sets,
 * creates each page's views directly and walks them.
 */
#include "editor/app/EditorClassRegistry.h"
#include "editor/document/ParamTree.h"
#include "editor/params/COptionView.h"
#include "editor/params/ParamPageBuilder.h"
#include "editor/params/TabSets.h"
#include "engine/ParamDescription.h"
#include "framework/LGroupBoxes.h"
#include "framework/LMenuController.h"
#include "framework/LPopupButton.h"
#include "framework/LView.h"
#include "framework/UReanimator.h"
#include "port/LException.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/OwnResourcesTest.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A Str255 keeps its length in byte 0 and its text from byte 1 with no terminator, so the string
// is built from that length and not as a C string.
std::string NameOf(RenderTreeNode* node)
{
    Str255 name;
    node->GetName(name);
    return std::string(reinterpret_cast<char*>(name + 1), name[0]);
}

// Names of the tabs directly under a tab, in child order. Rows fail the cast and are skipped, and
// nested tabs are not entered.
std::vector<std::string> TabNames(const ParamTabNode* tab)
{
    std::vector<std::string> names;
    for (int32_t i = 1; i <= tab->CountOwnChildren(); ++i)
        if (auto* child = dynamic_cast<ParamTabNode*>(tab->GetOwnChild(i)))
            names.push_back(NameOf(child));
    return names;
}

// The parameter rows a tab holds itself, in order.
std::vector<int32_t> ParamsOf(const ParamTabNode* tab)
{
    std::vector<int32_t> codes;
    for (int32_t i = 1; i <= tab->CountOwnChildren(); ++i)
        if (auto* row = dynamic_cast<ParamNode*>(tab->GetOwnChild(i)))
            codes.push_back(row->GetCode());
    return codes;
}

// The index counts rows and tabs together, from 1. A child that is a row gives null, so callers
// either check the result or have first compared the tab names.
ParamTabNode* TabAt(const ParamTabNode* tab, int32_t i)
{
    return dynamic_cast<ParamTabNode*>(tab->GetOwnChild(i));
}

// Every parameter row under a tab, nested tabs included.
void CollectParams(const ParamTabNode* tab, std::vector<int32_t>& codes)
{
    // Depth first: the rows of a nested tab are added where that tab stands, before its next
    // sibling. A code found on several panels is added once for each of them.
    for (int32_t i = 1; i <= tab->CountOwnChildren(); ++i) {
        if (auto* row = dynamic_cast<ParamNode*>(tab->GetOwnChild(i)))
            codes.push_back(row->GetCode());
        else if (auto* nested = dynamic_cast<ParamTabNode*>(tab->GetOwnChild(i)))
            CollectParams(nested, codes);
    }
}

// Fixture for builds that need no effect or track: Build passes a null key frame list, which is
// enough to check names, codes and nesting.
class ParamPageBuilderTest : public OwnResourcesTest {
protected:
    void SetUp() override
    {
        OwnResourcesTest::SetUp();
        RegisterEditorClasses();
    }
    void TearDown() override
    {
        // The class table is reached through static calls and so outlives the fixture. Emptying it
        // here lets the next test's SetUp register into an empty table.
        URegistrar::DisposeClasses();
        OwnResourcesTest::TearDown();
    }
    // BuildParamPages returns a raw pointer that the caller must delete, so it is wrapped at once.
    // If the build throws, no pointer has been returned and the exception reaches the test.
    std::unique_ptr<ParamTabNode> Build(int16_t tabSet)
    {
        return std::unique_ptr<ParamTabNode>(BuildParamPages(tabSet, nullptr));
    }
};

// A shape track shows its own shape's pages: the tab set each shape answers, the pages it lists
// and the tabs the builder makes of them, as the tab-set table gives them; and every row on them is
// a described parameter.
class ShapePagesTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        RegisterEditorClasses();
    }
    void TearDown() override
    {
        URegistrar::DisposeClasses();
        EditorFixture::TearDown();
    }
};

TEST_F(ShapePagesTest, EachShapeShowsItsOwnPages)
{
    // Pages and titles run in parallel, one title for each page. For the cube, page 2024 is first
    // and gives "Position", and page 2008 is eighth and gives "Cube". The doubled ampersands in
    // the text shape's titles are part of the names compared.
    const struct {
        ShapeKind kind;
        int16_t tabSet;
        std::vector<int16_t> pages;
        std::vector<std::string> titles;
    } shapes[] = {
        {kShapeFlat, 2000, {2000, 2001, 2002, 2003, 2004, 2005, 2006, 2007},
         {"Position", "Pivot", "Light", "Border", "Shadow", "Camera", "Crop", "Mask"}},
        {kShapeCube, 2100, {2024, 2001, 2002, 2004, 2005, 2006, 2007, 2008},
         {"Position", "Pivot", "Light", "Shadow", "Camera", "Crop", "Mask", "Cube"}},
        {kShapeSphere, 2200, {2009, 2002, 2004, 2006, 2007, 2010},
         {"Position", "Light", "Shadow", "Crop", "Mask", "Sphere"}},
        {kShapeCylinder, 2300, {2011, 2002, 2004, 2006, 2007, 2012},
         {"Position", "Light", "Shadow", "Crop", "Mask", "Cylinder"}},
        {kShapePageTurn, 2400, {2000, 2013, 2004, 2006, 2007, 2014},
         {"Position", "Light", "Shadow", "Crop", "Mask", "Page Turn"}},
        {kShapeText, 2600, {2015, 2016, 2017, 2018, 2019, 2020},
         {"Position", "Size && Attributes", "Color", "Shadow && Edge", "Paragraph", "Styles"}},
        {kShapeFlat2D, 2800, {2022, 2023, 2002, 2003, 2004, 2006, 2007},
         {"Position", "Pivot", "Light", "Border", "Shadow", "Crop", "Mask"}},
    };
    const ParamDescriptionTable& table = ParamDescriptionTable::Instance();
    int32_t place = 0;
    for (const auto& shape : shapes) {
        // The place rises before each use, so the seven shapes are created at places 1 to 7.
        auto* track = static_cast<EffectTrack*>(Tracks().CreateTrack('shap', shape.kind, ++place));
        ASSERT_NE(track, nullptr) << int(shape.kind);
        ASSERT_NE(track->GetShape(), nullptr) << int(shape.kind);
        EXPECT_EQ(track->GetShape()->GetParamPagesID(), shape.tabSet) << int(shape.kind);
        TabSet set;
        // The page list is checked apart from the build, so a failure shows whether the tab set's
        // own list or the tabs made from it differ.
        ASSERT_TRUE(LoadTabSet(shape.tabSet, set)) << shape.tabSet;
        EXPECT_EQ(set.pages, shape.pages) << shape.tabSet;
        // Here the builder gets the track's real key frame list, unlike the null list of the other
        // fixture.
        std::unique_ptr<ParamTabNode> root(BuildParamPages(shape.tabSet, track->GetKeyFrameList()));
        ASSERT_NE(root, nullptr) << shape.tabSet;
        EXPECT_EQ(TabNames(root.get()), shape.titles) << shape.tabSet;
        std::vector<int32_t> codes;
        CollectParams(root.get(), codes);
        // Without this check a tree with no rows would pass, since the loop below would have
        // nothing to test.
        EXPECT_FALSE(codes.empty()) << shape.tabSet;
        for (int32_t code : codes)
            EXPECT_TRUE(table.Contains(code)) << shape.tabSet << ": " << code;
    }
}

}  // namespace

TEST_F(ParamPageBuilderTest, ATabSetGivesARootWithATabAPageInTabOrder)
{
    std::unique_ptr<ParamTabNode> root = Build(3001);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(NameOf(root.get()), "Transformations");
    EXPECT_EQ(TabNames(root.get()), (std::vector<std::string>{"Blur", "PixelChooser"}));
    // Rows sit on the page tabs, so the root itself has none.
    EXPECT_EQ(ParamsOf(root.get()), std::vector<int32_t>{});
    // The blur page: the two direction amounts in their frame (no tab of its own), then the mix.
    EXPECT_EQ(ParamsOf(TabAt(root.get(), 1)), (std::vector<int32_t>{70, 201, 116}));
    // A selector id of 0 means that no option chooses among the tab's children.
    EXPECT_EQ(TabAt(root.get(), 1)->GetSelectorId(), 0);

    std::unique_ptr<ParamTabNode> shapes = Build(2000);
    EXPECT_EQ(TabNames(shapes.get()), (std::vector<std::string>{"Position", "Pivot", "Light", "Border", "Shadow",
                                                                "Camera", "Crop", "Mask"}));
}

TEST_F(ParamPageBuilderTest, ThePixelChooserPageSelectsAmongFourteenSubPanels)
{
    std::unique_ptr<ParamTabNode> root = Build(3001);
    ParamTabNode* chooser = TabAt(root.get(), 2);
    ASSERT_NE(chooser, nullptr);
    // The selector id is the number of the setting whose value picks the panel to show; the panels
    // themselves remain own children of the tab.
    EXPECT_EQ(chooser->GetSelectorId(), 10000);
    EXPECT_EQ(ParamsOf(chooser), std::vector<int32_t>{});
    // The panels share one name, so they can be told apart by their rows alone. The check is fatal
    // because the loop below uses TabAt's result for 1 to 14 without testing it for null.
    ASSERT_EQ(TabNames(chooser), std::vector<std::string>(14, "PixelChooser"));
    // The criteria in menu order; Hue (the eighth) shows panel 3518 and Lightness panel 3517.
    const std::vector<std::vector<int32_t>> expected = {
        {},                              // All
        {104, 105, 106},                 // Luminance
        {104, 105, 106},                 // Red
        {104, 105, 106},                 // Green
        {104, 105, 106},                 // Blue
        {104, 105, 106},                 // Alpha
        {104, 105, 106},                 // Saturation
        {110, 111, 112},                 // Hue
        {104, 105, 106},                 // Lightness
        {104, 105, 106, 115},            // RGB Diff
        {113, 114, 144, 108, 109, 107},  // Point
        {113, 114, 144, 107, 108, 109},  // Rectangle
        {107, 108, 109},                 // Edge
        {110, 111, 112, 113, 114},       // Angle
    };
    // Children count from 1 and criteria from 0: child 8 is compared with expected[7], the Hue row
    // {110, 111, 112}, and a mismatch is reported as criterion 7.
    for (int32_t i = 1; i <= 14; ++i)
        EXPECT_EQ(ParamsOf(TabAt(chooser, i)), expected[size_t(i - 1)]) << "criterion " << i - 1;
}

TEST_F(ParamPageBuilderTest, TitledGroupBoxesGiveNestedTabs)
{
    std::unique_ptr<ParamTabNode> root = Build(2000);
    // Crop is the seventh page of tab set 2000, hence the seventh tab.
    ParamTabNode* crop = TabAt(root.get(), 7);
    ASSERT_NE(crop, nullptr);
    EXPECT_EQ(NameOf(crop), "Crop");
    EXPECT_EQ(TabNames(crop), (std::vector<std::string>{"Amount", "Softness"}));
    // Both group boxes have titles, so each row has moved into a nested tab and none is left on
    // the page's own tab. A frame without a title, as on the blur page, leaves its rows on the
    // page.
    EXPECT_EQ(ParamsOf(crop), std::vector<int32_t>{});
    EXPECT_EQ(ParamsOf(TabAt(crop, 1)), (std::vector<int32_t>{24, 25, 26, 27}));
    EXPECT_EQ(ParamsOf(TabAt(crop, 2)), (std::vector<int32_t>{28, 29, 30, 31}));
}

TEST_F(ParamPageBuilderTest, ThePluginPageIsOneEmptyTab)
{
    std::unique_ptr<ParamTabNode> root = Build(3600);
    EXPECT_EQ(TabNames(root.get()), (std::vector<std::string>{"AE Plugin"}));
    // A page without parameter rows still gets its tab; it is not dropped for being empty.
    EXPECT_EQ(TabAt(root.get(), 1)->CountOwnChildren(), 0);
}

TEST_F(ParamPageBuilderTest, FailuresPassOnAndLeaveNothingBuilt)
{
    const struct {
        int16_t tabSet;
        int32_t error;
    } cases[] = {
        {7000, -192},        // no such tab set
        {7100, 'nilP'},      // its second page cannot be made
        {7101, eofErr},      // fewer pages than its count says
    };
    for (const auto& c : cases) {
        try {
            // The delete runs only if the build wrongly succeeds, so the tree is freed before the
            // failure is recorded. An exception of another type is not caught here and fails the
            // test by itself.
            delete BuildParamPages(c.tabSet, nullptr);
            ADD_FAILURE() << c.tabSet << " built";
        } catch (const LException& e) {
            EXPECT_EQ(e.GetErrorCode(), c.error) << c.tabSet;
        }
    }
    // Whatever the failed builds read, the next one starts from a clean state.
    EXPECT_EQ(LView::GetDefaultView(), nullptr);
    // An ordinary tab set is built straight after the three failures, to show that they left
    // nothing behind that disturbs a later build.
    EXPECT_EQ(Build(3011)->CountOwnChildren(), 2);
}

// Every page of every tab set is built, and each parameter view names a described parameter of
// its shape or filter: what the filter renders read, as their descriptions list it.
TEST_F(ParamPageBuilderTest, EveryPageNamesParametersOfItsTabSet)
{
    // The codes are compared as sets, so neither their order nor repeats matter. PixelChooser
    // codes are taken out before the comparison and must not be listed here.
    const struct {
        int16_t tabSet;
        std::set<int32_t> params;  // empty: only that every code is described
    } sets[] = {
        {2000, {}}, {2100, {}}, {2200, {}}, {2300, {}}, {2400, {}}, {2600, {}},
        {2700, {}}, {2800, {}}, {2900, {}},
        {3000, {67, 68, 69}},
        {3001, {70, 201, 116}},
        {3002, {79, 80, 73, 71, 72, 74, 75, 76, 78, 77, 141, 140, 200, 198, 199, 237, 236, 238, 239, 241, 240}},
        {3006, {81, 82, 83, 84, 85, 141, 142, 200, 86, 243, 244, 245, 246, 247, 237, 236, 238, 239, 241, 240}},
        {3009, {93, 94, 91, 87, 88, 89, 92, 90}},
        {3010, {117, 118, 133, 130, 131, 132, 116}},
        {3011, {116}},
        {3012, {117, 118, 116}},
        {3013, {124, 122, 123, 116}},
        {3014, {124, 122, 125, 123, 126, 116}},
        {3015, {127, 128, 129, 130, 131, 116}},
        {3016, {132, 133, 134, 116}},
        {3017, {116}},
        {3018, {135, 136, 137, 138, 139, 179}},
        {3019, {59, 62, 66, 65, 64, 63, 61, 157, 158, 159, 24, 25, 26, 27}},
        {3022, {59, 58}},
        {3023, {59, 58}},
        {3024, {59}},
        {3025, {146}},
        {3026, {147, 148, 151, 152, 149, 150, 153, 154, 155, 156}},
        {3029, {122, 170, 125, 171, 123, 126, 172, 173, 116}},
        {3032, {59, 177, 178, 179, 174, 175, 176, 180, 181, 182, 183}},
        {3035, {185, 177, 178, 179, 180, 181, 182, 183}},
        {3037, {59, 177, 186, 178, 179, 187, 180, 181, 182, 183}},
        {3039, {188, 189, 190}},
        {3040, {191, 192, 193, 188, 190}},
        {3041, {194, 195, 196, 188, 190}},
        {3042, {188, 189, 190, 197}},
        {3043, {202, 203, 204, 205, 116, 206, 207, 208, 190}},
        {3045, {209, 210, 233, 221, 190, 211, 212, 213, 214, 215, 234, 235, 216, 217, 218, 219, 220}},
        {3046, {209, 210, 233, 221, 190, 211, 212, 213, 214, 215, 234, 235}},
        {3049, {222, 190, 213, 214, 215}},
        {3050, {223, 224, 116, 227, 228}},
        {3052, {225, 226, 116, 227, 228, 229}},
        {3054, {230, 231, 232, 116}},
        {3055, {119, 120, 121, 116}},
        {3600, {}},
    };
    // These are the thirteen codes that the fourteen PixelChooser panels hold between them. A code
    // added to a panel has to be added here too, or it turns up as unexpected on the filters that
    // show the chooser.
    const std::set<int32_t> chooser = {104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 144};
    const ParamDescriptionTable& table = ParamDescriptionTable::Instance();
    for (const auto& s : sets) {
        std::unique_ptr<ParamTabNode> root;
        // The assignment is inside the macro so that the tree outlives the check. A throw ends the
        // whole test and names the tab set.
        ASSERT_NO_THROW(root = Build(s.tabSet)) << s.tabSet;
        std::vector<int32_t> codes;
        CollectParams(root.get(), codes);
        std::set<int32_t> shown;
        for (int32_t code : codes) {
            // The media page's views edit the channel's media, not parameters: the media view and
            // its colour row carry user constants (18 and 0) that name nothing.
            if (s.tabSet == 2700)
                break;
            // This runs before the filter below, so chooser codes have to be described as well.
            EXPECT_TRUE(table.Contains(code)) << s.tabSet << ": " << code;
            // The chooser's parameters come only with its page, on the filters that show it.
            if (chooser.count(code) == 0)
                shown.insert(code);
        }
        // Tab set 3001 collects 70, 201 and 116 along with the chooser's codes; with those
        // removed, {70, 201, 116} is left to match. An empty table entry skips the comparison,
        // which also covers 2700, where the loop stops before adding anything.
        if (!s.params.empty()) {
            EXPECT_EQ(shown, s.params) << s.tabSet;
        }
    }
}

// Every pop-up on the pages finds its menu, and every option view names a setting (10000 and up).
TEST_F(ParamPageBuilderTest, EveryPagePopupHasItsMenuAndEveryOptionASetting)
{
    // Tab sets share pages, for example 2002 in both 2000 and 2100. The set makes each page be
    // created and walked once.
    std::set<int16_t> pages;
    const int16_t tabSets[] = {2000, 2100, 2200, 2300, 2400, 2600, 2700, 2800, 2900, 3000, 3001, 3002, 3006,
                               3009, 3010, 3011, 3012, 3013, 3014, 3015, 3016, 3017, 3018, 3019, 3022, 3023,
                               3024, 3025, 3026, 3029, 3032, 3035, 3037, 3039, 3040, 3041, 3042, 3043, 3045,
                               3046, 3049, 3050, 3052, 3054, 3055, 3600};
    for (int16_t set : tabSets) {
        TabSet tabSet;
        ASSERT_TRUE(LoadTabSet(set, tabSet)) << set;
        pages.insert(tabSet.pages.begin(), tabSet.pages.end());
    }
    int popups = 0;
    for (int16_t page : pages) {
        std::unique_ptr<LPane> made(UReanimator::CreateView(page, nullptr, nullptr));
        // A std::function is used because the lambda calls itself: it captures its own variable by
        // reference, which a plain auto lambda could not do.
        std::function<void(LPane*)> walk = [&](LPane* pane) {
            // Pop-up buttons and pop-up group boxes; the rows' bevel buttons get their menus elsewhere.
            LMenuController* menu = dynamic_cast<LPopupButton*>(pane);
            // For a control view the answer comes from its control sub-pane. If that is no menu
            // controller, the pointer becomes null and the box is not counted as a pop-up.
            if (auto* box = dynamic_cast<LControlView*>(pane))
                menu = dynamic_cast<LMenuController*>(box->GetControlSubPane());
            if (menu != nullptr) {
                ++popups;
                // At least two items are required, so a menu that is found but offers no choice
                // fails too.
                EXPECT_GT(menu->CountMenuItems(), 1) << page << ": menu " << menu->GetMenuID();
            }
            if (dynamic_cast<COptionView*>(pane) != nullptr) {
                EXPECT_GE(pane->GetUserCon(), 10000) << page;
            }
            if (auto* view = dynamic_cast<LView*>(pane))
                for (int32_t i = 1; i <= view->CountSubPanes(); ++i)
                    walk(view->GetSubPaneAt(i));
        };
        walk(made.get());
    }
    // Guards the walk itself: if the casts stopped matching, the checks above would pass without
    // having looked at a single pop-up.
    EXPECT_GT(popups, 40);
}
