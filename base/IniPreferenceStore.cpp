/*
 * Converts a preferences record to and from a big-endian byte stream in a memory handle, which the
 * ini file stores under one key. Both directions throw on failure internally and turn the
 * exception into a returned code, so callers see no LException from the steps inside the try
 * block.
 */
#include "base/IniPreferenceStore.h"
#include "base/Stream.h"
#include "base/UserPrefs.h"
#include "port/IniFile.h"
#include "port/LException.h"

namespace {

const int32_t kRecordGrowth = 136;
const char kSection[] = "Preferences";
const char kKey[] = "Hex";

}  // namespace

int IniPreferenceStore::SavePreferencesToIni(UserPrefs& prefs)
{
    // Declared outside the try block so that the single dispose after the handlers serves success
    // and failure alike.
    Handle record = nullptr;
    int result = noErr;
    try {
        record = NewMemHandle(kRecordGrowth);
        if (MemError() != noErr)
            throw LException(MemError());
        {
            StreamOutHandle<BigEndian> stream(record, kRecordGrowth);
            UserPrefs::WriteToStream(stream, prefs);
            if (stream.GetError() != noErr)
                throw LException(stream.GetError());
        }  // the stream cuts the handle to the bytes written
        // The stream's destructor resizes the handle and cannot return an error, so MemError is
        // read after the scope closes and before the record is written.
        if (MemError() != noErr)
            throw LException(MemError());
        const OSErr error = IniFile().WriteHandle(kSection, kKey, record);
        if (error != noErr)
            throw LException(error);
    } catch (const LException& e) {
        result = int16_t(e.GetErrorCode());
    } catch (...) {
        result = ioErr;
    }
    DisposeMemHandle(record);
    return result;
}

int IniPreferenceStore::LoadPreferencesFromIni(UserPrefs& prefs)
{
    Handle record = nullptr;
    int result = noErr;
    try {
        const OSErr error = IniFile().ReadHandle(kSection, kKey, &record);
        if (error != noErr)
            throw LException(error);
        // An empty value counts as a failure, so the caller's preferences stay as they were.
        if (record == nullptr || GetMemHandleSize(record) == 0)
            throw LException('asrt');
        // Read into a copy: a record that stops short must not leave the caller's preferences half
        // overwritten, since the caller keeps them on failure.
        UserPrefs loaded(prefs);
        {
            StreamInHandle<BigEndian> stream(record);
            UserPrefs::ReadFromStream(stream, loaded);
            if (stream.GetError() != noErr)
                throw LException(stream.GetError());
        }
        prefs = loaded;
        prefs.MarkChanged(false, 0);
    } catch (const LException& e) {
        // Only the low 16 bits of the code survive: 'asrt' (0x61737274) comes back as 0x7274, or
        // 29300, still non-zero and so still a failure.
        result = int16_t(e.GetErrorCode());
    } catch (...) {
        result = ioErr;
    }
    DisposeMemHandle(record);
    return result;
}
