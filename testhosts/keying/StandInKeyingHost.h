// A stand-in host for the Premiere-format keying plug-ins: loads the helper library preminfo.dll
// and a plug-in file as a Premiere-family host does, lays out an effect record (xEffect) or a
// filter record (xFilter) over frames of its own, offers the frame-fetch callback (five
// arguments for an effect, four for a filter) and the utility table's pixel copy, keeps the
// settings handle between calls, and calls the entry with a selector.
#pragma once
#include "sdk/premiere/PremiereRecords.h"
#include "testhosts/keying/KeyingFrame.h"
#include "testhosts/preminfo/StandInPreminfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

class StandInKeyingHost {
public:
    StandInKeyingHost(const std::string& preminfoPath, const std::string& pluginPath, int32_t width = 64,
                      int32_t height = 48);
    ~StandInKeyingHost();
    StandInKeyingHost(const StandInKeyingHost&) = delete;
    StandInKeyingHost& operator=(const StandInKeyingHost&) = delete;

    bool Loaded() const { return mEffect != nullptr || mFilter != nullptr; }
    bool IsFilter() const { return mFilter != nullptr; }

    KeyingFrame& Source1() { return *mSource1; }
    KeyingFrame& Source2() { return *mSource2; }
    KeyingFrame& Destination() { return *mDestination; }

    // What the next calls' records hold.
    int32_t frameCount = 30;
    bool swapSources = false;
    bool withFetch = true;
    bool withUtilities = true;

    // Calls the entry; answers its result.
    int32_t Call(int16_t selector);
    // Whether the last call left every byte of the host record as the host had laid it out.
    bool RecordUntouched() const { return mRecordBefore == mRecordAfter; }

    // The settings handle (null until a set-up made one or the host set one).
    PrHandle Settings() const { return mSettings; }
    void SetSettings(const void* bytes, int32_t size);
    std::vector<uint8_t> SettingsBytes(int32_t size) const;
    void DropSettings();

    // What the plug-in fetched, frame * 2 + source each; pixel copies through the utility table.
    const std::vector<int32_t>& Fetched() const { return mFetched; }
    int32_t Copies() const { return mCopies; }

    // The helper library's keying services, and the handles it has made and not yet disposed.
    StandInKeyingState KeyingState() const;
    int32_t LiveHandles() const;
    void SetImageLimit(int32_t maxPixels);
    void SetPointerLimit(int32_t maxBytes);
    void SetMainWindow(HWND window);
    std::string PreminfoLog() const;

private:
    template <typename Proc>
    Proc HelperEntry(const char* name) const
    {
        return mHelper != nullptr ? reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(mHelper, name)))
                                  : nullptr;
    }
    void Fill(PrFrameBufferRecord& target, const KeyingFrame& source);
    static int32_t PR_CALL FetchEffectFrame(int32_t frame, int16_t source, PrFrameBufferHandle* buffer, PrRect* area,
                                            PrPrivateData privateData);
    static int32_t PR_CALL FetchFilterFrame(int32_t frame, PrFrameBufferHandle* buffer, PrRect* area,
                                            PrPrivateData privateData);
    static int32_t PR_CALL CopyPixels(PrFrameBufferRecord* source, PrFrameBufferRecord* destination,
                                      PrRect* sourceArea, PrRect* destinationArea, int32_t mode, int32_t mask);

    HMODULE mHelper = nullptr;
    HMODULE mPlugin = nullptr;
    PrEffectEntry mEffect = nullptr;
    PrFilterEntry mFilter = nullptr;
    std::unique_ptr<KeyingFrame> mSource1;
    std::unique_ptr<KeyingFrame> mSource2;
    std::unique_ptr<KeyingFrame> mDestination;
    PrEffectRecord mEffectRecord;
    PrFilterRecord mFilterRecord;
    PrUtilityFuncs mUtilities;
    PrHandle mSettings = nullptr;
    std::vector<int32_t> mFetched;
    std::vector<uint8_t> mRecordBefore;
    std::vector<uint8_t> mRecordAfter;
    int32_t mCopies = 0;
};
