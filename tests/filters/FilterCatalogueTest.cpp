// The filter catalogue over every filter number, the filter menu it gives the editor, the classes'
// own settings and pages, and how filters are deleted.
#include "engine/RenderTreeNode.h"
#include "port/LException.h"
#include "filters/blur/BlurFilters.h"
#include "filters/color/BrightContrastFilter.h"
#include "filters/color/ColorBalanceFilter.h"
#include "filters/color/ColorShiftFilter.h"
#include "filters/color/HSLFilter.h"
#include "filters/color/InvertFilter.h"
#include "filters/color/LevelsFilter.h"
#include "filters/color/MultiColorCorrectionFilter.h"
#include "filters/color/TintFilter.h"
#include "filters/color/TritoneFilter.h"
#include "effects/bulge/BulgeFilter.h"
#include "effects/ripple/RippleFilter.h"
#include "effects/wave/WaveFilter.h"
#include "filters/distort/DistortionFilters.h"
#include "filters/framework/AEPluginFilter.h"
#include "filters/framework/FilterCatalogueTable.h"
#include "filters/keys/KeyFilters.h"
#include "filters/renders/RenderFilters.h"
#include "particles/ParticleFilter.h"
#include "particles/ScatterFilter.h"
#include "tests/filters/FilterTestSupport.h"

#include <cstdlib>
#include <map>
#include <new>
#include <typeinfo>

namespace {

// Frees of one watched address, seen by the program's own operator delete below.
void* gWatched = nullptr;
// Set to 0 before each watched delete, so it holds the frees of that one object.
int gWatchedFrees = 0;

// What one catalogue row must give. The category is the one in the menu's list; from number 37 on
// the filter itself answers "General" instead, so the test does not compare the two directly
// there.
struct Row {
    const std::type_info* type;
    int16_t pages;
    const char* name;
    const char* category;
};

// Every number that has a row or a name, as the filter menu and the saved effects know them.
const std::map<int, Row>& Expected()
{
    // Keyed by filter number, not by row position, because the table's rows are not in numeric
    // order. Numbers missing here are expected to become plug-in slots.
    static const std::map<int, Row> rows = {
        {0, {&typeid(BaseFilter), 0, "Filter None", "-"}},
        {1, {&typeid(BevelFilter), 3000, "Edge Bevel", "Distortion"}},
        {2, {&typeid(BlurFilter), 3001, "Basic Blur", "Blur"}},
        {4, {&typeid(RippleFilter), 3002, "Ripple", "Distortion"}},
        {5, {&typeid(WaveFilter), 3006, "Wave", "Distortion"}},
        {6, {&typeid(BulgeFilter), 3009, "Bulge", "Distortion"}},
        {8, {&typeid(MultiColorCorrectionFilter), 3010, "Color Correction", "Color"}},
        {9, {&typeid(InvertFilter), 3011, "Invert/Solarize", "Color"}},
        {10, {&typeid(BrightContrastFilter), 3012, "Bright/Contrast", "Color"}},
        {11, {&typeid(ColorBalanceFilter), 3055, "Color Balance", "Color"}},
        {12, {&typeid(TintFilter), 3013, "Tint", "Color"}},
        {13, {&typeid(TritoneFilter), 3014, "Tritone", "Color"}},
        {14, {&typeid(LevelsFilter), 3015, "Levels/Gamma", "Color"}},
        {15, {&typeid(HSLFilter), 3016, "Hue/Sat/Lightness", "Color"}},
        {16, {&typeid(ColorShiftFilter), 3017, "Shift Channels", "Color"}},
        {18, {&typeid(MakeAlphaFilter), 3018, "Make Alpha Key", "Keying"}},
        {19, {&typeid(ChromaKeyFilter), 3019, "Chroma Key", "Keying"}},
        {20, {&typeid(RGBDifferenceKeyFilter), 3022, "RGB Difference Key", "Keying"}},
        {21, {&typeid(LumaKeyFilter), 3023, "Luma Key", "Keying"}},
        {22, {&typeid(LumaDarkerKeyFilter), 3024, "Luma Darker Key", "Keying"}},
        {23, {&typeid(PremultAlphaKeyFilter), 3025, "Premultiplied Alpha", "Keying"}},
        {24, {&typeid(AlphaCleanUpFilter), 3026, "Clean Up Alpha", "Keying"}},
        {27, {&typeid(MultiToneFilter), 3029, "MultiTone", "Color"}},
        {28, {&typeid(LinearColorKeyFilter), 3032, "Linear Color Key", "Keying"}},
        {29, {&typeid(LinearLumaKeyFilter), 3035, "Linear Luma Key", "Keying"}},
        {30, {&typeid(TwoWayKeyFilter), 3037, "Two Way Key", "Keying"}},
        {31, {&typeid(LumaPixelNoiseFilter), 3039, "Luma Pixel Noise", "Noise"}},
        {32, {&typeid(RGBPixelNoiseFilter), 3040, "RGB Pixel Noise", "Noise"}},
        {33, {&typeid(InkPixelNoiseFilter), 3041, "Spray Paint Noise", "Noise"}},
        {34, {&typeid(AlphaPixelNoiseFilter), 3042, "Alpha Pixel Noise", "Noise"}},
        {35, {&typeid(PosterizeFilter), 3043, "Posterize", "Color"}},
        {36, {&typeid(ParticleFilter), 3045, "Advanced 2D Particles", "Particles"}},
        {37, {&typeid(ScatterFilter), 3049, "Scatterize", "Particles"}},
        {38, {&typeid(GaussianBlurFilter), 3050, "Gaussian Blur", "Blur"}},
        {39, {&typeid(DirectionalBlurFilter), 3052, "Directional Blur", "Blur"}},
        {40, {&typeid(UnsharpMaskFilter), 3054, "Unsharp Mask", "Blur"}},
        {41, {&typeid(BasicParticleFilter), 3046, "2D Particles", "Particles"}},
    };
    return rows;
}

// Numbers without a row but with a name of their own.
const std::map<int, std::pair<const char*, const char*>> kSlotNames = {
    {3, {"EMPTY Filter Slot", "-"}}, {7, {"EMPTY Filter Slot", "-"}},   {17, {"EMPTY Filter Slot", "-"}},
    {25, {"EMPTY Filter Slot", "-"}}, {26, {"Corner Pin", "Distortion"}}, {42, {"Plug-In Filter", "Plug-Ins"}},
    {43, {"SpotLight", "Light"}},
};

// Reads one item of an indexed string list; items count from 1, so filter 0 is item 1. The length
// byte is cleared first, so a call that leaves the buffer alone reads as an empty string.
std::string ListItem(int16_t list, int16_t item)
{
    Str255 s;
    s[0] = 0;
    GetIndexedString(list, item, s, 255);
    return PString(s);
}

// Stands in for a parameter tree and counts its own destruction. The destructor overrides a
// virtual one, so the count also rises when the node is deleted through a RenderTreeNode pointer.
class CountedNode : public RenderTreeNode {
public:
    ~CountedNode() override { ++destroyed; }
    int32_t GetViewPPobID() override { return 0; }
    void GetName(Str255 out) override { out[0] = 0; }
    static int destroyed;
};
int CountedNode::destroyed = 0;

// Both builders hand out a counted node, so the filter's tree can be counted whichever of the two
// links makes it.
RenderTreeNode* NewCountedTab(KeyFrameList*, int16_t)
{
    return new CountedNode;
}
RenderTreeNode* BuildCountedPages(int16_t, KeyFrameList*)
{
    return new CountedNode;
}

}  // namespace

// The program's own allocation functions, so that a test can count the frees of one object.
void* TestAllocate(size_t size)
{
    // malloc(0) may return null, which would look like a failed allocation, so an empty request
    // asks for one byte.
    return std::malloc(size != 0 ? size : 1);
}
void TestFree(void* p)
{
    // Between watches gWatched is null, and freeing null is allowed, so null is left out or such
    // frees would be counted. The address is only compared, never read through.
    if (p != nullptr && p == gWatched)
        ++gWatchedFrees;
    std::free(p);
}
#include "tests/support/ReplacedAllocation.h"

class FilterCatalogueTest : public FilterFixture {};

TEST_F(FilterCatalogueTest, EveryNumberGetsItsClassPagesNameAndCategory)
{
    // Covers each value a filter number can take. The counter is an int because a uint8_t would
    // wrap from 255 to 0 and the loop would not end.
    for (int number = 0; number <= 255; ++number) {
        SCOPED_TRACE(number);
        FilterTrack* track = AddFilter(uint8_t(number));
        ASSERT_NE(track, nullptr);
        // Compared as unsigned bytes: held in a signed byte, 200 would read as -56.
        EXPECT_EQ(uint8_t(track->GetState()), uint8_t(number));
        BaseFilter* filter = track->GetFilter();
        ASSERT_NE(filter, nullptr);
        Str255 name, category;
        filter->GetCategory(category);
        const auto row = Expected().find(number);
        if (row != Expected().end()) {
            // typeid compares the exact class of the object, where a dynamic_cast would also
            // accept a class derived from the expected one.
            EXPECT_TRUE(typeid(*filter) == *row->second.type) << typeid(*filter).name();
            EXPECT_EQ(filter->GetParamPagesID(), row->second.pages);
            filter->GetName(name);
            EXPECT_EQ(PString(name), row->second.name);
            // The filter's own category and the menu's part ways at 37: filter 38 answers
            // "General" here, while list 413 has "Blur" for it below.
            EXPECT_EQ(PString(category), number < 37 ? row->second.category : "General");
        } else {
            // A number without a row is a plug-in slot for that module id; no plug-in is bound.
            auto* slot = dynamic_cast<AEPluginFilter*>(filter);
            // Stops the test on a wrong class, since the next line reads through slot.
            ASSERT_NE(slot, nullptr);
            EXPECT_EQ(slot->GetModuleId(), number);
            EXPECT_EQ(filter->GetParamPagesID(), 3600);
            filter->GetName(name);
            EXPECT_EQ(PString(name), "Plugin Filter");
            const auto named = kSlotNames.find(number);
            // A slot below 37 answers with the menu category of its number, "Distortion" for 26
            // and "-" for 3; slot 42 already falls under "General".
            EXPECT_EQ(PString(category), number >= 37 ? std::string("General")
                                                      : std::string(named != kSlotNames.end() ? named->second.second : ""));
        }
        // The menu's names and categories, number + 1 of the lists, also where no row has them.
        const auto named = kSlotNames.find(number);
        // The list keeps its own name even where the filter has a generic one: 26 is "Corner Pin"
        // in list 414, though the slot created for it says "Plugin Filter".
        if (row != Expected().end()) {
            EXPECT_EQ(ListItem(414, int16_t(number + 1)), row->second.name);
            EXPECT_EQ(ListItem(413, int16_t(number + 1)), row->second.category);
        } else if (named != kSlotNames.end()) {
            EXPECT_EQ(ListItem(414, int16_t(number + 1)), named->second.first);
            EXPECT_EQ(ListItem(413, int16_t(number + 1)), named->second.second);
        } else {
            EXPECT_EQ(ListItem(414, int16_t(number + 1)), "");
        }
        // Removes this number's track, so the list does not grow over the 256 rounds.
        List().RemoveTrack(1);
    }
}

TEST_F(FilterCatalogueTest, NumberEightStandsAfterSixteenAndStillFindsItsClass)
{
    // In numeric order 8 would stand between 6 and 9. A lookup that relied on ascending numbers
    // could miss it, so the search for a class must not assume sorted rows.
    EXPECT_EQ(GetFilterRowNumber(13), 16);
    EXPECT_EQ(GetFilterRowNumber(14), 8);
    EXPECT_NE(dynamic_cast<MultiColorCorrectionFilter*>(AddFilter(8)->GetFilter()), nullptr);
    // Corner Pin has a name but no row: a plug-in slot.
    EXPECT_NE(dynamic_cast<AEPluginFilter*>(AddFilter(26)->GetFilter()), nullptr);
}

TEST_F(FilterCatalogueTest, MenuRowsAndCommands)
{
    // Row 36 is the last one and holds filter 41, so its command is 2000 + 41.
    int16_t row = 36;
    int32_t command = -1;
    Str255 name, category;
    GetFilterRowName(&row, &command, name, category);
    EXPECT_EQ(command, 2041);
    EXPECT_EQ(PString(name), "2D Particles");
    EXPECT_EQ(PString(category), "Particles");

    // One past the last row. The names are emptied, which shows because both buffers still hold
    // the text of row 36, and the command keeps the value it came in with.
    row = 37;
    command = 1234;
    GetFilterRowName(&row, &command, name, category);
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(category[0], 0);
    EXPECT_EQ(command, 1234);

    // The menu lists rows 1 to 36, each command giving its number back.
    for (int16_t r = kFilterMenuFirstRow; r < kFilterRowCount; ++r) {
        // Takes the loop counter by address, so the loop relies on the call leaving r as it was.
        // Row 0, "Filter None", is not part of the menu.
        GetFilterRowName(&r, &command, name, category);
        EXPECT_TRUE(IsFilterMenuCommand(command));
        EXPECT_EQ(DigitToChar(command), GetFilterRowNumber(r));
        EXPECT_GT(name[0], 0);
    }

    // Both edges of the command range: 2000 to 2254 stand for filters 0 to 254, so 255 has no
    // command, and a negative value must not pass by its magnitude.
    const struct {
        int32_t command;
        bool filter;
    } commands[] = {{1999, false}, {2000, true}, {2254, true}, {2255, false}, {-2000, false}};
    for (const auto& c : commands)
        EXPECT_EQ(IsFilterMenuCommand(c.command), c.filter) << c.command;
    EXPECT_EQ(DigitToChar(2000), 0);
    EXPECT_EQ(DigitToChar(2041), 41);
    // Below the command range the argument is taken as a digit, and 5 gives the character code of
    // '5', 48 + 5 = 53.
    EXPECT_EQ(DigitToChar(5), 53);
}

TEST_F(FilterCatalogueTest, FreshFiltersHoldTheirClassSettings)
{
    // A sorted map, so the comparison depends on ids and values and not on the order in which the
    // filter stored them.
    typedef std::map<uint32_t, int32_t> Settings;
    const struct {
        uint8_t number;
        Settings settings;
    } cases[] = {
        {31, {{10002, 1}, {10004, 1}}},                       // Luma noise: Clip Output on
        {32, {{10002, 1}, {10004, 1}}},                       // RGB noise
        {33, {{10002, 1}}},                                   // Spray Paint
        {36, {{10002, 3}, {10003, 1}}},                       // Advanced particles
        {41, {{10002, 3}, {10003, 1}}},                       // 2D particles
        {16, {{10002, 0}, {10003, 1}, {10004, 2}, {10005, 3}}},  // each channel from itself
        {38, {{10004, 1}}},                                   // Blur Quality Medium
        {5, {{10001, 1}, {10004, 1}, {10006, 8}}},            // Wave
        {4, {{10001, 1}, {10004, 1}, {10006, 8}}},            // Ripple
        {29, {{10002, 1}}},                                   // Key Type Darker
        {2, {}}, {9, {}}, {28, {}}, {37, {}}, {42, {}},
    };
    for (const auto& c : cases) {
        BaseFilter* filter = AddFilter(c.number)->GetFilter();
        // The whole set is compared, so a setting too many fails as well as a missing or wrong
        // one; the classes listed with {} must start with none.
        EXPECT_EQ(Settings(filter->GetParams().GetEntries().begin(), filter->GetParams().GetEntries().end()),
                  c.settings)
            << int(c.number);
        // A reset first removes every stored setting, also ids the class does not set.
        filter->GetParams().Insert(10011, 7);
        filter->ResetParams();
        EXPECT_FALSE(filter->GetParams().Contains(10011));
        // With the stray id gone, an equal count means that the class's own settings were put back
        // after the removal.
        EXPECT_EQ(filter->GetParams().GetEntries().size(), c.settings.size());
    }
}

TEST_F(FilterCatalogueTest, DeletingThroughTheHostPartFreesTheWholeFilterOnce)
{
    // Handed over by address, so it has to live until the previous links are set again at the end.
    ParamTreeLinks links = {NewCountedTab, BuildCountedPages, nullptr, nullptr};
    const ParamTreeLinks* previous = TrackAction::GetParamTreeLinks();
    TrackAction::SetParamTreeLinks(&links);
    // 42 and 200 have no row, which adds the plug-in slot class to the classes of the table.
    std::vector<int> numbers = {42, 200};
    for (int16_t row = 0; row < kFilterRowCount; ++row)
        numbers.push_back(GetFilterRowNumber(row));
    for (int number : numbers) {
        SCOPED_TRACE(number);
        BaseFilter* filter = CreateFilterByNumber(&host, uint8_t(number), nullptr, nullptr);
        ASSERT_NE(filter, nullptr);
        // The count of one destroyed node below only means something if the filter has a tree to
        // begin with.
        ASSERT_NE(filter->GetParamTree(), nullptr);
        // The conversion moves the pointer to the HostDependent part inside the filter. The check
        // that follows proves the two addresses differ; if they were equal, the delete could free
        // the right address by luck.
        HostDependent* part = filter;
        // The whole object began at the filter's address, not at its host part.
        ASSERT_NE(static_cast<void*>(part), static_cast<void*>(filter));
        gWatched = filter;
        gWatchedFrees = 0;
        CountedNode::destroyed = 0;
        // Relies on a virtual destructor in HostDependent: it runs the destructors of the whole
        // filter and passes the address of the complete object to operator delete. That address
        // must be the watched one, and the tree must go with it.
        delete part;
        // Cleared at once, because the allocator may give the same address to a later object,
        // whose free would then be counted.
        gWatched = nullptr;
        EXPECT_EQ(gWatchedFrees, 1);
        EXPECT_EQ(CountedNode::destroyed, 1);
    }
    // The links are shared by all track actions, so later tests need the earlier ones back.
    TrackAction::SetParamTreeLinks(previous);
}

TEST_F(FilterCatalogueTest, ANullHostIsRefused)
{
    // Written out instead of using EXPECT_THROW, because the error code inside the exception is
    // checked too.
    try {
        // Number 15 has a row, so only the null host can be the reason for a refusal. The delete
        // keeps a filter from leaking if one is returned after all.
        delete CreateFilterByNumber(nullptr, 15, nullptr, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), int32_t('nilP'));
    }
}
