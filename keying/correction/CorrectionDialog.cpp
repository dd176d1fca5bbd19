/*
 * Supplies what the shared dialog shell needs to run the backing correction's set-up dialog: a
 * table of hooks, a slider set and the handlers of the sample buttons. Messages enter through
 * CorrectionDialogProc and come back through these tables. An eyedropper sample enables the
 * buttons, a button writes the sample's result into the record in use, and slider edits end in a
 * new run and redraw. The record and the dialog state both belong to the shell and are reached
 * through typed views of its storage.
 */
#include "keying/correction/CorrectionDialog.h"

#include "keying/correction/CorrectionRecord.h"
#include "keying/grain/GrainCalibration.h"
#include "keying/shell/KeyerDialog.h"
#include "keying/shell/LivePreview.h"
#include "keying/shell/ShellState.h"

#include <cstddef>
#include <initializer_list>

namespace keying {
namespace correction {

namespace {

// Slider i has its edit field at 101 + i, its scroll bar at 103 + i and its name label at 105 + i,
// so the dialog template has to keep these runs of ids.
enum : int { kFirstEdit = 101, kScrollOffset = 2, kLabelOffset = 4 };
enum { kPanelBlackMatte, kPanelPreferences };
enum { kViewForeground, kViewReference, kViewMatte, kViewCorrected };

const SliderConverter* const kConverters[2] = {&sliders::kMatteDensity, &sliders::kGloss};
const float kDefaults[2] = {1.0f, 0};

// The cast holds because GUIrecord begins with the shell's GuiRecordHead; that member has to stay
// first.
GUIrecord& Record()
{
    return *reinterpret_cast<GUIrecord*>(&Gui());
}

// The pointer is not tested here, so gShell.record must be set before a slider or sample button is
// used.
CntrlRecord& InUse()
{
    return *reinterpret_cast<CntrlRecord*>(gShell.record);
}

float& Field(int index)
{
    return index == 0 ? InUse().matteDensity : InUse().blackGloss;
}

const SliderConverter& ConverterOf(int index)
{
    return *kConverters[index];
}

const SliderSet kSliders = {kFirstEdit, kScrollOffset, 2, ConverterOf, Field};

void ShowAllSliders(HWND dialog)
{
    ShowEverySlider(dialog, kSliders);
}

// The panel index changes only on showing, so putting a panel away leaves gDialog.panel as it was.
// Showing reads the rectangles RecordControlRects stored, which therefore has to run before the
// controls are first moved.
void MovePanel(HWND dialog, int panel, bool show)
{
    if (panel == kPanelBlackMatte) {
        for (int id = 101; id <= 110; ++id)
            show ? MoveDialogItemToRect(dialog, id, Record().controls[id - 101]) : MoveDialogItemAway(dialog, id);
        for (int id = 15; id <= 18; ++id)
            show ? MoveDialogItemToRect(dialog, id, Gui().buttons[id - 15]) : MoveDialogItemAway(dialog, id);
    } else {
        MovePreferencesPanel(dialog, show);
    }
    if (show)
        gDialog.panel = panel;
}

// ---- hooks

void RecordControlRects(HWND dialog)
{
    for (int id = 101; id <= 110; ++id)
        Record().controls[id - 101] = DialogItemRect(dialog, id);
}

void FillComboBoxes(HWND dialog)
{
    FillPanelCombos(dialog, {"Black Matte", "Preferences"}, {"Foreground", "Levelux", "Matte", "Corrected Foreground"},
                    MovePanel);
}

void InitEditFields(HWND dialog)
{
    InitSliderFields(dialog, kSliders, Record().parameterScrollBars);
}

void DisableControls(HWND dialog)
{
    for (int id : {15, 16, 17, 18})
        DisableDialogItem(dialog, id);
}

void CorrectionNoOpHook(HWND) {}

void OnPanelChoice(HWND dialog, int panel)
{
    ChoosePanel(dialog, panel, 2, MovePanel);
}

// A click that yields no sample leaves the buttons as they are. Button 16 also needs
// gShell.originFlag.
void CorrectionSampleAtPoint(HWND dialog, int x, int y)
{
    if (!SampleImageAAt(dialog, x, y, false))
        return;
    EnableDialogItem(dialog, 15);
    EnableDialogItem(dialog, 17);
    if (gShell.originFlag)
        EnableDialogItem(dialog, 16);
}

// On the Preferences panel no edit field is read, but the picture is still run again.
void CorrectionApplySliders(HWND dialog)
{
    if (gDialog.panel == kPanelBlackMatte)
        ApplySliderEdits(dialog, kSliders, 0, 2);
    RunAndRedraw();
}

// ---- handlers

void StoreBackingSample()
{
    CntrlRecord& r = InUse();
    grain::StoreBackingColour(gPreview.fgColour, r.backingRed, r.backingGreen, r.backingBlue, r.backingType);
}

// The factors 50 and 2 bring density 0 to 2 and gloss 0 to 50 onto the same 0 to 100 scale; a
// density of 1.37 gives 68.5 and shows as 68. A sample the solver turns down leaves the record
// alone, and its present values are shown again.
void SolveBlackMatte(HWND dialog)
{
    CntrlRecord& r = InUse();
    grain::AutoBlackMatte(r.backingType, r.matteDensity, r.blackGloss, gPreview.fgColour[0], gPreview.fgColour[1],
                          gPreview.fgColour[2]);
    // Shown truncated, without the sliders' rounding step.
    SetDialogInt(dialog, 101, unsigned(int(r.matteDensity * 50)));
    SetScrollBarPos(dialog, 103, int(r.matteDensity * 50));
    SetDialogInt(dialog, 102, unsigned(int(r.blackGloss * 2)));
    SetScrollBarPos(dialog, 104, int(r.blackGloss * 2));
}

const SampleButtons kSampleButtons = {&kSliders, StoreBackingSample, SolveBlackMatte, DisableControls, kViewCorrected};

// The label index is also the slider index, 0 for density and 1 for gloss. The sample behind the
// slider is dropped too, otherwise the next Black Matte press would still solve from it.
void CorrectionResetSlider(HWND dialog, int x, int y)
{
    if (gDialog.panel != kPanelBlackMatte)
        return;
    const int index = SliderNameAt(&Record().controls[kLabelOffset], 2, x, y);
    if (index < 0)
        return;
    grain::ForgetSampleOf(index);
    ResetSetSlider(dialog, kSliders, index, kDefaults[index]);
}

bool OnCommand(HWND dialog, int id, int)
{
    return OnSampleButton(dialog, id, kSampleButtons);
}

const KeyerDialog kKeyer = {&kSliders, nullptr, OnCommand, CorrectionResetSlider};

const char* const kCorrectionHelp =
    "Levelux evens out an unevenly lit backing. Image A is the shot with the subject, Image B the "
    "same screen without it under the same light (the Levelux view).\n\n"
    "1. With the eyedropper, click the backing in the Foreground view (Shift+click adds samples to "
    "the average) and press Backing Color.\n"
    "2. Click a dark part of the subject and press Black Matte.\n"
    "Type a number and press Enter to apply it; click a slider's name to set it back to its default.\n\n"
    "Views: Foreground, Levelux (the reference frame), Matte and Corrected Foreground (what OK "
    "gives). Samples are taken in Foreground and Matte.\n";

}  // namespace

// The entries go by position. The four images stand in the order of the view names given in
// FillComboBoxes, so a view added or moved there has to change here as well.
const DialogHooks kCorrectionDialogHooks = {
    RecordControlRects,
    FillComboBoxes,
    InitEditFields,
    ShowAllSliders,
    DisableControls,
    CorrectionNoOpHook,
    OnPanelChoice,
    CorrectionSampleAtPoint,
    CorrectionApplySliders,
    {kImageA, kImageB, kImageMatte, kImageResult},
    offsetof(GUIrecord, panelPicture),
    offsetof(GUIrecord, frameScroll),
    kCorrectionHelp,
};

INT_PTR CALLBACK CorrectionDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return KeyerDialogMessage(kKeyer, dialog, message, wParam, lParam);
}

}  // namespace correction
}  // namespace keying
