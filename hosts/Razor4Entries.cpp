/*
 * Implements the exported calls with which a Razor host opens, describes, sets up, renders and
 * closes an effect. Opening allocates the instance and copies the host's settings into an
 * engine-owned block on the parameter record; a saved set-up replaces that block, rendering reads
 * it through a short-lived Razor4Host, and closing frees it. A second set-up call is refused while
 * one runs, whereas a second execute call waits on a mutex. Exceptions are caught at this boundary
 * and answered with 0.
 */
#include "hosts/Razor4Entries.h"

#include "base/ErrorAlerts.h"
#include "hosts/Razor4Host.h"
#include "hosts/RazorStrings.h"
#include "engine/RunHostEffect.h"
#include "port/MemoryHandles.h"
#include "port/XDibImage.h"
#include "port/XSync.h"

#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace {

// Kept for the life of the process: the host reads the pointers after the call.
std::mutex gInfoLock;
// Filled by the first information call that needs them and left alone afterwards, so the c_str
// pointers handed to the host stay valid.
std::string gName;
std::string gDescription;
XDibImage gThumbnail108;
XDibImage gThumbnail109;

// Set while a set-up call runs: the editor's message loop may let the host call again.
LONG gSetupRunning = 0;

// The exchange returns the old value, so only the call that finds 0 has entered. mEntered also
// decides who clears the flag: a refused call must leave it set, or a third call could get in
// while the first still runs.
class SetupGuard {
public:
    SetupGuard() : mEntered(InterlockedExchange(&gSetupRunning, 1) == 0) {}
    ~SetupGuard()
    {
        if (mEntered)
            InterlockedExchange(&gSetupRunning, 0);
    }
    bool Entered() const { return mEntered; }
    SetupGuard(const SetupGuard&) = delete;
    SetupGuard& operator=(const SetupGuard&) = delete;

private:
    bool mEntered;
};

// Copies at most room - 1 characters into a cleared field, so the text is always terminated: an
// 8-byte field keeps 7 characters. room must be at least 1.
void CopyText(char* target, const char* text, size_t room)
{
    std::memset(target, 0, room);
    std::strncpy(target, text, room - 1);
}

// Builds a new host for each pass. Its constructor reads the frame numbers from the record, so the
// caller must change them before the call. An exception becomes an error code here, which lets the
// caller treat it like a failed render.
int32_t RenderPass(razor4::FormatRecord* instance, int32_t kind, razor4::ParamRecord* record, uint8_t field)
{
    try {
        Razor4Host host(Razor4Host::kRenderCall, instance, kind, record, field);
        return RunHostEffect(host);
    } catch (...) {
        return RunHostEffectRenderFailed;
    }
}

bool IniFlag(const char* value)
{
    // A missing file or key reads as 0. With no path in the file name, Windows looks in its own
    // directory.
    return GetPrivateProfileIntA("FieldRendering", value, 0, "ZelkoFX.ini") != 0;
}

// Copies the edited settings into a new engine-owned block, then lets go of the old one.
void StoreSettingsCopy(razor4::ParamRecord* record, Handle settings)
{
    const int32_t size = settings != nullptr && settings->data != nullptr ? GetMemHandleSize(settings) : 0;
    void* copy = nullptr;
    if (size > 0) {
        // The new block is complete before the old one is freed, so a failed allocation leaves the
        // record with its earlier settings.
        copy = NewPtr(size);
        if (copy == nullptr)
            throw std::bad_alloc();
        std::memcpy(copy, settings->data, size_t(size));
    }
    if (record->settingsCopy != nullptr)
        DisposePtr(record->settingsCopy);
    record->settingsCopy = copy;
    record->settingsCopySize = size;
}

}  // namespace

extern "C" int32_t AVFILE_QueryInterfaceEffect(razor4::QueryRecord* query)
{
    try {
        if (query == nullptr || query->size < razor4::kQueryRecordMinSize)
            return 0;
        CopyText(query->interfaceId1, razor4::kInterfaceId1, sizeof query->interfaceId1);
        CopyText(query->interfaceId2, razor4::kInterfaceId2, sizeof query->interfaceId2);
        query->valueCC = 1;
        query->valueD0 = 2;
        query->valueD4 = 1;
        return 1;
    } catch (...) {
        return 0;
    }
}

extern "C" int32_t AVFILE_OpenEffect(razor4::FormatRecord** where, int32_t, razor4::ParamRecord* record)
{
    razor4::FormatRecord* instance = nullptr;
    try {
        if (where == nullptr)
            return 0;
        *where = nullptr;
        instance = reinterpret_cast<razor4::FormatRecord*>(NewPtrClear(int32_t(sizeof(razor4::FormatRecord))));
        if (instance == nullptr)
            return 0;
        instance->size = int32_t(sizeof(razor4::FormatRecord));
        std::memcpy(instance->formatId, razor4::kFormatId, sizeof(razor4::kFormatId));
        if (record != nullptr && record->hostSettings != nullptr) {
            const int32_t size = record->hostSettingsSize;
            // A negative size fails the open; a size of 0 succeeds with a null copy, which the
            // host class treats as no settings.
            if (size < 0) {
                DisposePtr(instance);
                return 0;
            }
            void* copy = nullptr;
            if (size > 0) {
                copy = NewPtr(size);
                if (copy == nullptr) {
                    // Without its settings the effect would quietly start over from its defaults.
                    DisposePtr(instance);
                    return 0;
                }
                std::memcpy(copy, record->hostSettings, size_t(size));
            }
            record->settingsCopy = copy;
            record->settingsCopySize = size;
        }
        *where = instance;
        return 1;
    } catch (...) {
        // Until it is stored through where, the instance belongs to this call and must be freed
        // here; afterwards the host holds it and AVFILE_CloseEffect frees it.
        if (where != nullptr && *where == nullptr && instance != nullptr)
            DisposePtr(instance);
        return 0;
    }
}

extern "C" int32_t AVFILE_CloseEffect(razor4::FormatRecord* instance, int32_t, razor4::ParamRecord* record)
{
    try {
        if (instance != nullptr)
            DisposePtr(instance);
        if (record != nullptr && record->settingsCopy != nullptr) {
            DisposePtr(record->settingsCopy);
            // Clearing the pointer keeps a second close with the same record from freeing the
            // block again.
            record->settingsCopy = nullptr;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

extern "C" int32_t AVFILE_AboutEffect(razor4::FormatRecord* instance)
{
    return instance != nullptr ? 1 : 0;
}

extern "C" int32_t AVFILE_SetupEffectParamsVideo(razor4::FormatRecord* instance, int32_t kind,
                                                 razor4::ParamRecord* record)
{
    try {
        SetupGuard guard;
        // A set-up that arrives while another runs saved nothing.
        if (!guard.Entered())
            return 0;
        if (instance == nullptr || record == nullptr)
            return 0;
        try {
            Razor4Host host(Razor4Host::kSetupCall, instance, kind, record, 0);
            const int16_t result = RunHostEffect(host);
            if (result != 0)
                return 0;
            // The settings must be copied while host is alive, because its destructor disposes the
            // handle.
            StoreSettingsCopy(record, host.GetSettingsHandle());
            return 1;
        } catch (...) {
            BeepError();  // the out-of-memory alert, with its sound: one box
            return 0;
        }
    } catch (...) {
        return 0;
    }
}

extern "C" int32_t AVFILE_GetInfoEffect(razor4::FormatRecord* instance, int32_t kind, razor4::InfoRecord* info)
{
    try {
        if (instance == nullptr || info == nullptr || info->size < razor4::kInfoRecordMinSize)
            return 0;
        std::lock_guard<std::mutex> lock(gInfoLock);
        info->value04 = 1;
        info->sourceCount = kind == 2 ? 1 : 2;
        if (gName.empty() && !LoadRazorString(kRazorEffectNameString, gName))
            return 0;
        info->name = gName.c_str();
        if (gDescription.empty() && !LoadRazorString(kRazorDescriptionString, gDescription))
            return 0;
        info->description = gDescription.c_str();
        info->value14 = 4;
        info->value18 = 0;
        info->value1C = 1;
        if (kind == 1 || kind == 2) {
            XDibImage& thumbnail = kind == 1 ? gThumbnail108 : gThumbnail109;
            // Each image is loaded on the first request for its kind and shared by later calls.
            // Other kinds leave info->thumbnail as the host passed it.
            if (thumbnail.header == nullptr)
                thumbnail.FromResource(kind == 1 ? 108 : 109, 24);
            info->thumbnail = thumbnail.GetBits();
        }
        info->value40 = 8;
        info->instance = instance;
        info->value438 = 1;
        std::memset(info->zeros, 0, sizeof info->zeros);
        return 1;
    } catch (...) {
        return 0;
    }
}

extern "C" int32_t AVFILE_ExecuteEffectVideo(razor4::FormatRecord* instance, int32_t kind,
                                             razor4::ParamRecord* record)
{
    try {
        if (instance == nullptr || record == nullptr)
            return 0;
        // Held until the call returns, so both field passes and the changes to the record between
        // them happen under one lock.
        XSyncLock lock(Razor4Host::RenderMutex(), INFINITE);
        // Rendering unserialised could let two threads share the engine's state.
        if (!lock.acquired)
            return 0;
        if (!Razor4Host::IsRenderable(record))
            return 0;
        int32_t result;
        // The ForceFields setting can only add field rendering; it cannot switch off fields the
        // host asked for.
        if ((record->flags & razor4::kFlagFields) == 0 && !IniFlag("ForceFields")) {
            result = RenderPass(instance, kind, record, 0);
        } else {
            bool reversed = (record->flags & razor4::kFlagFieldOrder) != 0;
            // The setting inverts whichever order the host's flag chose; it does not select a
            // fixed order.
            if (IniFlag("ReverseTemporal"))
                reversed = !reversed;
            const uint8_t first = reversed ? 1 : 2;
            const uint8_t second = reversed ? 2 : 1;
            // Fields count as frames of a doubled clip; the record keeps the doubled numbers.
            record->currentFrame = int32_t(uint32_t(record->currentFrame) * 2u);
            // Frame 10 of 100 becomes 20 of 200, and the second pass renders 21. The unsigned
            // arithmetic wraps on huge values, where signed overflow would be undefined.
            record->frameCount = int32_t(uint32_t(record->frameCount) * 2u);
            result = RenderPass(instance, kind, record, first);
            // After a failed first pass the second is skipped, and the first error decides the
            // answer.
            if (result == 0) {
                record->currentFrame = int32_t(uint32_t(record->currentFrame) + 1u);
                result = RenderPass(instance, kind, record, second);
            }
        }
        return result == 0 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
