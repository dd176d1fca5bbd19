// Parameter entries and lists: who owns a popup's choice text, validation and point scaling.
#include "aehost/AEParamList.h"
#include "tests/aehost/AEHostTestSupport.h"

namespace {

AEParamEntry PopupEntry(const char* text, int32_t id)
{
    PF_ParamDef def = MakeDef(PF_Param_POPUP, "P");
    def.u.pd.choices = text;
    return AEParamEntry(def, id, 0);
}

}  // namespace

TEST(ParamListTest, CopiesShareThePluginsTextButEveryOwnedTextHasOneOwner)
{
    static const char kText[] = "a|b";
    AEParamList list;
    ASSERT_TRUE(list.Put(-1, PopupEntry(kText, 5)));
    ASSERT_TRUE(list.Validate(1));
    {
        AEParamList copy(list);
        EXPECT_EQ(copy.GetCount(), 1u);
        EXPECT_EQ(copy.GetEntry(0)->Def().u.pd.choices, kText);
    }
    EXPECT_STREQ(list.GetEntry(0)->Def().u.pd.choices, "a|b");
    // An entry replaced by index owns a copy; copying such a list copies the text again.
    ASSERT_TRUE(list.Put(0, PopupEntry(kText, 6)));
    const char* owned = list.GetEntry(0)->Def().u.pd.choices;
    EXPECT_NE(owned, kText);
    EXPECT_TRUE(list.GetEntry(0)->OwnsChoices());
    AEParamList second(list);
    EXPECT_NE(second.GetEntry(0)->Def().u.pd.choices, owned);
    EXPECT_STREQ(second.GetEntry(0)->Def().u.pd.choices, "a|b");
    // Growing the array moves owned texts along, and the pointer array follows the entries.
    PF_ParamDef** pointers = list.GetParamPointers();
    for (int i = 0; i < 50; ++i)
        list.Put(-1, PopupEntry(kText, 7 + i));
    EXPECT_EQ(pointers[0], &list.GetEntry(0)->Def());
    EXPECT_STREQ(list.GetEntry(0)->Def().u.pd.choices, "a|b");
    AEParamEntry nullText = PopupEntry(nullptr, 9);
    EXPECT_EQ(nullText.GetChoices(), nullptr);
}

TEST(ParamListTest, ValidationCountsOnlyAMatchingNumberAndPutStaysInsideTheList)
{
    AEParamList list;
    EXPECT_FALSE(list.Validate(0));
    list.Put(-1, AEParamEntry(MakeDef(PF_Param_SLIDER, "A"), 3, 0));
    list.Put(-1, AEParamEntry(MakeDef(PF_Param_SLIDER, "B"), 0, 0));
    EXPECT_FALSE(list.Validate(3));
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetParamPointers(), nullptr);
    EXPECT_FALSE(list.Validate(2));  // an id of 0, but the count is taken
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_FALSE(list.Put(2, AEParamEntry()));
    EXPECT_FALSE(list.Put(-2, AEParamEntry()));
    EXPECT_EQ(list.GetEntryCount(), 2u);
    AEParamList empty;
    empty.ScalePoints(Rect{0, 0, 10, 10});
}

TEST(ParamListTest, PointsScaleOnceFromPercentToPixelsAndAgainWhenStoredAgain)
{
    AEParamList list;
    PF_ParamDef layer = MakeDef(PF_Param_LAYER, "Input Layer");
    PF_ParamDef point = MakeDef(PF_Param_POINT, "C");
    point.u.td.x_value = 50 * 65536;
    point.u.td.y_value = 50 * 65536;
    list.Put(-1, AEParamEntry(layer, 1, 0));
    list.Put(-1, AEParamEntry(point, 2, 1002));
    list.ScalePoints(Rect{0, 0, 576, 720});
    EXPECT_EQ(list.GetEntry(0)->Def().u.ld.width, 720);
    EXPECT_EQ(list.GetEntry(1)->Def().u.td.x_value, 360 * 65536);
    EXPECT_EQ(list.GetEntry(1)->Def().u.td.y_value, 288 * 65536);
    list.ScalePoints(Rect{0, 0, 576, 720});
    EXPECT_EQ(list.GetEntry(1)->Def().u.td.x_value, 360 * 65536);
    // Stored again, even with its flag set, a point counts as not scaled.
    AEParamEntry again(*list.GetEntry(1));
    again.Def().u.td.x_value = 25 * 65536;
    ASSERT_TRUE(again.IsPointScaled());
    list.Put(1, again);
    list.ScalePoints(Rect{0, 0, 100, 8});
    EXPECT_EQ(list.GetEntry(1)->Def().u.td.x_value, 2 * 65536);
}
