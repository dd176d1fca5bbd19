#include "engine/HostMedia.h"
#include "engine/EngineConstants.h"
#include "base/Stream.h"
#include "base/EditorHost.h"
#include "engine/EffectContext.h"
#include "port/MemoryHandles.h"
#include "port/StringHelpers.h"

HostMedia::HostMedia(EffectContext* context, int16_t input, uint8_t alphaMode)
    : HostMedia(*ThrowIfNil(context), input, alphaMode)
{
}

HostMedia::HostMedia(const ContextDependent& owner, int16_t input, uint8_t alphaMode)
    : BaseMedia(owner, kHostInput, alphaMode)
{
    SetInputLimited(input);
}

HostMedia::HostMedia(const ContextDependent& owner, const HostMedia& other)
    : BaseMedia(owner, other), mInput(other.mInput)
{
}

HostMedia::~HostMedia() = default;

void HostMedia::SetInputLimited(int16_t input)
{
    // Compared unsigned: a negative input counts as beyond the last one.
    const uint16_t last = uint16_t(GetHost()->GetSourceCount() - 1);
    mInput = uint16_t(input) > last ? int16_t(last) : input;
}

BaseMedia* HostMedia::Clone()
{
    return new HostMedia(*this, *this);
}

bool HostMedia::IsStill()
{
    return GetHost()->AreSourcesStill();
}

uint8_t HostMedia::GetMediaType()
{
    return uint8_t(kHostInput + mInput);
}

Stream& HostMedia::Read(Stream& stream)
{
    BaseMedia::Read(stream);
    if (stream.GetError() != noErr)
        return stream;
    StreamVersionGuard guard(stream, 1);
    if (!guard.CheckAccepted(this))
        return stream;
    int16_t input = mInput;
    if (stream.ReadInt16(input) == noErr)
        SetInputLimited(input);
    return stream;
}

Stream& HostMedia::Write(Stream& stream)
{
    BaseMedia::Write(stream);
    if (stream.GetError() != noErr)
        return stream;
    stream.WriteInt16(1);
    stream.WriteInt16(mInput);
    return stream;
}

bool HostMedia::IsSameSource(BaseMedia* other)
{
    if (!BaseMedia::IsSameSource(other))
        return false;
    HostMedia* host = dynamic_cast<HostMedia*>(other);
    return host != nullptr && host->mInput == mInput;
}

bool HostMedia::NeedsUpdate()
{
    if (mChanged != 0 || !mImage.HasPixels())
        return true;
    return GetHost()->GetUserPrefs().previewImage == 2 && GetHost()->GetCurrentFrame() != mLastFetchFrame;
}

void HostMedia::Update(bool detectAlpha)
{
    if (!NeedsUpdate())
        return;
    EditorHost* host = GetEditorHost();
    if (!host->IsSetupCall()) {
        host->GetSourceFrame(mInput, mImage);
        mChanged = 0;
    } else {
        Rect frame;
        host->GetFrameWorld()->GetBounds(&frame);
        if (!SetImageBounds(frame))
            return;
        const UserPrefs& prefs = host->GetUserPrefs();
        if (prefs.previewQuality == 0)
            return;
        if (prefs.previewImage != 0 && host->CanFetchFrames())
            FetchHostFrame(*host, frame);
        else
            DrawProxyPicture();
        mChanged = 0;
        mLastFetchFrame = host->GetCurrentFrame();
    }
    if (mImage.HasPixels()) {
        if (detectAlpha)
            DetectAlphaMode();
        ApplyAlphaMode();
    }
}

void HostMedia::FetchHostFrame(EditorHost& host, const Rect& frame)
{
    host.FetchFrameAt(host.GetCurrentFrame(), mInput, mImage);
    Rect got;
    mImage.GetBounds(&got);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    if (!mImage.HasPixels() || (got.right - got.left == width && got.bottom - got.top == height))
        return;
    // A host may answer with its own frame rather than fill the one asked for; at a reduced
    // preview resolution that frame is larger than the engine's. Every render maps a source over
    // the engine's frame, so the whole of the host's frame is brought to that size.
    PixWorld fetched(mImage);  // not copied: the block, if the image held its own, moves with it
    fetched.ownsPixels = mImage.ownsPixels;
    mImage.ownsPixels = 0;
    mImage = PixWorld();
    if (!SetImageBounds(frame))
        return;
    Rect whole;
    mImage.GetBounds(&whole);
    mImage.FillRect(whole, ColorTransparent);
    mImage.StretchFrom(&host, &fetched);
}

void HostMedia::DrawProxyPicture()
{
    // Only the first two proxy pictures exist: later inputs show the last one there is, and with no
    // picture at all the image is opaque black.
    HBITMAP bitmap = nullptr;
    int id = kFirstProxyBitmap + mInput;
    if (id > kLastProxyBitmap)
        id = kLastProxyBitmap;
    for (; bitmap == nullptr && id >= kFirstProxyBitmap; --id)
        bitmap = LoadBitmapA(GetResourceModule(), MAKEINTRESOURCEA(id));
    if (bitmap == nullptr) {
        Rect bounds;
        mImage.GetBounds(&bounds);
        mImage.FillRect(bounds, ColorBlack);
        return;
    }
    try {
        mImage.CopyFromBitmap(bitmap);
    } catch (...) {
        DeleteObject(bitmap);
        throw;
    }
    DeleteObject(bitmap);
    mImage.SetAlpha(255);
}

void HostMedia::GetName(Str255 out)
{
    GetIndexedString(421, 5, out, 255);
    Str255 number;
    IntToPString(mInput + 1, number);
    AppendPString(out, number);
}
