// The backing correction effect's set-up dialog: one panel of two sliders, the views of the two
// sources, the matte and the corrected foreground, and the black-matte calibration.
#pragma once
#include "keying/shell/DialogShell.h"

namespace keying {
namespace correction {

struct GUIrecord {
    GuiRecordHead head;
    RECT controls[10];  // 101-110
    RECT panelPicture;
    HWND frameScroll;
    HWND parameterScrollBars[2];  // 103, 104
};
#if !defined(_WIN64)
static_assert(sizeof(GUIrecord) == 400, "dialog-state record");
#endif

extern const DialogHooks kCorrectionDialogHooks;

INT_PTR CALLBACK CorrectionDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace correction
}  // namespace keying
