/*
 * Supplies the hooks, slider set and button handlers with which the shared dialog shell runs the
 * grain removal's set-up dialog. Six sliders are spread over two panels that use the same places
 * on screen, so most handlers first ask PanelSliders which sliders belong to the panel in view. A
 * sample enables the buttons, a button solves values into the record in use, and the sliders are
 * then shown again from that record. Messages enter through GrainDialogProc and reach this code
 * through the tables at the end.
 */
#include "keying/grain/GrainDialog.h"

#include "keying/grain/GrainCalibration.h"
#include "keying/grain/GrainRecord.h"
#include "keying/shell/KeyerDialog.h"
#include "keying/shell/LivePreview.h"
#include "keying/shell/ShellState.h"

#include <cstddef>
#include <initializer_list>

namespace keying {
namespace grain {

namespace {

// For slider i the edit field is 101 + i, the scroll bar 107 + i and the label 113 + i, which
// fills 101 to 118; the end labels follow from 119.
enum : int { kFirstEdit = 101, kScrollOffset = 6, kLabelOffset = 12, kScreenValues = 43 };
enum { kPanelBlackMatte, kPanelFilterArea, kPanelPreferences };
enum { kViewForeground, kViewMatte, kViewFilterArea, kViewFiltered };

const int kSliders = 6;
const SliderConverter* const kConverters[kSliders] = {&sliders::kMatteDensity, &sliders::kGloss, &sliders::kPlain,
                                                      &sliders::kOffset, &sliders::kOffset, &sliders::kOffset};
const float kDefaults[kSliders] = {1.0f, 0, 0, 0, 0, 0};

// The cast relies on the shell's head being the first member of GUIrecord.
GUIrecord& Record()
{
    return *reinterpret_cast<GUIrecord*>(&Gui());
}

CntrlRecord& InUse()
{
    return *reinterpret_cast<CntrlRecord*>(gShell.record);
}

// Treats matteDensity and the fields after it as one array of floats. The six slider fields
// therefore have to stay next to each other in the record, in the order of kConverters and
// kDefaults.
float& Field(int index)
{
    return (&InUse().matteDensity)[index];
}

const SliderConverter& ConverterOf(int index)
{
    return *kConverters[index];
}

const SliderSet kSliderSet = {kFirstEdit, kScrollOffset, kSliders, ConverterOf, Field};

// Sliders of a panel: first index and count.
void PanelSliders(int panel, int& first, int& count)
{
    // Black Matte has sliders 0 and 1, Filter Area 2 to 5, and Preferences a count of 0, which
    // makes the loops over sliders do nothing there.
    first = panel == kPanelFilterArea ? 2 : 0;
    count = panel == kPanelBlackMatte ? 2 : (panel == kPanelFilterArea ? 4 : 0);
}

// Two ids for each slider: slider 0 has 119 and 120, slider 2 has 123 and 124, slider 5 has 129
// and 130.
int EndLabel(int index, int side)
{
    return index < 2 ? 119 + 2 * index + side : 123 + 2 * (index - 2) + side;
}

void ShowSlider(HWND dialog, int index)
{
    ShowSetSlider(dialog, kSliderSet, index);
}

void ShowAllSliders(HWND dialog)
{
    ShowEverySlider(dialog, kSliderSet);
}

// Places go by row, not by slider: sliders 0 and 2 both appear in row 0. Buttons 17 and 18 belong
// to both slider panels, so the old panel has to be put away before the new one is shown, or they
// would vanish with it.
void MovePanel(HWND dialog, int panel, bool show)
{
    int first, count;
    PanelSliders(panel, first, count);
    GUIrecord& gui = Record();
    for (int row = 0; row < count; ++row) {
        const int index = first + row;
        const int ids[5] = {kFirstEdit + index, kFirstEdit + index + kScrollOffset, kFirstEdit + index + kLabelOffset,
                            EndLabel(index, 0), EndLabel(index, 1)};
        const RECT* places[5] = {&gui.edits[row], &gui.scrollBars[row], &gui.labels[row], &gui.endLabels[2 * row],
                                 &gui.endLabels[2 * row + 1]};
        for (int k = 0; k < 5; ++k)
            show ? MoveDialogItemToRect(dialog, ids[k], *places[k]) : MoveDialogItemAway(dialog, ids[k]);
    }
    if (panel == kPanelBlackMatte) {
        for (int id = 15; id <= 18; ++id)
            show ? MoveDialogItemToRect(dialog, id, gui.head.buttons[id - 15]) : MoveDialogItemAway(dialog, id);
    } else if (panel == kPanelFilterArea) {
        // The Screen Values button takes the place that button 15 has on the Black Matte panel.
        show ? MoveDialogItemToRect(dialog, kScreenValues, gui.head.buttons[0]) : MoveDialogItemAway(dialog, kScreenValues);
        for (int id = 17; id <= 18; ++id)
            show ? MoveDialogItemToRect(dialog, id, gui.head.buttons[id - 15]) : MoveDialogItemAway(dialog, id);
    } else {
        MovePreferencesPanel(dialog, show);
    }
    // Set on showing only, so hiding the old panel does not disturb the index.
    if (show)
        gDialog.panel = panel;
}

// ---- hooks

void RecordControlRects(HWND dialog)
{
    // The places are read from the Filter Area sliders because they fill all four rows; row 0
    // comes from controls 103, 109 and 115. Black Matte reuses the first two rows. This has to
    // happen while the controls still stand where the template put them.
    GUIrecord& gui = Record();
    for (int row = 0; row < 4; ++row) {
        const int index = 2 + row;
        gui.edits[row] = DialogItemRect(dialog, kFirstEdit + index);
        gui.scrollBars[row] = DialogItemRect(dialog, kFirstEdit + index + kScrollOffset);
        gui.labels[row] = DialogItemRect(dialog, kFirstEdit + index + kLabelOffset);
        gui.endLabels[2 * row] = DialogItemRect(dialog, EndLabel(index, 0));
        gui.endLabels[2 * row + 1] = DialogItemRect(dialog, EndLabel(index, 1));
    }
}

void FillComboBoxes(HWND dialog)
{
    FillPanelCombos(dialog, {"Black Matte", "Filter Area", "Preferences"},
                    {"Foreground", "Matte", "Filter Area", "Filtered Foreground"}, MovePanel);
}

void InitEditFields(HWND dialog)
{
    InitSliderFields(dialog, kSliderSet, Record().parameterScrollBars);
}

void DisableControls(HWND dialog)
{
    for (int id : {15, 16, 17, 18, int(kScreenValues)})
        DisableDialogItem(dialog, id);
}

void GrainNoOpHook(HWND) {}

void OnPanelChoice(HWND dialog, int panel)
{
    ChoosePanel(dialog, panel, 3, MovePanel);
}

// The buttons stay as they are when the click gives no sample. Those of both panels are enabled
// together, since one sample can serve either; button 16 also needs gShell.originFlag.
void GrainSampleAtPoint(HWND dialog, int x, int y)
{
    if (!SampleImageAAt(dialog, x, y, true))
        return;
    for (int id : {15, int(kScreenValues), 17})
        EnableDialogItem(dialog, id);
    if (gShell.originFlag)
        EnableDialogItem(dialog, 16);
}

// Only the fields of the panel in view are read. On Preferences that is none, yet the picture is
// run again.
void GrainApplySliders(HWND dialog)
{
    int first, count;
    PanelSliders(gDialog.panel, first, count);
    ApplySliderEdits(dialog, kSliderSet, first, count);
    RunAndRedraw();
}

// ---- handlers

void StoreBackingSample()
{
    CntrlRecord& r = InUse();
    StoreBackingColour(gPreview.fgColour, r.backingRed, r.backingGreen, r.backingBlue, r.backingType);
}

// Both sliders are shown again even when the solver refused the sample, in which case they keep
// their values.
void SolveBlackMatte(HWND dialog)
{
    CntrlRecord& r = InUse();
    AutoBlackMatte(r.backingType, r.matteDensity, r.blackGloss, gPreview.fgColour[0], gPreview.fgColour[1],
                   gPreview.fgColour[2]);
    ShowSlider(dialog, 0);
    ShowSlider(dialog, 1);
}

const SampleButtons kSampleButtons = {&kSliderSet, StoreBackingSample, SolveBlackMatte, DisableControls, kViewMatte};

// The label found is a row of the panel, so first is added to get the slider: row 1 on Filter Area
// is slider 3. Forgetting a sample has an effect for sliders 0 and 1 only.
void GrainResetSlider(HWND dialog, int x, int y)
{
    int first, count;
    PanelSliders(gDialog.panel, first, count);
    const int row = SliderNameAt(Record().labels, count, x, y);
    if (row < 0)
        return;
    ForgetSampleOf(first + row);
    ResetSetSlider(dialog, kSliderSet, first + row, kDefaults[first + row]);
}

// The sample buttons shared with other dialogs are tried first; what they do not take comes to the
// switch, and false tells the caller that the id was not handled here.
bool OnCommand(HWND dialog, int id, int)
{
    if (OnSampleButton(dialog, id, kSampleButtons))
        return true;
    switch (id) {
    case kScreenValues:
        // The undo copy has to be taken before the solver writes to the record. A sample without
        // backing only beeps, but the sliders and picture are still refreshed. The sample count is
        // cleared last, when the sample has been used.
        TakeUndoCopy();
        EnableDialogItem(dialog, kIdUndo);
        for (int disabled : {15, 16, 17, int(kScreenValues)})
            DisableDialogItem(dialog, disabled);
        if (!GrainAutoFilterArea(InUse(), gPreview.fgColour[0], gPreview.fgColour[1], gPreview.fgColour[2]))
            MessageBeep(MB_OK);
        for (int i = 2; i < kSliders; ++i)
            ShowSlider(dialog, i);
        RunAndRedraw();
        gPreview.fgCount = 0;
        return true;
    default:
        return false;
    }
}

const KeyerDialog kKeyer = {&kSliderSet, nullptr, OnCommand, GrainResetSlider};

const char* const kGrainHelp =
    "Specklor removes film grain and video noise from the backing (the blue, green or red screen) "
    "of the foreground and leaves the subject alone.\n\n"
    "1. With the eyedropper, click the backing in the Foreground view (Shift+click adds samples to "
    "the average) and press Backing Color.\n"
    "2. Black Matte panel: click a dark part of the subject and press Black Matte.\n"
    "3. Filter Area panel: click the backing and press Screen Values; the offsets widen or narrow "
    "the colours that count as backing.\n"
    "Type a number and press Enter to apply it; click a slider's name to set it back to its default.\n\n"
    "Views: Foreground, Matte, Filter Area (the pixels that are filtered) and Filtered Foreground "
    "(what OK gives). Samples are taken in the first three.\n";

}  // namespace

// The entries go by position, with the images in the order of the view names. The Filter Area view
// is the third and shows kImageB, which is why the matte comes before it here.
const DialogHooks kGrainDialogHooks = {
    RecordControlRects,
    FillComboBoxes,
    InitEditFields,
    ShowAllSliders,
    DisableControls,
    GrainNoOpHook,
    OnPanelChoice,
    GrainSampleAtPoint,
    GrainApplySliders,
    {kImageA, kImageMatte, kImageB, kImageResult},
    offsetof(GUIrecord, panelPicture),
    offsetof(GUIrecord, frameScroll),
    kGrainHelp,
};

INT_PTR CALLBACK GrainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return KeyerDialogMessage(kKeyer, dialog, message, wParam, lParam);
}

}  // namespace grain
}  // namespace keying
