/*
 * Holds the table that maps filter numbers to creator functions, and answers the filter menu's
 * questions from the same table. A row index and a filter number are different things: the menu
 * functions go from row to number, and names and commands are then derived from the number.
 * Creators can be replaced row by row, but the numbers and their order stay fixed.
 */
#include "filters/framework/FilterCatalogueTable.h"

#include "engine/BaseFilter.h"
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
#include "filters/distort/DistortionFilters.h"
#include "filters/framework/AEPluginFilter.h"
#include "filters/keys/KeyFilters.h"
#include "filters/renders/RenderFilters.h"
#include "port/StringHelpers.h"
#include <new>

namespace {

// A new filter starts from its class's settings; one read from a stream has exactly the saved ones.
template <class F>
BaseFilter* Create(Host* host, Stream* stream, BaseTrack* owner)
{
    // Null comes back when there is no memory for the object; an exception thrown by the
    // constructor still reaches the caller.
    F* filter = new (std::nothrow) F(host, stream, owner);
    if (filter != nullptr && stream == nullptr)
        filter->ResetParams();
    return filter;
}

// The number doubles as the plug-in's module id. ResetParams is not called here, unlike in Create.
BaseFilter* CreateSlot(Host* host, Stream* stream, BaseTrack* owner, uint8_t number)
{
    return new (std::nothrow) AEPluginFilter(host, stream, owner, number);
}

// Rows whose classes live in a higher layer start as plain filters and get their creators at load.
FilterCatalogueEntry kRows[kFilterRowCount] = {
    {0, Create<BaseFilter>},
    {1, Create<BevelFilter>},
    {2, Create<BlurFilter>},
    {4, Create<BaseFilter>},
    {5, Create<BaseFilter>},
    {6, Create<BaseFilter>},
    {9, Create<InvertFilter>},
    {10, Create<BrightContrastFilter>},
    {11, Create<ColorBalanceFilter>},
    {12, Create<TintFilter>},
    {13, Create<TritoneFilter>},
    {14, Create<LevelsFilter>},
    {15, Create<HSLFilter>},
    {16, Create<ColorShiftFilter>},
    {8, Create<MultiColorCorrectionFilter>},
    {18, Create<MakeAlphaFilter>},
    {19, Create<ChromaKeyFilter>},
    {20, Create<RGBDifferenceKeyFilter>},
    {21, Create<LumaKeyFilter>},
    {22, Create<LumaDarkerKeyFilter>},
    {23, Create<PremultAlphaKeyFilter>},
    {24, Create<AlphaCleanUpFilter>},
    {27, Create<MultiToneFilter>},
    {28, Create<LinearColorKeyFilter>},
    {29, Create<LinearLumaKeyFilter>},
    {30, Create<TwoWayKeyFilter>},
    {31, Create<LumaPixelNoiseFilter>},
    {32, Create<RGBPixelNoiseFilter>},
    {33, Create<InkPixelNoiseFilter>},
    {34, Create<AlphaPixelNoiseFilter>},
    {35, Create<PosterizeFilter>},
    {36, Create<BaseFilter>},
    {37, Create<BaseFilter>},
    {38, Create<GaussianBlurFilter>},
    {39, Create<DirectionalBlurFilter>},
    {40, Create<UnsharpMaskFilter>},
    {41, Create<BaseFilter>},
};

const FilterCatalogue kCatalogue(kRows, kFilterRowCount, CreateSlot);

}  // namespace

const FilterCatalogue& GetFilterCatalogue()
{
    return kCatalogue;
}

bool SetFilterRowCreator(uint8_t number, FilterCreator create)
{
    if (create == nullptr)
        return false;
    // A search by number, since rows have gaps and are not in order: 8 is found at row 14, and 3
    // is not found at all.
    for (FilterCatalogueEntry& row : kRows) {
        if (row.number == number) {
            row.create = create;
            return true;
        }
    }
    return false;
}

const FilterCatalogue* InstallFilterCatalogue()
{
    return FilterCatalogue::Install(&kCatalogue);
}

int32_t GetFilterRowNumber(int16_t row)
{
    if (row < 0 || row >= kFilterRowCount)
        return -1;
    return kRows[row].number;
}

void GetFilterRowName(const int16_t* row, int32_t* command, Str255 name, Str255 category)
{
    // Both strings are emptied before the row is checked, so a bad row still leaves valid Pascal
    // strings.
    name[0] = 0;
    category[0] = 0;
    const int32_t number = GetFilterRowNumber(*row);
    if (number < 0)
        return;
    // The string lists count from 1, hence number + 1. Row 14 holds number 8, so it reads string 9
    // and gets command 2008.
    GetIndexedString(BaseFilter::kNameList, int16_t(number + 1), name, 255);
    GetIndexedString(BaseFilter::kCategoryList, int16_t(number + 1), category, 255);
    *command = kFirstFilterCommand + number;
}

bool IsFilterMenuCommand(int32_t command)
{
    // Covers numbers without a row too, so commands for plug-in slots pass.
    return command >= kFirstFilterCommand && command <= kFirstFilterCommand + 254;
}

uint8_t DigitToChar(int32_t n)
{
    // Works on whole commands because 2000 + 48 is 2048, a multiple of 256: command 2008 gives
    // 2056, whose low byte is 8. The unsigned sum cannot overflow into undefined behaviour.
    return uint8_t(uint32_t(n) + 48u);
}
