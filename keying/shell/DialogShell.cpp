/*
 * Runs the parts of the settings dialog that do not depend on one effect: set-up, layout, frame
 * number, sliders, Enter key, shared buttons, painting, help, splash and closing. Its state lives
 * in gDialog, while the settings record and its cancel and undo copies lie in gShell.
 * InstallKeyboardHook resets gDialog, so it has to run before InitPluginDialog stores the window;
 * AllocateGuiRecord also comes before that, or the measured rectangles land in a spare record.
 * User actions change the record or the frame number and then refresh the preview. OnDialogClose
 * decides whether the edits stay, and ReleaseDialogResources gives the block back afterwards.
 */
#include "keying/shell/DialogShell.h"

#include "keying/shell/HostCall.h"
#include "keying/shell/KeyerEffect.h"
#include "keying/shell/LivePreview.h"
#include "keying/shell/PremiereLibrary.h"
#include "keying/shell/SettingsFiles.h"
#include "keying/shell/ShellEntry.h"
#include "keying/shell/ShellState.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

namespace keying {

// The state is global because the keyboard hook procedure receives no context pointer. It
// describes one dialog at a time; a second one opened beside it would overwrite the window, block
// and frame of the first.
DialogState gDialog;

namespace {

// Far outside the dialog's client area, so a control moved there is out of sight yet still exists,
// and GetDlgItem still finds it.
const int kAwayPosition = 5000;
const int kIconSize = 32;

// The WM_CLOSE parameter of OK, the one way out that keeps the edits. Any other close (Cancel,
// Escape, the close box, Alt+F4) ends the dialog with the settings held at open.
const WPARAM kCloseKeepingEdits = 0x4F4B;

// Gives a typed reference at a byte offset into the GUI block. Nothing checks the offset or the
// block here, so callers test gDialog.gui first.
template <typename T>
T& GuiField(size_t offset)
{
    return *reinterpret_cast<T*>(static_cast<uint8_t*>(gDialog.gui) + offset);
}

// What the shell keeps while the host library's block is missing, so nothing reads null.
GuiRecordHead gSpareHead;
// These two also stand in when no hooks are set, since the offsets of the real fields come from
// the hooks.
RECT gSpareRect;
HWND gSpareHandle;

RECT OffsetRectBy(const RECT& r, int dx, int dy)
{
    RECT out = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    return out;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Reads the host's record again on each call, so no copy of it is kept between dialog messages.
bool HostCallOfDialog(HostCall& call)
{
    return ReadHostCall(gShell.hostRecordHandle, Effect().filterEntry, call);
}

}  // namespace

// The head is read at the start of a block of guiRecordSize bytes, so that size must cover at
// least a GuiRecordHead. The reference is good only until ReleaseDialogResources disposes of the
// block.
GuiRecordHead& Gui()
{
    return gDialog.gui != nullptr ? *static_cast<GuiRecordHead*>(gDialog.gui) : gSpareHead;
}

RECT& GuiPanelPicture()
{
    return gDialog.gui != nullptr && gDialog.hooks != nullptr ? GuiField<RECT>(gDialog.hooks->panelPictureOffset)
                                                              : gSpareRect;
}

HWND& GuiFrameScroll()
{
    return gDialog.gui != nullptr && gDialog.hooks != nullptr ? GuiField<HWND>(gDialog.hooks->frameScrollOffset)
                                                              : gSpareHandle;
}

// Only the pointer is kept, so the hooks must outlive the dialog. Null is allowed: the callers in
// this code test for it and skip the step.
void SetDialogHooks(const DialogHooks* hooks)
{
    gDialog.hooks = hooks;
}

// ---- set-up call steps

void InstallKeyboardHook()
{
    // While this is null the hook procedure passes keys on untouched; InitPluginDialog sets it
    // once there is a window to act on.
    gDialog.dialog = nullptr;
    gDialog.frame = 0;
    gDialog.panel = 0;
    gDialog.tool = kToolEyedropper;
    gDialog.helpOpened = false;
    ResetPreviewState();
    Effect().LoadGlobals();
    // A hook still in place is kept, because installing another would lose the first handle and
    // leave it impossible to remove. The hook covers the calling thread only, so this has to run
    // on the thread that runs the dialog.
    if (gDialog.keyboardHook == nullptr)
        gDialog.keyboardHook =
            SetWindowsHookExA(WH_KEYBOARD, PreviewKeyboardHookProc, gShell.instance, GetCurrentThreadId());
}

// May be called again after the hook is gone: the cleared handle makes the second call do nothing.
void RemoveKeyboardHook()
{
    if (gDialog.keyboardHook != nullptr) {
        UnhookWindowsHookEx(gDialog.keyboardHook);
        gDialog.keyboardHook = nullptr;
    }
}

// Returns false both when the host library offers no allocator and when the allocation fails. The
// block is zeroed because FreeDialogResources takes a null handle to mean there is nothing to
// release; stray bytes would be passed to DestroyCursor or ReleaseDC.
bool AllocateGuiRecord()
{
    const PremiereLibrary& library = HostLibrary();
    gDialog.gui = library.newPointer != nullptr ? library.newPointer(Effect().guiRecordSize) : nullptr;
    if (gDialog.gui != nullptr)
        std::memset(gDialog.gui, 0, size_t(Effect().guiRecordSize));
    return gDialog.gui != nullptr;
}

// The order matters: the handles are stored in the block, so they are freed before it, and the
// window handle is cleared last because FreeDialogResources needs it to release the device
// context.
void ReleaseDialogResources()
{
    FreeDialogResources();
    if (gDialog.gui != nullptr) {
        if (HostLibrary().disposePointer != nullptr)
            HostLibrary().disposePointer(gDialog.gui);
        gDialog.gui = nullptr;
    }
    FreePreviewDibs();
    gDialog.dialog = nullptr;
}

// ---- initialisation

void ScreenRectToDialogRect(HWND dialog, const RECT& screen, RECT& out)
{
    // Finds where the client area starts on the screen and subtracts that. With the client area at
    // (300, 200), a control at screen (340, 260) comes out at (40, 60).
    POINT origin = {0, 0};
    ClientToScreen(dialog, &origin);
    out = OffsetRectBy(screen, -origin.x, -origin.y);
}

// A control the dialog lacks gives an all-zero rectangle, so it counts as zero wide and zero high
// in the layout sums.
RECT DialogItemRect(HWND dialog, int id)
{
    RECT r = {0, 0, 0, 0};
    HWND item = GetDlgItem(dialog, id);
    if (item != nullptr) {
        RECT screen;
        GetWindowRect(item, &screen);
        ScreenRectToDialogRect(dialog, screen, r);
    }
    return r;
}

// Keeps the control's size. The whole dialog is invalidated with erasing, so the place the control
// left is repainted too.
void MoveDialogItemTo(HWND dialog, int id, int x, int y)
{
    HWND item = GetDlgItem(dialog, id);
    if (item != nullptr)
        SetWindowPos(item, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(dialog, nullptr, TRUE);
}

void MoveDialogItemAway(HWND dialog, int id)
{
    MoveDialogItemTo(dialog, id, kAwayPosition, kAwayPosition);
}

void MoveDialogItemToRect(HWND dialog, int id, const RECT& rect)
{
    MoveDialogItemTo(dialog, id, rect.left, rect.top);
}

// The four tool icons are drawn 32 x 32 in a row, a few pixels apart, with the tool frame 5
// pixels around them, all above the preview frame.
void LayOutToolIcons(HWND dialog, const RECT& frame)
{
    GuiRecordHead& gui = Gui();
    const int gap = 4;
    const int left = gui.toolIcons[0].left;
    // The row is lifted when the tool frame would come too near the preview. With frame.top 60 and
    // icons at 30, 30 + 39 exceeds 60, so top becomes 21; the tool frame then spans 16 to 58 and
    // leaves 2 pixels free.
    int top = gui.toolIcons[0].top;
    if (top + kIconSize + 5 + 2 > frame.top)
        top = frame.top - kIconSize - 5 - 2;
    // Applied last, so it wins over the lift above: the tool frame starts at top - 5, which must
    // not fall above the client area.
    if (top < 5)
        top = 5;
    // Icons step by 36 pixels: with left 10 they start at 10, 46, 82 and 118. The stored
    // rectangles are rewritten along with the controls, because PaintDialog draws from them.
    for (int i = 0; i < 4; ++i) {
        gui.toolIcons[i] = RECT{left + i * (kIconSize + gap), top, left + i * (kIconSize + gap) + kIconSize,
                                top + kIconSize};
        SetWindowPos(GetDlgItem(dialog, kIdFirstTool + i), nullptr, gui.toolIcons[i].left, gui.toolIcons[i].top,
                     kIconSize, kIconSize, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // 4 * 32 + 3 * 4 = 140, so the tool frame is 150 wide and 42 high.
    const int width = 4 * kIconSize + 3 * gap;
    SetWindowPos(GetDlgItem(dialog, kIdToolFrame), nullptr, left - 5, top - 5, width + 10, kIconSize + 10,
                 SWP_NOZORDER);
}

// Measures the controls where the dialog template put them, then moves them. Later sums use
// rectangles stored earlier, so a step moved out of order would work from stale places.
void InitDialogResources(HWND dialog)
{
    GuiRecordHead& gui = Gui();
    gui.dc = GetDC(dialog);
    // Set-up goes on without a device context; the code that releases it tests for null.
    if (gui.dc == nullptr)
        ShellMessage(dialog, "Get device context failed.", "PROBLEM", MB_ICONINFORMATION);
    // Eight icons with consecutive resource ids: the first four show the tools at rest, the next
    // four the same tools when chosen, as PaintDialog picks them.
    for (int i = 0; i < 8; ++i)
        gui.icons[i] = LoadIconA(gShell.instance, MAKEINTRESOURCEA(kIdFirstTool + i));
    // These two belong to the system and must not be destroyed, which is why FreeDialogResources
    // starts at kCursorEyedropper.
    gui.cursors[kCursorArrow] = LoadCursorA(nullptr, IDC_ARROW);
    gui.cursors[kCursorWait] = LoadCursorA(nullptr, IDC_WAIT);
    for (int i = 0; i < 6; ++i)
        gui.cursors[kCursorEyedropper + i] = LoadCursorA(gShell.instance, MAKEINTRESOURCEA(100 + i));
    for (int i = 0; i < 4; ++i)
        gui.toolIcons[i] = DialogItemRect(dialog, kIdFirstTool + i);

    // The preview frame is 330 x 250 at its place; the picture lies 5 pixels inside it.
    RECT frame = DialogItemRect(dialog, kIdPreview);
    SetWindowPos(GetDlgItem(dialog, kIdPreview), nullptr, 0, 0, 330, 250, SWP_NOMOVE | SWP_NOZORDER);
    frame.right = frame.left + 330;
    frame.bottom = frame.top + 250;
    // The inset of 5 pixels on each side leaves a picture area of 320 x 240.
    gui.previewFrame = RECT{frame.left + 5, frame.top + 5, frame.left + 325, frame.top + 245};
    for (int i = 0; i < 4; ++i)
        gui.buttons[i] = DialogItemRect(dialog, kIdButton15 + i);
    // Called before the shared controls are moved, so the hook sees their positions from the
    // template.
    if (gDialog.hooks != nullptr)
        gDialog.hooks->RecordControlRects(dialog);

    // Lay out the shared controls around the preview so that none lies over another.
    LayOutToolIcons(dialog, frame);
    RECT view = DialogItemRect(dialog, kIdViewCombo);
    // Lines up the combo's right edge with that of the preview frame and keeps its height on the
    // dialog.
    MoveDialogItemTo(dialog, kIdViewCombo, frame.right - Width(view), view.top);
    // The row under the frame: the frame number and its scroll bar on the left, the colour
    // read-out (R:, G:, B: and their values) ending at the frame's right edge.
    const int row = frame.bottom + 8;
    int rowBottom = row;
    int x = frame.right;
    // Placed from right to left, each value followed by its label. The gap is 9 pixels between a
    // value and its label and 8 between a label and the next colour's value. With frame.right 340
    // and items 20 wide, the blue value starts at 320, its label at 291 and the green value at
    // 263.
    const int order[6] = {kIdValueBlue, 26, kIdValueGreen, 25, kIdValueRed, 24};
    for (int i = 0; i < 6; ++i) {
        const RECT r = DialogItemRect(dialog, order[i]);
        x -= Width(r);
        MoveDialogItemTo(dialog, order[i], x, row);
        rowBottom = std::max(rowBottom, row + Height(r));
        x -= i % 2 == 0 ? 9 : 8;
    }
    // Item 24 was placed last and so stands leftmost; it is measured after its move because its
    // left edge limits the scroll bar.
    const RECT firstValue = DialogItemRect(dialog, 24);
    const RECT edit = DialogItemRect(dialog, kIdFrameEdit);
    MoveDialogItemTo(dialog, kIdFrameEdit, frame.left, row);
    const RECT scroll = DialogItemRect(dialog, kIdFrameScroll);
    const int scrollLeft = frame.left + Width(edit) + 5;
    // The bar fills the space between the frame number and the read-out, 5 pixels clear of both.
    // With scrollLeft 55 and the read-out at 185 it is 185 - 5 - 55 = 125 wide; in a cramped
    // dialog it keeps 10, so the width cannot go negative.
    SetWindowPos(GetDlgItem(dialog, kIdFrameScroll), nullptr, scrollLeft, row,
                 firstValue.left - 5 - scrollLeft > 10 ? firstValue.left - 5 - scrollLeft : 10, Height(scroll),
                 SWP_NOZORDER);
    rowBottom = std::max(rowBottom, row + std::max(Height(edit), Height(scroll)));
    // The bottom row of buttons keeps its place unless the row above would reach it or the
    // panel picture, which stands on that row; then the buttons (and the line over them) move
    // down as one, and the window grows with them.
    RECT picture = DialogItemRect(dialog, kIdPanelPicture);
    // The larger of two needs. With rowBottom 300, buttons at 290, a picture 60 high and
    // buttons[2].bottom 320, the buttons need 18 and the picture 48, so everything moves by 48.
    // Zero or less means there is room already.
    const int shift =
        std::max(rowBottom + 8 - gui.buttons[0].top, rowBottom + 8 + Height(picture) - gui.buttons[2].bottom);
    if (shift > 0) {
        for (int i = 0; i < 4; ++i) {
            // The stored rectangles move with the controls: InitPluginDialog takes the window
            // height from buttons[2].bottom, and the closing buttons below line up with it.
            gui.buttons[i] = OffsetRectBy(gui.buttons[i], 0, shift);
            MoveDialogItemToRect(dialog, kIdButton15 + i, gui.buttons[i]);
        }
        const RECT line = DialogItemRect(dialog, kIdButtonLine);
        if (GetDlgItem(dialog, kIdButtonLine) != nullptr)
            MoveDialogItemTo(dialog, kIdButtonLine, line.left, line.top + shift);
    }
    // OK, Cancel and Help end at the frame's right edge, level with the bottom row of buttons;
    // the panel picture starts at the frame's left edge on the same row.
    int right = frame.right;
    // Worked from the right edge inwards: Help stands at the edge, Cancel to its left and OK left
    // of that, 6 pixels apart.
    for (int id : {kIdHelp, kIdCancel, kIdOK}) {
        const RECT r = DialogItemRect(dialog, id);
        right -= Width(r);
        MoveDialogItemTo(dialog, id, right, gui.buttons[2].bottom - Height(r));
        right -= 6;
    }
    MoveDialogItemTo(dialog, kIdPanelPicture, frame.left, gui.buttons[2].bottom - Height(picture));
    // Measured after the move, so that the stored rectangle is where the picture now stands.
    GuiPanelPicture() = DialogItemRect(dialog, kIdPanelPicture);
}

// Each handle is nulled once it is released, so a second call finds nothing to do.
void FreeDialogResources()
{
    if (gDialog.gui == nullptr)
        return;
    GuiRecordHead& gui = Gui();
    for (int i = kCursorEyedropper; i < 8; ++i) {
        if (gui.cursors[i] != nullptr)
            DestroyCursor(gui.cursors[i]);
        gui.cursors[i] = nullptr;
    }
    for (int i = 0; i < 8; ++i) {
        if (gui.icons[i] != nullptr)
            DestroyIcon(gui.icons[i]);
        gui.icons[i] = nullptr;
    }
    // OnDialogClose normally returns the device context first and clears it; this covers a dialog
    // that ends without passing through there.
    if (gui.dc != nullptr && gDialog.dialog != nullptr)
        ReleaseDC(gDialog.dialog, gui.dc);
    gui.dc = nullptr;
}

void InitFrameScrollBar(HWND dialog)
{
    HostCall call;
    HostCallOfDialog(call);
    // At least one frame, so the highest frame number, frameCount - 1, is never negative. For 250
    // frames the bar runs from 0 to 249.
    gDialog.frameCount = call.frameCount > 0 ? call.frameCount : 1;
    GuiFrameScroll() = GetDlgItem(dialog, kIdFrameScroll);
    SetScrollBarRange(dialog, kIdFrameScroll, 0, gDialog.frameCount - 1);
    SendDlgItemMessageA(dialog, kIdFrameEdit, EM_LIMITTEXT, 5, 0);
    SetDlgItemInt(dialog, kIdFrameEdit, UINT(gDialog.frame), TRUE);
    SetScrollBarPos(dialog, kIdFrameScroll, gDialog.frame);
}

void SetWindowSize(HWND window, int width, int height)
{
    // Also moves the window to the bottom right corner of the primary screen, just out of view.
    // The caller must follow with CentreWindowOnScreen.
    SetWindowPos(window, nullptr, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), width, height,
                 SWP_NOZORDER);
}

void CentreWindowOnScreen(HWND window)
{
    // Uses the current size, so any resizing has to come first. A window of 540 x 368 on a 1024 x
    // 768 screen goes to (242, 200).
    RECT r;
    GetWindowRect(window, &r);
    SetWindowPos(window, nullptr, (GetSystemMetrics(SM_CXSCREEN) - Width(r)) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - Height(r)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void InitPluginDialog(HWND dialog)
{
    // Stored first: from here on the keyboard hook acts on this window.
    gDialog.dialog = dialog;
    InitDialogResources(dialog);
    if (gDialog.hooks != nullptr) {
        gDialog.hooks->InitEditFields(dialog);
        gDialog.hooks->ShowSliderValues(dialog);
        gDialog.hooks->FillComboBoxes(dialog);
        gDialog.hooks->DisableControls(dialog);
        gDialog.hooks->NoOpHook(dialog);
    }
    InitFrameScrollBar(dialog);
    HostCall call;
    HostCallOfDialog(call);
    // The two source numbers are always opposites: A is 0 and B is 1, or the reverse when the
    // host's call has them swapped.
    gDialog.sourceA = call.swapSources ? 1 : 0;
    gDialog.sourceB = call.swapSources ? 0 : 1;
    const GuiRecordHead& gui = Gui();
    // Comes after the layout, since the button row may have moved down. The margins are added to
    // client positions, but the sum is the size of the whole window.
    SetWindowSize(dialog, gui.previewFrame.right + 20, gui.buttons[2].bottom + 40);
    CentreWindowOnScreen(dialog);
}

// ---- frame number

void OnFrameScroll(HWND dialog, int code, int position)
{
    // Steps start from the number in the field, even one not yet loaded: with 40 typed and frame
    // 12 showing, the right arrow gives 41. Text that is no number falls back to the frame in
    // force.
    long typed = 0;
    int32_t frame = ReadDialogNumber(dialog, kIdFrameEdit, typed) ? int32_t(typed) : gDialog.frame;
    bool dragging = false;
    switch (code) {
    case SB_LINELEFT: frame -= 1; break;
    case SB_LINERIGHT: frame += 1; break;
    case SB_PAGELEFT: frame -= 10; break;
    case SB_PAGERIGHT: frame += 10; break;
    case SB_THUMBPOSITION: frame = position; break;
    case SB_THUMBTRACK: frame = position; dragging = true; break;
    // SB_ENDSCROLL, which Windows sends when a scroll action ends, leaves here, so the frame is
    // not loaded a second time.
    default: return;
    }
    if (frame < 0)
        frame = 0;
    // With 250 frames, a page right from 245 gives 255 and is cut to 249.
    if (frame > gDialog.frameCount - 1)
        frame = gDialog.frameCount - 1;
    if (dragging) {
        // While the thumb moves only image A is shown; the effect runs when it is let go.
        if (frame == gDialog.frame)
            return;
        // Reached only when the thumb has come to another frame; repeated messages for the same
        // one would fetch it again for nothing.
        SetScrollBarPos(dialog, kIdFrameScroll, frame);
        SetDlgItemInt(dialog, kIdFrameEdit, UINT(frame), TRUE);
        gDialog.frame = frame;
        FetchPreviewFrame();
        BlitPreview(kImageA, true);
        return;
    }
    SetScrollBarPos(dialog, kIdFrameScroll, frame);
    SetDlgItemInt(dialog, kIdFrameEdit, UINT(frame), TRUE);
    // Set before the load, because LoadPreviewFrame is not given a frame number.
    gDialog.frame = frame;
    LoadPreviewFrame(dialog);
}

// ---- edit fields and scroll bars

SliderChange SyncSliderWithEdit(HWND dialog, int code, int thumbPosition, HWND scrollBar, int editId)
{
    // handled false tells the caller that the scroll code changed nothing; committed false with
    // handled true marks a drag still under way.
    SliderChange change = {0, true, true};
    // From the typed number; text that is no number counts as the position in force.
    long typed = 0;
    int position = ReadDialogNumber(dialog, editId, typed) ? int(typed) : GetScrollPos(scrollBar, SB_CTL);
    // Limited before the step as well as after it, so that a step counts from the end of the
    // range: 250 typed and then a left arrow gives 99, not 100.
    if (position < 0)
        position = 0;
    if (position > 100)
        position = 100;
    switch (code) {
    case SB_LINELEFT: position -= 1; break;
    case SB_LINERIGHT: position += 1; break;
    case SB_PAGELEFT: position -= 10; break;
    case SB_PAGERIGHT: position += 10; break;
    case SB_THUMBPOSITION: position = thumbPosition; break;
    case SB_THUMBTRACK:
        position = thumbPosition;
        change.committed = false;
        break;
    default:
        change.handled = false;
        change.committed = false;
        return change;
    }
    // Catches steps past either end, such as a page left from 3, which gives -7 and becomes 0.
    if (position < 0)
        position = 0;
    if (position > 100)
        position = 100;
    // Bar and field are both set to the final position, so a typed number out of range is replaced
    // on view too.
    SetScrollPos(scrollBar, SB_CTL, position, TRUE);
    SetDialogInt(dialog, editId, unsigned(position));
    change.position = position;
    return change;
}

// Field and bar are set from the same position, so the two cannot disagree.
void ShowSliderValue(HWND dialog, const SliderConverter& converter, float value, int editId, int scrollBarId)
{
    const int position = SliderPosition(converter, value);
    SetDialogInt(dialog, editId, unsigned(position));
    SetScrollBarPos(dialog, scrollBarId, position);
}

// Turns the typed position into a setting and returns whether the field was written. True does not
// mean that the value differs from before.
bool ApplyEditValue(HWND dialog, const SliderConverter& converter, float& field, int editId, int scrollBarId)
{
    long typed = 0;
    // The setting stays as it was and its own position replaces the unreadable text.
    if (!ReadDialogNumber(dialog, editId, typed)) {
        ShowSliderValue(dialog, converter, field, editId, scrollBarId);
        return false;
    }
    // A typed number beyond either end of the slider is taken as that end.
    const int position = typed < 0 ? 0 : (typed > 100 ? 100 : int(typed));
    field = converter.write(position);
    // Shown from the stored value, not from the text: 140 typed is stored as position 100, and the
    // field then shows what the converter gives back for it.
    ShowSliderValue(dialog, converter, field, editId, scrollBarId);
    return true;
}

// ---- keyboard hook

LRESULT CALLBACK PreviewKeyboardHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    // An exception must not escape into the system code that calls the hook, so it ends here and
    // the key is still passed on below.
    try {
        HWND dialog = gDialog.dialog;
        if (code == HC_ACTION && dialog != nullptr && IsWindow(dialog)) {
            POINT cursor;
            GetCursorPos(&cursor);
            ScreenToClient(dialog, &cursor);
            // Bit 29 of lParam is set while Alt is held, so the zoom cursor changes as soon as Alt
            // is pressed or let go, without a mouse move.
            if (InPreview(cursor.x, cursor.y) && gDialog.tool == kToolZoom && gDialog.gui != nullptr)
                SetCursor(Gui().cursors[(lParam & (1 << 29)) ? kCursorZoomOut : kCursorZoomIn]);
            // Bit 30 says the key was down before this message, which holds for a release and for
            // auto-repeat. The first press of Enter therefore does nothing here, and the edits are
            // taken when it comes up.
            if ((lParam & (1 << 30)) && wParam == VK_RETURN) {
                long number = 0;
                const bool translated = ReadDialogNumber(dialog, kIdFrameEdit, number);
                int32_t typed = int32_t(number);
                if (translated && typed != gDialog.frame) {
                    // With 250 frames, 900 typed gives a beep and frame 249; a negative number
                    // gives a beep and frame 0.
                    if (typed < 0 || typed > gDialog.frameCount - 1) {
                        MessageBeep(MB_OK);
                        typed = typed < 0 ? 0 : gDialog.frameCount - 1;
                    }
                    gDialog.frame = typed;
                    SetScrollBarPos(dialog, kIdFrameScroll, typed);
                    FetchPreviewFrame();
                }
                // The field shows the frame in force; text that is no number gives way to it.
                SetDlgItemInt(dialog, kIdFrameEdit, UINT(gDialog.frame), TRUE);
                // Taken before the panel's edits are applied, so that Undo leads back to the
                // settings in force before Enter.
                TakeUndoCopy();
                if (gDialog.hooks != nullptr)
                    gDialog.hooks->ApplyPanelEdits(dialog);
                EnableDialogItem(dialog, kIdUndo);
            }
        }
    } catch (...) {
    }
    // Reached for every key, so other hooks and the dialog still get it. Windows ignores the first
    // argument.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// ---- shared commands

bool OnDialogButton(HWND dialog, int id, int notification)
{
    // Returns true for an id dealt with here, even if its notification called for no action; false
    // leaves the id to the caller.
    switch (id) {
    case kIdPanelCombo:
        if (notification == CBN_SELCHANGE && gDialog.hooks != nullptr) {
            const int panel = int(SendDlgItemMessageA(dialog, kIdPanelCombo, CB_GETCURSEL, 0, 0));
            // CB_GETCURSEL gives a negative number when nothing is selected.
            if (panel >= 0)
                gDialog.hooks->OnPanelChoice(dialog, panel);
        }
        return true;
    case kIdViewCombo:
        if (notification == CBN_SELCHANGE)
            OnViewChoice(dialog);
        return true;
    case IDCANCEL:  // Escape
    case kIdCancel:
        // Any parameter but kCloseKeepingEdits means cancel, so the 1 here restores the settings
        // just as the close box's 0 does.
        SendMessageA(dialog, WM_CLOSE, 1, 0);
        return true;
    case kIdOK:
        SendMessageA(dialog, WM_CLOSE, kCloseKeepingEdits, 0);
        return true;
    case kIdPreview: {
        // A button command does not carry the click's position, so the cursor is read and turned
        // into dialog coordinates.
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(dialog, &p);
        TrackPreviewMouse(dialog, p.x, p.y);
        return true;
    }
    case kIdHelp:
        ShowDialogHelp(dialog);
        return true;
    case kIdButton17:  // Ignore Data Points, in every dialog
        ClearColorSamples(false);
        return true;
    case kIdPanelPicture:
        DialogBoxParamA(gShell.instance, MAKEINTRESOURCEA(1001), dialog, SplashDialogProc, 0);
        return true;
    case kIdResetPreferences:
        ResetControlsToDefaults(gShell.record);
        return true;
    case kIdSavePreferences:
        WritePreferenceFile(gShell.record);
        return true;
    case kIdSaveControlFile:
        SaveControlFile(dialog, gShell.record);
        return true;
    case kIdLoadControlFile:
        // A load that fails or is called off leaves the controls and the preview alone. After a
        // good one the sliders are shown again before the effect runs on the new settings.
        if (LoadControlFile(dialog, gShell.record) && gDialog.hooks != nullptr) {
            gDialog.hooks->ShowSliderValues(dialog);
            gDialog.hooks->NoOpHook(dialog);
            RunAndRedraw();
        }
        return true;
    case kIdSizeCombo:
        if (notification == CBN_SELCHANGE)
            OnPreviewSizeChoice(dialog);
        return true;
    case kIdFirstTool:
    case kIdFirstTool + 1:
    case kIdFirstTool + 2:
    case kIdFirstTool + 3: {
        // Tools count from 1 while icons count from 0, hence the + 1 here and in PaintDialog.
        gDialog.tool = id - kIdFirstTool + 1;
        // All four places are repainted, since both the icon just chosen and the one chosen before
        // change their look. No erasing is asked for because PaintDialog fills each place itself.
        RECT icons = Gui().toolIcons[0];
        for (int i = 1; i < 4; ++i)
            UnionRect(&icons, &icons, &Gui().toolIcons[i]);
        InvalidateRect(dialog, &icons, FALSE);
        UpdateWindow(dialog);
        return true;
    }
    default:
        return false;
    }
}

void OnDialogClose(HWND dialog, INT_PTR how)
{
    // The close box and Alt+F4 close with 0: like Cancel and Escape, they end with the settings
    // the dialog was opened with.
    const bool keep = WPARAM(how) == kCloseKeepingEdits;
    // The whole record is put back from the copy, which also takes back changes made through Undo
    // or a loaded control file.
    if (!keep)
        Effect().CopyControlRecord(gShell.record, gShell.cancelCopy);
    // The dialog's result is 0 when the edits are kept and 1 when they are dropped.
    const INT_PTR result = keep ? 0 : 1;
    // Removed before the dialog ends, so that no later key is handled for a window on its way out.
    RemoveKeyboardHook();
    // The device context goes back while its window is still there.
    if (gDialog.gui != nullptr && Gui().dc != nullptr) {
        ReleaseDC(dialog, Gui().dc);
        // Cleared so that FreeDialogResources does not release it again.
        Gui().dc = nullptr;
    }
    if (gDialog.helpOpened)
        WinHelpA(dialog, HelpFilePath().c_str(), HELP_QUIT, 0);
    gDialog.helpOpened = false;
    EndDialog(dialog, result);
}

std::string HelpFilePath()
{
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(gShell.instance, path, MAX_PATH);
    // A length of MAX_PATH means the path was cut off; the folder is then left empty and the
    // result is the bare file name. Otherwise the text up to and including the last slash is kept.
    std::string folder(path, n < MAX_PATH ? n : 0);
    const size_t slash = folder.find_last_of("\\/");
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    return folder + Effect().helpFile;
}

namespace {

// How every dialog's help ends: the tools, the timing box, the closing buttons and Preferences.
const char kHelpClosing[] =
    "Tools (above the preview): eyedropper, zoom (click zooms in, Alt+click zooms out), hand (drag to pan) "
    "and wipe (drag to compare the result with the one before the last change).\n"
    "A right click shows how long the last preview took.\n\n"
    "Undo takes back the last change. OK keeps the settings; Cancel, Esc or closing the window "
    "restores those the dialog opened with.\n"
    "Preferences panel: save the current settings as the start for new effects, go back to the "
    "factory settings, save or load control files, and choose the preview resolution.";

}  // namespace

void ShowDialogHelp(HWND dialog)
{
    // The help file is not shipped: opened when it lies beside the plug-in, else the help the
    // dialog carries, never the help system's complaint about a missing file.
    const std::string file = HelpFilePath();
    if (GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES &&
        WinHelpA(dialog, file.c_str(), HELP_CONTENTS, 0) != FALSE) {
        // Remembered so that OnDialogClose tells the help system to quit only if it was used.
        gDialog.helpOpened = true;
        return;
    }
    std::string caption = Effect().helpFile;
    // The caption is the file name without its extension: "Sample.hlp" gives "Sample Help".
    const size_t dot = caption.rfind('.');
    caption = (dot == std::string::npos ? caption : caption.substr(0, dot)) + " Help";
    const std::string text = gDialog.hooks != nullptr && gDialog.hooks->helpText != nullptr
                                 ? std::string(gDialog.hooks->helpText) + kHelpClosing
                                 : "No help is installed for this plug-in.";
    ShellMessage(dialog, text.c_str(), caption.c_str(), MB_ICONINFORMATION);
}

void PaintDialog(HWND dialog)
{
    PAINTSTRUCT paint;
    // BeginPaint and EndPaint run even without a GUI block: they mark the window as painted, and
    // without them Windows would go on sending WM_PAINT.
    HDC dc = BeginPaint(dialog, &paint);
    if (gDialog.gui != nullptr) {
        const GuiRecordHead& gui = Gui();
        for (int i = 0; i < 4; ++i) {
            // The icons have see-through parts: the face first, so no earlier icon shows through.
            const RECT place = {gui.toolIcons[i].left, gui.toolIcons[i].top, gui.toolIcons[i].left + kIconSize,
                                gui.toolIcons[i].top + kIconSize};
            FillRect(dc, &place, GetSysColorBrush(COLOR_BTNFACE));
            // The chosen tool takes its icon from the second four: with tool 2 chosen, place 1
            // draws icon 5 and the others draw 0, 2 and 3.
            HICON icon = gui.icons[gDialog.tool == i + 1 ? 4 + i : i];
            if (icon != nullptr)
                DrawIcon(dc, place.left, place.top, icon);
        }
    }
    EndPaint(dialog, &paint);
    // A zero width means there is no preview picture to draw. The view is drawn again without
    // running the effect.
    if (gPreview.width > 0)
        BlitPreview(gPreview.currentView, false);
}

// ---- splash and timing boxes

namespace {

// The plug-in's one-line description (resource TEXT 1001: a 16-bit zero, then the text).
std::string PluginDescription()
{
    // A missing or unloadable resource leads to an empty string, which the splash then draws as a
    // blank line.
    HRSRC found = FindResourceA(gShell.instance, MAKEINTRESOURCEA(1001), "TEXT");
    HGLOBAL loaded = found != nullptr ? LoadResource(gShell.instance, found) : nullptr;
    const char* bytes = loaded != nullptr ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    const DWORD size = found != nullptr ? SizeofResource(gShell.instance, found) : 0;
    if (bytes == nullptr || size <= 2)
        return std::string();
    // The length comes from the resource, so the text need not end in a zero; if there is one, the
    // text stops at it.
    std::string text(bytes + 2, size - 2);
    const size_t end = text.find('\0');
    return end == std::string::npos ? text : text.substr(0, end);
}

// The splash picture with the plug-in's name, version and description over it.
void DrawSplash(const DRAWITEMSTRUCT& item)
{
    HDC dc = item.hDC;
    const RECT area = item.rcItem;
    HBITMAP picture = LoadBitmapA(gShell.instance, MAKEINTRESOURCEA(31));
    if (picture != nullptr) {
        BITMAP info = {};
        GetObjectA(picture, sizeof info, &info);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, picture);
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchBlt(dc, area.left, area.top, Width(area), Height(area), memory, 0, 0, info.bmWidth, info.bmHeight,
                   SRCCOPY);
        // The bitmap has to be out of the memory context before it can be deleted.
        SelectObject(memory, old);
        DeleteDC(memory);
        DeleteObject(picture);
    } else {
        FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    }
    // The owner's caption: "NAME title version  -  support".
    char caption[256] = {};
    if (gDialog.dialog != nullptr)
        GetWindowTextA(gDialog.dialog, caption, sizeof caption);
    std::string title(caption), note;
    // The separator is five characters long, so the note starts at dash + 5: "A  -  B" gives the
    // title "A" and the note "B". Without a separator the whole caption is the title.
    const size_t dash = title.find("  -  ");
    if (dash != std::string::npos) {
        note = title.substr(dash + 5);
        title = title.substr(0, dash);
    }
    const std::string lines[4] = {title, note, PluginDescription(), "Click, or press Esc, to close."};
    const int heights[4] = {36, 20, 20, 16};
    SetBkMode(dc, TRANSPARENT);
    // In a box 368 high starting at 0, the four lines start at 122, 170, 202 and 262; the wider
    // gap after the third sets the closing hint apart.
    int y = area.top + Height(area) / 3;
    for (int i = 0; i < 4; ++i) {
        // Each line in one piece: the font shrinks until the line fits the box.
        HFONT font = nullptr;
        HGDIOBJ old = nullptr;
        // Tries the height from the table, then 2 less each time: 36, 34 and so on. It stops when
        // the line leaves 10 pixels free on each side, or at 10 even if it does not fit. The font
        // that ends the loop stays selected for the drawing below; the rejected ones are deleted
        // here.
        for (int height = heights[i];; height -= 2) {
            font = CreateFontA(height, 0, 0, 0, i == 0 ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0,
                               ANTIALIASED_QUALITY, VARIABLE_PITCH | FF_SWISS, "Arial");
            old = SelectObject(dc, font);
            SIZE extent = {0, 0};
            GetTextExtentPoint32A(dc, lines[i].c_str(), int(lines[i].size()), &extent);
            if (extent.cx <= Width(area) - 20 || height <= 10)
                break;
            SelectObject(dc, old);
            DeleteObject(font);
        }
        RECT line = {area.left + 10, y, area.right - 10, y + heights[i] + 8};
        // A dark edge under light text, readable on every part of the picture.
        RECT shadow = line;
        OffsetRect(&shadow, 2, 2);
        SetTextColor(dc, RGB(0, 0, 40));
        DrawTextA(dc, lines[i].c_str(), -1, &shadow, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
        SetTextColor(dc, RGB(255, 255, 255));
        DrawTextA(dc, lines[i].c_str(), -1, &line, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
        DeleteObject(font);
        y += heights[i] + (i == 2 ? 40 : 12);
    }
}

}  // namespace

INT_PTR CALLBACK SplashDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Drawing builds strings and can throw, and an exception must not pass through the system's
    // dialog code.
    try {
        switch (message) {
        case WM_INITDIALOG:
            SetWindowPos(dialog, nullptr, 0, 0, 540, 368, SWP_NOMOVE | SWP_NOZORDER);
            // The picture control fills the box. Its id equals IDOK, so a command coming from it
            // also closes the splash, through WM_COMMAND below.
            if (HWND picture = GetDlgItem(dialog, 1))
                SetWindowPos(picture, nullptr, 0, 0, 540, 368, SWP_NOZORDER);
            CentreWindowOnScreen(dialog);
            return TRUE;
        case WM_DRAWITEM:
            if (lParam != 0)
                DrawSplash(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_LBUTTONDOWN:
            EndDialog(dialog, 1);
            return TRUE;
        case WM_COMMAND:
            // Escape and Enter.
            if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) {
                EndDialog(dialog, 1);
                return TRUE;
            }
            return FALSE;
        case WM_CLOSE:  // Alt+F4
            EndDialog(dialog, 1);
            return TRUE;
        default:
            return FALSE;
        }
    } catch (...) {
        return FALSE;
    }
}

std::string ProcessTimingText()
{
    if (gShell.zonesRun <= 0)
        return "No frame has been processed yet.";
    std::string text;
    char line[96];
    // There are always four zone lines, so the box keeps its shape; zones that did not run say so.
    for (int zone = 0; zone < 4; ++zone) {
        if (zone < gShell.zonesRun)
            std::snprintf(line, sizeof line, "Time in zone %d thread: %.3f ms\n", zone, gShell.zoneTimes[zone] / 1000.0);
        else
            std::snprintf(line, sizeof line, "Time in zone %d thread: not used\n", zone);
        text += line;
    }
    // Zones beyond the fourth are only counted: six zones run give "(2 more zones)".
    if (gShell.zonesRun > 4) {
        std::snprintf(line, sizeof line, "(%d more zones)\n", gShell.zonesRun - 4);
        text += line;
    }
    // Times are held in thousandths of a millisecond: 12345 shows as 12.345 ms.
    std::snprintf(line, sizeof line, "\nTime to process image: %.3f ms\n", gShell.frameTime / 1000.0);
    return text + line;
}

void ShowProcessTimingInfo(HWND dialog)
{
    ShellMessage(dialog, ProcessTimingText().c_str(), "PROCESS TIMING INFO", MB_ICONINFORMATION);
}

// ---- wrappers

bool ParseFieldNumber(const char* text, long& value)
{
    // Accepts blanks, one optional sign, digits and blanks, and nothing else: " -12 " gives -12,
    // while "", "-" and "12a" fail. On failure value is left untouched.
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return false;
    long magnitude = 0;
    // Digits past the limit are read but not added, so an overlong number still counts as a
    // number: 12345678901 gives 123456789. The result cannot exceed 999999999, which fits a 32-bit
    // long, and callers then cut it to their own range.
    for (; *p >= '0' && *p <= '9'; ++p)
        if (magnitude < 100000000)  // far beyond every field's range; no overflow
            magnitude = magnitude * 10 + (*p - '0');
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p != '\0')
        return false;
    value = negative ? -magnitude : magnitude;
    return true;
}

bool ReadDialogNumber(HWND dialog, int id, long& value)
{
    // An empty field and a missing control both give false. Text beyond 63 characters is cut off
    // before it is read.
    char text[64] = {};
    if (GetDlgItemTextA(dialog, id, text, sizeof text) <= 0)
        return false;
    return ParseFieldNumber(text, value);
}

// Reads unsigned numbers only, so a minus sign fails. Failure returns 0, which only translated
// tells apart from a typed 0; pass null when that does not matter.
unsigned GetDialogInt(HWND dialog, int id, bool* translated)
{
    BOOL ok = FALSE;
    const UINT value = GetDlgItemInt(dialog, id, &ok, FALSE);
    if (translated != nullptr)
        *translated = ok != FALSE;
    return value;
}

void SetDialogInt(HWND dialog, int id, unsigned value)
{
    SetDlgItemInt(dialog, id, value, FALSE);
}

// Like the helpers that follow, does nothing when the dialog has no such control, so the shared
// code can serve dialogs with different sets of controls.
void SetScrollBarPos(HWND dialog, int id, int position)
{
    HWND bar = GetDlgItem(dialog, id);
    if (bar != nullptr)
        SetScrollPos(bar, SB_CTL, position, TRUE);
}

void SetScrollBarRange(HWND dialog, int id, int low, int high)
{
    HWND bar = GetDlgItem(dialog, id);
    if (bar != nullptr)
        SetScrollRange(bar, SB_CTL, low, high, TRUE);
}

void EnableDialogItem(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    if (item != nullptr)
        EnableWindow(item, TRUE);
}

void DisableDialogItem(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    if (item != nullptr)
        EnableWindow(item, FALSE);
}

// Each of these two limits one side only; a value that may leave 0 to 255 at both ends needs both.
int ClampTo255(int value) { return value > 255 ? 255 : value; }
int ClampToZero(int value) { return value < 0 ? 0 : value; }

// Leaves the cursor as it is when there is no GUI block or the cursor did not load. The index
// itself is not checked.
void SetShellCursor(int which)
{
    if (gDialog.gui != nullptr && Gui().cursors[which] != nullptr)
        SetCursor(Gui().cursors[which]);
}

// There is one level of undo: each call overwrites the copy before, so it must be made before the
// record changes.
void TakeUndoCopy()
{
    Effect().CopyControlRecord(gShell.undoCopy, gShell.record);
}

// Only the record is put back; showing the old values in the controls and running the effect again
// is left to the caller.
void RestoreUndoCopy()
{
    Effect().CopyControlRecord(gShell.record, gShell.undoCopy);
}

// Runs the effect on the settings in force and shows the view now chosen. Without a preview
// picture only the cursor changes, and it ends as the arrow whatever it was before.
void RunAndRedraw()
{
    SetShellCursor(kCursorWait);
    if (gPreview.width > 0) {
        Effect().LaunchZoneThreads();
        BlitPreview(gPreview.currentView, true);
    }
    SetShellCursor(kCursorArrow);
}

}  // namespace keying
