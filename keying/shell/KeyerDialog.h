// What the three keying dialogs share beyond the shell's hooks: the message procedure with its
// set-up, clicks and slider scrolling, the sliders as a numbered set of fields, and the
// Preferences panel's fixed places.
#pragma once
#include "keying/shell/SliderConverter.h"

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

// What a keying dialog adds to the shared message handling.
struct KeyerDialog {
    const SliderSet* sliders;
    // After the shell's own set-up, before the preview is fetched (none: nothing).
    void (*prepare)(HWND dialog);
    // Runs the effect over the preview.
    void (*launch)();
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

}  // namespace keying
