#include "keying/correction/CorrectionDialog.h"

#include "keying/correction/CorrectionEffect.h"
#include "keying/correction/CorrectionRecord.h"
#include "keying/grain/GrainCalibration.h"
#include "keying/shell/KeyerDialog.h"
#include "keying/shell/KeyerEffect.h"
#include "keying/shell/LivePreview.h"
#include "keying/shell/SettingsFiles.h"
#include "keying/shell/ShellState.h"

#include <cstddef>
#include <initializer_list>

namespace keying {
namespace correction {

namespace {

enum : int { kFirstEdit = 101, kScrollOffset = 2, kLabelOffset = 4 };
enum { kPanelBlackMatte, kPanelPreferences };
enum { kViewForeground, kViewReference, kViewMatte, kViewCorrected };

const SliderConverter* const kConverters[2] = {&sliders::kMatteDensity, &sliders::kGloss};
const float kDefaults[2] = {1.0f, 0};

GUIrecord& Record()
{
    return *reinterpret_cast<GUIrecord*>(&Gui());
}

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

void ShowSlider(HWND dialog, int index)
{
    ShowSetSlider(dialog, kSliders, index);
}

void ShowAllSliders(HWND dialog)
{
    ShowEverySlider(dialog, kSliders);
}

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

void RunAndShow(int view)
{
    SetShellCursor(kCursorWait);
    if (gPreview.width > 0) {
        CorrectionLaunchZoneThreads();
        BlitPreview(gDialog.hooks->viewImage[view], true);
    }
    SetShellCursor(kCursorArrow);
}

// ---- hooks

void RecordControlRects(HWND dialog)
{
    for (int id = 101; id <= 110; ++id)
        Record().controls[id - 101] = DialogItemRect(dialog, id);
}

void FillComboBoxes(HWND dialog)
{
    for (const char* panel : {"Black Matte", "Preferences"})
        SendDlgItemMessageA(dialog, kIdPanelCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(panel));
    for (const char* view : {"Foreground", "Levelux", "Matte", "Corrected Foreground"})
        SendDlgItemMessageA(dialog, kIdViewCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(view));
    FillSizeCombo(dialog);
    SendDlgItemMessageA(dialog, kIdPanelCombo, CB_SETCURSEL, kPanelBlackMatte, 0);
    SendDlgItemMessageA(dialog, kIdViewCombo, CB_SETCURSEL, gShell.originFlag ? kViewCorrected : kViewForeground, 0);
    MovePanel(dialog, kPanelBlackMatte, false);
    MovePanel(dialog, kPanelPreferences, false);
    MovePanel(dialog, kPanelBlackMatte, true);
}

void InitEditFields(HWND dialog)
{
    for (int i = 0; i < 2; ++i) {
        SetScrollBarRange(dialog, kFirstEdit + i + kScrollOffset, 0, 100);
        Record().parameterScrollBars[i] = GetDlgItem(dialog, kFirstEdit + i + kScrollOffset);
        SendDlgItemMessageA(dialog, kFirstEdit + i, EM_LIMITTEXT, 3, 0);
    }
}

void DisableControls(HWND dialog)
{
    for (int id : {15, 16, 17, 18})
        DisableDialogItem(dialog, id);
}

void CorrectionNoOpHook(HWND) {}

void OnPanelChoice(HWND dialog, int panel)
{
    if (panel < 0 || panel > 1)
        return;
    MovePanel(dialog, gDialog.panel, false);
    MovePanel(dialog, panel, true);
}

void CorrectionSampleAtPoint(HWND dialog, int x, int y)
{
    const int view = gPreview.currentView;
    if (view != kImageA && view != kImageMatte) {
        RefuseSampleView(dialog);
        return;
    }
    int32_t px, py;
    if (!PreviewPointToImage(x, y, px, py))
        return;
    uint8_t pixel[4];
    ReadPreviewPixel(gPreview.images[kImageA].pixels, px, py, gPreview.width * 4, gPreview.height, pixel);
    if (!(GetKeyState(VK_SHIFT) & 0x8000))
        gPreview.fgCount = 0;
    AverageForegroundPixel(pixel);
    EnableDialogItem(dialog, 15);
    EnableDialogItem(dialog, 17);
    if (gShell.originFlag)
        EnableDialogItem(dialog, 16);
}

void CorrectionApplySliders(HWND dialog)
{
    if (gDialog.panel == kPanelBlackMatte)
        ApplySliderEdits(dialog, kSliders, 0, 2);
    RunAndRedraw();
}

// ---- handlers

void CorrectionSampleBacking(HWND dialog)
{
    gShell.originFlag = 1;
    CntrlRecord& r = InUse();
    ReadPreferenceFile(&r);
    r.backingRed = gPreview.fgColour[0];
    r.backingGreen = gPreview.fgColour[1];
    r.backingBlue = gPreview.fgColour[2];
    r.backingType = grain::BackingTypeOf(r.backingRed, r.backingGreen, r.backingBlue);
    ShowAllSliders(dialog);
    DisableControls(dialog);
    grain::GrainResetGlobals();
    RunAndShow(kViewCorrected);
}

void CorrectionResetSlider(HWND dialog, int x, int y)
{
    if (gDialog.panel != kPanelBlackMatte)
        return;
    const POINT p = {x, y};
    for (int index = 0; index < 2; ++index) {
        if (!PtInRect(&Record().controls[kLabelOffset + index], p))
            continue;
        TakeUndoCopy();
        EnableDialogItem(dialog, kIdUndo);
        Field(index) = kDefaults[index];
        if (index == 0)
            grain::ResetBrightSample();
        else
            grain::ResetDarkSample();
        ShowSlider(dialog, index);
        RunAndRedraw();
        return;
    }
}

bool OnCommand(HWND dialog, int id, int)
{
    switch (id) {
    case 15:
        SetShellCursor(kCursorWait);
        TakeUndoCopy();
        CorrectionSampleBacking(dialog);
        EnableDialogItem(dialog, kIdUndo);
        gPreview.fgCount = 0;
        gPreview.bgCount = 0;
        return true;
    case 16:
        TakeUndoCopy();
        EnableDialogItem(dialog, kIdUndo);
        grain::AutoBlackMatte(InUse().backingType, InUse().matteDensity, InUse().blackGloss, gPreview.fgColour[0],
                              gPreview.fgColour[1], gPreview.fgColour[2]);
        SetDialogInt(dialog, 101, unsigned(int(InUse().matteDensity * 50)));
        SetScrollBarPos(dialog, 103, int(InUse().matteDensity * 50));
        SetDialogInt(dialog, 102, unsigned(int(InUse().blackGloss * 2)));
        SetScrollBarPos(dialog, 104, int(InUse().blackGloss * 2));
        ClearColorSamples(true);
        return true;
    case 17:
        ClearColorSamples(false);
        return true;
    case kIdUndo:
        RestoreUndoCopy();
        ShowAllSliders(dialog);
        RunAndRedraw();
        DisableDialogItem(dialog, kIdUndo);
        return true;
    default:
        return false;
    }
}

void Launch()
{
    CorrectionLaunchZoneThreads();
}

const KeyerDialog kKeyer = {&kSliders, nullptr, Launch, OnCommand, CorrectionResetSlider};

const char* const kCorrectionHelp =
    "Levelux evens out an unevenly lit backing. Image A is the shot with the subject, Image B the "
    "same screen without it under the same light (the Levelux view).\n\n"
    "1. With the eyedropper, click the backing in the Foreground view (Shift+click adds samples to "
    "the average) and press Backing Color.\n"
    "2. Click a dark part of the subject and press Black Matte.\n"
    "Type a number and press Enter to apply it; click a slider's name to set it back to its default.\n\n"
    "Views: Foreground, Levelux (the reference frame), Matte and Corrected Foreground (what OK "
    "gives). Samples are taken in Foreground and Matte.\n"
    "Tools (above the preview): eyedropper, zoom (click zooms in, Alt+click zooms out), hand (drag to pan) "
    "and wipe (drag to compare the result with the one before the last change).\n"
    "A right click shows how long the last preview took.\n\n"
    "Undo takes back the last change. OK keeps the settings; Cancel, Esc or closing the window "
    "restores those the dialog opened with.\n"
    "Preferences panel: save the current settings as the start for new effects, go back to the "
    "factory settings, save or load control files, and choose the preview resolution.";

}  // namespace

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
