/*
 * Runs the engine without the host's handle services, so settings are read from a copy and saved
 * to files. The base constructor runs first with import off; this class then adds the copied
 * settings and a source count from a resource. The copy is shared with the inherited
 * settingsHandle, and the destructor unhooks it before freeing it. The close-editor methods that
 * save go through one process-wide saver that can be replaced.
 */
#include "hosts/MotionistHost.h"

#include "base/StreamInPointer.h"
#include "base/EditorSeam.h"
#include "engine/EffectContext.h"
#include "port/QuestionBox.h"
#include "port/LException.h"
#include "port/Resources.h"
#include "sdk/motionist/MotionistPlugin.h"

#include <cstring>

namespace {

const int16_t kHostNameList = 423;
const int16_t kHostNameItem = 4;
const int16_t kSaveSettingsQuestion = 1;  // "Would you like to save effect settings?"
const OSType kSourceCountType = 'ZYPf';
const int16_t kSourceCountId = 2;

MotionistFileSaver gFileSaver = nullptr;

void SaveToFile(EffectContext& effect, HWND owner, bool ask)
{
    if (gFileSaver != nullptr)
        gFileSaver(effect, owner, ask);
    else
        effect.SaveToFile(owner, ask);
}

}  // namespace

void SetMotionistFileSaver(MotionistFileSaver saver)
{
    gFileSaver = saver;
}

MotionistHost::MotionistHost(int16_t selector, PrEffectRecord** record)
    : PremiereHost(selector, record, kHostKind, false)
{
    CopyProgramSettings();
    Handle resource = GetDetachedResource(kSourceCountType, kSourceCountId);
    if (resource == nullptr)
        return;
    {
        // The scope ends the stream before its handle is freed. A failed read leaves the count at
        // 2, set by the base constructor.
        StreamInHandle<BigEndian> in(resource);
        int16_t count = 0;
        if (in.ReadInt16(count) == noErr)
            sourceCount = count;
    }
    DisposeMemHandle(resource);
}

MotionistHost::~MotionistHost()
{
    // The base destructor must not be left with a pointer to the freed copy.
    if (settingsHandle == mProgramSettings)
        settingsHandle = nullptr;
    DisposeMemHandle(mProgramSettings);
}

void MotionistHost::CopyProgramSettings()
{
    // A handle the engine made is already read in place.
    PrEffectRecord* record = EffectRecord();
    if (settingsHandle != nullptr || record == nullptr || record->settings == nullptr || *record->settings == nullptr)
        return;
    const int32_t size = motionist::GetSettingsSize(*record);
    if (size <= 0)
        return;
    Handle copy = NewMemHandle(size);
    if (copy == nullptr || MemError() != noErr || copy->data == nullptr) {
        // ~MotionistHost does not run when its constructor throws, so the copy is freed here.
        DisposeMemHandle(copy);
        throw LException(memFullErr);
    }
    std::memcpy(copy->data, *record->settings, size_t(size));
    mProgramSettings = copy;
    settingsHandle = copy;
}

bool MotionistHost::SetDuration(int32_t frames)
{
    StoreDuration(frames);
    return true;
}

void MotionistHost::GetHostName(Str255 out)
{
    LoadIndexedString(out, kHostNameList, kHostNameItem);
}

bool MotionistHost::CloseEditorAsking(EffectContext& effect, HWND owner)
{
    // An unchanged document closes without a question. Cancel returns false before anything is
    // written.
    if (EditorDocumentChanged != 0) {
        bool cancelled = false;
        const bool yes = AskYesNoCancel(owner, kSaveSettingsQuestion, &cancelled);
        if (cancelled)
            return false;
        if (yes)
            SaveToFile(effect, owner, true);
    }
    return true;
}

bool MotionistHost::CloseEditorSaving(EffectContext& effect, HWND owner)
{
    SaveToFile(effect, owner, false);
    return true;
}

bool MotionistHost::CloseEditorDiscarding(EffectContext&, HWND)
{
    return true;
}
