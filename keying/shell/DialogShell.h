// The set-up dialog's shell, shared by the three effects: resources and layout, the frame-number
// control, edit fields paired with scroll bars, the keyboard hook that applies typed values,
// panels moved in and out of view, the shared buttons, the splash and timing boxes.
#pragma once
#include "keying/shell/SliderConverter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <windows.h>

namespace keying {

// Control ids shared by the three dialogs.
enum : int {
    kIdFrameEdit = 9,
    kIdFrameScroll = 10,
    kIdPanelCombo = 12,
    kIdToolFrame = 13,
    kIdViewCombo = 14,
    kIdButton15 = 15,
    kIdButton16 = 16,
    kIdButton17 = 17,
    kIdUndo = 18,
    kIdCancel = 19,
    kIdOK = 20,
    kIdPreview = 21,
    kIdHelp = 23,
    kIdValueRed = 27,
    kIdValueGreen = 28,
    kIdValueBlue = 29,
    kIdPanelPicture = 30,
    kIdResetPreferences = 33,
    kIdSavePreferences = 34,
    kIdSaveControlFile = 35,
    kIdLoadControlFile = 36,
    kIdSizeCombo = 37,
    kIdFirstTool = 38,
    kIdSizeLabel = 42,
    kIdButtonLine = 887,
};

// Tools of the preview.
enum { kToolEyedropper = 1, kToolZoom = 2, kToolPan = 3, kToolWipe = 4 };

// The part of every dialog-state record that the shell fills; each effect's record continues
// with its own control rectangles, the panel picture, the frame scroll bar and its scroll bars.
struct GuiRecordHead {
    HDC dc;
    HCURSOR cursors[8];  // arrow, wait, then the plug-in's 100-105
    HICON icons[8];      // the four tools, then their selected forms
    RECT toolIcons[4];
    RECT previewFrame;   // the 320 x 240 picture area
    RECT buttons[4];     // 15-18
};
enum { kCursorArrow, kCursorWait, kCursorEyedropper, kCursorZoomIn, kCursorZoomOut, kCursorOpenHand, kCursorWipe,
       kCursorClosedHand };

// What the shell's dialog needs of an effect.
struct DialogHooks {
    void (*RecordControlRects)(HWND dialog);
    void (*FillComboBoxes)(HWND dialog);
    void (*InitEditFields)(HWND dialog);
    void (*ShowSliderValues)(HWND dialog);
    void (*DisableControls)(HWND dialog);
    void (*NoOpHook)(HWND dialog);
    void (*OnPanelChoice)(HWND dialog, int panel);
    // One eyedropper click at a dialog point (in the preview).
    void (*SampleAtPoint)(HWND dialog, int x, int y);
    // Enter: the edit fields of the current panel into the record, then run and redraw.
    void (*ApplyPanelEdits)(HWND dialog);
    // The preview image each entry of the view combo shows (kImageA ... kImageResult).
    int viewImage[4];
    // Where the dialog-state record keeps the panel picture's rectangle and the frame scroll bar.
    size_t panelPictureOffset;
    size_t frameScrollOffset;
    // What Help shows when no help file lies beside the plug-in: the effect's own part, ending
    // in a line break; the shell adds the part every dialog shares.
    const char* helpText;
};

struct DialogState {
    HWND dialog = nullptr;
    const DialogHooks* hooks = nullptr;
    void* gui = nullptr;  // the dialog-state record, from the host library
    HHOOK keyboardHook = nullptr;
    bool helpOpened = false;
    int32_t frame = 0;
    int32_t frameCount = 1;
    int tool = kToolEyedropper;
    int panel = 0;
    int16_t sourceA = 0;
    int16_t sourceB = 1;
};

extern DialogState gDialog;

GuiRecordHead& Gui();
RECT& GuiPanelPicture();
HWND& GuiFrameScroll();

void SetDialogHooks(const DialogHooks* hooks);

// Set-up call steps.
void InstallKeyboardHook();
void RemoveKeyboardHook();
bool AllocateGuiRecord();
void ReleaseDialogResources();

// Dialog messages.
void InitPluginDialog(HWND dialog);
void InitDialogResources(HWND dialog);
void LayOutToolIcons(HWND dialog, const RECT& frame);
void FreeDialogResources();
void InitFrameScrollBar(HWND dialog);
void OnFrameScroll(HWND dialog, int code, int position);
// The shared commands (Ignore Data Points among them); true when the id was one of them.
bool OnDialogButton(HWND dialog, int id, int notification);
// WM_CLOSE with its parameter: OK's keeps the edits and ends with 0; any other restores the
// settings held at open and ends with 1.
void OnDialogClose(HWND dialog, INT_PTR how);
void PaintDialog(HWND dialog);
// Help: the effect's help file beside the plug-in when there is one, else the dialog's help text.
void ShowDialogHelp(HWND dialog);
std::string HelpFilePath();
LRESULT CALLBACK PreviewKeyboardHookProc(int code, WPARAM wParam, LPARAM lParam);

// Edit fields and scroll bars.
struct SliderChange {
    int position;
    bool committed;  // false while the thumb is dragged
    bool handled;    // false for end-of-scroll and unknown codes
};
// thumbPosition: the position a thumb message carries.
SliderChange SyncSliderWithEdit(HWND dialog, int code, int thumbPosition, HWND scrollBar, int editId);
void ShowSliderValue(HWND dialog, const SliderConverter& converter, float value, int editId, int scrollBarId);
// The edit field's number, limited to 0-100, into the record field; the edit field and scroll bar
// then show the value in force. False when the field holds no number: it shows the value in
// force again.
bool ApplyEditValue(HWND dialog, const SliderConverter& converter, float& field, int editId, int scrollBarId);

void MoveDialogItemTo(HWND dialog, int id, int x, int y);
void MoveDialogItemAway(HWND dialog, int id);
void MoveDialogItemToRect(HWND dialog, int id, const RECT& rect);
RECT DialogItemRect(HWND dialog, int id);
void ScreenRectToDialogRect(HWND dialog, const RECT& screen, RECT& out);
void SetWindowSize(HWND window, int width, int height);
void CentreWindowOnScreen(HWND window);
// The timing box's text: the zones and the whole frame of the last run, in milliseconds.
std::string ProcessTimingText();
void ShowProcessTimingInfo(HWND dialog);
INT_PTR CALLBACK SplashDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// A typed whole number: optional sign, digits, blanks around; anything else is no number.
bool ParseFieldNumber(const char* text, long& value);
bool ReadDialogNumber(HWND dialog, int id, long& value);

// Thin wrappers.
unsigned GetDialogInt(HWND dialog, int id, bool* translated = nullptr);
void SetDialogInt(HWND dialog, int id, unsigned value);
void SetScrollBarPos(HWND dialog, int id, int position);
void SetScrollBarRange(HWND dialog, int id, int low, int high);
void EnableDialogItem(HWND dialog, int id);
void DisableDialogItem(HWND dialog, int id);
int ClampTo255(int value);
int ClampToZero(int value);

// Cursor of the shell's record: arrow, wait...
void SetShellCursor(int which);
// The undo copy of the record in use, and back.
void TakeUndoCopy();
void RestoreUndoCopy();
// Run the effect on the preview and show the current view with refresh, under the wait cursor.
void RunAndRedraw();

}  // namespace keying
