// What the three keying dialogs share beyond the shell's hooks: the message procedure with its
// set-up, clicks and slider scrolling, the sliders as a numbered set of fields, and the
// Preferences panel's fixed places.
#pragma once
#include "keying/shell/SliderConverter.h"

#include <initializer_list>
#include <windows.h>

namespace keying {

// A dialog's sliders: slider i is the edit field firstEdit + i with its scroll bar scrollOffset
// further on, shown through converter(i) from the record field field(i).
struct SliderSet {
    int firstEdit;
    int scrollOffset;
    int count;
    const SliderConverter& (*converter)(int index);
    float& (*field)(int index);
};

// The slider's field into its edit field and scroll bar.
void ShowSetSlider(HWND dialog, const SliderSet& sliders, int index);
void ShowEverySlider(HWND dialog, const SliderSet& sliders);
// The typed numbers of sliders first .. first + count - 1 into their fields.
void ApplySliderEdits(HWND dialog, const SliderSet& sliders, int first, int count);
// A scroll bar moved: its edit field follows and the field takes the value; a committed move
// runs the effect and redraws. Bars outside the set are passed by.
void ScrollSetSlider(HWND dialog, const SliderSet& sliders, int code, int position, HWND bar);
// The edit fields take three digits and the scroll bars run 0-100; the bars' handles go into
// scrollBars, one for each slider.
void InitSliderFields(HWND dialog, const SliderSet& sliders, HWND* scrollBars);
// A click on a slider's name: the field back to value as one undoable change, then a run.
void ResetSetSlider(HWND dialog, const SliderSet& sliders, int index, float value);

// What a keying dialog adds to the shared message handling.
struct KeyerDialog {
    const SliderSet* sliders;
    // After the shell's own set-up, before the preview is fetched (none: nothing).
    void (*prepare)(HWND dialog);
    // The dialog's own commands, asked after the shell's; true when the id was one of them.
    bool (*command)(HWND dialog, int id, int notification);
    // A click that is not on the preview, the panel picture or a tool.
    void (*otherClick)(HWND dialog, int x, int y);
};

// The dialog procedure's body for one dialog; catches everything at the window boundary.
INT_PTR KeyerDialogMessage(const KeyerDialog& keyer, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The Preferences panel: its buttons and the size choice, moved to their fixed places or away.
void MovePreferencesPanel(HWND dialog, bool show);
// The preview sizes into the size combo, with the current one chosen.
void FillSizeCombo(HWND dialog);
// An eyedropper click on a view that gives no sample: a beep and the reason.
void RefuseSampleView(HWND dialog);

// Moves one panel's controls into view or away.
using MovePanelFn = void (*)(HWND dialog, int panel, bool show);
// The panel and view lists and the size list filled; the first panel chosen, and the last view
// once a backing colour is sampled, else the first; every panel moved away, then the first in.
void FillPanelCombos(HWND dialog, std::initializer_list<const char*> panels, std::initializer_list<const char*> views,
                     MovePanelFn move);
// The panel list's choice: the panel shown moves away, the chosen one in; other numbers are
// passed by.
void ChoosePanel(HWND dialog, int panel, int panelCount, MovePanelFn move);

// An eyedropper click at a dialog point: the pixel of Image A under it joins the averaged sample
// (a fresh one unless Shift is held). Views other than Image A, the matte and, with imageBToo,
// Image B are refused. True when a pixel was taken.
bool SampleImageAAt(HWND dialog, int x, int y, bool imageBToo);

// The slider whose name holds the point, of count names laid out in labels; -1 for none.
int SliderNameAt(const RECT* labels, int count, int x, int y);

// The buttons of a dialog that keeps one backing colour and a black-matte calibration: Backing
// Color (15), Black Matte (16) and Undo.
struct SampleButtons {
    const SliderSet* sliders;
    // The averaged sample into the record in use as its backing colour and type; the
    // calibration's kept samples forgotten.
    void (*storeBacking)();
    // Matte Density and Black Gloss solved from the averaged sample, and shown.
    void (*solveBlackMatte)(HWND dialog);
    void (*disable)(HWND dialog);
    int backingView;  // the view shown after Backing Color
};
// Backing Color: one undoable change that reads the saved preferences into the record, stores
// the sample, shows the sliders, disables the sample buttons and shows the backing view.
// Black Matte: one undoable change, then the samples are emptied and the effect run. Undo: the
// record before the last change, its sliders shown, a run. True when id was one of the three.
bool OnSampleButton(HWND dialog, int id, const SampleButtons& buttons);

}  // namespace keying
