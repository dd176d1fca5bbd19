/*
 * Checks which set of tabs an editor row gets and which pages and titles that set loads.
 * ChooseTabSet is a plain mapping and needs no resources, while the LoadTabSet tests run in a
 * fixture because the sets come from the program's resources. A set is loaded into a TabSet the
 * caller owns, with pages and titles as parallel lists. Set 2099 has one page and no title.
 */
#include "editor/params/TabSets.h"
#include "port/Resources.h"
#include "tests/support/OwnResourcesTest.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
class TabSetsTest : public OwnResourcesTest {};
typedef std::vector<std::string> Titles;
typedef std::vector<int16_t> Pages;
}  // namespace

TEST(ChooseTabSet, TracksAndTheirRowsUseTheTracksSetChannelsAndMediaTheMediaPage)
{
    // The second argument, 2000, comes back only for some kinds. Kinds 12120 and 12190 give 2700
    // whatever the track's own set is, and the rest, 0 and -1 included, fall to 2099.
    const struct {
        int32_t kind, expected;
    } cases[] = {
        {12100, 2000}, {12130, 2000}, {12170, 2000}, {12140, 2000}, {12150, 2000}, {12160, 2000},
        {12120, 2700}, {12190, 2700}, {0, 2099},     {12110, 2099}, {-1, 2099},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseTabSet(c.kind, 2000), c.expected) << c.kind;
}

TEST_F(TabSetsTest, SetsListTheirPagesWithATitleEach)
{
    TabSet set;
    ASSERT_TRUE(LoadTabSet(2000, set));
    EXPECT_EQ(set.pages, (Pages{2000, 2001, 2002, 2003, 2004, 2005, 2006, 2007}));
    EXPECT_EQ(set.titles, (Titles{"Position", "Pivot", "Light", "Border", "Shadow", "Camera", "Crop", "Mask"}));
    ASSERT_TRUE(LoadTabSet(3001, set));
    EXPECT_EQ(set.pages, (Pages{3001, 3500}));
    EXPECT_EQ(set.titles, (Titles{"Blur", "PixelChooser"}));
    ASSERT_TRUE(LoadTabSet(2700, set));
    EXPECT_EQ(set.titles, (Titles{"Media"}));
    ASSERT_TRUE(LoadTabSet(3600, set));
    EXPECT_EQ(set.titles, (Titles{"AE Plugin"}));
    ASSERT_TRUE(LoadTabSet(2099, set));
    EXPECT_EQ(set.pages, (Pages{2099}));
    EXPECT_TRUE(set.titles.empty());
    // The same object still holds page 2099 from the load before, so a load that fails must empty
    // it.
    EXPECT_FALSE(LoadTabSet(2098, set));
    EXPECT_TRUE(set.pages.empty());
}

TEST_F(TabSetsTest, EverySetHasAsManyTitlesAsPages)
{
    const int16_t sets[] = {2000, 2100, 2200, 2300, 2400, 2600, 2700, 2800, 2900, 3600, 3000, 3001, 3002, 3006, 3009,
                            3010, 3011, 3012, 3013, 3014, 3015, 3016, 3017, 3018, 3019, 3022, 3023, 3024, 3025, 3026,
                            3029, 3032, 3035, 3037, 3039, 3040, 3041, 3042, 3043, 3045, 3046, 3049, 3050, 3052, 3054,
                            3055};
    for (const int16_t id : sets) {
        TabSet set;
        ASSERT_TRUE(LoadTabSet(id, set)) << id;
        EXPECT_FALSE(set.pages.empty()) << id;
        EXPECT_EQ(set.titles.size(), set.pages.size()) << id;
        for (const std::string& title : set.titles)
            EXPECT_FALSE(title.empty()) << id;
    }
}
