/*
 * Routes the messages of a keyer's set-up dialog, first to the shell's shared handling and then to
 * the callbacks in KeyerDialog. A SliderSet ties a slider index to a settings field, an edit field
 * and a scroll bar, and the slider functions move values between the three. Actions that change
 * settings here take the undo copy before they write, then refresh the controls and run the effect
 * again. Panels change by moving their controls in and out of view.
 */
#include "keying/shell/KeyerDialog.h"

#include "keying/shell/DialogShell.h"
#include "keying/shell/KeyerEffect.h"
#include "keying/shell/LivePreview.h"
#include "keying/shell/ShellEntry.h"
#include "keying/shell/SettingsFiles.h"
#include "keying/shell/ShellState.h"

#include <initializer_list>

namespace keying {

namespace {

struct FixedPlace {
    int id, x, y;
};
const FixedPlace kPreferences[] = {{kIdResetPreferences, 10, 50}, {kIdSavePreferences, 10, 100},
                                   {kIdSaveControlFile, 10, 150}, {kIdLoadControlFile, 10, 200},
                                   {kIdSizeLabel, 15, 255},       {kIdSizeCombo, 155, 250}};

void InitDialog(const KeyerDialog& keyer, HWND dialog)
{
    InitPluginDialog(dialog);
    // Unlike command and otherClick, which are called unchecked, prepare may be null.
    if (keyer.prepare != nullptr)
        keyer.prepare(dialog);
    // A nonzero result leaves the dialog open without fetching or drawing a picture.
    if (SetupPreviewResolution(dialog) != 0)
        return;
    FetchPreviewFrame();
    // With the flag set the effect runs first, since the result image has to be computed before it
    // can be shown; otherwise image A is drawn as fetched.
    if (gShell.originFlag) {
        Effect().LaunchZoneThreads();
        BlitPreview(kImageResult, true);
    } else {
        BlitPreview(kImageA, true);
    }
}

// The first area that contains the point takes the click: preview, panel picture, tool icons, then
// the keyer's own areas.
void OnLeftButton(const KeyerDialog& keyer, HWND dialog, int x, int y)
{
    if (InPreview(x, y)) {
        OnPreviewButtonDown(dialog, x, y);
        return;
    }
    const POINT p = {x, y};
    if (PtInRect(&GuiPanelPicture(), p)) {
        OnDialogButton(dialog, kIdPanelPicture, 0);
        return;
    }
    for (int i = 0; i < 4; ++i)
        if (PtInRect(&Gui().toolIcons[i], p)) {
            // Icons 0 to 3 stand for command ids 38 to 41, so a click takes the same path as a
            // command message.
            OnDialogButton(dialog, kIdFirstTool + i, 0);
            return;
        }
    keyer.otherClick(dialog, x, y);
}

void OnHorizontalScroll(const KeyerDialog& keyer, HWND dialog, int code, int position, HWND bar)
{
    // The frame bar selects a frame and not a setting, so it is handled before any undo copy is
    // taken.
    if (bar != nullptr && GetDlgCtrlID(bar) == kIdFrameScroll) {
        OnFrameScroll(dialog, code, position);
        return;
    }
    // SB_ENDSCROLL arrives after the change itself; a copy taken then would replace the undo copy
    // with settings already changed.
    if (bar == nullptr || code == SB_ENDSCROLL)
        return;
    TakeUndoCopy();
    ScrollSetSlider(dialog, *keyer.sliders, code, position, bar);
    // While the thumb is dragged only the number moves.
    if (code == SB_THUMBTRACK)
        RestoreUndoCopy();
    else
        EnableDialogItem(dialog, kIdUndo);
}

}  // namespace

// Control ids follow from the index: with firstEdit 100 and scrollOffset 50, say, slider 2 has
// edit field 102 and scroll bar 152.
void ShowSetSlider(HWND dialog, const SliderSet& sliders, int index)
{
    ShowSliderValue(dialog, sliders.converter(index), sliders.field(index), sliders.firstEdit + index,
                    sliders.firstEdit + index + sliders.scrollOffset);
}

void ShowEverySlider(HWND dialog, const SliderSet& sliders)
{
    for (int i = 0; i < sliders.count; ++i)
        ShowSetSlider(dialog, sliders, i);
}

// The range first to first + count - 1 must lie within the set, as it is not checked here. Undo
// copy and redraw are left to the caller.
void ApplySliderEdits(HWND dialog, const SliderSet& sliders, int first, int count)
{
    for (int i = first; i < first + count; ++i)
        ApplyEditValue(dialog, sliders.converter(i), sliders.field(i), sliders.firstEdit + i,
                       sliders.firstEdit + i + sliders.scrollOffset);
}

void ScrollSetSlider(HWND dialog, const SliderSet& sliders, int code, int position, HWND bar)
{
    // Reverses the id arithmetic of ShowSetSlider; a bar that belongs to no slider of the set
    // falls outside 0 to count - 1 and is ignored.
    const int index = GetDlgCtrlID(bar) - sliders.firstEdit - sliders.scrollOffset;
    if (index < 0 || index >= sliders.count)
        return;
    const SliderChange change = SyncSliderWithEdit(dialog, code, position, bar, sliders.firstEdit + index);
    if (!change.handled)
        return;
    // The field is written during a drag too, although the effect runs only for a committed
    // change; the caller restores the record after a drag step.
    sliders.field(index) = sliders.converter(index).write(change.position);
    if (change.committed)
        RunAndRedraw();
}

// The scrollBars array must have room for sliders.count handles.
void InitSliderFields(HWND dialog, const SliderSet& sliders, HWND* scrollBars)
{
    for (int i = 0; i < sliders.count; ++i) {
        const int bar = sliders.firstEdit + i + sliders.scrollOffset;
        SetScrollBarRange(dialog, bar, 0, 100);
        scrollBars[i] = GetDlgItem(dialog, bar);
        // Three characters are enough for 100, the top of the scroll range.
        SendDlgItemMessageA(dialog, sliders.firstEdit + i, EM_LIMITTEXT, 3, 0);
    }
}

void ResetSetSlider(HWND dialog, const SliderSet& sliders, int index, float value)
{
    // The copy must come before the write, or Undo would bring back the reset value.
    TakeUndoCopy();
    EnableDialogItem(dialog, kIdUndo);
    sliders.field(index) = value;
    ShowSetSlider(dialog, sliders, index);
    RunAndRedraw();
}

INT_PTR KeyerDialogMessage(const KeyerDialog& keyer, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // No C++ exception may pass into the Windows code that calls the dialog procedure, so one ends
    // here and the message counts as not handled.
    try {
        gDialog.dialog = dialog;
        switch (message) {
        case WM_INITDIALOG:
            InitDialog(keyer, dialog);
            return TRUE;
        case WM_PAINT:
            PaintDialog(dialog);
            return TRUE;
        case WM_CLOSE:
            OnDialogClose(dialog, INT_PTR(wParam));
            return TRUE;
        case WM_MOUSEMOVE:
            // Coordinates are signed 16-bit values: 65535 means -1, a point left of or above the
            // client area.
            PickColorUnderCursor(dialog, short(LOWORD(lParam)), short(HIWORD(lParam)));
            return TRUE;
        case WM_RBUTTONDOWN:
            ShowProcessTimingInfo(dialog);
            return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wParam), notification = HIWORD(wParam);
            // The shell is asked first, and the keyer's command sees only the ids it declines.
            return OnDialogButton(dialog, id, notification) || keyer.command(dialog, id, notification) ? TRUE : FALSE;
        }
        case WM_HSCROLL:
            OnHorizontalScroll(keyer, dialog, LOWORD(wParam), short(HIWORD(wParam)), reinterpret_cast<HWND>(lParam));
            return TRUE;
        case WM_LBUTTONDOWN:
        // Windows sends the second press of a fast pair as a double click; handling it as a press
        // keeps quick clicks from being lost.
        case WM_LBUTTONDBLCLK:
            OnLeftButton(keyer, dialog, short(LOWORD(lParam)), short(HIWORD(lParam)));
            return TRUE;
        case WM_LBUTTONUP:
            OnPreviewButtonUp(dialog, short(LOWORD(lParam)), short(HIWORD(lParam)));
            return TRUE;
        default:
            return FALSE;
        }
    } catch (...) {
        return FALSE;
    }
}

void MovePreferencesPanel(HWND dialog, bool show)
{
    for (const FixedPlace& place : kPreferences)
        show ? MoveDialogItemTo(dialog, place.id, place.x, place.y) : MoveDialogItemAway(dialog, place.id);
}

void FillSizeCombo(HWND dialog)
{
    for (const char* size : {"320 x 240", "640 x 480", "720 x 540"})
        SendDlgItemMessageA(dialog, kIdSizeCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(size));
    // sizeState counts from 1 and combo entries from 0, so state 2 selects 640 x 480. The order of
    // the strings above must match the states.
    SendDlgItemMessageA(dialog, kIdSizeCombo, CB_SETCURSEL, WPARAM(gPreview.sizeState - 1), 0);
}

void RefuseSampleView(HWND dialog)
{
    MessageBeep(MB_OK);
    ShellMessage(dialog, "Pixel selection must be\nfrom the Foreground or\nthe generated Matte.", "Eye Dropper",
                 MB_ICONINFORMATION);
}

void FillPanelCombos(HWND dialog, std::initializer_list<const char*> panels, std::initializer_list<const char*> views,
                     MovePanelFn move)
{
    for (const char* panel : panels)
        SendDlgItemMessageA(dialog, kIdPanelCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(panel));
    for (const char* view : views)
        SendDlgItemMessageA(dialog, kIdViewCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(view));
    FillSizeCombo(dialog);
    SendDlgItemMessageA(dialog, kIdPanelCombo, CB_SETCURSEL, 0, 0);
    // With the flag set the last view is selected, entry 3 of four, otherwise the first.
    SendDlgItemMessageA(dialog, kIdViewCombo, CB_SETCURSEL, gShell.originFlag ? WPARAM(views.size() - 1) : 0, 0);
    // CB_SETCURSEL sends no selection notice, so the panels are placed by hand. Moving them all
    // away before showing panel 0 keeps in place a control that panel 0 shares with another.
    for (int panel = 0; panel < int(panels.size()); ++panel)
        move(dialog, panel, false);
    move(dialog, 0, true);
}

// gDialog.panel must still name the old panel here; it is read but not updated. An empty combo
// selection, -1, changes nothing.
void ChoosePanel(HWND dialog, int panel, int panelCount, MovePanelFn move)
{
    if (panel < 0 || panel >= panelCount)
        return;
    move(dialog, gDialog.panel, false);
    move(dialog, panel, true);
}

bool SampleImageAAt(HWND dialog, int x, int y, bool imageBToo)
{
    const int view = gPreview.currentView;
    if (view != kImageA && view != kImageMatte && !(imageBToo && view == kImageB)) {
        RefuseSampleView(dialog);
        return false;
    }
    int32_t px, py;
    if (!PreviewPointToImage(x, y, px, py))
        return false;
    uint8_t pixel[4];
    // The colour comes from image A whichever view is on show, so a click on the matte samples the
    // source pixel at that place.
    ReadPreviewPixel(gPreview.images[kImageA].pixels, px, py, gPreview.width * 4, gPreview.height, pixel);
    // Without Shift the count restarts and earlier samples are dropped; with Shift held the count
    // stands and the pixel joins them.
    if (!(GetKeyState(VK_SHIFT) & 0x8000))
        gPreview.fgCount = 0;
    AverageForegroundPixel(pixel);
    return true;
}

// Answers the first rectangle holding the point, or -1. PtInRect leaves out the right and bottom
// edges: with right at 100, x 99 hits and x 100 misses.
int SliderNameAt(const RECT* labels, int count, int x, int y)
{
    const POINT p = {x, y};
    for (int k = 0; k < count; ++k)
        if (PtInRect(&labels[k], p))
            return k;
    return -1;
}

bool OnSampleButton(HWND dialog, int id, const SampleButtons& buttons)
{
    switch (id) {
    case 15:
        SetShellCursor(kCursorWait);
        // Taken before the preference file is read into the record, so Undo can return to the
        // settings it replaces.
        TakeUndoCopy();
        gShell.originFlag = 1;
        ReadPreferenceFile(gShell.record);
        buttons.storeBacking();
        ShowEverySlider(dialog, *buttons.sliders);
        buttons.disable(dialog);
        SetShellCursor(kCursorWait);
        // Without a preview image there is nothing to run the effect on, but the settings and
        // sliders are still updated.
        if (gPreview.width > 0) {
            Effect().LaunchZoneThreads();
            BlitPreview(gDialog.hooks->viewImage[buttons.backingView], true);
        }
        SetShellCursor(kCursorArrow);
        EnableDialogItem(dialog, kIdUndo);
        gPreview.fgCount = 0;
        gPreview.bgCount = 0;
        return true;
    case 16:
        TakeUndoCopy();
        EnableDialogItem(dialog, kIdUndo);
        buttons.solveBlackMatte(dialog);
        ClearColorSamples(true);
        return true;
    case kIdUndo:
        RestoreUndoCopy();
        ShowEverySlider(dialog, *buttons.sliders);
        RunAndRedraw();
        // There is a single undo copy, so the button stays off until another change takes a new
        // one.
        DisableDialogItem(dialog, kIdUndo);
        return true;
    default:
        return false;
    }
}

}  // namespace keying
