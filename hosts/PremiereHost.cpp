/*
 * Turns one effect, filter or query record into the services the engine asks for. Each constructor
 * copies what it needs and ends in Finish, which sets length and position, settles where the
 * settings live and finds a parent window. With handle services the engine edits its own copy, and
 * ExportSettings writes it back when the editor closes on a save or, if still pending, in the
 * destructor; without them only an engine-made handle is read and new settings stay here. Frames
 * are wrapped in place by WrapFrameRecord, and DescribeWorld goes the other way for the frame
 * callbacks.
 */
#include "hosts/PremiereHost.h"

#include "port/LException.h"
#include "hosts/HostDetection.h"
#include "port/StringHelpers.h"

#include <cstring>

namespace {

const int16_t kHostNameList = 423;
const int32_t kRowBytesMask = 0x3FFF;

// Without the host's handle services nothing tells the size of a host's handle: only a handle the
// engine made itself can be read in place. A host's handle is four bytes, its master pointer, so
// the question is answered without reading through it.
bool IsEngineHandle(Handle h)
{
    // IsOwnMemHandle has to come first: the tests after it read fields that a host's four-byte
    // handle does not have.
    return IsOwnMemHandle(h) && h->data != nullptr && h->resource == nullptr && h->memory != nullptr;
}

}  // namespace

void HostHandleProcs::Resolve()
{
    FARPROC procs[4] = {GetHostProcByStringId(kNewHandleString), GetHostProcByStringId(kDisposeHandleString),
                        GetHostProcByStringId(kGetHandleSizeString), GetHostProcByStringId(kSetHandleSizeString)};
    for (FARPROC p : procs) {
        if (p == nullptr)
            return;
    }
    // The four are set together because IsResolved looks at newHandle alone.
    newHandle = HostProcAs<PrNewHandleProc>(procs[0]);
    disposeHandle = HostProcAs<PrDisposeHandleProc>(procs[1]);
    getHandleSize = HostProcAs<PrGetHandleSizeProc>(procs[2]);
    setHandleSize = HostProcAs<PrSetHandleSizeProc>(procs[3]);
}

void HostHandleProcs::Reset()
{
    newHandle = nullptr;
    disposeHandle = nullptr;
    getHandleSize = nullptr;
    setHandleSize = nullptr;
}

PremiereHost::PremiereHost(int16_t sel, PrEffectRecord** record, int32_t kind, bool import)
    : EditorHost(kind), selector(sel), sourceCount(2), recordKind(kEffectRecord)
{
    effectRecord = record != nullptr ? *record : nullptr;
    int32_t total = 0, part = 0;
    if (PrEffectRecord* r = effectRecord) {
        hostSettingsField = &r->settings;
        source1Frame = r->source1;
        source2Frame = r->source2;
        destinationFrame = r->destination;
        privateData = r->privateData;
        effectFrameProc = r->frameProc;
        recordFlags = r->flags;
        recordRate = r->rate;
        total = r->total;
        part = r->part;
    }
    Finish(import, total, part);
}

PremiereHost::PremiereHost(int16_t sel, PrFilterRecord** record, int32_t kind, bool import)
    : EditorHost(kind), selector(sel), sourceCount(1), recordKind(kFilterRecord)
{
    filterRecord = record != nullptr ? *record : nullptr;
    int32_t total = 0, part = 0;
    if (PrFilterRecord* r = filterRecord) {
        // The packed fields are read as they lie, unaligned.
        hostSettingsField = &r->settings;
        source1Frame = r->source;
        destinationFrame = r->destination;
        privateData = r->privateData;
        filterFrameProc = r->frameProc;
        recordFlags = r->flags;
        recordRate = r->rate;
        total = r->total;
        part = r->part;
    }
    Finish(import, total, part);
}

PremiereHost::PremiereHost(PrHandle* querySettings, int32_t kind, bool import)
    : EditorHost(kind), selector(prSelectorSetup), sourceCount(99), recordKind(kQueryRecord)
{
    hostSettingsField = querySettings;
    Finish(import, 1, 0);
}

void PremiereHost::Finish(bool import, int32_t total, int32_t part)
{
    StoreDuration(total);
    SetCurrentFrameClamped(part);
    // settingsHandle first takes the host's handle as it is. ImportSettings then keeps it, drops
    // it or replaces it with a copy, so it must run after this assignment.
    if (hostSettingsField != nullptr)
        settingsHandle = reinterpret_cast<Handle>(*hostSettingsField);
    ImportSettings(import);
    FindParentWindow();
}

void PremiereHost::ImportSettings(bool import)
{
    if (import && LoadHostHelperLibrary(kHostLibraryString))
        handleProcs.Resolve();
    if (!handleProcs.IsResolved()) {
        // Used in place: only when the engine can tell its size.
        if (settingsHandle != nullptr && !IsEngineHandle(settingsHandle))
            settingsHandle = nullptr;
        return;
    }
    settingsHandle = nullptr;
    PrHandle hostHandle = hostSettingsField != nullptr ? *hostSettingsField : nullptr;
    if (hostHandle == nullptr)
        return;
    int32_t size = handleProcs.getHandleSize(hostHandle);
    // A negative size or an empty master pointer counts as no bytes, so the engine gets an empty
    // handle rather than null.
    if (size < 0 || *hostHandle == nullptr)
        size = 0;
    Handle copy = NewMemHandle(size);
    if (copy == nullptr || MemError() != noErr || (size > 0 && copy->data == nullptr)) {
        // This runs inside a constructor, so ~PremiereHost would not free the copy after the
        // throw.
        DisposeMemHandle(copy);
        throw LException(memFullErr);
    }
    if (size > 0)
        std::memcpy(copy->data, *hostHandle, size_t(size));
    settingsHandle = copy;
}

// Tries the host's main window, then the thread's active window, and moves on to its last active
// popup. The result can be null.
void PremiereHost::FindParentWindow()
{
    HWND window = nullptr;
    if (IsHostHelperLoaded()) {
        if (auto mainWindow = HostProcAs<PrGetMainWindowProc>(GetHostProcByStringId(kGetMainWindowString)))
            window = mainWindow();
    }
    if (window == nullptr)
        window = GetActiveWindow();
    if (window != nullptr)
        window = GetLastActivePopup(window);
    parentWindow = window;
}

PremiereHost::~PremiereHost()
{
    // Resolved services mean settingsHandle is the engine's to free; otherwise it may be the
    // record's own handle and is left alone. The export comes first because it needs both the copy
    // and the services.
    if (handleProcs.IsResolved()) {
        if (settingsTouched != 0)
            ExportSettings();
        DisposeMemHandle(settingsHandle);
        settingsHandle = nullptr;
        settingsTouched = 0;
        handleProcs.Reset();
    }
    DisposeMemHandle(unsavedSettings);
}

bool PremiereHost::ExportSettings()
{
    if (!handleProcs.IsResolved() || settingsTouched == 0)
        return true;
    // Cleared before the attempt, so the destructor neither repeats a finished export nor retries
    // a failed one.
    settingsTouched = 0;
    if (settingsHandle == nullptr || hostSettingsField == nullptr)
        return false;
    const int32_t n = GetMemHandleSize(settingsHandle);
    // Empty settings still ask for a one-byte handle: 0 asks for 1, 120 asks for 120. Nothing is
    // copied for 0.
    const int32_t wanted = n == 0 ? 1 : n;
    PrHandle& field = *hostSettingsField;
    if (field == nullptr)
        field = handleProcs.newHandle(wanted);
    else
        handleProcs.setHandleSize(field, wanted);
    // A handle that did not grow keeps what it held: no copy, no error.
    if (field == nullptr || handleProcs.getHandleSize(field) < n || (n > 0 && *field == nullptr))
        return false;
    if (n > 0)
        std::memcpy(*field, settingsHandle->data, size_t(n));
    return true;
}

bool PremiereHost::WrapFrameRecord(PrFrameBufferHandle frame, PixWorld& out)
{
    if (frame == nullptr || *frame == nullptr)
        return false;
    const PrFrameBufferRecord& r = **frame;
    // Widening before the subtraction keeps extreme edges from overflowing. Top 0 and bottom 480
    // give -480, rows stored bottom-up; top 480 and bottom 0 give 480.
    const int64_t width = int64_t(r.right) - r.left;
    const int64_t height = int64_t(r.top) - r.bottom;  // negative: rows stored bottom-up
    // The mask keeps 14 bits, at most 16383 bytes a row. At four bytes a pixel the check below
    // therefore refuses frames wider than 4095.
    const int32_t rowBytes = r.rowBytes & kRowBytesMask;
    if (r.baseAddr == nullptr || width <= 0 || width > XGWorld::kMaxWidth || height == 0 || height < -0x7FFF ||
        height > 0x7FFF || int64_t(rowBytes) < width * 4)
        return false;
    out.SetPixels(int(width), int(height), rowBytes, r.baseAddr);
    return true;
}

void PremiereHost::DescribeWorld(const PixWorld& world, PrFrameBufferRecord& record)
{
    std::memset(&record, 0, sizeof record);
    Rect bounds;
    world.GetBounds(&bounds);
    record.left = bounds.left;
    record.right = bounds.right;
    // Rows top-down are described with top and bottom exchanged, so the record's height is positive.
    record.top = world.bottomUp != 0 ? bounds.top : bounds.bottom;
    record.bottom = world.bottomUp != 0 ? bounds.bottom : bounds.top;
    record.rowBytes = world.rowBytes;
    record.bitsPerPixel = 32;
    record.baseAddr = world.pixels;
}

void PremiereHost::GetSourceFrame(int16_t source, PixWorld& out)
{
    if (source == 0) {
        WrapFrameRecord(source1Frame, out);
    } else if (source == 1) {
        WrapFrameRecord(source2Frame, out);
    } else if (source >= 2 && source < sourceCount) {
        // out takes the destination's bounds first because FetchFrameAt builds the host's buffer
        // record from it.
        PixWorld destination;
        if (WrapFrameRecord(destinationFrame, destination)) {
            const PrFrameBufferRecord& d = **destinationFrame;
            out.SetBounds(Rect{int16_t(d.top), int16_t(d.left), int16_t(d.bottom), int16_t(d.right)});
        }
        FetchFrameAt(currentFrame, source, out);
    }
}

int16_t PremiereHost::GetSourceCount()
{
    return sourceCount;
}

void PremiereHost::GetOutputFrame(PixWorld& out)
{
    if (!WrapFrameRecord(destinationFrame, out))
        out = PixWorld();
}

bool PremiereHost::IsFieldRendering()
{
    return (recordFlags & (prFlagField1 | prFlagField2)) != 0;
}

bool PremiereHost::CanFetchFrames()
{
    return (recordKind == kEffectRecord && effectFrameProc != nullptr) ||
           (recordKind == kFilterRecord && filterFrameProc != nullptr);
}

void PremiereHost::GetHostName(Str255 out)
{
    GetIndexedString(kHostNameList, 1, out, 255);
}

void PremiereHost::FetchFrameAt(int32_t frame, int16_t source, PixWorld& out)
{
    if (!CanFetchFrames())
        return;
    // Too high a request is clamped to the last one: input 1 of a filter becomes 0, frame 30 of 30
    // becomes 29.
    if (source >= sourceCount)
        source = int16_t(sourceCount - 1);
    if (frame >= frameCount)
        frame = frameCount - 1;
    PrFrameBufferRecord record;
    DescribeWorld(out, record);
    // The callback takes the address of a handle, so both pointer levels are built on the stack.
    // The host can put its own handle in buffer; whatever buffer refers to afterwards is wrapped.
    PrFrameBufferRecord* master = &record;
    PrFrameBufferHandle buffer = &master;
    PrRect area = {record.left, record.top, record.right, record.bottom};
    if (recordKind == kEffectRecord)
        CallFrameCallback(frame, source, &buffer, &area);
    else
        CallFrameCallback2(frame, &buffer, &area);
    if (buffer != nullptr && *buffer != nullptr)
        WrapFrameRecord(buffer, out);
}

int32_t PremiereHost::CallFrameCallback(int32_t frame, int16_t source, PrFrameBufferHandle* buffer, PrRect* area)
{
    try {
        return effectFrameProc(frame, source, buffer, area, privateData);
    } catch (...) {
        return -1;
    }
}

int32_t PremiereHost::CallFrameCallback2(int32_t frame, PrFrameBufferHandle* buffer, PrRect* area)
{
    try {
        return filterFrameProc(frame, buffer, area, privateData);
    } catch (...) {
        return -1;
    }
}

bool PremiereHost::ReverseFieldOrder()
{
    return false;
}

Handle* PremiereHost::GetSettingsHandleRef()
{
    // Asking for the reference marks the settings as changed, since the caller can then write
    // through it unseen.
    settingsTouched = 1;
    // A handle of the host's is never sized by the engine: without the host's services the new
    // blob stays with the engine.
    return handleProcs.IsResolved() ? &settingsHandle : &unsavedSettings;
}

Handle PremiereHost::GetSettingsHandle()
{
    return settingsHandle;
}

bool PremiereHost::IsSetupCall()
{
    return selector == prSelectorSetup;
}

bool PremiereHost::IsRenderCall()
{
    return selector == prSelectorExecute;
}

bool PremiereHost::IsIdleCall()
{
    return selector == prSelectorIdle;
}

bool PremiereHost::IsTransition()
{
    // A query record counts as a transition too.
    return recordKind != kFilterRecord;
}

bool PremiereHost::CanShowFrame()
{
    return false;
}

bool PremiereHost::ShowFrame(PixWorld&)
{
    return false;
}

HWND PremiereHost::GetParentWindow()
{
    return parentWindow;
}

void PremiereHost::BeginModal()
{
    EditorHost::BeginModal();
    // Redrawing stays off until EndModal, so each BeginModal needs its EndModal or the host window
    // stops painting.
    if (parentWindow != nullptr)
        SendMessageA(parentWindow, WM_SETREDRAW, FALSE, 0);
}

void PremiereHost::EndModal()
{
    EditorHost::EndModal();
    if (parentWindow != nullptr) {
        SendMessageA(parentWindow, WM_SETREDRAW, TRUE, 0);
        // Switching redraw back on paints nothing by itself, hence the invalidation.
        InvalidateRect(parentWindow, nullptr, TRUE);
    }
}

bool PremiereHost::CloseEditorAsking(EffectContext& effect, HWND owner)
{
    const bool closed = EditorHost::CloseEditorAsking(effect, owner);
    // ExportSettings also answers true without services, so IsResolved is tested as well;
    // otherwise settings that stayed with the engine would be reported as saved.
    if (resultWord == 0 && !(handleProcs.IsResolved() && ExportSettings()))
        resultWord = 1;
    return closed;
}

bool PremiereHost::CloseEditorSaving(EffectContext& effect, HWND owner)
{
    const bool closed = EditorHost::CloseEditorSaving(effect, owner);
    if (resultWord == 0 && !(handleProcs.IsResolved() && ExportSettings()))
        resultWord = 1;
    return closed;
}

void PremiereHost::CallHostNotification()
{
}

bool PremiereHost::IsRecordUsable()
{
    // Tested first, because a query host has no record pointers and would fail the next check.
    if (recordKind == kQueryRecord)
        return true;
    if (effectRecord == nullptr && filterRecord == nullptr)
        return false;
    // Only a render needs a destination; set-up is usable without one.
    if (IsRenderCall()) {
        PixWorld probe;
        return WrapFrameRecord(destinationFrame, probe);
    }
    return true;
}
