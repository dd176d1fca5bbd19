/*
 * Presents one host request to the engine as a host object. For a render call the constructor
 * checks the record, lays views over its source and output buffers and marks a transition in the
 * flags; settings memory in the record is wrapped in a handle. The engine then takes frames,
 * quality and time code from the getters and reaches the settings through the handle. The
 * destructor stores whatever memory the handle ends up with in the record, so the record must
 * outlive this object.
 */
#include "hosts/RazorHost.h"

#include "port/LException.h"
#include "hosts/HostDetection.h"
#include "hosts/RazorStrings.h"
#include "port/StringHelpers.h"

#include <algorithm>

namespace {

// The frame buffers are bottom-up, width x 4 bytes a row.
void MakeView(PixWorld& image, void* pixels, int16_t width, int16_t height, uint8_t field)
{
    if (pixels == nullptr)
        return;  // a source without pixels stays empty
    // The negated height carries the row order, so a 480-line frame goes in as -480.
    PixWorld view(width, -int(height), pixels, field);
    image = view;
}

}  // namespace

RazorHost::RazorHost(int32_t kind, int32_t call, razor::EffectRecord* effectRecord, int16_t sources,
                     uint8_t renderField)
    : EditorHost(kind),
      callKind(call),
      record(effectRecord),
      sourceCount(sources),
      settingsHandle(nullptr),
      frameLookup(nullptr),
      frameLookupResolved(false),
      parentWindow(effectRecord != nullptr ? effectRecord->parentWindow : nullptr),
      field(renderField)
{
    if (callKind == kRenderCall) {
        // HeaderWidth and HeaderHeight follow frameHeader without a test of their own, so this
        // check must come first. Missing source buffers pass it.
        if (!IsRenderable(record))
            throw LException(paramErr);
        const int16_t width = HeaderWidth(record);
        const int16_t height = HeaderHeight(record);
        MakeView(source0, record->source0, width, height, field);
        MakeView(source1, record->source1, width, height, field);
        MakeView(output, record->output, width, height, field);
    }
    if (record != nullptr) {
        // No memory yet: the effect starts from its defaults and a saving set-up makes the block.
        if (record->settings != nullptr) {
            // A throw from the constructor skips the destructor, so after a failure
            // record->settings still has the value the host gave.
            settingsHandle = NewHandleFromGlobal(record->settings);
            if (settingsHandle == nullptr)
                throw LException(memFullErr);
        }
        StoreDuration(record->frameCount);
        SetCurrentFrameClamped(record->currentFrame);
        if (callKind == kRenderCall && IsTransition())
            record->flags |= razor::kFlagTransition;
    }
}

RazorHost::~RazorHost()
{
    if (settingsHandle != nullptr) {
        HGLOBAL memory = DetachGlobalFromHandle(settingsHandle);
        // The handle can also be filled through GetSettingsHandleRef, so there may be memory to
        // release even without a record.
        if (record != nullptr)
            record->settings = memory;
        else if (memory != nullptr)
            GlobalFree(memory);
        DisposeMemHandle(settingsHandle);
        settingsHandle = nullptr;
    }
}

int16_t RazorHost::HeaderWidth(const razor::EffectRecord* r)
{
    // Only two bytes are read: a 32-bit 65616 at this offset would count as 80.
    return *reinterpret_cast<const int16_t*>(reinterpret_cast<const uint8_t*>(r->frameHeader) + 4);
}

int16_t RazorHost::HeaderHeight(const razor::EffectRecord* r)
{
    return *reinterpret_cast<const int16_t*>(reinterpret_cast<const uint8_t*>(r->frameHeader) + 8);
}

bool RazorHost::IsRenderable(const razor::EffectRecord* r)
{
    if (r == nullptr || r->frameHeader == nullptr || r->output == nullptr)
        return false;
    const int16_t width = HeaderWidth(r);
    const int16_t height = HeaderHeight(r);
    return width > 0 && width <= XGWorld::kMaxWidth && height > 0;
}

void RazorHost::GetSourceFrame(int16_t source, PixWorld& out)
{
    // Out-of-range sources are clamped, not refused: with two sources, 5 gives source1 and -3
    // gives source0. A count of 0 still leaves 0 as the last index.
    const int16_t last = int16_t(std::max<int>(sourceCount - 1, 0));
    const int16_t n = std::max<int16_t>(std::min(source, last), 0);
    out = n == 0 ? source0 : source1;
}

void RazorHost::GetOutputFrame(PixWorld& out)
{
    out = output;
}

bool RazorHost::GetVideoSpecs(int32_t* width, int32_t* height, float* rate)
{
    if (!HasVideoSpecs())
        return false;
    if (width != nullptr)
        *width = record->videoWidth;
    if (height != nullptr)
        *height = record->videoHeight;
    if (rate != nullptr)
        *rate = RazorFrameRate(record->rateNumerator, record->rateDenominator);
    return true;
}

bool RazorHost::IsDraftQuality()
{
    // 500 is still draft, 501 is not.
    return record != nullptr && record->quality <= 500;
}

void RazorHost::GetHostName(Str255 out)
{
    GetIndexedString(423, 3, out);
}

int32_t RazorHost::GetStartTimeCode()
{
    return record != nullptr ? record->startTimeCode : 0;
}

void RazorHost::FetchFrameAt(int32_t frame, int16_t source, PixWorld& out)
{
    // Only the upper end is limited: with 30 frames, 45 becomes 29, while a negative frame passes
    // unchanged.
    frame = std::min(frame, GetFrameCount() - 1);
    source = std::max<int16_t>(std::min<int16_t>(source, int16_t(sourceCount - 1)), 0);
    if (!frameLookupResolved) {
        // Set before the search, so a failed lookup is remembered too and later calls return with
        // out untouched.
        frameLookupResolved = true;
        std::string name;
        if (LoadRazorString(kRazorCallbackLookupString, name))
            frameLookup = reinterpret_cast<razor::GetCallBackProcAddressProc>(
                reinterpret_cast<void*>(GetHostProcByName(name.c_str())));
    }
    if (frameLookup == nullptr)
        return;
    std::string procName;
    if (!LoadRazorString(kRazorFrameProcString, procName))
        return;
    razor::FrameProc frameProc = reinterpret_cast<razor::FrameProc>(frameLookup(procName.c_str()));
    if (frameProc == nullptr || !out.HasPixels())
        return;
    frameProc(frame, source, out.pixels, out.Width(), out.Height(), record != nullptr ? record->frameCookie : 0);
}
