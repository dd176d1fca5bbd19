/*
 * Serves an effect's settings editor inside a host: it answers what the host side can do, shows
 * alerts, blocks the parent window while the editor is open, and moves settings and preferences in
 * and out. BeginModal and EndModal form a pair, and the CloseEditor methods call EndModal
 * themselves once closing goes ahead. resultWord starts at 1 and becomes 0 when changed settings
 * have reached the host's handle. The effect writer and the note writer are shared by all
 * instances.
 */
#include "base/EditorHost.h"

#include "base/ErrorAlerts.h"
#include "base/Stream.h"
#include "base/EditorSeam.h"
#include "base/ReaderLayerSeam.h"
#include "base/IniPreferenceStore.h"
#include "port/QuestionBox.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace {

const int16_t kSaveWithHostQuestion = 4;  // "Save effect settings with host?"
const int32_t kSettingsGrowth = 512;

// While this is null, WriteBackSettings returns false and shows no alert.
EditorHost::EffectWriter gEffectWriter = nullptr;

void WriteToDebugger(const char* text)
{
    OutputDebugStringA(text);
}
std::atomic<EditorHost::NoteWriter> gNoteWriter{WriteToDebugger};
std::atomic<bool> gToldFrameSpecsReplaced{false};

}  // namespace

EditorHost::NoteWriter EditorHost::SetNoteWriter(NoteWriter writer)
{
    // Cleared so that the new writer gets the note about replaced frame specs even if the former
    // one already had it.
    gToldFrameSpecsReplaced = false;
    return gNoteWriter.exchange(writer != nullptr ? writer : WriteToDebugger);
}

void EditorHost::SetEffectWriter(EffectWriter writer)
{
    gEffectWriter = writer;
}

EditorHost::EditorHost(int32_t kind) : Host(kind), parentWasEnabled(1), resultWord(1)
{
    BeginReaderLayerCall();
}

EditorHost::~EditorHost()
{
    EndReaderLayerCall();
}

void EditorHost::ShowAlert(int16_t item)
{
    // A pending error holds further alerts back.
    if (IsSetupCall() && pendingError == noErr)
        ShowErrorAlert(item);
}

void EditorHost::ShowAlertText(const char* text)
{
    if (IsSetupCall() && pendingError == noErr)
        ShowErrorText(text);
}

// A set-up call uses the stored preview quality as it is. Otherwise the host's setting decides if
// the preferences ask for it and the host has one, else draftRender does; in these two cases 1
// means draft and 2 means not draft.
uint8_t EditorHost::GetRenderQuality()
{
    if (IsSetupCall())
        return uint8_t(prefs.previewQuality);
    if (prefs.useHostSettings != 0 && HasQualitySetting())
        return IsDraftQuality() ? 1 : 2;
    return prefs.draftRender != 0 ? 1 : 2;
}

int16_t EditorHost::ReportPendingError()
{
    // The alert for a failed read is raised where the failure was found; nothing more is shown here.
    return pendingError;
}

bool EditorHost::CanSetTimeCursor()
{
    return false;
}

bool EditorHost::CanGetTimeCursor()
{
    return false;
}

bool EditorHost::CanShowFrame()
{
    return false;
}

bool EditorHost::HasTimeCode()
{
    return false;
}

bool EditorHost::CapabilityA()
{
    return true;
}

bool EditorHost::SetTimeCursor(int32_t)
{
    return false;
}

bool EditorHost::GetTimeCursor(int32_t*)
{
    // The pointed-to value is not written, so a caller must test the result before reading it.
    return false;
}

bool EditorHost::ShowFrame(PixWorld&)
{
    return false;
}

bool EditorHost::CapabilityB()
{
    return true;
}

uint8_t EditorHost::GetTimeCodeFormat()
{
    // The cast drops the fraction: 25.5 counts as 25 and gives 0, while 24.99 counts as 24 and
    // gives 1.
    return int32_t(GetFrameRate()) == 25 ? 0 : 1;
}

int32_t EditorHost::GetStartTimeCode()
{
    return 0;
}

uint8_t EditorHost::GetUserPrefsFlag()
{
    return uint8_t(prefs.viewTime);
}

void EditorHost::BeginModal()
{
    modal = true;
    HWND parent = GetParentWindow();
    if (parent != nullptr && IsWindow(parent)) {
        // Remembered so that EndModal does not enable a parent that was disabled beforehand. Calls
        // must not nest: a second BeginModal would record 0 here and the parent would stay
        // disabled.
        parentWasEnabled = IsWindowEnabled(parent) ? 1 : 0;
        EnableWindow(parent, FALSE);
    }
    // A window of this thread that still holds the mouse capture is told to cancel its drag or
    // menu mode.
    HWND capture = GetCapture();
    if (capture != nullptr)
        SendMessageA(capture, WM_CANCELMODE, 0, 0);
}

void EditorHost::EndModal()
{
    modal = false;
    HWND parent = GetParentWindow();
    if (parent != nullptr && IsWindow(parent))
        EnableWindow(parent, parentWasEnabled != 0 ? TRUE : FALSE);
}

bool EditorHost::CloseEditorAsking(EffectContext& effect, HWND owner)
{
    if (EditorDocumentChanged != 0) {
        bool cancelled = false;
        bool yes = AskYesNoCancel(owner, kSaveWithHostQuestion, &cancelled);
        // Cancel returns before EndModal, so the editor stays open and its parent stays blocked.
        if (cancelled)
            return false;
        if (yes && WriteBackSettings(effect))
            resultWord = 0;
    }
    EndModal();
    return true;
}

bool EditorHost::CloseEditorSaving(EffectContext& effect, HWND)
{
    if (EditorDocumentChanged != 0 && WriteBackSettings(effect))
        resultWord = 0;
    EndModal();
    return true;
}

bool EditorHost::CloseEditorDiscarding(EffectContext&, HWND)
{
    EndModal();
    return true;
}

void EditorHost::CallHostNotification()
{
}

bool EditorHost::WriteBackSettings(EffectContext& effect)
{
    // Written aside first: a write that fails half-way must not leave a cut blob in the host's
    // handle while the host is told the settings were saved.
    if (gEffectWriter == nullptr)
        return false;
    Handle written = nullptr;
    OSErr error;
    {
        // The inner block ends the stream before written is measured or handed over; the error is
        // read out while the stream still exists.
        StreamOutHandle<BigEndian> stream(written, kSettingsGrowth);
        gEffectWriter(stream, effect);
        error = stream.GetError();
    }
    if (written == nullptr)
        error = memFullErr;
    if (error == noErr) {
        Handle* target = GetSettingsHandleRef();
        if (target == nullptr) {
            error = paramErr;
        } else if (*target == nullptr) {
            *target = written;
            // The host's reference now owns the handle; null keeps the dispose below from freeing
            // it.
            written = nullptr;
        } else {
            // An existing handle is resized and filled rather than replaced. The copy is made only
            // when both the error code and the new size confirm room for all the bytes.
            const int32_t size = GetMemHandleSize(written);
            SetMemHandleSize(*target, size);
            error = MemError();
            if (error == noErr && GetMemHandleSize(*target) == size)
                std::memcpy((*target)->data, written->data, size_t(size));
            else if (error == noErr)
                error = memFullErr;
        }
    }
    if (written != nullptr)
        DisposeMemHandle(written);
    if (error != noErr)
        ShowOutOfMemoryAlert();
    return error == noErr;
}

void EditorHost::LoadPreferences()
{
    if (IniPreferenceStore::LoadPreferencesFromIni(prefs) != 0)
        return;  // the defaults stay, marked changed
    // The file is outside input: a frame size or rate of 0 (an emptied field saved by an older
    // editor) would make every render of a host without video specs come out empty.
    const std::vector<int32_t> replaced = prefs.ReplaceFrameSpecsOutOfRange();
    // The exchange runs only when something was replaced, so a load with good values does not use
    // up the single note.
    if (!replaced.empty() && !gToldFrameSpecsReplaced.exchange(true))
        gNoteWriter.load()("ZelkoFX: the stored frame size or rate is out of range; the default is used instead.\n");
    if (!CanFetchFrames()) {
        prefs.previewImage = 0;
        prefs.MarkChanged(true, 20);
    }
    int32_t width = 0, height = 0;
    float rate = 0;
    if (HasVideoSpecs() && GetVideoSpecs(&width, &height, &rate)) {
        prefs.frameWidth = int16_t(width);
        prefs.MarkChanged(true, 2);
        prefs.frameHeight = int16_t(height);
        prefs.MarkChanged(true, 3);
        prefs.frameRate = rate;
        prefs.MarkChanged(true, 5);
    }
    // What the host gave is not the user's choice: not saved by itself.
    prefs.MarkChanged(false, 0);
    // The defaults that stood in go back to the file at the end of a set-up call.
    for (int32_t item : replaced)
        prefs.MarkChanged(true, item);
}

void EditorHost::SavePreferences()
{
    // The marks are cleared only when the store answers 0, so after a failed save the next call
    // tries again.
    if (prefs.changed != 0 && IniPreferenceStore::SavePreferencesToIni(prefs) == 0)
        prefs.MarkChanged(false, 0);
}

void EditorHost::ShowAlertWithCaption(int16_t item, ConstStr255Param caption)
{
    // Unlike ShowAlert, this disregards pendingError and obeys EditorAlertSuppression instead.
    if (IsSetupCall() && EditorAlertSuppression <= 0)
        ShowErrorAlertWithCaption(item, caption);
}
