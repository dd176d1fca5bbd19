// Modal error boxes with texts of the error list (STR# 420) under the product caption (STR# 424).
#include "base/ErrorAlerts.h"
#include "port/ErrorBox.h"
#include "port/StThreadWindowsHeld.h"
#include "port/StringHelpers.h"
#include <windows.h>

namespace {

constexpr int16_t ErrorListId = 420;
constexpr int16_t CaptionListId = 424;

// Item of a string list as a NUL-terminated string; empty when the item does not exist.
void LoadListText(int16_t list, int16_t item, char (&out)[256])
{
    Str255 text;
    text[0] = 0;
    if (!GetIndexedString(list, item, text, 255))
        text[0] = 0;
    CopyPascalToC(out, text);
}

int ShowBox(const char* text, const char* caption)
{
    MessageBeep(MB_ICONWARNING);
    StThreadWindowsHeld held(MainWindowHandle);
    return MessageBoxA(MainWindowHandle, text, caption, MB_ICONERROR);
}

}  // namespace

int ShowErrorAlert(int16_t item)
{
    char text[256];
    char caption[256];
    LoadListText(ErrorListId, item, text);
    LoadListText(CaptionListId, 1, caption);
    if (caption[0] == 0)
        lstrcpynA(caption, "Zelko FX Error", sizeof caption);
    if (text[0] == 0)
        lstrcpynA(text, "No resource string for this error", sizeof text);
    return ShowBox(text, caption);
}

void BeepError()
{
    ShowErrorAlert(3);
}

int ShowErrorText(const char* text)
{
    char caption[256];
    LoadListText(CaptionListId, 1, caption);
    return ShowBox(text != nullptr ? text : "", caption);
}

int ShowErrorAlertWithCaption(int16_t item, ConstStr255Param caption)
{
    char text[256];
    char title[256];
    LoadListText(ErrorListId, item, text);
    title[0] = 0;
    if (caption != nullptr)
        CopyPascalToC(title, caption);
    return ShowBox(text, title);
}
