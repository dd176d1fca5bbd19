/*
 * Runs the compositing effect's dialog: panels of sliders, eyedropper sampling and the buttons
 * that calibrate from the samples. One dialog holds the controls of all panels; ShowPanel moves a
 * panel's controls to recorded places and HidePanel moves them away. The shell calls in through
 * kCompositeDialogHooks and kKeyer, and the handlers here change the record that InUse returns.
 * Changes from buttons and check boxes follow one path: take an undo copy, edit the record,
 * refresh the controls and enable Undo. Sampling fills the colours in gPreview, which the
 * calibration buttons then read.
 */
#include "keying/composite/CompositeDialog.h"

#include "keying/composite/CompositeCalibration.h"
#include "keying/composite/CompositeEffect.h"
#include "keying/composite/CompositeRecord.h"
#include "keying/shell/KeyerDialog.h"
#include "keying/shell/KeyerEffect.h"
#include "keying/shell/LivePreview.h"
#include "keying/shell/SettingsFiles.h"
#include "keying/shell/ShellState.h"

#include <cstddef>
#include <initializer_list>

namespace keying {
namespace composite {

namespace {

// A slider's controls are found by fixed distances from its edit field: edit 101 has scroll bar
// 146 and label 191. New controls have to keep these distances.
enum : int {
    kFirstEdit = 101,
    kScrollOffset = 45,
    kLabelOffset = 90,
    kWhiteMatte = 44,
    kFgToBg = 45,
    kBgToFg = 46,
    kFgMatteCombo = 47,
    kFgMatteLabel = 48,
    kBgMatteCombo = 49,
    kBgMatteLabel = 50,
    kFirstCheck = 51,
    kTestEnabled = 56,
};

const int kPanelCount = 15;

// One row of the panel table. End labels and buttons may be shared: several panels start at end
// label 256, and button 18 appears in most of them.
struct Panel {
    const char* name;
    int firstEdit;      // 0: no sliders
    int rows;
    int firstEndLabel;  // left end label of the first row; the right one follows it
    int buttons[4];     // 0 ends the list
};

// The position in this table is the panel number used all through the dialog: 4 to 6 and 8 to 10
// are the matching panels, and 13 and 14 have no sliders. Reordering it means changing those tests
// and kFirstLabels too.
const Panel kPanels[kPanelCount] = {
    {"Black Matte", 101, 5, 236, {15, 16, 17, 18}},
    {"White Matte", 106, 5, 246, {kWhiteMatte, 17, 18, 0}},
    {"Screen", 111, 3, 256, {18, 0, 0, 0}},
    {"Flare", 114, 5, 262, {18, 0, 0, 0}},
    {"FG Level", 119, 3, 256, {kFgToBg, 17, 18, 0}},
    {"FG Gamma", 122, 3, 256, {kFgToBg, 17, 18, 0}},
    {"FG Black", 125, 3, 256, {kFgToBg, 17, 18, 0}},
    {"FG Saturation", 128, 3, 272, {18, 0, 0, 0}},
    {"BG Level", 131, 3, 256, {kBgToFg, 17, 18, 0}},
    {"BG Gamma", 134, 3, 256, {kBgToFg, 17, 18, 0}},
    {"BG Black", 137, 3, 256, {kBgToFg, 17, 18, 0}},
    {"BG Saturation", 140, 3, 272, {18, 0, 0, 0}},
    {"BG Test", 143, 3, 272, {kTestEnabled, 18, 0, 0}},
    {"External Matte", 0, 0, 0, {0, 0, 0, 0}},
    {"Preferences", 0, 0, 0, {0, 0, 0, 0}},
};

struct FixedPlace {
    int id, x, y;
};
const FixedPlace kExternalMatte[] = {{kFgMatteLabel, 60, 65}, {kFgMatteCombo, 145, 60}, {51, 70, 95},
                                     {kBgMatteLabel, 60, 135}, {kBgMatteCombo, 145, 130}, {52, 70, 165},
                                     {53, 60, 230}, {54, 60, 250}, {55, 60, 270}};

// The label id of the first row for the 13 slider panels, equal to the panel's firstEdit +
// kLabelOffset, for example 122 + 90 = 212 for FG Gamma.
const int kFirstLabels[13] = {191, 196, 201, 204, 209, 212, 215, 218, 221, 224, 227, 230, 233};

// Views the shell's storage as this effect's own GUIrecord. The offsets in kCompositeDialogHooks
// are taken from the same type.
GUIrecord& Record()
{
    return *reinterpret_cast<GUIrecord*>(&Gui());
}

// The record is looked up through gShell on each call, so callers get the one in use at that
// moment.
CntrlRecord& InUse()
{
    return *reinterpret_cast<CntrlRecord*>(gShell.record);
}

float& Field(int index)
{
    return *SliderField(InUse(), index);
}

const SliderSet kSliders = {kFirstEdit, kScrollOffset, kSliderCount, SliderConverterOf, Field};

// Places a panel's rows at the rectangles that CompositeRecordControlRects saved. Left end labels
// use the first five rectangles and right ones the next five, while their ids alternate left,
// right.
void ShowPanel(HWND dialog, int p)
{
    const Panel& panel = kPanels[p];
    GUIrecord& gui = Record();
    for (int j = 0; j < panel.rows; ++j) {
        const int e = panel.firstEdit + j;
        MoveDialogItemToRect(dialog, e, gui.edits[j]);
        MoveDialogItemToRect(dialog, e + kScrollOffset, gui.scrollBars[j]);
        MoveDialogItemToRect(dialog, e + kLabelOffset, gui.labels[j]);
        MoveDialogItemToRect(dialog, panel.firstEndLabel + 2 * j, gui.endLabels[j]);
        MoveDialogItemToRect(dialog, panel.firstEndLabel + 2 * j + 1, gui.endLabels[5 + j]);
    }
    for (int id : panel.buttons) {
        if (id == 0)
            break;
        // Buttons 15 to 18 have slots 0 to 3 of their own, and other ids go to slot 0. White Matte
        // therefore shows 44 in slot 0 and 17 and 18 in slots 2 and 3.
        const int slot = id >= 15 && id <= 18 ? id - 15 : 0;
        MoveDialogItemToRect(dialog, id, gui.head.buttons[slot]);
    }
    if (p == 13)
        for (const FixedPlace& place : kExternalMatte)
            MoveDialogItemTo(dialog, place.id, place.x, place.y);
    if (p == 14)
        MovePreferencesPanel(dialog, true);
    // Set here and not in HidePanel, so that CompositeOnPanelChoice still knows which panel to
    // take away.
    gDialog.panel = p;
}

void HidePanel(HWND dialog, int p)
{
    const Panel& panel = kPanels[p];
    for (int j = 0; j < panel.rows; ++j) {
        const int e = panel.firstEdit + j;
        MoveDialogItemAway(dialog, e);
        MoveDialogItemAway(dialog, e + kScrollOffset);
        MoveDialogItemAway(dialog, e + kLabelOffset);
        MoveDialogItemAway(dialog, panel.firstEndLabel + 2 * j);
        MoveDialogItemAway(dialog, panel.firstEndLabel + 2 * j + 1);
    }
    for (int id : panel.buttons) {
        if (id == 0)
            break;
        MoveDialogItemAway(dialog, id);
    }
    if (p == 13)
        for (const FixedPlace& place : kExternalMatte)
            MoveDialogItemAway(dialog, place.id);
    if (p == 14)
        MovePreferencesPanel(dialog, false);
}

void ShowSlider(HWND dialog, int index)
{
    ShowSetSlider(dialog, kSliders, index);
}

void EnableSampleButtons(HWND dialog)
{
    EnableDialogItem(dialog, 15);
    EnableDialogItem(dialog, 17);
    // Black Matte, White Matte and the two matching buttons need a chosen backing, which
    // OnBackingColor marks by setting originFlag.
    if (gShell.originFlag) {
        EnableDialogItem(dialog, 16);
        EnableDialogItem(dialog, kWhiteMatte);
        EnableDialogItem(dialog, kFgToBg);
        EnableDialogItem(dialog, kBgToFg);
    }
}

// ---- hooks

void CompositeRecordControlRects(HWND dialog)
{
    // Saves the first panel's layout as the pattern for all slider panels; five rows is the most a
    // panel has. It has to run before CompositeFillComboBoxes, which moves these controls.
    GUIrecord& gui = Record();
    for (int j = 0; j < 5; ++j) {
        gui.edits[j] = DialogItemRect(dialog, kFirstEdit + j);
        gui.scrollBars[j] = DialogItemRect(dialog, kFirstEdit + j + kScrollOffset);
        gui.labels[j] = DialogItemRect(dialog, kFirstEdit + j + kLabelOffset);
        gui.endLabels[j] = DialogItemRect(dialog, 236 + 2 * j);
        gui.endLabels[5 + j] = DialogItemRect(dialog, 237 + 2 * j);
    }
}

void CompositeFillComboBoxes(HWND dialog)
{
    // The entries go in by panel number, so a position in the list can be used directly as an
    // index into kPanels.
    for (const Panel& panel : kPanels)
        SendDlgItemMessageA(dialog, kIdPanelCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(panel.name));
    // The same order as the four images in kCompositeDialogHooks. Composite is preselected once a
    // backing has been chosen, otherwise Foreground.
    const char* views[4] = {"Foreground", "Background", "Matte", "Composite"};
    for (const char* view : views)
        SendDlgItemMessageA(dialog, kIdViewCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(view));
    FillSizeCombo(dialog);
    const char* sources[3] = {"None", "FG Image", "BG Image"};
    for (int combo : {int(kFgMatteCombo), int(kBgMatteCombo)})
        for (const char* source : sources)
            SendDlgItemMessageA(dialog, combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(source));
    SendDlgItemMessageA(dialog, kIdPanelCombo, CB_SETCURSEL, 0, 0);
    SendDlgItemMessageA(dialog, kIdViewCombo, CB_SETCURSEL, gShell.originFlag ? 3 : 0, 0);
    SendDlgItemMessageA(dialog, kFgMatteCombo, CB_SETCURSEL, WPARAM(InUse().fgMatteSource), 0);
    SendDlgItemMessageA(dialog, kBgMatteCombo, CB_SETCURSEL, WPARAM(InUse().bgMatteSource), 0);
    // Panels share controls, so all of them are hidden before the first one is shown; hiding
    // another panel afterwards could take shared controls away again.
    for (int p = 0; p < kPanelCount; ++p)
        HidePanel(dialog, p);
    ShowPanel(dialog, 0);
}

void CompositeInitEditFields(HWND dialog)
{
    GUIrecord& gui = Record();
    for (int i = 0; i < kSliderCount; ++i) {
        const int bar = kFirstEdit + i + kScrollOffset;
        SetScrollBarRange(dialog, bar, 0, 100);
        gui.parameterScrollBars[i] = GetDlgItem(dialog, bar);
        // Three characters are enough for the largest value, 100.
        SendDlgItemMessageA(dialog, kFirstEdit + i, EM_LIMITTEXT, 3, 0);
    }
}

void CompositeShowSliderValues(HWND dialog)
{
    ShowEverySlider(dialog, kSliders);
}

void CompositeDisableControls(HWND dialog)
{
    for (int id : {15, 16, 17, 18, int(kWhiteMatte), int(kFgToBg), int(kBgToFg)})
        DisableDialogItem(dialog, id);
}

void ShowTogglesHook(HWND dialog) { CompositeShowToggles(dialog); }

void ApplyPanelEdits(HWND dialog)
{
    // Panels without sliders pass a row count of 0, and the preview is still run again.
    const Panel& panel = kPanels[gDialog.panel];
    ApplySliderEdits(dialog, kSliders, panel.firstEdit - kFirstEdit, panel.rows);
    RunAndRedraw();
}

void OnLabelClick(HWND dialog, int x, int y)
{
    const POINT p = {x, y};
    const GUIrecord& gui = Record();
    // The click is tested against the saved row rectangles, which are the same for all slider
    // panels, and the current panel then decides which slider is meant.
    for (int k = 0; k < 5; ++k) {
        if (!PtInRect(&gui.labels[k], p))
            continue;
        // These panels have no entry in kFirstLabels, so they have to leave before it is indexed.
        if (gDialog.panel >= 13) {
            RunAndRedraw();
            return;
        }
        // Only the rows the panel has.
        if (k >= kPanels[gDialog.panel].rows)
            return;
        TakeUndoCopy();
        EnableDialogItem(dialog, kIdUndo);
        // Second row of FG Gamma: 212 + 1 = 213, which ResetParameterFromLabel turns into slider
        // 22.
        ResetParameterFromLabel(dialog, kFirstLabels[gDialog.panel] + k);
        return;
    }
}

void OnMatchColours(HWND dialog)
{
    TakeUndoCopy();
    SetShellCursor(kCursorWait);
    // The panel decides the direction and the kind. Level, gamma and black follow each other in
    // kPanels in the order of MatchKind, so panel 5 gives 5 - 4 = 1, kMatchGammas. If the match
    // fails the record stays as it was, but Undo is enabled all the same.
    const int panel = gDialog.panel;
    if (panel >= 4 && panel <= 6)
        MatchColours(InUse(), gKeyer, true, MatchKind(panel - 4), gPreview.fgColour, gPreview.bgColour);
    else if (panel >= 8 && panel <= 10)
        MatchColours(InUse(), gKeyer, false, MatchKind(panel - 8), gPreview.fgColour, gPreview.bgColour);
    CompositeShowSliderValues(dialog);
    EnableDialogItem(dialog, kIdUndo);
    ClearColorSamples(true);
    SetShellCursor(kCursorArrow);
}

// Handles the commands that belong to this effect and returns true for them; false marks an id
// that is not handled here. The undo copy has to be taken before the record changes, or Undo would
// bring back the new values.
bool OnCommand(HWND dialog, int id, int notification)
{
    switch (id) {
    case 15:
        SetShellCursor(kCursorWait);
        TakeUndoCopy();
        OnBackingColor(dialog);
        EnableDialogItem(dialog, kIdUndo);
        // With both counts at 0, the next sample starts a new average even when Shift is held.
        gPreview.fgCount = 0;
        gPreview.bgCount = 0;
        SetShellCursor(kCursorArrow);
        return true;
    case 16:
        TakeUndoCopy();
        SetShellCursor(kCursorWait);
        CompositeBlackMatte(InUse(), gKeyer, gPreview.fgColour[0], gPreview.fgColour[1], gPreview.fgColour[2]);
        // Black Matte changes just Matte Density and Black Gloss, the first two sliders, so the
        // others need no refresh.
        ShowSlider(dialog, 0);
        ShowSlider(dialog, 1);
        EnableDialogItem(dialog, kIdUndo);
        ClearColorSamples(true);
        SetShellCursor(kCursorArrow);
        return true;
    case kIdUndo:
        // The record is restored first, because the sliders, check boxes and preview below are all
        // drawn from it. Undo goes back one step and is then disabled until the next change.
        RestoreUndoCopy();
        SetShellCursor(kCursorWait);
        CompositeShowSliderValues(dialog);
        CompositeShowToggles(dialog);
        RunAndRedraw();
        DisableDialogItem(dialog, kIdUndo);
        return true;
    case kWhiteMatte:
        TakeUndoCopy();
        SetShellCursor(kCursorWait);
        CompositeWhiteMatte(InUse(), gKeyer, gPreview.fgColour[0], gPreview.fgColour[1], gPreview.fgColour[2]);
        // Sliders 5 and 6 are the first two rows of the White Matte panel, edits 106 and 107, and
        // show the clean-up and its balance.
        ShowSlider(dialog, 5);
        ShowSlider(dialog, 6);
        EnableDialogItem(dialog, kIdUndo);
        ClearColorSamples(true);
        SetShellCursor(kCursorArrow);
        return true;
    case kFgToBg:
    case kBgToFg:
        OnMatchColours(dialog);
        return true;
    case kFgMatteCombo:
    case kBgMatteCombo:
        // Other notifications from these lists are accepted without doing anything. With no
        // selection the list returns -1, which is stored as 0, "None".
        if (notification == CBN_SELCHANGE) {
            TakeUndoCopy();
            const int choice = int(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
            (id == kFgMatteCombo ? InUse().fgMatteSource : InUse().bgMatteSource) =
                int16_t(choice >= 0 && choice <= 2 ? choice : 0);
            EnableDialogItem(dialog, kIdUndo);
            RunAndRedraw();
        }
        return true;
    default:
        // The check boxes have consecutive ids, so the distance from kFirstCheck picks the field:
        // 53 - 51 = 2 is matteOutEnable. CompositeShowToggles lists the fields in the same order,
        // and the two lists have to stay alike.
        if (id >= kFirstCheck && id <= kTestEnabled) {
            TakeUndoCopy();
            const int16_t on = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
            int16_t* toggles[6] = {&InUse().fgMatteInvert, &InUse().bgMatteInvert, &InUse().matteOutEnable,
                                   &InUse().matteOutInvert, &InUse().matteOnly, &InUse().bgTestEnabled};
            *toggles[id - kFirstCheck] = on;
            EnableDialogItem(dialog, kIdUndo);
            RunAndRedraw();
            return true;
        }
        return false;
    }
}

void RelabelOnOpen(HWND dialog)
{
    RelabelForBackingType(dialog, InUse().backingType);
}

const KeyerDialog kKeyer = {&kSliders, RelabelOnOpen, OnCommand, OnLabelClick};

const char* const kCompositeHelp =
    "Voskar lays the foreground (Image A), shot in front of a red, green or blue backing, over the "
    "background (Image B).\n\n"
    "1. With the eyedropper, click the backing in the Foreground view (Shift+click adds samples to "
    "the average) and press Backing Color.\n"
    "2. Click a dark part of the subject and press Black Matte; on the White Matte panel, click a "
    "light part and press White Matte.\n"
    "3. Fine-tune panel by panel (choose the panel in the list at the top left). Type a number and "
    "press Enter to apply it; click a slider's name to set it back to its default.\n"
    "4. FG to BG and BG to FG match the colours of one image to the samples taken in the other.\n\n"
    "Views: Foreground, Background, Matte and Composite (what OK gives).\n";

}  // namespace

const DialogHooks kCompositeDialogHooks = {
    CompositeRecordControlRects,
    CompositeFillComboBoxes,
    CompositeInitEditFields,
    CompositeShowSliderValues,
    CompositeDisableControls,
    ShowTogglesHook,
    CompositeOnPanelChoice,
    CompositeSampleAtPoint,
    ApplyPanelEdits,
    {kImageA, kImageB, kImageMatte, kImageResult},
    offsetof(GUIrecord, panelPicture),
    offsetof(GUIrecord, frameScroll),
    kCompositeHelp,
};

void CompositeShowToggles(HWND dialog)
{
    const CntrlRecord& r = InUse();
    const int16_t toggles[6] = {r.fgMatteInvert, r.bgMatteInvert, r.matteOutEnable,
                                r.matteOutInvert, r.matteOnly, r.bgTestEnabled};
    for (int i = 0; i < 6; ++i)
        CheckDlgButton(dialog, kFirstCheck + i, toggles[i] ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessageA(dialog, kFgMatteCombo, CB_SETCURSEL, WPARAM(r.fgMatteSource), 0);
    SendDlgItemMessageA(dialog, kBgMatteCombo, CB_SETCURSEL, WPARAM(r.bgMatteSource), 0);
}

void CompositeOnPanelChoice(HWND dialog, int panel)
{
    // A list without a selection gives -1, which must not reach kPanels.
    if (panel < 0 || panel >= kPanelCount)
        return;
    // The old panel has to be hidden first. FG Level and FG Gamma, for instance, share their end
    // labels and buttons, and hiding FG Level after showing FG Gamma would move those away.
    HidePanel(dialog, gDialog.panel);
    ShowPanel(dialog, panel);
}

void RelabelForBackingType(HWND dialog, int type)
{
    struct Texts {
        const char* density[2];
        const char* flare[6];  // 262/263, 268/269, 270/271: left, right
    };
    static const Texts kTexts[3] = {
        {{"Blue Density", "Green Density"}, {" \nRed", " \nCyan", " \nGreen", " \nRed", " \nBlue", " \nMagenta"}},
        {{"Red Density", "Blue Density"}, {" \nGreen", " \nMagenta", " \nBlue", " \nGreen", " \nRed", " \nYellow"}},
        {{"Red Density", "Green Density"}, {" \nBlue", " \nYellow", " \nGreen", " \nBlue", " \nRed", " \nMagenta"}},
    };
    // Entries are for red, green and blue backing; a type outside 0..2 gets the blue texts. The
    // density names are the two channels other than the backing.
    const Texts& t = kTexts[type >= 0 && type <= 2 ? type : 2];
    SetDlgItemTextA(dialog, 194, t.density[0]);
    SetDlgItemTextA(dialog, 195, t.density[1]);
    // The first three flare rows share one pair of end texts, while the last two rows have pairs
    // of their own.
    for (int id : {262, 264, 266})
        SetDlgItemTextA(dialog, id, t.flare[0]);
    for (int id : {263, 265, 267})
        SetDlgItemTextA(dialog, id, t.flare[1]);
    SetDlgItemTextA(dialog, 268, t.flare[2]);
    SetDlgItemTextA(dialog, 269, t.flare[3]);
    SetDlgItemTextA(dialog, 270, t.flare[4]);
    SetDlgItemTextA(dialog, 271, t.flare[5]);
}

void OnBackingColor(HWND dialog)
{
    gShell.originFlag = 1;
    CntrlRecord& r = InUse();
    // The preferences are read into the whole record, so this has to come before the backing
    // fields are set; otherwise the file's values would replace the sampled colour.
    ReadPreferenceFile(&r);
    const int red = gPreview.fgColour[0], green = gPreview.fgColour[1], blue = gPreview.fgColour[2];
    r.backingRed = int16_t(red);
    r.backingGreen = int16_t(green);
    r.backingBlue = int16_t(blue);
    // A channel has to be strictly largest to count as red or green. Ties for largest, including
    // greys, become a blue backing.
    if (red > green && red > blue) {
        r.backingType = kRedBacking;
    } else if (green > red && green > blue) {
        r.backingType = kGreenBacking;
        // Green backing starts with a Gate 2 of 0.5, but a nonzero value from the preferences is
        // kept.
        if (r.gate2 == 0)
            r.gate2 = 0.5f;
    } else {
        r.backingType = kBlueBacking;
    }
    RelabelForBackingType(dialog, r.backingType);
    CompositeShowSliderValues(dialog);
    CompositeDisableControls(dialog);
    CompositeShowToggles(dialog);
    // The kept samples belong to the previous backing and its channel roles, so they are dropped
    // before the new backing is used.
    CompositeLoadGlobals();
    // Without a loaded preview there is nothing to compute or draw.
    if (gPreview.width > 0) {
        CompositeLaunchZoneThreads();
        BlitPreview(kImageResult, true);
    }
}

void ResetParameterFromLabel(HWND dialog, int label)
{
    // Reverses the id layout: label 213 - 90 - 101 = 22, the slider of edit 123. Ids outside the
    // slider range are ignored.
    const int index = label - kLabelOffset - kFirstEdit;
    if (index < 0 || index >= kSliderCount)
        return;
    *SliderField(InUse(), index) = SliderDefault(index);
    ShowSlider(dialog, index);
    // Matte Density rests on the kept bright sample and Black Gloss on the dark one. If the sample
    // stayed, the next Black Matte would solve from it again and undo the reset.
    if (index == 0)
        ResetBrightSample();
    else if (index == 1)
        ResetDarkSample();
    RunAndRedraw();
}

// Reads the colour under the click from one of the two source pictures, even when the matte or the
// result is on screen, because calibration needs colours before keying. Clicks outside the image
// are ignored.
void CompositeSampleAtPoint(HWND dialog, int x, int y)
{
    int32_t px, py;
    if (!PreviewPointToImage(x, y, px, py))
        return;
    const int32_t w = gPreview.width, h = gPreview.height;
    int source = kImageA;
    if (gPreview.currentView == kImageB) {
        source = kImageB;
    } else if (gPreview.currentView == kImageResult) {
        // In the result view the matte decides which picture was clicked: below 100 the foreground
        // is taken, from 100 up the background.
        uint8_t matte[4];
        ReadPreviewPixel(gPreview.images[kImageMatte].pixels, px, py, w * 4, h, matte);
        source = matte[0] < 100 ? kImageA : kImageB;
    }
    uint8_t pixel[4];
    ReadPreviewPixel(gPreview.images[source].pixels, px, py, w * 4, h, pixel);
    // The high bit of GetKeyState says that the key is down. Without Shift the count goes back to
    // 0, so the average starts again from this pixel.
    const bool add = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    if (source == kImageA) {
        if (!add)
            gPreview.fgCount = 0;
        AverageForegroundPixel(pixel);
    } else {
        if (!add)
            gPreview.bgCount = 0;
        AverageBackgroundPixel(pixel);
    }
    EnableSampleButtons(dialog);
}

INT_PTR CALLBACK CompositeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return KeyerDialogMessage(kKeyer, dialog, message, wParam, lParam);
}

}  // namespace composite
}  // namespace keying
