// The grain removal effect's set-up dialog: the black-matte and filter-area panels, the views of
// the two passes, and the calibrations from eyedropper samples.
#pragma once
#include "keying/shell/DialogShell.h"

namespace keying {
namespace grain {

struct GUIrecord {
    GuiRecordHead head;
    RECT edits[4];       // 103-106
    RECT scrollBars[4];  // 109-112
    RECT labels[4];      // 115-118
    RECT endLabels[8];   // 123-130: left and right of each row
    RECT panelPicture;
    HWND frameScroll;
    HWND parameterScrollBars[6];  // 107-112
};
#if !defined(_WIN64)
static_assert(sizeof(GUIrecord) == 576, "dialog-state record");
#endif

extern const DialogHooks kGrainDialogHooks;

INT_PTR CALLBACK GrainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace grain
}  // namespace keying
