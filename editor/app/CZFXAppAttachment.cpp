/*
 * Takes application-level messages ahead of their host. ExecuteSelf sorts each message into a menu
 * status request, a key or a command, passes it to the matching handler, and turns the answer into
 * mExecuteHost, which decides whether the host still acts on it. The answers run opposite ways:
 * true from the status and key handlers means taken, true from ObeyCommand means not taken. Option
 * commands write the host's UserPrefs and mark the item changed, and the status handler reads the
 * same fields back for the menu marks. Settings commands work through the effect context, posted
 * actions and document broadcasts.
 */
#include "editor/app/CZFXAppAttachment.h"

#include "base/EditorSeam.h"
#include "base/EditorHost.h"
#include "base/UserPrefs.h"
#include "editor/app/CZFXApp.h"
#include "editor/app/SettingsFileReading.h"
#include "editor/document/DocumentMessages.h"
#include "editor/document/RenderTree.h"
#include "editor/undo/SettingsActions.h"
#include "editor/undo/TrackActions.h"
#include "engine/EffectContext.h"
#include "engine/RenderTreeNode.h"
#include "media/FileChooser.h"
#include "media/FileData.h"
#include "media/FileSpec.h"
#include "port/ErrorBox.h"
#include "port/LException.h"
#include "port/QuestionBox.h"
#include "port/StringHelpers.h"

namespace {
// On/off options show the check mark; the choice in force within a group shows the bullet.
constexpr uint16_t kCheckMark = 0x12;
constexpr uint16_t kBullet = 0xA5;
constexpr int16_t kSaveQuestionItem = 1;  // "Would you like to save effect settings?"
constexpr uint8_t kSettingsFolder = 1;

// Preference items marked changed.
enum : int32_t {
    // MarkChanged is given only the item, not the field, so each number has to be paired with the
    // field it stands for wherever a preference is written.
    kQualityItem = 18,
    kResolutionItem = 19,
    kMediaModeItem = 20,
    kMonitorItem = 23,
    kSnapItem = 25,
    kAspectItem = 41,
};

// The scrap types that do not copy as tracks.
constexpr OSType kNothingScrap = RenderTreeNode::kNoScrap;
constexpr OSType kKeyFrameScrap = RenderTreeNode::kKeyFrameScrap;

// Claims the mark even when the option is off and then writes 0, so a mark left from an earlier
// state is cleared.
void SetMark(SCommandStatus& status, bool on, uint16_t mark)
{
    *status.usesMark = true;
    *status.mark = on ? mark : 0;
}

// The text is the first string of the given list, cut to the 255 characters a Str255 can hold.
void SetText(SCommandStatus& status, int16_t list)
{
    // A caller that wants only the state passes no name buffer.
    if (status.name != nullptr)
        GetIndexedString(list, 1, status.name, 255);
}
}  // namespace

// Asks for any message because ExecuteSelf does its own sorting; a single message filter could not
// cover status, keys and commands.
CZFXAppAttachment::CZFXAppAttachment(RenderTree* document, CZFXApp* application)
    : LAttachment(msg_AnyMessage, true), RenderTreeDependent(document), mApplication(application)
{
}

void CZFXAppAttachment::ExecuteSelf(MessageT message, void* parameter)
{
    // Reset for each message, so a refusal of the previous one does not carry over and whatever is
    // not taken below reaches the host.
    mExecuteHost = true;
    if (message == msg_CommandStatus) {
        if (parameter != nullptr && FindCommandStatus(*static_cast<SCommandStatus*>(parameter)))
            mExecuteHost = false;
    } else if (message == msg_KeyPress) {
        // HandleKey may lead back into this method through the target's command chain. The flag is
        // written after it returns, so a value set by such a nested call does not survive.
        if (parameter != nullptr && HandleKey(*static_cast<const EventRecord*>(parameter)))
            mExecuteHost = false;
    } else if (message > 0) {
        mExecuteHost = ObeyCommand(CommandT(message), parameter);
    }
}

bool CZFXAppAttachment::HandleKey(const EventRecord& event)
{
    if (event.message != WM_KEYDOWN)
        return false;
    const uint16_t modifiers = ModifierKeyState();
    switch (event.wParam) {
    case VK_SPACE:
        // Tested before Command, so Option+Command+Space goes to the host as well.
        if (modifiers & optionKey)
            return false;  // the host's
        if (modifiers & cmdKey) {
            // The command goes to the current target, not straight to a handler, and runs only if
            // the chain reports it enabled. enabled starts as false, so a request nobody answers
            // runs nothing.
            LCommander* target = LCommander::GetTarget();
            if (target != nullptr) {
                Boolean enabled = false, usesMark = false;
                uint16_t mark = 0;
                Str255 name = {0};
                target->ProcessCommandStatus(cmd_ZFXPreviewToRam, enabled, usesMark, mark, name);
                if (enabled)
                    target->ProcessCommand(cmd_ZFXPreviewToRam, nullptr);
            }
        } else if (mApplication != nullptr) {
            mApplication->TogglePlayback();
        }
        // Space counts as handled even when the preview was disabled or there was no target; the
        // host does not get it as a plain key.
        return true;
    case VK_END:
        mDocument->SetCurrentFrame(GetHost()->GetFrameCount(), true);
        return true;
    case VK_HOME:
        mDocument->SetCurrentFrame(0, true);
        return true;
    default:
        return false;
    }
}

bool CZFXAppAttachment::FindCommandStatus(SCommandStatus& status)
{
    UserPrefs& prefs = GetHost()->GetUserPrefs();
    switch (status.command) {
    // Disabled and given a default text, but reported as not taken, so the host can still set
    // another state. The list follows the command: 14 gives 1050 + (14 - 12) = 1052.
    case 12:
    case 13:
    case 14:
    case 15:
        *status.enabled = false;
        SetText(status, int16_t(1050 + (status.command - 12)));
        return false;
    case 1010:
        *status.enabled = false;
        SetText(status, 1054);
        return false;
    case 1011:
        *status.enabled = false;
        SetText(status, 1055);
        return false;
    case cmd_ZFXNew:
    case cmd_ZFXOpenSettings:
    case cmd_ZFXSaveSettings:
    case cmd_ZFXInsertSettings:
    case cmd_ZFXSnapAllHome:
    case 1043:
    case 1046:
    case 1048:
    case 1049:
        *status.enabled = true;
        return true;
    // Enabled by the same two scrap tests that SaveSelectedTracks makes before writing; change
    // them together.
    case cmd_ZFXSaveSelectedTracks: {
        const OSType scrap = mDocument->GetSelectionScrapType();
        *status.enabled = scrap != kNothingScrap && scrap != kKeyFrameScrap;
        return true;
    }
    case 1030:
        *status.enabled = true;
        SetMark(status, prefs.snapToKeyFrames != 0, kCheckMark);
        return true;
    // Needs a host that can show a frame; the check mark follows the preference even while the
    // item is disabled.
    case 1040:
        *status.enabled = GetEditorHost() != nullptr && GetEditorHost()->CanShowFrame();
        SetMark(status, prefs.updateMonitor != 0, kCheckMark);
        return true;
    case 1044:
        *status.enabled = true;
        SetMark(status, prefs.previewAt4x3 != 0, kCheckMark);
        return true;
    case 3700:
    case 3701:
    case 3702:
        *status.enabled = true;
        // The stored quality is the offset from 3700, so a value of 2 puts the bullet on 3702 and
        // clears it on 3700 and 3701.
        SetMark(status, prefs.previewQuality == status.command - 3700, kBullet);
        return true;
    case 3801:
    case 3802:
    case 3804:
        *status.enabled = true;
        SetMark(status, prefs.previewResolution == status.command - 3800, kBullet);
        return true;
    case 1078:
    case 1079:
    case 1080:
        *status.enabled = true;
        SetMark(status, prefs.previewImage == status.command - 1078, kBullet);
        return true;
    default:
        return false;
    }
}

// The field is a reference into the host's preferences, so the new value is in force at once; the
// item must be the one that belongs to that field.
void CZFXAppAttachment::SetPreference(int16_t& field, int16_t value, int32_t item)
{
    field = value;
    GetHost()->GetUserPrefs().MarkChanged(true, item);
}

bool CZFXAppAttachment::ObeyCommand(CommandT command, void*)
{
    UserPrefs& prefs = GetHost()->GetUserPrefs();
    switch (command) {
    case cmd_ZFXNew:
        // A cancelled question still returns false: the command was this attachment's, and the
        // host must not try it again.
        if (!AskToSaveChanges())
            return false;
        GetContext()->ResetToDefault();
        if (mApplication != nullptr)
            mApplication->UpdateWindowTitle();
        // Sent after the reset, so listeners that read the effect in response find the defaults.
        mDocument->BroadcastMessage(msg_EffectReplaced, nullptr);
        return false;
    case cmd_ZFXOpenSettings:
        if (AskToSaveChanges())
            OpenSettings();
        return false;
    case cmd_ZFXSaveSettings:
        SaveSettings();
        return false;
    case cmd_ZFXInsertSettings:
        InsertSettings();
        return false;
    case cmd_ZFXSaveSelectedTracks:
        SaveSelectedTracks();
        return false;
    case cmd_ZFXSnapAllHome:
        if (mApplication != nullptr)
            mApplication->PlaceWindowsByDefault();
        return false;
    case 1030:
        prefs.snapToKeyFrames = prefs.snapToKeyFrames != 0 ? 0 : 1;
        prefs.MarkChanged(true, kSnapItem);
        return false;
    case 1040:
        prefs.updateMonitor = prefs.updateMonitor != 0 ? 0 : 1;
        prefs.MarkChanged(true, kMonitorItem);
        return false;
    case 1044:
        prefs.previewAt4x3 = prefs.previewAt4x3 != 0 ? 0 : 1;
        prefs.MarkChanged(true, kAspectItem);
        return false;
    case 1043: {
        // Pair A (fast) and pair B (best): from A to B, from anything else to A.
        const bool atA = prefs.previewQuality == prefs.fastQuality && prefs.previewResolution == prefs.fastResolution;
        // atA was worked out before either field is overwritten. Both halves must match: with fast
        // (0, 4), best (2, 1) and current (0, 1), the result is (0, 4), and the next call gives
        // (2, 1).
        prefs.previewQuality = atA ? prefs.bestQuality : prefs.fastQuality;
        prefs.previewResolution = atA ? prefs.bestResolution : prefs.fastResolution;
        prefs.MarkChanged(true, kQualityItem);
        prefs.MarkChanged(true, kResolutionItem);
        return false;
    }
    case 3700:
    case 3701:
    case 3702:
        SetPreference(prefs.previewQuality, int16_t(command - 3700), kQualityItem);
        return false;
    case 3801:
    case 3802:
    case 3804:
        // The stored value is the offset from 3800, so 3804 stores 4. 3803 is no case here and
        // goes on to the host.
        SetPreference(prefs.previewResolution, int16_t(command - 3800), kResolutionItem);
        return false;
    case 1078:
    case 1079:
    case 1080:
        SetPreference(prefs.previewImage, int16_t(command - 1078), kMediaModeItem);
        return false;
    // Taken without any action: returning false keeps the host from receiving them.
    case 1046:
    case 1047:
    case 1048:
    case 1049:
    case 1050:
    case 1051:
    case 1052:
        return false;
    default:
        return true;
    }
}

// With nothing modified there is no question and the caller goes on. Answering No also returns
// true, so only a cancel stops the new or open command.
bool CZFXAppAttachment::AskToSaveChanges()
{
    if (EditorSettingsModified == 0)
        return true;
    bool cancelled = false;
    const bool yes = AskYesNoCancel(MainWindowHandle, kSaveQuestionItem, &cancelled);
    if (cancelled)
        return false;
    if (yes)
        SaveSettings();
    return true;
}

void CZFXAppAttachment::OpenSettings()
{
    Handle settings = nullptr;
    if (!ChooseAndReadSettingsFile(*GetHost(), settings))
        return;
    // The action takes the block over. The message names it, so that the history keeps it; it is
    // only compared, never used, as without a history it is gone by then.
    COpenSettingsAction* open = new COpenSettingsAction(GetContext(), settings);
    LCommander::PostAnAction(open);
    if (mApplication != nullptr)
        mApplication->UpdateWindowTitle();
    ResetTrackClipboardState();
    mDocument->BroadcastMessage(msg_EffectReplaced, open);
    // Cleared after the post and the broadcast, so a modified flag raised by either does not make
    // freshly opened settings count as unsaved.
    EditorSettingsModified = 0;
    EditorDocumentChanged = 1;
    // Comes last, when the opened settings are in place and their files can be looked up.
    if (mApplication != nullptr)
        mApplication->CheckMissingMedia();
}

void CZFXAppAttachment::SaveSettings()
{
    GetContext()->SaveToFile(MainWindowHandle, true);
    if (mApplication != nullptr)
        mApplication->UpdateWindowTitle();
}

void CZFXAppAttachment::InsertSettings()
{
    Handle settings = nullptr;
    if (!ChooseAndReadSettingsFile(*GetHost(), settings))
        return;
    // Adds to the current document, so unlike new and open it is reached without the save
    // question.
    LCommander::PostAnAction(new CInsertSettingsAction(mDocument, settings));
}

void CZFXAppAttachment::SaveSelectedTracks()
{
    Handle tracks = nullptr;
    // The copy in tracks belongs to this method and is freed on every way out, including a
    // cancelled dialog and an exception.
    const OSType scrap = mDocument->CopySelection(&tracks);
    try {
        if (scrap != kNothingScrap && scrap != kKeyFrameScrap && tracks != nullptr) {
            // Made before the dialog, which may move the remembered folder, so that Restore has
            // the earlier one to go back to.
            const StChooserFolderKeeper folderBefore(kSettingsFolder);
            FileSpec chosen;
            if (chosen.ChooseSettingsToSave(MainWindowHandle, kSettingsFolder)) {
                // Written beside the chosen file, which is replaced only once every byte is there:
                // a write that fails part way leaves the user's file as it was.
                if (ReplaceFileWithHandle(chosen, tracks) != noErr) {
                    // Nothing was saved there: the next dialog starts where the last good one did.
                    folderBefore.Restore();
                    ShowSettingsNotSaved(*GetHost(), chosen);
                }
            }
        }
    } catch (...) {
        if (tracks != nullptr)
            DisposeMemHandle(tracks);
        throw;
    }
    if (tracks != nullptr)
        DisposeMemHandle(tracks);
}
