/*
 * Holds the plug-in state that outlives a single call and wraps it, per call, in a host object
 * that presents the caller's buffers as images. Rendering copies small source frames into the
 * state's caches, and FetchFrameAt later serves the editor from them, since a set-up call brings
 * no buffers. The frame size must be in the state before a host object is built, because the views
 * take their dimensions from it.
 */
#include "hosts/MCXHost.h"

#include "engine/EngineConstants.h"
#include "port/Resources.h"

#include <cstring>

namespace {

const int16_t kHostNameList = 423;
const int16_t kHostNameItem = 5;
// Only frames this small are kept for the editor.
const int kCacheMaxWidth = 400;
const int kCacheMaxHeight = 300;

bool SameBounds(const Rect& a, const Rect& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// A view over the host's top-down buffer; none without a buffer.
void ViewOver(PixWorld& image, void* pixels, int16_t width, int16_t height)
{
    if (pixels != nullptr)
        image = PixWorld(width, height, pixels, 0);
}

}  // namespace

MCXpressState::~MCXpressState()
{
    DisposeSettings();
    FreeHandedOutBlob();
}

void MCXpressState::DisposeSettings()
{
    if (settings != nullptr)
        DisposeMemHandle(settings);
    settings = nullptr;
}

// The block comes from GlobalAlloc in PI_GetUserData, so GlobalFree is its match. Nulling the
// pointer lets several exports call this without freeing twice.
void MCXpressState::FreeHandedOutBlob()
{
    if (handedOutBlob != nullptr)
        GlobalFree(static_cast<HGLOBAL>(handedOutBlob));
    handedOutBlob = nullptr;
}

// Capturing fills only empty caches, so frames of a new track are not picked up until this has
// run.
void MCXpressState::ClearCaches()
{
    cachedSource0.DisposePixels();
    cachedSource1.DisposePixels();
}

MCXpressState& TheMCXpressState()
{
    static MCXpressState state;
    return state;
}

MCXpressHost::MCXpressHost(MCXpressState& s, CallKind kind, void* s0, void* s1, void* out, HWND parent)
    : EditorHost(kHostKind), state(s), callKind(kind), parentWindow(parent)
{
    ViewOver(source0, s0, state.frameWidth, state.frameHeight);
    ViewOver(source1, s1, state.frameWidth, state.frameHeight);
    ViewOver(output, out, state.frameWidth, state.frameHeight);
}

MCXpressHost::~MCXpressHost() = default;

void MCXpressHost::GetSourceFrame(int16_t source, PixWorld& out)
{
    // Any other source number leaves the caller's image untouched.
    if (source == 0)
        out = source0;
    else if (source == 1)
        out = source1;
}

int16_t MCXpressHost::GetSourceCount()
{
    return state.context == 1 ? 1 : 2;
}

void MCXpressHost::GetOutputFrame(PixWorld& out)
{
    out = output;
}

bool MCXpressHost::IsFieldRendering()
{
    // Guards the division below. A frame more than twice as wide as high is taken for a single
    // field: 720 x 243 gives 2.96 and counts, 720 x 486 gives 1.48 and does not.
    if (state.frameHeight == 0)
        return false;
    return float(state.frameWidth) / float(state.frameHeight) > 2.0f;
}

bool MCXpressHost::CanFetchFrames()
{
    // The first cache is enough, as FetchFrameAt falls back to it when the second is empty.
    return state.cachedSource0.HasPixels();
}

void MCXpressHost::GetHostName(Str255 out)
{
    LoadIndexedString(out, kHostNameList, kHostNameItem);
}

// The requested time is ignored: the same cached still answers for every position. With nothing
// cached, the output is left as it was.
void MCXpressHost::FetchFrameAt(int32_t, int16_t source, PixWorld& out)
{
    if (!state.cachedSource0.HasPixels())
        return;
    if (!state.cachedSource1.HasPixels())
        source = 0;
    const PixWorld& cache = source == 0 ? state.cachedSource0 : state.cachedSource1;
    if (SameBounds(out.bounds, cache.bounds)) {
        cache.CopyInto(out);
        return;
    }
    out.FillRect(out.bounds, ColorTransparent);
    // Corner to corner at full opacity over opaque black, in the current render quality.
    out.StretchFrom(this, &cache);
}

bool MCXpressHost::ReverseFieldOrder()
{
    return state.reverseFieldOrder;
}

void MCXpressHost::CaptureSourceFrames()
{
    // The limits are inclusive, so 400 x 300 is kept and 401 x 300 is not.
    if (IsFieldRendering() || output.Width() > kCacheMaxWidth || output.Height() > kCacheMaxHeight)
        return;
    // SetBounds stands last so that a filled cache is never resized, and the copy runs only if it
    // succeeds.
    if (source0.HasPixels() && !state.cachedSource0.HasPixels() && state.cachedSource0.SetBounds(source0.bounds))
        source0.CopyInto(state.cachedSource0);
    if (state.context != 1 && source1.HasPixels() && !state.cachedSource1.HasPixels() &&
        state.cachedSource1.SetBounds(source1.bounds))
        source1.CopyInto(state.cachedSource1);
}
