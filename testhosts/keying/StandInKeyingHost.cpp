/*
 * Plays the host's side of a keying plug-in call. The constructor loads both libraries and finds
 * the entry, and Call fills in the matching record, runs the entry and takes the settings handle
 * back for the next call. While the entry runs, the plug-in can call back for frames and pixel
 * copies; these static functions find their host through gActive. Settings handles are made and
 * disposed by the helper library, and the remaining methods pass requests to its exports, falling
 * back to a default or doing nothing when an export is absent.
 */
#include "testhosts/keying/StandInKeyingHost.h"

#include <cstring>

namespace {

// The host whose call is running: callbacks reach it through this (the records' private value
// is 32 bits wide, too narrow for a pointer on every build).
StandInKeyingHost* gActive = nullptr;
// Goes out in each record, and the fetch callbacks refuse a call that does not bring it back.
const PrPrivateData kPrivateValue = 0x4B455931;  // "KEY1"

}  // namespace

// A library that fails to load raises no error here: the entries stay null and Loaded() answers
// false.
StandInKeyingHost::StandInKeyingHost(const std::string& preminfoPath, const std::string& pluginPath, int32_t width,
                                     int32_t height)
    : mSource1(new KeyingFrame(width, height)), mSource2(new KeyingFrame(width, height)),
      mDestination(new KeyingFrame(width, height)), mEffectRecord(), mFilterRecord(), mUtilities()
{
    // Record fields that Call does not fill in reach the plug-in as zero on the first call.
    std::memset(&mEffectRecord, 0, sizeof mEffectRecord);
    std::memset(&mFilterRecord, 0, sizeof mFilterRecord);
    std::memset(&mUtilities, 0, sizeof mUtilities);
    mUtilities.copyPixels = CopyPixels;
    // The helper library first: the plug-in takes the one already loaded.
    mHelper = LoadLibraryA(preminfoPath.c_str());
    mPlugin = LoadLibraryA(pluginPath.c_str());
    if (mPlugin != nullptr) {
        mEffect = reinterpret_cast<PrEffectEntry>(reinterpret_cast<void*>(GetProcAddress(mPlugin, "xEffect")));
        mFilter = reinterpret_cast<PrFilterEntry>(reinterpret_cast<void*>(GetProcAddress(mPlugin, "xFilter")));
    }
}

StandInKeyingHost::~StandInKeyingHost()
{
    // The order matters: the routine that disposes the handle lives in the helper, so the settings
    // go before the libraries, and the helper is released last.
    DropSettings();
    if (mPlugin != nullptr)
        FreeLibrary(mPlugin);
    if (mHelper != nullptr)
        FreeLibrary(mHelper);
    // Keeps a late callback from reaching a destroyed host. Another host that has been called
    // since stays active.
    if (gActive == this)
        gActive = nullptr;
}

// Answers -1 without calling anything when neither entry was found. A plug-in that exports both
// entries is called as an effect.
int32_t StandInKeyingHost::Call(int16_t selector)
{
    // Set before the entry runs, because the callbacks come from inside it. It stays set
    // afterwards, so the host called last is the one they reach.
    gActive = this;
    int32_t result = -1;
    if (mEffect != nullptr) {
        PrEffectRecord& r = mEffectRecord;
        r.settings = mSettings;
        r.source1 = mSource1->Handle();
        r.source2 = mSource2->Handle();
        r.destination = mDestination->Handle();
        r.total = frameCount;
        r.swapSources = swapSources ? 1 : 0;
        r.privateData = kPrivateValue;
        r.frameProc = withFetch ? FetchEffectFrame : nullptr;
        r.utilities = withUtilities ? &mUtilities : nullptr;
        // The entry takes a handle, that is the address of a pointer to the record, so the pointer
        // needs a variable of its own.
        PrEffectRecord* pointer = &r;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&r);
        // Taken after the host has filled in its fields and again right after the entry returns,
        // so a difference is the plug-in's doing. A set-up that stores a new settings handle
        // counts as one.
        mRecordBefore.assign(bytes, bytes + sizeof r);
        result = mEffect(selector, &pointer);
        mRecordAfter.assign(bytes, bytes + sizeof r);
        // The plug-in may have made or replaced the handle; whatever the record now holds is given
        // to the next call.
        mSettings = r.settings;
    } else if (mFilter != nullptr) {
        // The same steps as for an effect, but a filter record has a single source and gets no
        // swap flag.
        PrFilterRecord& r = mFilterRecord;
        r.settings = mSettings;
        r.source = mSource1->Handle();
        r.destination = mDestination->Handle();
        r.total = frameCount;
        r.privateData = kPrivateValue;
        r.frameProc = withFetch ? FetchFilterFrame : nullptr;
        r.utilities = withUtilities ? &mUtilities : nullptr;
        PrFilterRecord* pointer = &r;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&r);
        mRecordBefore.assign(bytes, bytes + sizeof r);
        result = mFilter(selector, &pointer);
        mRecordAfter.assign(bytes, bytes + sizeof r);
        mSettings = r.settings;
    }
    return result;
}

void StandInKeyingHost::SetSettings(const void* bytes, int32_t size)
{
    DropSettings();
    // The helper's own allocator is used so that DropSettings can give the handle back to the same
    // library. If it fails, the settings stay null and nothing is copied.
    auto newHandle = HelperEntry<PrNewHandleProc>(PR_EXPORT_NEW_HANDLE);
    mSettings = newHandle != nullptr ? newHandle(size) : nullptr;
    if (mSettings != nullptr && *mSettings != nullptr)
        std::memcpy(*mSettings, bytes, size_t(size));
}

// Empty when there are no settings. Otherwise size must not exceed what the handle holds, as it is
// not compared with the handle's real size.
std::vector<uint8_t> StandInKeyingHost::SettingsBytes(int32_t size) const
{
    if (mSettings == nullptr || *mSettings == nullptr)
        return std::vector<uint8_t>();
    return std::vector<uint8_t>(reinterpret_cast<uint8_t*>(*mSettings), reinterpret_cast<uint8_t*>(*mSettings) + size);
}

void StandInKeyingHost::DropSettings()
{
    if (mSettings != nullptr) {
        if (auto dispose = HelperEntry<PrDisposeHandleProc>(PR_EXPORT_DISPOSE_HANDLE))
            dispose(mSettings);
        // Cleared so that a second call, such as the destructor's, does not dispose the handle
        // again.
        mSettings = nullptr;
    }
}

StandInKeyingState StandInKeyingHost::KeyingState() const
{
    StandInKeyingState state = {};
    // Without the export the caller gets a state that is all zero.
    if (auto read = HelperEntry<StandInKeyingStateProc>(STANDIN_EXPORT_KEYING_STATE))
        read(&state);
    return state;
}

int32_t StandInKeyingHost::LiveHandles() const
{
    auto live = HelperEntry<StandInLiveHandlesProc>(STANDIN_EXPORT_LIVE_HANDLES);
    // -1 means that no count could be had, as distinct from 0 for no live handles.
    return live != nullptr ? live() : -1;
}

void StandInKeyingHost::SetImageLimit(int32_t maxPixels)
{
    if (auto limit = HelperEntry<StandInSetImageLimitProc>(STANDIN_EXPORT_SET_IMAGE_LIMIT))
        limit(maxPixels);
}

void StandInKeyingHost::SetPointerLimit(int32_t maxBytes)
{
    if (auto limit = HelperEntry<StandInSetPointerLimitProc>(STANDIN_EXPORT_SET_POINTER_LIMIT))
        limit(maxBytes);
}

void StandInKeyingHost::SetMainWindow(HWND window)
{
    auto configure = HelperEntry<StandInConfigureProc>(STANDIN_EXPORT_CONFIGURE);
    if (configure == nullptr)
        return;
    // The whole service record is sent each time; the window is the only value that varies.
    StandInServices services = {720, 486, 29.97f, 0, window, 0, "00:00:00:00"};
    configure(&services);
}

std::string StandInKeyingHost::PreminfoLog() const
{
    auto read = HelperEntry<StandInReadLogProc>(STANDIN_EXPORT_READ_LOG);
    if (read == nullptr)
        return std::string();
    // The first read only asks for the length, and one more byte is reserved for the terminator. A
    // log of 10 characters is read into 11 bytes and then cut back to 10.
    std::string log(size_t(read(nullptr, 0)) + 1, '\0');
    read(&log[0], int32_t(log.size()));
    log.resize(log.size() - 1);
    return log;
}

// The source scaled to the target's size, nearest pixel, rows as they lie in memory.
void StandInKeyingHost::Fill(PrFrameBufferRecord& target, const KeyingFrame& source)
{
    const int32_t width = target.right - target.left;
    const int32_t height = target.bottom - target.top;
    // Rows must have room for the width at 4 bytes a pixel: a target 64 wide needs rowBytes of at
    // least 256. This also turns away negative row steps.
    if (target.baseAddr == nullptr || width <= 0 || height <= 0 || target.rowBytes < width * 4)
        return;
    uint8_t* base = static_cast<uint8_t*>(target.baseAddr);
    for (int32_t y = 0; y < height; ++y) {
        // Multiplied in 64 bits so that large frames cannot overflow. Filling 24 rows from 48, row
        // 5 takes source row 10 and the last, 23, takes 46, so the index stays inside the source.
        const int32_t sy = int32_t(int64_t(y) * source.Height() / height);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t sx = int32_t(int64_t(x) * source.Width() / width);
            std::memcpy(base + ptrdiff_t(y) * target.rowBytes + x * 4, source.At(sx, sy), 4);
        }
    }
}

// Source 1 means the second picture and any other number the first. The same picture serves for
// every frame number. Exceptions, such as from a growing log, are caught because they must not
// pass into the plug-in.
int32_t PR_CALL StandInKeyingHost::FetchEffectFrame(int32_t frame, int16_t source, PrFrameBufferHandle* buffer,
                                                    PrRect*, PrPrivateData privateData)
{
    try {
        StandInKeyingHost* host = gActive;
        if (host == nullptr || privateData != kPrivateValue || buffer == nullptr || *buffer == nullptr ||
            **buffer == nullptr)
            return -1;
        // Frame 7 is logged as 15 from source 1 and as 14 otherwise.
        host->mFetched.push_back(frame * 2 + (source == 1 ? 1 : 0));
        host->Fill(***buffer, source == 1 ? *host->mSource2 : *host->mSource1);
        return 0;
    } catch (...) {
        return -1;
    }
}

int32_t PR_CALL StandInKeyingHost::FetchFilterFrame(int32_t frame, PrFrameBufferHandle* buffer, PrRect*,
                                                    PrPrivateData privateData)
{
    try {
        StandInKeyingHost* host = gActive;
        if (host == nullptr || privateData != kPrivateValue || buffer == nullptr || *buffer == nullptr ||
            **buffer == nullptr)
            return -1;
        // A filter has one source, so its entries are always even: frame 7 is logged as 14.
        host->mFetched.push_back(frame * 2);
        host->Fill(***buffer, *host->mSource1);
        return 0;
    } catch (...) {
        return -1;
    }
}

// Only the size of destinationArea is used: rows are copied from the start of both buffers, 4
// bytes a pixel, and the source area and the last two arguments are ignored. No private value is
// passed here, so an active host is all that can be checked.
int32_t PR_CALL StandInKeyingHost::CopyPixels(PrFrameBufferRecord* source, PrFrameBufferRecord* destination,
                                              PrRect*, PrRect* destinationArea, int32_t, int32_t)
{
    if (gActive == nullptr || source == nullptr || destination == nullptr || destinationArea == nullptr)
        return -1;
    ++gActive->mCopies;
    const int32_t width = destinationArea->right - destinationArea->left;
    const int32_t height = destinationArea->bottom - destinationArea->top;
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(static_cast<uint8_t*>(destination->baseAddr) + ptrdiff_t(y) * destination->rowBytes,
                    static_cast<const uint8_t*>(source->baseAddr) + ptrdiff_t(y) * source->rowBytes, size_t(width) * 4);
    return 0;
}
