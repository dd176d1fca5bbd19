// The compositing effect's set-up dialog: fifteen panels of sliders and toggles, the backing
// colour and the calibrations from eyedropper samples, over the shell's dialog and preview.
#pragma once
#include "keying/shell/DialogShell.h"

namespace keying {
namespace composite {

// The dialog-state record: the shell's part, then the rectangles of panel 0's controls, the
// panel picture, the frame scroll bar and the 45 parameter scroll bars.
struct GUIrecord {
    GuiRecordHead head;
    RECT edits[5];       // 101-105
    RECT scrollBars[5];  // 146-150
    RECT labels[5];      // 191-195
    RECT endLabels[10];  // 236, 238, ... 244, then 237, 239, ... 245
    RECT panelPicture;
    HWND frameScroll;
    HWND parameterScrollBars[45];
};
#if !defined(_WIN64)
static_assert(sizeof(GUIrecord) == 812, "dialog-state record");
#endif

extern const DialogHooks kCompositeDialogHooks;

INT_PTR CALLBACK CompositeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Handlers, also driven by tests through the dialog's messages.
void OnBackingColor(HWND dialog);
void ResetParameterFromLabel(HWND dialog, int label);
void CompositeOnPanelChoice(HWND dialog, int panel);
void CompositeSampleAtPoint(HWND dialog, int x, int y);
void CompositeShowToggles(HWND dialog);
// Texts of labels 194/195 and the flare end labels for a backing type.
void RelabelForBackingType(HWND dialog, int backingType);

}  // namespace composite
}  // namespace keying
