/*
 * Presents one Razor call to the engine as a host: settings, frame numbers, source images, output
 * and monitor. The constructor does the work that can fail, copying the settings and, for a render
 * call, wrapping the record's buffers after IsRenderable has passed them. The accessors then read
 * from those members or straight from the record, which must therefore outlive the object.
 * Fetching frames and showing them go back to the host through a callback in the record and
 * through exports of its module. Two process-wide mutexes serve rendering and display separately.
 */
#include "hosts/Razor4Host.h"

#include "port/LException.h"
#include "hosts/RazorStrings.h"
#include "port/StringHelpers.h"
#include "port/XSync.h"

#include <algorithm>
#include <cstring>

namespace {

// Made when the engine is loaded, destroyed at unload.
XSyncMutex gRenderMutex;
XSyncMutex gDisplayMutex;
// RenderMutex hands out whatever this points to, so a replacement affects locks taken after the
// swap.
XSyncObj* gRenderMutexInUse = &gRenderMutex;

// Answers null when the module lacks the export, which callers must test before calling.
template <typename Proc>
Proc HostExport(HMODULE module, const char* name)
{
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Keeps the low 16 bits as a signed number: 66256 (65536 + 720) gives 720, while 40000 gives
// -25536, which UsableSize then turns down.
int16_t Low16(int32_t value)
{
    return int16_t(value & 0xFFFF);
}

bool UsableSize(int16_t width, int16_t height)
{
    return width > 0 && width <= XGWorld::kMaxWidth && height > 0;
}

// Describes an image of four bytes a pixel: 720 by 480 gives an imageSize of 1382400. Fields not
// set here keep their values, so callers clear the record first.
void FillFormat(razor4::FormatRecord& format, int32_t width, int32_t height)
{
    format.size = int32_t(sizeof(razor4::FormatRecord));
    format.width = width;
    format.height = height;
    std::memcpy(format.formatId, razor4::kFormatId, sizeof(razor4::kFormatId));
    format.imageSize = width * 4 * height;
}

}  // namespace

XSyncObj* Razor4Host::RenderMutex()
{
    return gRenderMutexInUse;
}

XSyncObj* Razor4Host::DisplayMutex()
{
    return &gDisplayMutex;
}

XSyncObj* Razor4Host::ReplaceRenderMutexForTest(XSyncObj* mutex)
{
    XSyncObj* previous = gRenderMutexInUse;
    // Null puts the built-in mutex back; passing the returned pointer restores the one used
    // before.
    gRenderMutexInUse = mutex != nullptr ? mutex : &gRenderMutex;
    return previous;
}

bool Razor4Host::IsRenderable(const razor4::ParamRecord* r)
{
    if (r == nullptr || r->output == nullptr || !UsableSize(Low16(r->outputWidth), Low16(r->outputHeight)))
        return false;
    if (r->sourceCount > razor4::kMaxSources)
        return false;
    // A null source needs no format, because the constructor makes a blank image for it. A source
    // with pixels needs a format whose size, cut to 16 bits, is usable.
    for (int32_t i = 0; i < r->sourceCount; ++i) {
        if (r->sources[i] == nullptr)
            continue;
        if (r->sourceFormats == nullptr)
            return false;
        const razor4::FormatRecord& format = r->sourceFormats[i];
        if (!UsableSize(Low16(format.width), Low16(format.height)))
            return false;
    }
    return true;
}

Razor4Host::Razor4Host(CallKind call, razor4::FormatRecord* effectInstance, int32_t callKindArgument,
                       razor4::ParamRecord* paramRecord, uint8_t renderField)
    : EditorHost(kHostKind),
      callKind(call),
      sourceCount(0),
      field(renderField),
      settingsHandle(nullptr),
      instance(effectInstance),
      kind(callKindArgument),
      record(paramRecord)
{
    // Larger counts are cut to kMaxSources. With no record, or a count below 1, the kind decides:
    // one source for kind 2, otherwise two.
    if (record != nullptr && record->sourceCount >= 1)
        sourceCount = int16_t(std::min(record->sourceCount, razor4::kMaxSources));
    else
        sourceCount = kind == 2 ? 1 : 2;

    try {
        // The engine works on its own copy of the settings, so edits reach the record only if the
        // caller copies them back. Without stored settings the handle stays null.
        if (record != nullptr && record->settingsCopySize > 0 && record->settingsCopy != nullptr) {
            settingsHandle = NewMemHandle(record->settingsCopySize);
            if (settingsHandle == nullptr || settingsHandle->data == nullptr)
                throw LException(memFullErr);
            std::memcpy(settingsHandle->data, record->settingsCopy, size_t(record->settingsCopySize));
        }
        if (record != nullptr) {
            StoreDuration(record->frameCount);
            SetCurrentFrameClamped(record->currentFrame);
        }
        if (callKind == kRenderCall) {
            if (!IsRenderable(record))
                throw LException(paramErr);
            const int16_t width = Low16(record->outputWidth);
            const int16_t height = Low16(record->outputHeight);
            PixWorld view(width, -int(height), record->output, field);
            output = view;
            // Room is reserved up front so that push_back cannot throw between creating an image
            // and storing its pointer, which would leak the image.
            sources.reserve(size_t(sourceCount));
            for (int16_t i = 0; i < sourceCount; ++i) {
                if (record->sources[i] == nullptr) {
                    // A source without pixels: a blank image of the output size.
                    const Rect bounds = {0, 0, height, width};
                    PixWorld* blank = new PixWorld(&bounds);
                    // Stored before the pixel check, so the catch block also deletes a blank image
                    // that got no memory.
                    sources.push_back(blank);
                    if (!blank->HasPixels())
                        throw LException(memFullErr);
                } else {
                    const razor4::FormatRecord& format = record->sourceFormats[i];
                    sources.push_back(new PixWorld(Low16(format.width), -int(Low16(format.height)),
                                                   record->sources[i], field));
                }
            }
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the raw pointers
        // are released here before the exception goes on.
        for (PixWorld* image : sources)
            delete image;
        sources.clear();
        if (settingsHandle != nullptr)
            DisposeMemHandle(settingsHandle);
        throw;
    }
}

Razor4Host::~Razor4Host()
{
    for (PixWorld* image : sources)
        delete image;
    sources.clear();
    if (settingsHandle != nullptr)
        DisposeMemHandle(settingsHandle);
    settingsHandle = nullptr;
}

void Razor4Host::GetSourceFrame(int16_t source, PixWorld& out)
{
    if (callKind != kRenderCall || sources.empty())
        return;
    // Out-of-range numbers go to the nearest source: with two sources, 5 reads source 1 and -3
    // reads source 0.
    const int16_t n = std::max<int16_t>(std::min<int16_t>(source, int16_t(sources.size() - 1)), 0);
    out = *sources[size_t(n)];
}

void Razor4Host::GetOutputFrame(PixWorld& out)
{
    out = output;
}

bool Razor4Host::CanFetchFrames()
{
    return record != nullptr && record->fetchFrame != nullptr;
}

bool Razor4Host::GetVideoSpecs(int32_t* width, int32_t* height, float* rate)
{
    // Each result is optional, so a caller may pass null for what it does not need. Without a
    // record the answers are 640 by 480 and a rate made from 2997 over 100.
    if (width != nullptr)
        *width = record != nullptr ? Low16(record->outputWidth) : 640;
    if (height != nullptr)
        *height = record != nullptr ? Low16(record->outputHeight) : 480;
    if (rate != nullptr)
        *rate = record != nullptr ? RazorFrameRate(record->rateNumerator, record->rateDenominator)
                                  : RazorFrameRate(2997, 100);
    return true;
}

bool Razor4Host::IsDraftQuality()
{
    // Quality 499 is draft and 500 is not; without a record nothing is.
    return record != nullptr && record->quality < 500;
}

void Razor4Host::GetHostName(Str255 out)
{
    GetIndexedString(423, 3, out);
}

void Razor4Host::FetchFrameAt(int32_t frame, int16_t source, PixWorld& out)
{
    // Frames past the end become the last one: with 100 frames, 120 asks for 99. Negative numbers
    // are not raised here.
    frame = std::min(frame, GetFrameCount() - 1);
    source = std::max<int16_t>(std::min<int16_t>(source, int16_t(sourceCount - 1)), 0);
    if (!CanFetchFrames() || !out.HasPixels())
        return;
    razor4::FrameRequest request;
    std::memset(&request, 0, sizeof request);
    request.size = int32_t(sizeof request);
    request.source = source;
    // The host numbers frames from the start time code: frame 10 with a start of 3600 asks for
    // 3610.
    request.frame = int32_t(uint32_t(frame) + uint32_t(record->startTimeCode));
    request.zero = 0;
    request.pixels = out.pixels;
    request.byteCount = int32_t(out.rowBytes) * out.Height();
    if (instance != nullptr)
        request.format = *instance;
    else
        FillFormat(request.format, 0, 0);
    // The instance supplies the other format fields, but the size must be that of out, since the
    // host is given out's pixels to fill.
    request.format.width = out.Width();
    request.format.height = out.Height();
    request.format.imageSize = out.Width() * 4 * out.Height();
    record->fetchFrame(instance, kind, &request);
}

bool Razor4Host::CanShowFrame()
{
    if (record == nullptr || record->hostContext == nullptr || record->hostModule == nullptr)
        return false;
    // The playlist can only veto: if the export is absent or its query fails, the monitor counts
    // as free.
    auto getPlaylist = HostExport<razor4::GetPlaylistInfoProc>(record->hostModule, "AVFILE_GetPlaylistInfo");
    if (getPlaylist == nullptr)
        return true;
    razor4::PlaylistInfo info;
    std::memset(&info, 0, sizeof info);
    info.size = int32_t(sizeof info);
    if (getPlaylist(record->hostContext, &info) == 0)
        return true;
    // Read before the release call, which hands the playlist data back to the host.
    const bool busy = info.busy == 1;
    auto release = HostExport<razor4::ReleaseFormatsProc>(record->hostModule, "AVFILE_ReleaseFormatsFromGetPlaylistInfo");
    if (release != nullptr)
        release(record->hostContext, &info);
    return !busy;
}

bool Razor4Host::ShowFrame(PixWorld& frame)
{
    if (!CanShowFrame())
        return false;
    auto display = HostExport<razor4::DisplayImageProc>(record->hostModule, "AVFILE_DisplayImageFromBuffer");
    if (display == nullptr)
        return false;
    // Taken before the image is built and held until the host's display call returns, so frames
    // are shown one at a time.
    XSyncLock lock(DisplayMutex(), INFINITE);
    if (!lock.acquired)
        return false;
    int32_t width = 0, height = 0;
    float rate = 0;
    if (!GetVideoSpecs(&width, &height, &rate) || !UsableSize(int16_t(width), int16_t(height)))
        return false;
    const Rect bounds = {0, 0, int16_t(height), int16_t(width)};
    // This local image is freed on return, so its pixels are valid for the host only during the
    // display call.
    PixWorld shown(&bounds);
    if (!shown.HasPixels())
        return false;
    shown.StretchFrom(this, &frame);
    razor4::DisplayBlock block;
    std::memset(&block, 0, sizeof block);
    block.size = int32_t(sizeof block);
    block.pixels = shown.pixels;
    FillFormat(block.format, width, height);
    return display(record->hostContext, &block) != 0;
}

int32_t Razor4Host::GetStartTimeCode()
{
    return record != nullptr ? record->startTimeCode : 0;
}

HWND Razor4Host::GetParentWindow()
{
    HWND window = record != nullptr ? record->window : nullptr;
    // The host's top-level window owns the editor.
    for (int depth = 0; window != nullptr && depth < 256; ++depth) {
        // Climbs until a window has no parent; the depth limit ends the walk after 256 steps.
        HWND parent = GetParent(window);
        if (parent == nullptr)
            break;
        window = parent;
    }
    return window;
}
