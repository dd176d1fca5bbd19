// Hosted parameters as engine parameters: ids, descriptions, choice settings, names and menus, and
// the values the plug-in checks out at render.
#include "engine/KeyFrame.h"
#include "port/Menus.h"
#include "tests/aehost/AEHostTestSupport.h"

class ParamMappingTest : public AEHostFixture {
protected:
    // A bound handler whose plug-in declares the given parameters.
    AEPluginHandler* WithParams(const std::vector<PF_ParamDef>& defs)
    {
        // The definitions are added after binding, as the fake plug-in is reached through its
        // handler. The host puts the input layer at index 0, so the first definition given becomes
        // parameter 1.
        EXPECT_TRUE(Register(kId));
        AEPluginHandler* handler = NewBoundHandler();
        for (const PF_ParamDef& def : defs)
            FakeOf(*handler).Add(def);
        return handler;
    }
    // The parameter as the plug-in checked it out at the last render.
    PF_ParamDef RenderedParam(AEPluginHandler* handler, int index)
    {
        // Zeroed first, so that a parameter with no recorded render fails the expectation and
        // comes back as zeros, not as stack rubbish. Call it after Apply.
        PF_ParamDef def;
        std::memset(&def, 0, sizeof def);
        EXPECT_TRUE(FakeOf(*handler).Rendered(index, def));
        return def;
    }
    static PF_ParamDef Popup(const char* choices, int16_t count, int16_t dephault)
    {
        PF_ParamDef def = MakeDef(PF_Param_POPUP, "Quality");
        // Only the pointer is stored, so the text must outlive the definition; the callers pass
        // literals or static arrays. The count is given separately and may disagree with the text.
        // The default counts from 1.
        def.u.pd.choices = choices;
        def.u.pd.num_choices = count;
        def.u.pd.dephault = dephault;
        return def;
    }
    static std::vector<std::string> Items(XMenu* menu)
    {
        std::vector<std::string> items;
        // Reads the native menu by position, so the result shows the order as well as the texts.
        HMENU native = menu->GetItemsMenu();
        for (int i = 0; i < GetMenuItemCount(native); ++i) {
            char text[256] = {};
            GetMenuStringA(native, UINT(i), text, sizeof text, MF_BYPOSITION);
            items.push_back(text);
        }
        return items;
    }
    // The keys of the newest handler's owner track.
    KeyFrameList* Keys() { return List().GetKeyFrameListOf(1); }
    // Writes the same raw bits into each key, so the value at render does not depend on the
    // current frame. Numbers must go through FloatToBits first; colours are passed as the pixel
    // word itself. Key indices start at 1.
    void SetEverywhere(int32_t code, uint32_t bits)
    {
        KeyFrameList* keys = Keys();
        for (int32_t i = 1; i <= keys->Count(); ++i)
            keys->GetKeyFrame(i)->PutValue(code, bits);
    }
};

TEST_F(ParamMappingTest, ASliderIsTheSecondParameterUnderModuleIdTimes65536PlusOne)
{
    PF_ParamDef slider = MakeDef(PF_Param_SLIDER, "Amount");
    // The valid range and the slider's shown range differ on purpose, so that a mix-up of the two
    // in the description would show: max must be 90 and displayMax 50.
    slider.u.sd.valid_min = -10;
    slider.u.sd.valid_max = 90;
    slider.u.sd.slider_min = 0;
    slider.u.sd.slider_max = 50;
    slider.u.sd.dephault = 20;
    AEPluginHandler* handler = WithParams({slider});
    EXPECT_EQ(handler->GetParamCount(), 2u);
    PF_ParamDef def;
    handler->GetParamEntry(0, def);
    EXPECT_EQ(def.uu.id, kId * 65536);
    EXPECT_STREQ(def.name, "Input Layer");
    EXPECT_EQ(def.u.ld.dephault, -1);
    handler->GetParamEntry(1, def);
    EXPECT_EQ(def.uu.id, kId * 65536 + 1);
    const ParamDescription* d = FindHostedParamDescription(kId * 65536 + 1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->min, -10.0f);
    EXPECT_EQ(d->max, 90.0f);
    EXPECT_EQ(d->displayMax, 50.0f);
    EXPECT_EQ(d->defaultValue, 20.0f);
    // The engine's own table answers for the hosted id too.
    EXPECT_EQ(ParamDescriptionTable::Instance().Find(kId * 65536 + 1), d);
    // Two parameters have indices 0 and 1, so 2 is the first index past the end and must throw.
    EXPECT_THROW(handler->GetParamEntry(2, def), LException);
}

TEST_F(ParamMappingTest, APopupHasItsChoicesInOrderAndItsDefaultAsSettingAndCheckout)
{
    static const char kChoices[] = "Low|Medium|High";
    AEPluginHandler* handler = WithParams({Popup(kChoices, 3, 2)});
    ASSERT_EQ(handler->GetParamCount(), 2u);
    // A choice has the id 10000 plus its parameter index. The setting counts from 0 while the
    // plug-in counts from 1: default 2, Medium, is stored as 1 and checked out as 2 again below.
    EXPECT_EQ(List().GetTrack(1)->GetTrackAction()->GetParams().Find(10001), 1);
    XMenu* menu = handler->BuildPopupMenu(10001);
    EXPECT_EQ(Items(menu), (std::vector<std::string>{"Low", "Medium", "High"}));
    DeleteNativeMenu(menu);
    SetFrameRow({Px(1, 2, 3)});
    handler->Apply(&Frame(), Keys());
    EXPECT_EQ(RenderedParam(handler, 1).u.pd.value, 2);
    // More choices than the text holds: the text starts again.
    static const char kTwo[] = "A|B";
    // Handlers and tracks go before the plug-in they use is unloaded. The next WithParams then
    // starts with a fresh plug-in, so the new popup is again parameter 1 with id 10001.
    handlers.clear();
    List().RemoveAll();
    UnloadHostedPlugins();
    handler = WithParams({Popup(kTwo, 4, 1)});
    menu = handler->BuildPopupMenu(10001);
    EXPECT_EQ(Items(menu), (std::vector<std::string>{"A", "B", "A", "B"}));
    DeleteNativeMenu(menu);
}

TEST_F(ParamMappingTest, ChoiceDefaultsReachEveryFilterOfThePlugin)
{
    AEPluginHandler* first = WithParams({Popup("X|Y|Z", 3, 3), MakeDef(PF_Param_CHECKBOX, "On")});
    // Called for its effect: the parameters are set up through the first handler before the second
    // one exists. The settings read below belong to track 1, the newest, so the defaults must have
    // reached a filter that declared nothing itself.
    first->GetParamCount();
    AEPluginHandler* second = NewBoundHandler();
    EXPECT_EQ(second->GetParamCount(), 3u);
    const IdRegistry& settings = List().GetTrack(1)->GetTrackAction()->GetParams();
    EXPECT_EQ(settings.Find(10001), 2);
    EXPECT_TRUE(settings.Contains(10002));
}

TEST_F(ParamMappingTest, AChoiceAtIndex130IsNamedByItsOwnId)
{
    // The sliders take indices 1 to 129 after the input layer, which puts the popup at 130 and its
    // id at 10130. The total is 131 with the layer.
    std::vector<PF_ParamDef> defs(129, MakeDef(PF_Param_SLIDER, "S"));
    defs.push_back(Popup("One|Two", 2, 1));
    std::strcpy(defs.back().name, "Late Popup");
    AEPluginHandler* handler = WithParams(defs);
    ASSERT_EQ(handler->GetParamCount(), 131u);
    Str255 name;
    handler->GetParamName(10130, name);
    EXPECT_EQ(PString(name), "Late Popup");
    XMenu* menu = handler->BuildPopupMenu(10130);
    EXPECT_EQ(Items(menu), (std::vector<std::string>{"One", "Two"}));
    DeleteNativeMenu(menu);
}

TEST_F(ParamMappingTest, CheckoutConvertsSlidersPointsAndColoursIntoThePluginsUnits)
{
    PF_ParamDef point = MakeDef(PF_Param_POINT, "Centre");
    point.u.td.x_dephault = 50 * 65536;
    point.u.td.y_dephault = 25 * 65536;
    AEPluginHandler* handler =
        WithParams({MakeDef(PF_Param_SLIDER, "Amount"), point, MakeDef(PF_Param_COLOR, "Tint"),
                    MakeDef(PF_Param_ANGLE, "Turn"), MakeDef(PF_Param_FIX_SLIDER, "Fine")});
    ASSERT_EQ(handler->GetParamCount(), 6u);
    Str255 name;
    // A point is one parameter to the plug-in but two values to the engine: x under the
    // parameter's own id and y under that id plus 1000, told apart by the suffix of the name.
    handler->GetParamName(kId * 65536 + 2, name);
    EXPECT_EQ(PString(name), "Centre X");
    handler->GetParamName(kId * 65536 + 2 + 1000, name);
    EXPECT_EQ(PString(name), "Centre Y");

    const int32_t base = kId * 65536;
    // The values are picked to show each conversion. The slider's -2.5 becomes -3, not the -2 of
    // plain truncation. Point values are fractions of the frame: 0.25 * 720 = 180 and 0.5 * 2 = 1.
    // The colour is stored with alpha 0 but must be checked out opaque.
    SetEverywhere(base + 1, FloatToBits(-2.5f));
    SetEverywhere(base + 2, FloatToBits(0.25f));
    SetEverywhere(base + 2 + 1000, FloatToBits(0.5f));
    SetEverywhere(base + 3, Px(10, 20, 30, 0));
    SetEverywhere(base + 4, FloatToBits(-90.5f));
    SetEverywhere(base + 5, FloatToBits(1.75f));
    SetFrame(720, 2, std::vector<uint32_t>(1440, Px(0, 0, 0)));
    handler->Apply(&Frame(), Keys());
    EXPECT_EQ(RenderedParam(handler, 1).u.sd.value, -3);
    EXPECT_EQ(RenderedParam(handler, 2).u.td.x_value, 180 * 65536);
    EXPECT_EQ(RenderedParam(handler, 2).u.td.y_value, 1 * 65536);
    const PF_Pixel tint = RenderedParam(handler, 3).u.cd.value;
    EXPECT_EQ(tint.alpha, 255);
    EXPECT_EQ(tint.red, 10);
    EXPECT_EQ(tint.green, 20);
    EXPECT_EQ(tint.blue, 30);
    // Angles and fixed sliders keep their fraction in 16.16: -90.5 is -90 * 65536 - 32768, and
    // 1.75 is 65536 + 49152.
    EXPECT_EQ(RenderedParam(handler, 4).u.ad.value, -90 * 65536 - 32768);
    EXPECT_EQ(RenderedParam(handler, 5).u.fd.value, 65536 + 49152);
    EXPECT_EQ(FakeOf(*handler).CheckoutPastEnd(), 512);
}

TEST_F(ParamMappingTest, APointDefaultOfHalfTheWidthIs360PixelsOnA720WideInput)
{
    PF_ParamDef point = MakeDef(PF_Param_POINT, "Centre");
    // The plug-in states a point in percent as 16.16, so 50 * 65536 is half. The description holds
    // it as the fraction 0.5, and the render turns that into pixels: 0.5 * 720 = 360 and 0.5 * 576
    // = 288.
    point.u.td.x_dephault = 50 * 65536;
    point.u.td.y_dephault = 50 * 65536;
    point.u.td.x_value = 50 * 65536;
    point.u.td.y_value = 50 * 65536;
    AEPluginHandler* handler = WithParams({point});
    ASSERT_EQ(handler->GetParamCount(), 2u);
    // No keys: the values are the descriptions' defaults, fractions of the size.
    SetFrame(720, 576, std::vector<uint32_t>(720 * 576, Px(0, 0, 0)));
    handler->Apply(&Frame(), nullptr);
    EXPECT_EQ(RenderedParam(handler, 1).u.td.x_value, 360 * 65536);
    EXPECT_EQ(RenderedParam(handler, 1).u.td.y_value, 288 * 65536);
    // Parameter 0, the input layer, takes the width of the frame being rendered.
    EXPECT_EQ(handler->GetParams()[0]->u.ld.width, 720);
}
