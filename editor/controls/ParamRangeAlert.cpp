#include "editor/controls/ParamRangeAlert.h"

#include "port/StThreadWindowsHeld.h"
#include "port/StringHelpers.h"
#include <cstdio>
#include <windows.h>

void ComposeParamRangeText(ConstStr255Param minimum, ConstStr255Param maximum, char* text, size_t size)
{
    if (text == nullptr || size == 0)
        return;
    char low[256] = {0};
    char high[256] = {0};
    if (minimum != nullptr)
        CopyPascalToC(low, minimum);
    if (maximum != nullptr)
        CopyPascalToC(high, maximum);
    // Two range ends of up to 255 characters each do not fit the alert's 256 bytes beside the
    // sentence: the text is cut, never written past.
    std::snprintf(text, size,
                  "The parameter value you entered is out of range.\n\nValid range for this parameter is from\n%s to %s",
                  low, high);
}

void ShowParamRangeAlert(int32_t code, bool, ConstStr255Param minimum, ConstStr255Param maximum, int32_t, int32_t)
{
    if (code != kParamRangeAlertCode)
        return;
    char text[256];
    ComposeParamRangeText(minimum, maximum, text, sizeof(text));
    // In front of the window the value was typed in, which it holds with the others until answered.
    HWND owner = StThreadWindowsHeld::OwnerOrActive(nullptr);
    StThreadWindowsHeld held(owner);
    MessageBoxA(owner, text, "Zelko FX", MB_ICONEXCLAMATION | MB_OK);
}
