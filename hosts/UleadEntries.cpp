// The MediaStudio exports: transitions vxDLLGetEffInfo, vxDLLApplyEffect, vxDLLGetDefault; filters
// vfExpress, vfGetInfo, vfAction (caller-pops, each also under a second, unnamed ordinal). Nothing
// thrown may reach the host: every export catches at its boundary.
#include "base/ErrorAlerts.h"
#include "engine/RunHostEffect.h"
#include "hosts/UleadCallBack.h"
#include "hosts/UleadEntries.h"
#include "hosts/UleadDib.h"
#include "hosts/UleadHost.h"
#include "port/MemoryHandles.h"
#include "sdk/ulead/UleadPlugin.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

const int32_t kApplyFailed = -108;
const UINT kAboutString = 42402;
// NewProxyPicture uses this size as well, so the engine's own picture matches the preview DIB.
const int kPreviewWidth = 80;
const int kPreviewHeight = 60;
const int kProxyBitmap = 276;

// The hosts run with the x87 exceptions masked; the engine masks the five it can raise and leaves
// them masked.
void MaskFloatingPointExceptions()
{
    uint16_t word = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    // Bits 0 to 4 mask invalid operation, denormal, divide by zero, overflow and underflow. The
    // precision mask, bit 5, keeps the state it had.
    word |= 0x1F;
    __asm__ __volatile__("fldcw %0" : : "m"(word));
}

void LoadText(UINT id, char* buffer, int size)
{
    // LoadStringA cuts a long text to the buffer and terminates it. The buffer needs room for at
    // least one byte, since a missing text is stored as an empty string.
    if (LoadStringA(GetResourceModule(), id, buffer, size) <= 0)
        buffer[0] = 0;
}

void CopyText(char* destination, const char* text)
{
    // No size is passed, so the text with its terminator must fit the destination field.
    std::strcpy(destination, text);
}

// The first entry's buffer of a parameter list, or null.
void* FirstParamBuffer(const ulead::ParamList* list)
{
    if (list == nullptr || list->count <= 0 || list->entries == nullptr)
        return nullptr;
    return list->entries[0].buffer;
}

// The output image of a render: an owned image of the source's size.
void GiveOutputOfSourceSize(ULeadHost& host)
{
    // Source 0 must be set before this call. Without it no output is set and no error is raised
    // here.
    PixWorld* source = host.GetSource(0);
    if (source == nullptr)
        return;
    Rect bounds = source->bounds;
    PixWorld* output = new PixWorld(&bounds);
    // The host receives the image before the pixel check, so the throw below leaves nothing for
    // this function to delete.
    host.SetOutput(output);
    if (!output->HasPixels())
        throw std::bad_alloc();
}

ULeadHost* NewTransitionSetupHost(const ulead::TransitionSetupRecord& r, int32_t fieldWord)
{
    // Until the host exists the callback belongs to this function, hence the delete when the
    // allocation fails. A sourceOrder of 0 means the host's sources are already in the effect's
    // order.
    ULeadCallBack* callback = new VFXCallBack(r.frameProc, r.context, r.sourceOrder == 0);
    ULeadHost* host = new (std::nothrow) ULeadHost(ULeadHost::kSetupCall, false, fieldWord, 0.0f,
                                                   ULeadHost::kQualityNotGiven, r.parent, callback, nullptr,
                                                   nullptr, r.settings);
    if (host == nullptr) {
        delete callback;
        throw std::bad_alloc();
    }
    // In a set-up the duration comes from the record; the frame count ReadSettingsBlock returns is
    // not used, unlike in a render.
    host->StoreDuration(r.frameCount);
    host->ReadSettingsBlock();
    return host;
}

ULeadHost* NewTransitionRenderHost(const ulead::TransitionRenderRecord& r, int32_t fieldWord)
{
    // A render gets both source frames in its record, so the plain callback, which fetches
    // nothing, is enough.
    ULeadCallBack* callback = new ULeadCallBack();
    ULeadHost* host = new (std::nothrow) ULeadHost(ULeadHost::kRenderCall, false, fieldWord, r.position,
                                                   ULeadHost::kQualityNotGiven, nullptr, callback, r.outputHeader,
                                                   r.outputBits, r.settings);
    if (host == nullptr) {
        delete callback;
        throw std::bad_alloc();
    }
    try {
        // The render record's duration is taken from the settings block. Field rendering counts
        // fields, so 30 frames become a duration of 60.
        int32_t frames = host->ReadSettingsBlock();
        if (host->IsFieldRendering())
            frames *= 2;
        host->SetDuration(frames);
        // A bad header gives a null image here, not an exception. Both sources go in before the
        // output, whose size is read from source 0.
        host->SetSource(0, UleadNewImageFromDib(host, r.source0Header, r.source0Bits));
        host->SetSource(1, UleadNewImageFromDib(host, r.source1Header, r.source1Bits));
        GiveOutputOfSourceSize(*host);
    } catch (...) {
        // The caller has not received the pointer yet, so its own cleanup could not delete this
        // host.
        delete host;
        throw;
    }
    return host;
}

// The engine's own picture when the host gives no preview source.
PixWorld* NewProxyPicture()
{
    // Rect lists top, left, bottom, right, so the height comes before the width.
    const Rect bounds = {0, 0, kPreviewHeight, kPreviewWidth};
    HBITMAP bitmap = LoadBitmapA(GetResourceModule(), MAKEINTRESOURCEA(kProxyBitmap));
    if (bitmap == nullptr)
        return nullptr;
    PixWorld* image = new (std::nothrow) PixWorld(&bounds);
    if (image != nullptr && image->HasPixels()) {
        // The exception is held here so that DeleteObject below still runs; the caller sees only a
        // null picture.
        try {
            image->CopyFromBitmap(bitmap);
        } catch (...) {
            delete image;
            image = nullptr;
        }
    } else {
        delete image;
        image = nullptr;
    }
    DeleteObject(bitmap);
    return image;
}

int32_t FilterPreview(const ulead::FilterPreviewRecord* r)
{
    if (r == nullptr)
        return 0;
    // Adding 1 to the header pointer steps over the whole structure, to the byte where the
    // preview's pixels begin.
    void* outputBits = r->outputDib != nullptr ? static_cast<void*>(r->outputDib + 1) : nullptr;
    // The host is a local object, so it is destroyed on every way out, including an exception that
    // vfGetInfo turns into 0.
    ULeadHost host(ULeadHost::kRenderCall, true, 0, 0.0f, ULeadHost::kQualityNotGiven, nullptr, new ULeadCallBack(),
                   r->outputDib, outputBits, FirstParamBuffer(r->params));
    host.StoreDuration(r->frameCount);
    host.SetCurrentFrameClamped(r->currentFrame);
    // For frame -1 the settings block is left unread and the effect runs on what the new host
    // starts with.
    if (r->currentFrame != -1)
        host.ReadSettingsBlock();
    if (r->sourceDib != nullptr)
        host.SetSource(0, UleadNewImageFromDib(&host, r->sourceDib, UleadPackedDibBits(r->sourceDib)));
    else
        host.SetSource(0, NewProxyPicture());
    GiveOutputOfSourceSize(host);
    // The preview DIB is the engine's to lay out: 80 x 60, 24 bits, pixels right after the header.
    if (r->outputDib != nullptr) {
        // Clearing the header also sets the palette count to 0, so no palette lies between the
        // header and the pixels. The layout has to be in place before WriteBack.
        std::memset(r->outputDib, 0, sizeof(BITMAPINFOHEADER));
        r->outputDib->biSize = sizeof(BITMAPINFOHEADER);
        r->outputDib->biWidth = kPreviewWidth;
        r->outputDib->biHeight = kPreviewHeight;
        r->outputDib->biPlanes = 1;
        r->outputDib->biBitCount = 24;
    }
    // The frame reaches the preview DIB only when the source has the preview's size.
    if (RunHostEffect(host) == 0)
        host.WriteBack();
    // The answer is 1 even when the effect failed or the frame was not written back.
    return 1;
}

}  // namespace

extern "C" {

// Fills in the texts and fixed fields that describe the transition. The answer is 1 in every case,
// also for a null record or after an exception, which may leave the record partly filled.
int32_t __cdecl vxDLLGetEffInfo(ulead::TransitionInfo* info)
{
    try {
        if (info == nullptr)
            return 1;
        LoadText(102, info->category, sizeof(info->category));
        LoadText(101, info->name, sizeof(info->name));
        LoadText(103, info->description, sizeof(info->description));
        info->field196 = 1;
        info->field200 = 0;
        info->field204 = 0;
        info->field208 = 0;
        info->field212 = 0x300;
        info->field216 = 0;
        info->field220 = 0;
        info->field248 = 0;
        info->field260 = 0x10000;
        info->field264 = 40;
    } catch (...) {
    }
    return 1;
}

// Runs one transition request: builds the host that fits the mode, runs the effect and writes the
// result back. The answer is 1 or kApplyFailed; the error code of the effect itself is not passed
// on.
int32_t __cdecl vxDLLApplyEffect(int32_t mode, void* record, int32_t fieldWord)
{
    MaskFloatingPointExceptions();
    ULeadHost* host = nullptr;
    int32_t answer = 1;
    try {
        if (record == nullptr || (mode != ulead::kApplySetup && mode != ulead::kApplyRender)) {
            BeepError();
            return kApplyFailed;
        }
        // The mode alone decides which layout the untyped record is read as, so it must match what
        // the caller passed.
        if (mode == ulead::kApplySetup)
            host = NewTransitionSetupHost(*static_cast<const ulead::TransitionSetupRecord*>(record), fieldWord);
        else
            host = NewTransitionRenderHost(*static_cast<const ulead::TransitionRenderRecord*>(record), fieldWord);
        const int16_t result = RunHostEffect(*host);
        // A set-up whose result is not 0 skips WriteBack and still answers 1, while the same
        // result in a render is a failure.
        if (mode == ulead::kApplyRender) {
            // A frame that did not render, or never reached the host's DIB, is not a finished one.
            if (result != 0 || !host->WriteBack())
                answer = kApplyFailed;
        } else if (result == 0 && !host->WriteBack()) {
            answer = kApplyFailed;  // saved in the editor, but the host's buffer did not take it
        }
    } catch (...) {
        // The alert may throw as well; the inner catch keeps that from leaving the export and lets
        // the answer be set.
        try {
            BeepError();
        } catch (...) {
        }
        answer = kApplyFailed;
    }
    // Reached after success and after a caught exception alike. The pointer is still null when
    // building the host failed, and deleting null does nothing.
    delete host;
    return answer;
}

int32_t __cdecl vxDLLGetDefault(int32_t* out)
{
    if (out != nullptr)
        *out = 0;
    return 1;
}

// Describes the filter to the host. It must report the about text's length here, because the later
// about request copies the text without being told a buffer size.
int32_t __cdecl vfExpress(ulead::FilterDescription* d)
{
    try {
        if (d == nullptr)
            return 1;
        d->interfaceVersion = 0x40000;
        LoadText(10, d->name, sizeof(d->name));
        CopyText(d->group, "Zelko FX");
        CopyText(d->groupMenu, "&Zelko FX");
        CopyText(d->category, "Special");
        CopyText(d->categoryMenu, "&Special");
        d->field276 = 0x10000;
        char about[256] = {};
        const int length = LoadStringA(GetResourceModule(), kAboutString, about, sizeof(about));
        // The terminator is counted: a text of 20 characters gives 21, a missing one gives 0.
        d->aboutLength = length > 0 ? length + 1 : 0;
        d->field284 = 5;
    } catch (...) {
    }
    return 1;
}

// Answers the host's questions about the filter: empty settings, a preview frame or the about
// text. Unknown requests and exceptions answer 0.
int32_t __cdecl vfGetInfo(int32_t, int32_t, int32_t request, void* record)
{
    MaskFloatingPointExceptions();
    try {
        switch (request) {
        case ulead::kInfoEmptySettings: {
            const ulead::ParamList* list = static_cast<const ulead::ParamList*>(record);
            if (list != nullptr && list->count > 0 && list->entries != nullptr) {
                // Every entry with a buffer is reset, whereas the preview and vfAction read the
                // first entry only.
                for (int32_t i = 0; i < list->count; ++i) {
                    if (list->entries[i].buffer != nullptr)
                        ULeadSettingsHolder::EmptyBlock(list->entries[i].buffer);
                }
            }
            return 1;
        }
        case ulead::kInfoPreview:
            return FilterPreview(static_cast<const ulead::FilterPreviewRecord*>(record));
        case ulead::kInfoAbout: {
            // The host sized the buffer from the length vfExpress gave.
            char about[256] = {};
            // The same resource and buffer size as in vfExpress, so the copy of length + 1 bytes
            // agrees with the length given there. Without a text the record stays untouched and
            // the answer is still 1.
            const int length = LoadStringA(GetResourceModule(), kAboutString, about, sizeof(about));
            if (record != nullptr && length > 0)
                std::memcpy(record, about, size_t(length) + 1);
            return 1;
        }
        default:
            return 0;
        }
    } catch (...) {
        return 0;
    }
}

// Runs one filter action, set-up or render, on a host built from the record. Success answers 1;
// failures are positive for a set-up and negative for a render.
int32_t __cdecl vfAction(int32_t, ulead::FilterActionRecord* r)
{
    MaskFloatingPointExceptions();
    if (r == nullptr)
        return -1;
    const int32_t action = r->action;
    // These two actions need no work and are acknowledged without building a host.
    if (action == 1 || action == 3)
        return 1;
    if (action != ulead::kActionSetup && action != ulead::kActionRender)
        return 0;
    const bool setup = action == ulead::kActionSetup;
    // The answer when no result of the effect is available, or when its result could not be
    // written back.
    const int32_t failed = setup ? 2 : -1;
    ULeadHost* host = nullptr;
    int32_t answer = failed;
    try {
        // Settings are announced to the host only if notifyA is 0 and notifyB is not.
        ULeadCallBack* callback = new (std::nothrow)
            VFTCallBack(r->frameProc, r->context, r->currentFrame, r->notifyA == 0 && r->notifyB != 0);
        if (callback != nullptr) {
            host = new (std::nothrow)
                ULeadHost(setup ? ULeadHost::kSetupCall : ULeadHost::kRenderCall, true, r->fieldWord, 0.0f,
                          r->quality == 2 ? ULeadHost::kQualityDraft : ULeadHost::kQualityBest, r->parent, callback,
                          r->outputHeader, r->outputBits, FirstParamBuffer(r->params));
            if (host == nullptr)
                delete callback;
        }
        // Covers both failed allocations, that of the callback and that of the host.
        if (host == nullptr) {
            if (setup)
                BeepError();  // the out-of-memory alert with its sound
            return failed;
        }
        host->StoreDuration(r->frameCount);
        // A set-up starts at frame 0 because the callback adds r->currentFrame itself: with the
        // action at frame 100, the editor's frame 0 fetches the host's frame 100.
        host->SetCurrentFrameClamped(setup ? 0 : r->currentFrame);
        host->ReadSettingsBlock();
        if (!setup) {
            // Only a render brings its source in the record; a set-up gets its frames through the
            // callback.
            host->SetSource(0, UleadNewImageFromDib(host, r->sourceHeader, r->sourceBits));
            GiveOutputOfSourceSize(*host);
        }
        // A non-zero result keeps its size but takes the sign of the action: -50 becomes 50 for a
        // set-up and stays -50 for a render.
        const int16_t result = RunHostEffect(*host);
        // Settings that did not reach the host's buffer were not saved, whatever the editor said.
        if (result == 0)
            answer = host->WriteBack() ? 1 : failed;
        else
            answer = setup ? std::abs(int32_t(result)) : -std::abs(int32_t(result));
    } catch (...) {
        try {
            BeepError();
        } catch (...) {
        }
        answer = failed;
    }
    delete host;
    return answer;
}

}  // extern "C"
