/*
 * Makes a static control look and act like a web link. SetUpLinkControl and ReleaseLinkControl are
 * a pair joined by a window property that holds the font; the cursor and colour functions serve
 * the messages in between.
 */
#include "vector3d/max/LinkControl.h"

#include "vector3d/max/StrokonIds.h"
#include "vector3d/max/StrokonModule.h"

#include <shellapi.h>

namespace {

HCURSOR gHandCursor = nullptr;
const char* const kLinkFontProperty = "Strokon3DLinkFont";

}  // namespace

HCURSOR HandCursor()
{
    if (gHandCursor == nullptr)
        gHandCursor = LoadCursorA(StrokonInstance(), MAKEINTRESOURCEA(IDC_HAND_CURSOR));
    return gHandCursor;
}

void OpenWebPage(HWND owner)
{
    ShellExecuteA(owner, "open", STROKON_WEB_ADDRESS, nullptr, "", 10);
}

void SetUpLinkControl(HWND dialog)
{
    HWND control = GetDlgItem(dialog, IDC_WEB_LINK);
    if (control == nullptr)
        return;
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    LOGFONTA lf;
    if (font == nullptr || GetObjectA(font, sizeof lf, &lf) == 0)
        return;
    lf.lfUnderline = TRUE;
    HFONT underlined = CreateFontIndirectA(&lf);
    if (underlined == nullptr)
        return;
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(underlined), TRUE);
    // A control does not own the font it is given, so the handle is kept on the dialog for
    // ReleaseLinkControl to delete.
    SetPropA(dialog, kLinkFontProperty, underlined);
    HandCursor();
}

void ReleaseLinkControl(HWND dialog)
{
    // Removing the property also returns the handle, so a second call finds null and deletes
    // nothing.
    HFONT underlined = static_cast<HFONT>(RemovePropA(dialog, kLinkFontProperty));
    if (underlined != nullptr)
        DeleteObject(underlined);
}

void SetLinkCursor(HWND dialog)
{
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(dialog, &p);
    HWND under = ChildWindowFromPoint(dialog, p);
    const bool overLink = under != nullptr && under != dialog && GetDlgCtrlID(under) == IDC_WEB_LINK;
    SetCursor(overLink && HandCursor() != nullptr ? HandCursor() : LoadCursor(nullptr, IDC_ARROW));
    // A dialog procedure answers through this slot; TRUE stops further cursor processing.
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
}

INT_PTR ColourLinkControl(WPARAM wParam, LPARAM lParam)
{
    if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) != IDC_WEB_LINK)
        return FALSE;
    HDC dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, RGB(0, 0, 255));
    SetBkMode(dc, TRANSPARENT);
    // System colour brushes belong to the system and must not be deleted.
    return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
}
