/*
 * Builds and runs the renderer's page in the render dialog, in an editable form and a progress
 * form that shows the same switches as yes or no. The creator passes the dialog object to the
 * page, whose window procedure stores the pointer in the window and calls the set-up for the form
 * in use. Settings travel from the renderer into the controls at set-up and return only in
 * AcceptParams; browsing and clicking change controls alone. The file name edit is a single
 * module-wide handle, taken on first use and given back on accept or reject.
 */
#include "vector3d/max/VectorRendParamDlg.h"

#include "sdk/max/MaxDebug.h"
#include "vector3d/max/LinkControl.h"
#include "vector3d/max/StrokonIds.h"
#include "vector3d/max/StrokonModule.h"
#include "vector3d/max/VectorRenderFrame.h"
#include "vector3d/max/VectorRenderer.h"

#include <commctrl.h>
#include <cderr.h>
#include <commdlg.h>

#include <cstring>
#include <new>

namespace {

// Null while nothing is held. ReleaseFileNameEdit sets it back to null, so the next FileNameEdit
// call fetches the control afresh from the page it is given.
ICustEdit* gFileNameEdit = nullptr;
// Null in either pointer makes Browse call the system function in its place.
SaveDialogCall gSaveDialog = nullptr;
DialogErrorCall gDialogError = nullptr;

// The render dialog's rollup window lies three levels above the page.
IRollupWindow* RenderDialogRollup(HWND page)
{
    return GetIRollup(GetParent(GetParent(GetParent(page))));
}

// Without a rollup window the panel stays as it is. The interface fetched here has to be released
// once the state is set.
void ApplyPanelState(HWND page, int open)
{
    IRollupWindow* rollup = RenderDialogRollup(page);
    if (rollup == nullptr)
        return;
    rollup->SetPanelOpen(0, open != 0);
    ReleaseIRollup(rollup);
}

void EnableFileControls(HWND page, BOOL on)
{
    EnableWindow(GetDlgItem(page, IDC_BROWSE), on);
    EnableWindow(GetDlgItem(page, IDC_FILE_NAME_LABEL), on);
    ICustEdit* edit = FileNameEdit(page);
    if (edit != nullptr)
        edit->Enable(on);
}

void ReleaseFileNameEdit(const char* text)
{
    if (gFileNameEdit == nullptr)
        return;
    DebugPrint("%s", text);
    ReleaseICustEdit(gFileNameEdit);
    gFileNameEdit = nullptr;
}

void ShowYesNo(HWND page, int control, int32_t value)
{
    // A missing string resource shows as blank text, since the pointer from the lookup may be
    // null.
    const char* text = GetResourceString(value ? IDS_YES : IDS_NO);
    SetDlgItemTextA(page, control, text != nullptr ? text : "");
}

}  // namespace

// The page matters only when no handle is held; until the release, later calls answer the same
// handle.
ICustEdit* FileNameEdit(HWND page)
{
    if (gFileNameEdit == nullptr)
        gFileNameEdit = GetICustEdit(GetDlgItem(page, IDC_FILE_NAME));
    return gFileNameEdit;
}

bool FileNameEditHeld()
{
    return gFileNameEdit != nullptr;
}

void SetSaveDialogCalls(SaveDialogCall dialog, DialogErrorCall error)
{
    gSaveDialog = dialog;
    gDialogError = error;
}

RendParamDlg* VectorRenderer::CreateParamDialog(IRendParams* ir, BOOL progress)
{
    try {
        // The nothrow form turns a failed allocation into null, and the catch does the same for an
        // exception from the constructor, so the caller sees null in both cases.
        return new (std::nothrow) VectorRendParamDlg(this, ir, progress);
    } catch (...) {
        return nullptr;
    }
}

VectorRendParamDlg::VectorRendParamDlg(VectorRenderer* r, IRendParams* i, BOOL progress)
    : renderer(r), ir(i), progressFlag(progress)
{
    // The font has to exist before the page is added: SetUpProgress hands it to the value controls
    // on WM_INITDIALOG, which can arrive while AddRollupPage is still running. For the same reason
    // the set-up methods take the window as a parameter and do not read the page member.
    valueFont = CreateFontA(14, 0, 0, 0, 700, FALSE, FALSE, FALSE, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            DEFAULT_QUALITY, 0x22, "");
    if (ir != nullptr)
        page = ir->AddRollupPage(StrokonInstance(),
                                 MAKEINTRESOURCEA(progressFlag ? IDD_RENDER_PROGRESS : IDD_RENDER_PARAMS),
                                 VectorRendParamDlgProc, "Strokon3D Renderer", reinterpret_cast<LPARAM>(this), 0);
}

void VectorRendParamDlg::DeleteThis()
{
    if (valueFont != nullptr)
        DeleteObject(valueFont);
    // The page goes before the object, because its window procedure still reaches the object
    // through the stored pointer. After the delete below the caller must not use the dialog again.
    if (ir != nullptr && page != nullptr)
        ir->DeleteRollupPage(page);
    delete this;
}

void VectorRendParamDlg::SetUpEditable(HWND p)
{
    ApplyPanelState(p, renderer->panelState);
    HDC screen = GetDC(nullptr);
    // NUMCOLORS answers -1 for displays deeper than 8 bits per pixel, so -1 keeps the bitmap the
    // page came with; a screen context that can't be had is treated the same way.
    const int colours = screen != nullptr ? GetDeviceCaps(screen, NUMCOLORS) : -1;
    if (screen != nullptr)
        ReleaseDC(nullptr, screen);
    if (colours != -1) {
        DebugPrint("*** Setting the sidebar bitmap to the eight-bit version.\n");
        HBITMAP eightBit = LoadBitmapA(StrokonInstance(), MAKEINTRESOURCEA(IDB_SIDEBAR_8BIT));
        if (eightBit != nullptr) {
            // STM_SETIMAGE answers the image it replaces, which the control no longer owns, so it
            // is deleted here.
            HGDIOBJ replaced = reinterpret_cast<HGDIOBJ>(
                SendDlgItemMessageA(p, IDC_SIDEBAR, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(eightBit)));
            if (replaced != nullptr)
                DeleteObject(replaced);
        }
    }
    CheckDlgButton(p, IDC_FILLED, renderer->fills ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(p, IDC_HIDE_OUTLINES), renderer->fills != 0);
    // The box is the reverse of the outlines flag and counts only with fills on: fills 1 and
    // outlines 0 check it, while fills 0 leaves it clear and disabled.
    CheckDlgButton(p, IDC_HIDE_OUTLINES, renderer->fills && !renderer->outlines ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(p, IDC_HIGHLIGHTS, renderer->highlights ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(p, IDC_INTERSECTIONS, renderer->intersections ? BST_CHECKED : BST_UNCHECKED);

    DebugPrint("*** Getting pointer to custom edit control pceFileName\n");
    ICustEdit* edit = FileNameEdit(p);
    if (edit != nullptr)
        edit->SetText(renderer->outputFileName);

    HWND list = GetDlgItem(p, IDC_OUTPUT_LIST);
    // The item order is part of the stored setting: AcceptParams saves the current index as the
    // output mode, and Browse selects index 1 for the Flash file.
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Screen only"));
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Macromedia Flash file (*.swf)"));
    if (renderer->outputMode != kOutputScreen) {
        // A mode without an item selects none; the name stays editable.
        SendMessageA(list, CB_SETCURSEL, WPARAM(renderer->outputMode), 0);
        EnableFileControls(p, TRUE);
    } else {
        SendMessageA(list, CB_SETCURSEL, 0, 0);
        EnableFileControls(p, FALSE);
    }
}

void VectorRendParamDlg::SetUpProgress(HWND p)
{
    ApplyPanelState(p, renderer->panelState);
    // The two arrays are paired by index, so a new value needs its control and its flag at the
    // same position.
    const int values[4] = {IDC_VALUE_FILLED, IDC_VALUE_LINES, IDC_VALUE_HIGHLIGHTS, IDC_VALUE_INTERSECTIONS};
    const int32_t flags[4] = {renderer->fills, renderer->outlines, renderer->highlights, renderer->intersections};
    for (int i = 0; i < 4; ++i) {
        SendDlgItemMessageA(p, values[i], WM_SETFONT, reinterpret_cast<WPARAM>(valueFont), TRUE);
        ShowYesNo(p, values[i], flags[i]);
    }
    HWND animation = GetDlgItem(p, IDC_PROGRESS_ANIMATION);
    SetProgressAnimationWindow(animation);
    if (animation != nullptr) {
        SendMessageA(animation, ACM_OPEN, reinterpret_cast<WPARAM>(StrokonInstance()),
                     reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(IDR_PROGRESS_ANIMATION)));
        // Frames 0 to 14, repeated until the frame driver stops it.
        SendMessageA(animation, ACM_PLAY, WPARAM(-1), MAKELPARAM(0, 14));
    }
}

void VectorRendParamDlg::AcceptParams()
{
    // Only the editable page holds the switches and the output; without it (no page was added, or
    // this is the progress form) they stay as they are.
    if (page == nullptr || progressFlag) {
        KeepPanelState();
        ReleaseFileNameEdit("*** Releasing pceFileName.\n");
        return;
    }
    const int fills = IsDlgButtonChecked(page, IDC_FILLED) == BST_CHECKED;
    renderer->fills = fills;
    // Without fills the outlines stay on whatever the box says. Filled clear gives 1, filled with
    // hide checked gives 0, and filled with hide clear gives 1.
    renderer->outlines = !fills || IsDlgButtonChecked(page, IDC_HIDE_OUTLINES) != BST_CHECKED ? 1 : 0;
    renderer->highlights = IsDlgButtonChecked(page, IDC_HIGHLIGHTS) == BST_CHECKED;
    renderer->intersections = IsDlgButtonChecked(page, IDC_INTERSECTIONS) == BST_CHECKED;
    ICustEdit* edit = FileNameEdit(page);
    if (edit != nullptr) {
        // Read past the field so a longer name is known and refused at the run, not cut.
        char typed[kOutputFileNameSize * 4] = {};
        edit->GetText(typed, int(sizeof typed));
        typed[sizeof typed - 1] = '\0';
        // A name of kOutputFileNameSize - 1 characters still fits with its terminator; one
        // character more sets the flag.
        renderer->outputNameTooLong = std::strlen(typed) >= size_t(kOutputFileNameSize);
        // The copy has a fixed length, which the larger source buffer covers. A longer name fills
        // the field without a terminator, so the last byte is set to zero below.
        std::memcpy(renderer->outputFileName, typed, kOutputFileNameSize);
    }
    renderer->outputFileName[kOutputFileNameSize - 1] = '\0';
    // No current item stores what the list answers then, -1.
    renderer->outputMode = renderer->outputFileName[0] == '\0'
                               ? kOutputScreen
                               : int32_t(SendDlgItemMessageA(page, IDC_OUTPUT_LIST, CB_GETCURSEL, 0, 0));
    KeepPanelState();
    ReleaseFileNameEdit("*** Releasing pceFileName.\n");
}

void VectorRendParamDlg::KeepPanelState()
{
    // With no page or no rollup window the renderer keeps its earlier panel state.
    IRollupWindow* rollup = page != nullptr ? RenderDialogRollup(page) : nullptr;
    if (rollup != nullptr) {
        renderer->panelState = rollup->IsPanelOpen(0) ? 1 : 0;
        ReleaseIRollup(rollup);
    }
}

void VectorRendParamDlg::RejectParams()
{
    // Only the edit handle is given back; the renderer keeps its settings and its panel state.
    ReleaseFileNameEdit("*** Releasing pceFileName\n");
}

void VectorRendParamDlg::Browse(HWND p)
{
    char name[kOutputFileNameSize] = {};
    ICustEdit* edit = FileNameEdit(p);
    if (edit != nullptr)
        edit->GetText(name, kOutputFileNameSize);
    const LRESULT current = SendDlgItemMessageA(p, IDC_OUTPUT_LIST, CB_GETCURSEL, 0, 0);

    OPENFILENAMEA ofn;
    std::memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = p;
    ofn.lpstrFilter = "Macromedia Flash file (*.swf)\0*.swf\0All (*.*)\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = name;
    ofn.nMaxFile = kOutputFileNameSize - 1;
    ofn.lpstrDefExt = "";
    // No overwrite prompt: the movie is written over.
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN;
    if (!(gSaveDialog != nullptr ? gSaveDialog : GetSaveFileNameA)(&ofn)) {
        // Zero means the user cancelled, which ends without a message and leaves the edit as it
        // was.
        const DWORD error = (gDialogError != nullptr ? gDialogError : CommDlgExtendedError)();
        if (error == 0)
            return;
        if (error == FNERR_BUFFERTOOSMALL)
            MessageBoxA(p, "Filename too long.", "Error", MB_ICONEXCLAMATION);
        else
            MessageBoxA(p, "An unexpected error occurred accessing the file dialog.\nTry entering the filename manually.",
                        "Error", MB_ICONEXCLAMATION);
        return;
    }
    name[kOutputFileNameSize - 1] = '\0';
    const char* dot = std::strrchr(name, '.');
    // Only a list with no current item is changed, so a choice already made stands. Setting the
    // selection by message sends no CBN_SELCHANGE, but the name controls are already enabled in
    // that state.
    if (current == CB_ERR && dot != nullptr && std::strcmp(dot + 1, "swf") == 0)
        SendDlgItemMessageA(p, IDC_OUTPUT_LIST, CB_SETCURSEL, 1, 0);
    if (edit != nullptr)
        edit->SetText(name);
}

INT_PTR CALLBACK VectorRendParamDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        // Null until WM_INITDIALOG stores the pointer, so cases that use the object test it first.
        VectorRendParamDlg* dlg = reinterpret_cast<VectorRendParamDlg*>(GetWindowLongPtrA(page, GWLP_USERDATA));
        switch (message) {
        case WM_INITDIALOG:
            dlg = reinterpret_cast<VectorRendParamDlg*>(lParam);
            SetWindowLongPtrA(page, GWLP_USERDATA, lParam);
            if (dlg != nullptr) {
                if (!dlg->progressFlag)
                    dlg->SetUpEditable(page);
                else
                    dlg->SetUpProgress(page);
            }
            SetUpLinkControl(page);
            return FALSE;
        case WM_SETCURSOR:
            SetLinkCursor(page);
            return TRUE;
        case WM_CTLCOLORSTATIC:
            return ColourLinkControl(wParam, lParam);
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            // Handing mouse messages to the render dialog lets it scroll the page when the user
            // drags on it.
            if (dlg != nullptr && dlg->ir != nullptr)
                dlg->ir->RollupMouseMessage(page, message, wParam, lParam);
            return TRUE;
        case WM_DESTROY:
            ReleaseLinkControl(page);
            // The animation window is forgotten only if it is a child of this page, so destroying
            // an editable page does not clear the one a progress page registered.
            if (ProgressAnimationWindow() != nullptr && GetParent(ProgressAnimationWindow()) == page)
                SetProgressAnimationWindow(nullptr);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
            case IDC_FILLED:
                if (IsDlgButtonChecked(page, IDC_FILLED) == BST_CHECKED) {
                    EnableWindow(GetDlgItem(page, IDC_HIDE_OUTLINES), TRUE);
                } else {
                    EnableWindow(GetDlgItem(page, IDC_HIDE_OUTLINES), FALSE);
                    // Clearing the box as it is disabled means that turning fills on again starts
                    // with the outlines shown.
                    CheckDlgButton(page, IDC_HIDE_OUTLINES, BST_UNCHECKED);
                }
                return TRUE;
            case IDC_OUTPUT_LIST:
                // Index 0 is screen output, which needs no file name; a list without a current
                // item answers -1 and so enables the controls, as SetUpEditable does.
                if (HIWORD(wParam) == CBN_SELCHANGE)
                    EnableFileControls(page, SendDlgItemMessageA(page, IDC_OUTPUT_LIST, CB_GETCURSEL, 0, 0) != 0);
                return TRUE;
            case IDC_WEB_LINK:
                OpenWebPage(page);
                return TRUE;
            case IDC_BROWSE:
                if (dlg != nullptr)
                    dlg->Browse(page);
                return TRUE;
            }
            return FALSE;
        }
    } catch (...) {
        // Nothing may unwind into the dialog manager.
    }
    return FALSE;
}
