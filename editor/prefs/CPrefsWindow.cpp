/*
 * Fills the controls of a preferences window from the host's stored preferences and writes the
 * differences back on OK. SetUp has to come first, because it gives the window the host through
 * which the preferences are reached. On OK, ListenToMessage has the frame size and rate checked,
 * then SavePrefs compares the controls with the stored fields, announces each change by its item
 * number and has the host save once if anything differed. Cancel stores nothing, since the
 * controls are read back only in SavePrefs.
 */
#include "editor/prefs/CPrefsWindow.h"
#include "base/EditorHost.h"
#include "base/UserPrefs.h"
#include "editor/controls/ParamRangeAlert.h"
#include "editor/document/DocumentMessages.h"
#include "editor/document/RenderTree.h"
#include "editor/params/CBroadcastEditField.h"
#include "framework/LButtonControls.h"
#include "framework/LEditField.h"
#include "framework/LPopupButton.h"
#include "framework/UReanimator.h"
#include "imaging/WorkerPool.h"
#include "port/LException.h"
#include "port/Menus.h"
#include "port/QuestionBox.h"
#include "port/QuickDraw.h"
#include "port/Resources.h"
#include "port/StringHelpers.h"
#include "port/XTrackable.h"
#include <cstdio>
#include <cstring>

namespace {

// The item numbers a changed field is announced with.
enum : int32_t {
    // Listeners tell the preferences apart by these numbers, so a number cannot be changed here
    // alone.
    kItemFrameWidth = 2,
    kItemFrameHeight = 3,
    kItemFrameRate = 5,
    kItemMultiProcessor = 6,
    kItemDraftRender = 8,
    kItemUseHostSettings = 9,
    kItemColorSafe = 10,
    kItemDefaultInterpolation = 12,
    kItemViewTime = 13,
    kItemConformTo4x3 = 26,
    kItemFastQuality = 27,
    kItemFastResolution = 28,
    kItemBestQuality = 29,
    kItemBestResolution = 30,
    kItemGridColumns = 31,
    kItemGridRows = 32,
    kItemRememberWindows = 33,
    kItemUpdateKey = 36,
    kItemShowMaskTracks = 37,
    kItemShowTransformTracks = 38,
    kItemToggleInterpolation = 39,
};

enum : int16_t { kUpdateKeyTitleList = 417, kUpdateKeyTitleItem = 42, kProgramTimecodesItem = 3 };
constexpr int kAltKey = 0x12;

// A popup's item; item 0 (no item) needs the range to reach down to it.
void ShowItem(LPopupButton& popup, int16_t item)
{
    if (item < 1)
        popup.SetMinValue(0);
    popup.SetValue(item);
}

void ShowNumber(LEditField& field, int32_t value)
{
    field.SetValue(value);
}

// The frame size and rate fields, in the order OK checks them.
enum FrameSpec { kWidthSpec, kHeightSpec, kRateSpec };
constexpr FrameSpec kFrameSpecs[] = {kWidthSpec, kHeightSpec, kRateSpec};

PaneIDT FrameSpecPane(FrameSpec spec)
{
    return spec == kWidthSpec ? PaneIDT('Wdth') : spec == kHeightSpec ? PaneIDT('Hght') : PaneIDT('FPS ');
}

// The text a frame spec field shows for the stored value.
void StoredFrameSpecText(const UserPrefs& prefs, FrameSpec spec, Str255 text)
{
    // SetUp fills the fields with this text and IsFrameSpecEdited compares against it. Because
    // both use the same format, an untouched field always matches its stored value.
    if (spec == kRateSpec) {
        char c[64];
        std::snprintf(c, sizeof c, "%.2f", double(prefs.frameRate));
        CopyCToPascal(text, c);
    } else {
        IntToPString(spec == kWidthSpec ? prefs.frameWidth : prefs.frameHeight, text);
    }
}

// Whether the user typed in the field: its text is no longer the stored value's. A host's rate
// such as 30000/1001 shows as 29.97, which must not be taken back as a change.
bool IsFrameSpecEdited(LEditField& field, const UserPrefs& prefs, FrameSpec spec)
{
    Str255 shown = {0};
    Str255 stored = {0};
    field.GetDescriptor(shown);
    StoredFrameSpecText(prefs, spec, stored);
    // Byte 0 of a Pascal string is its length. Lengths are compared first, so memcmp runs over the
    // characters only when both strings have the same number of them.
    return shown[0] != stored[0] || std::memcmp(shown + 1, stored + 1, shown[0]) != 0;
}

// The field's number when it holds one inside the preference's range; empty text holds none.
bool ReadFrameSpec(LEditField& field, FrameSpec spec, float& value)
{
    Str255 text = {0};
    field.GetDescriptor(text);
    float read = 0.0f;
    if (!CBroadcastEditField::ReadNumber(text, read))
        return false;
    // The value is written before its range is tested, so a caller must go by the result and not
    // by value alone.
    if (spec == kRateSpec) {
        value = read;
        return UserPrefs::IsFrameRateInRange(value);
    }
    // For a size, the parsed float only proves that the text is a number; the value itself is read
    // again from the field as a whole number.
    const int32_t whole = field.GetValue();
    value = float(whole);
    return spec == kWidthSpec ? UserPrefs::IsFrameWidthInRange(whole) : UserPrefs::IsFrameHeightInRange(whole);
}

void FrameSpecRange(FrameSpec spec, Str255 minimum, Str255 maximum)
{
    if (spec == kRateSpec) {
        FloatToPString(UserPrefs::kMinFrameRate, minimum);
        FloatToPString(UserPrefs::kMaxFrameRate, maximum);
    } else {
        IntToPString(UserPrefs::kMinFrameSize, minimum);
        IntToPString(spec == kWidthSpec ? UserPrefs::kMaxFrameWidth : UserPrefs::kMaxFrameHeight, maximum);
    }
}

// Sets a field to what the control shows and announces it, when the two differ.
template <typename Field, typename Value>
bool Take(UserPrefs& prefs, Field& field, Value value, int32_t item)
{
    // The control's value is cast to the field's type before the comparison, so a width that
    // arrives as 720.0f equals a stored 720 and nothing is announced.
    if (field == static_cast<Field>(value))
        return false;
    // Stored before it is announced, so that code reacting to MarkChanged reads the new value.
    field = static_cast<Field>(value);
    prefs.MarkChanged(true, item);
    return true;
}

}  // namespace

CPrefsWindow::CPrefsWindow(LStream* stream) : LWindow(stream) {}

CPrefsWindow::~CPrefsWindow() = default;

void CPrefsWindow::FinishCreateSelf()
{
    LWindow::FinishCreateSelf();
    // Makes the window a listener of its own controls, which is how OK and Cancel reach
    // ListenToMessage. It follows the inherited call, which completes the window's own creation
    // first.
    UReanimator::LinkListenerToControls(this, this, kViewResource);
}

void CPrefsWindow::DrawSelf()
{
    Rect frame;
    if (!CalcLocalFrameRect(frame))
        return;
    ApplyForeAndBackColors();
    EraseRectangle(&frame);
}

template <typename T>
T* CPrefsWindow::FindControl(PaneIDT id)
{
    // A missing pane and a pane of another class both come out null and throw, so callers use the
    // result without testing it.
    T* pane = dynamic_cast<T*>(FindPaneByID(id));
    if (pane == nullptr)
        throw LException('nilP');
    return pane;
}

UserPrefs& CPrefsWindow::Prefs()
{
    Host* host = GetHost();
    if (host == nullptr)
        throw LException('nilP');
    return host->GetUserPrefs();
}

int16_t CPrefsWindow::ToggleInterpolationToItem(int16_t value)
{
    // Stored 0 is item 1, and 4 to 8 are items 2 to 6: a stored 5 shows item 3, which
    // ItemToToggleInterpolation turns back into 5. The values 1 to 3 have no item and give 0.
    if (value == 0)
        return 1;
    if (value >= 4 && value <= 8)
        return int16_t(value - 2);
    return 0;
}

int16_t CPrefsWindow::ItemToToggleInterpolation(int32_t item)
{
    // Item 1 and item 0 both store 0, so a stored value that the popup could not show becomes 0 on
    // OK.
    if (item >= 2 && item <= 6)
        return int16_t(item + 2);
    return 0;
}

int16_t CPrefsWindow::ResolutionToItem(int16_t value)
{
    // The popup's three items stand for 1, 2 and 4, so the item is not the value itself: a stored
    // 4 is item 3. Other values, 3 among them, select no item.
    switch (value) {
    case 1:
        return 1;
    case 2:
        return 2;
    case 4:
        return 3;
    default:
        return 0;
    }
}

int16_t CPrefsWindow::ItemToResolution(int32_t item)
{
    // The inverse of ResolutionToItem, used when saving. The two switches must be changed
    // together, or opening the window and pressing OK would alter an untouched preference.
    switch (item) {
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
        return 4;
    default:
        return 0;
    }
}

void CPrefsWindow::SetUp(EffectContext* owner, Host* host)
{
    // Must precede Prefs, which throws while the window has no host.
    SetOwner(owner, host);
    UserPrefs& prefs = Prefs();
    // Read once, so that showing the one popup and moving the other cannot disagree if the key is
    // released in between.
    const bool altHeld = IsKeyDown(kAltKey);

    ShowItem(*FindControl<LPopupButton>('DtIn'), DefaultInterpolationToItem(prefs.defaultInterpolation));
    auto* toggle = FindControl<LPopupButton>('TogI');
    ShowItem(*toggle, ToggleInterpolationToItem(prefs.toggleInterpolation));
    if (altHeld)
        toggle->Show();
    else
        toggle->Hide();

    auto* viewTime = FindControl<LPopupButton>('PfTm');
    ShowItem(*viewTime, ChoiceToItem(prefs.viewTime));
    // A host that is not an EditorHost is treated like one without time code: the item is disabled
    // if the popup has a menu.
    auto* editorHost = dynamic_cast<EditorHost*>(host);
    if ((editorHost == nullptr || !editorHost->HasTimeCode()) && viewTime->HasMenu())
        DisableMenuItem(viewTime->GetMacMenuH(), kProgramTimecodesItem);
    if (altHeld)
        viewTime->MoveBy(0, kToggleRowOffset, true);

    FindControl<LCheckBox>('DftR')->SetValue(prefs.draftRender != 0 ? 1 : 0);
    auto* multi = FindControl<LCheckBox>('Mlti');
    multi->SetValue(prefs.multiProcessor != 0 ? 1 : 0);
    if (!host->AllowsThreads() || !HasMultipleProcessors()) {
        multi->SetValue(0);
        multi->Disable();
    }
    FindControl<LCheckBox>('SfCl')->SetValue(prefs.colorSafeOutput != 0 ? 1 : 0);
    // Unlike the box above, this one keeps its check mark when disabled, so OK leaves the stored
    // preference as it was.
    auto* useHost = FindControl<LCheckBox>('UHst');
    useHost->SetValue(prefs.useHostSettings != 0 ? 1 : 0);
    if (!host->HasQualitySetting())
        useHost->Disable();

    auto* width = FindControl<LEditField>('Wdth');
    auto* height = FindControl<LEditField>('Hght');
    auto* rate = FindControl<LEditField>('FPS ');
    for (FrameSpec spec : kFrameSpecs) {
        Str255 text;
        StoredFrameSpecText(prefs, spec, text);
        FindControl<LEditField>(FrameSpecPane(spec))->SetDescriptor(text);
    }

    // The box is hidden but still has to be set, because SavePrefs reads it: left unset, it would
    // replace a stored 1 with 0.
    auto* conform = FindControl<LCheckBox>('43Rt');
    conform->SetValue(prefs.conformTo4x3 != 0 ? 1 : 0);
    conform->Hide();

    if (host->HasVideoSpecs()) {
        if (host->HasPixelAspect()) {
            FindControl<LPane>('prjO')->Disable();
        } else {
            for (PaneIDT id : {PaneIDT('wdtL'), PaneIDT('hgtL'), PaneIDT('fpsL')})
                FindControl<LPane>(id)->Disable();
            // A disabled field still shows the stored value's text, so SavePrefs sees it as
            // unedited and leaves the preference alone.
            width->Disable();
            height->Disable();
            rate->Disable();
        }
    }

    FindControl<LCheckBox>('WSaP')->SetValue(prefs.rememberWindows != 0 ? 1 : 0);
    ShowNumber(*FindControl<LEditField>('GCHz'), prefs.gridColumns);
    ShowNumber(*FindControl<LEditField>('GCVt'), prefs.gridRows);
    auto* updateKey = FindControl<LCheckBox>('UpOK');
    updateKey->SetValue(prefs.forceUpdateWithOptionKey != 0 ? 1 : 0);
    Str255 title = {0};
    LoadIndexedString(title, kUpdateKeyTitleList, kUpdateKeyTitleItem);
    // An empty string from the list leaves the box with the title it already has.
    if (title[0] != 0)
        updateKey->SetDescriptor(title);

    ShowItem(*FindControl<LPopupButton>('QBst'), ChoiceToItem(prefs.bestQuality));
    ShowItem(*FindControl<LPopupButton>('QFst'), ChoiceToItem(prefs.fastQuality));
    ShowItem(*FindControl<LPopupButton>('RBst'), ResolutionToItem(prefs.bestResolution));
    ShowItem(*FindControl<LPopupButton>('RFst'), ResolutionToItem(prefs.fastResolution));
    FindControl<LCheckBox>('SMsk')->SetValue(prefs.showMaskTracks != 0 ? 1 : 0);
    FindControl<LCheckBox>('STtr')->SetValue(prefs.showTransformTracks != 0 ? 1 : 0);
}

bool CPrefsWindow::SavePrefs()
{
    UserPrefs& prefs = Prefs();
    // Collected with |= because Take has to run for every field. With a short-circuiting ||, the
    // first change would keep all later fields from being stored.
    bool changed = false;
    // Hidden and disabled controls are saved like the others: a disabled "Mlti" turns the
    // preference off on a machine that cannot use it.
    changed |= Take(prefs, prefs.defaultInterpolation,
                    ItemToDefaultInterpolation(FindControl<LPopupButton>('DtIn')->GetValue()),
                    kItemDefaultInterpolation);
    changed |= Take(prefs, prefs.toggleInterpolation,
                    ItemToToggleInterpolation(FindControl<LPopupButton>('TogI')->GetValue()),
                    kItemToggleInterpolation);
    changed |= Take(prefs, prefs.viewTime, ItemToChoice(FindControl<LPopupButton>('PfTm')->GetValue()), kItemViewTime);
    changed |= Take(prefs, prefs.draftRender, FindControl<LCheckBox>('DftR')->GetValue() != 0, kItemDraftRender);
    changed |= Take(prefs, prefs.multiProcessor, FindControl<LCheckBox>('Mlti')->GetValue() != 0, kItemMultiProcessor);
    changed |= Take(prefs, prefs.colorSafeOutput, FindControl<LCheckBox>('SfCl')->GetValue() != 0, kItemColorSafe);
    changed |= Take(prefs, prefs.useHostSettings, FindControl<LCheckBox>('UHst')->GetValue() != 0,
                    kItemUseHostSettings);
    // The frame size and rate only when the user typed a value in range: an emptied field would
    // store 0, which every later render of a host without video specs would use.
    for (FrameSpec spec : kFrameSpecs) {
        LEditField& field = *FindControl<LEditField>(FrameSpecPane(spec));
        float value = 0.0f;
        // Both tests are needed. The first keeps an untouched 29.97 from replacing 30000/1001; the
        // second drops text that is no number or is out of range. The OK handler has refused such
        // text already, but this also holds when SavePrefs is called without that check.
        if (!IsFrameSpecEdited(field, prefs, spec) || !ReadFrameSpec(field, spec, value))
            continue;
        if (spec == kWidthSpec)
            changed |= Take(prefs, prefs.frameWidth, value, kItemFrameWidth);
        else if (spec == kHeightSpec)
            changed |= Take(prefs, prefs.frameHeight, value, kItemFrameHeight);
        else
            changed |= Take(prefs, prefs.frameRate, value, kItemFrameRate);
    }
    changed |= Take(prefs, prefs.conformTo4x3, FindControl<LCheckBox>('43Rt')->GetValue() != 0, kItemConformTo4x3);
    changed |= Take(prefs, prefs.rememberWindows, FindControl<LCheckBox>('WSaP')->GetValue() != 0,
                    kItemRememberWindows);
    changed |= Take(prefs, prefs.gridColumns, FindControl<LEditField>('GCHz')->GetValue(), kItemGridColumns);
    changed |= Take(prefs, prefs.gridRows, FindControl<LEditField>('GCVt')->GetValue(), kItemGridRows);
    changed |= Take(prefs, prefs.forceUpdateWithOptionKey, FindControl<LCheckBox>('UpOK')->GetValue() != 0,
                    kItemUpdateKey);
    changed |= Take(prefs, prefs.bestQuality, ItemToChoice(FindControl<LPopupButton>('QBst')->GetValue()),
                    kItemBestQuality);
    changed |= Take(prefs, prefs.bestResolution, ItemToResolution(FindControl<LPopupButton>('RBst')->GetValue()),
                    kItemBestResolution);
    changed |= Take(prefs, prefs.fastQuality, ItemToChoice(FindControl<LPopupButton>('QFst')->GetValue()),
                    kItemFastQuality);
    changed |= Take(prefs, prefs.fastResolution, ItemToResolution(FindControl<LPopupButton>('RFst')->GetValue()),
                    kItemFastResolution);
    // Collected apart from changed, because just these two fields call for the broadcast below. It
    // goes out once, after both are stored, even when both have changed.
    bool rowsChanged = Take(prefs, prefs.showMaskTracks, FindControl<LCheckBox>('SMsk')->GetValue() != 0,
                            kItemShowMaskTracks);
    rowsChanged |= Take(prefs, prefs.showTransformTracks, FindControl<LCheckBox>('STtr')->GetValue() != 0,
                        kItemShowTransformTracks);
    changed |= rowsChanged;
    // Showing or hiding rows renumbers the nodes below the tracks, and the undo history names
    // nodes by number: it goes, as it does when the effect is replaced.
    if (rowsChanged && mDocument != nullptr)
        mDocument->BroadcastMessage(msg_EffectReplaced, nullptr);
    // Only what this window changed is written: an untouched window leaves the ini file alone.
    if (changed) {
        // With a host of another class the changes stay in memory and no save is requested here,
        // yet the result is still true.
        if (EditorHost* host = dynamic_cast<EditorHost*>(GetHost()))
            host->SavePreferences();
    }
    return changed;
}

// Answers true when an edited field holds no usable number, after restoring its text and telling
// the user the limits. It stops at the first such field, so with both width and height out of
// range, the height is met at the next OK. It runs before SavePrefs, so a refusal leaves every
// preference untouched.
bool CPrefsWindow::RefuseFrameSpecOutOfRange()
{
    const UserPrefs& prefs = Prefs();
    for (FrameSpec spec : kFrameSpecs) {
        auto* field = FindControl<LEditField>(FrameSpecPane(spec));
        float value = 0.0f;
        // An untouched field passes even if its stored value lies outside the range, so a rate set
        // elsewhere cannot block OK.
        if (!IsFrameSpecEdited(*field, prefs, spec) || ReadFrameSpec(*field, spec, value))
            continue;
        // The stored value comes back before the alert, so the field holds nothing to take.
        Str255 text;
        StoredFrameSpecText(prefs, spec, text);
        field->SetDescriptor(text);
        Str255 minimum, maximum;
        FrameSpecRange(spec, minimum, maximum);
        XTrackable::CancelTracking();
        ShowParamRangeAlert(kParamRangeAlertCode, true, minimum, maximum, 0, 0);
        // Puts the input focus on the refused field, so the user can type again at once.
        if (!field->IsTarget())
            LCommander::SwitchTarget(field);
        return true;
    }
    return false;
}

void CPrefsWindow::CloseLater()
{
    // The posted WM_CLOSE is handled when the message loop next gets to it, after ListenToMessage
    // and the control that called it have returned. Closing on the spot could destroy both while
    // their code is still running. Without a native window nothing is posted.
    if (HWND native = GetNativeWindow())
        PostMessageA(native, WM_CLOSE, 0, 0);
}

void CPrefsWindow::ListenToMessage(MessageT message, void*)
{
    switch (message) {
    case msg_OK:
        // A refused field keeps the window open for another try.
        if (RefuseFrameSpecOutOfRange())
            break;
        SavePrefs();
        CloseLater();
        break;
    case msg_Cancel:
        CloseLater();
        break;
    default:
        break;
    }
}
