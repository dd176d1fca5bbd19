/*
 * Loads a still picture from a file on demand and fits it to the host's frame. The size getters
 * and IsMissing call Update, which does nothing once a load has failed and otherwise takes one of
 * three routes: a single field, a scaled copy, or the file read straight into mImage. Each route
 * reads through LoadFile and clears mChanged only when it has finished. SetFile and SetAspectMode
 * set mChanged again, but only SetFile lifts a recorded failure.
 */
#include "engine/FileBasedMedia.h"
#include "base/Stream.h"
#include "base/EditorHost.h"
#include "engine/EffectContext.h"
#include "media/PictureFile.h"

namespace {

// The pixel size of the host's frame bounds.
void GetHostFrameSize(Host* host, int16_t& width, int16_t& height)
{
    Rect frame;
    host->GetFrameWorld()->GetBounds(&frame);
    width = int16_t(frame.right - frame.left);
    height = int16_t(frame.bottom - frame.top);
}

// float32 x truncated toward zero, kept inside the 16-bit coordinate range.
int16_t TruncateToCoordinate(float x)
{
    // Written as a negated test so that NaN, for which the comparison is false, ends here instead
    // of reaching the integer cast. 719.9 gives 719 and 40000 gives 32767.
    if (!(x > -32768.0f))
        return -32768;
    if (!(x < 32767.0f))
        return 32767;
    return int16_t(int32_t(x));
}

}  // namespace

FileBasedMedia::FileBasedMedia(EffectContext* context, const FileSpec& file, uint8_t typeByte)
    : FileBasedMedia(*ThrowIfNil(context), file, typeByte)
{
}

FileBasedMedia::FileBasedMedia(const ContextDependent& owner, uint8_t typeByte)
    : BaseMedia(owner, typeByte, kNoAlpha)
{
    GetHostFrameSize(GetHost(), mWidth, mHeight);
}

FileBasedMedia::FileBasedMedia(const ContextDependent& owner, const FileSpec& file, uint8_t typeByte)
    : BaseMedia(owner, typeByte, kNoAlpha), mFile(file)
{
    GetHostFrameSize(GetHost(), mWidth, mHeight);
}

// The failure flag goes along with the file, so a copy of an unreadable picture neither tries
// again nor repeats the alert.
FileBasedMedia::FileBasedMedia(const ContextDependent& owner, const FileBasedMedia& other)
    : BaseMedia(owner, other),
      mLoadFailed(other.mLoadFailed),
      mWidth(other.mWidth),
      mHeight(other.mHeight),
      mFile(other.mFile),
      mAspectMode(other.mAspectMode)
{
}

FileBasedMedia::~FileBasedMedia() = default;

BaseMedia* FileBasedMedia::Clone()
{
    return new FileBasedMedia(*this, *this);
}

bool FileBasedMedia::IsMissing()
{
    // An up-to-date image answers without touching the file; otherwise Update has to try the load
    // first to find out whether the file can be read.
    if (mChanged == 0 && mImage.HasPixels())
        return mLoadFailed != 0;
    Update(false);
    return mLoadFailed != 0;
}

Stream& FileBasedMedia::Read(Stream& stream)
{
    BaseMedia::Read(stream);
    if (stream.GetError() != noErr)
        return stream;
    StreamVersionGuard guard(stream, 5);
    if (!guard.CheckAccepted(this))
        return stream;
    FileSpec file = mFile;
    ReadFileSpec(stream, file);
    if (stream.GetError() != noErr)
        return stream;
    mFile = file;
    // Records before version 5 hold no aspect mode and get kNeverConform.
    int32_t aspect = kNeverConform;
    if (guard.GetVersion() == 5 && stream.ReadInt32(aspect) != noErr)
        return stream;
    mAspectMode = aspect;
    return stream;
}

Stream& FileBasedMedia::Write(Stream& stream)
{
    BaseMedia::Write(stream);
    if (stream.GetError() != noErr)
        return stream;
    stream.WriteInt16(5);
    WriteFileSpec(stream, mFile);
    stream.WriteInt32(mAspectMode);
    return stream;
}

int16_t FileBasedMedia::GetWidth()
{
    Update(false);
    return mWidth;
}

int16_t FileBasedMedia::GetHeight()
{
    Update(false);
    return mHeight;
}

bool FileBasedMedia::IsSameSource(BaseMedia* other)
{
    if (!BaseMedia::IsSameSource(other))
        return false;
    FileBasedMedia* file = dynamic_cast<FileBasedMedia*>(other);
    return file != nullptr && file->mFile == mFile && file->mAspectMode == mAspectMode;
}

void FileBasedMedia::Update(bool detectAlpha)
{
    if (!NeedsUpdate() || mLoadFailed != 0)
        return;
    if (GetHost()->IsFieldRendering()) {
        LoadField();
    } else if (NeedsResample()) {
        LoadScaled();
    } else if (LoadFile(mImage)) {
        mChanged = 0;
    }
    if (mImage.HasPixels()) {
        if (detectAlpha)
            DetectAlphaMode();
        ApplyAlphaMode();
    }
}

bool FileBasedMedia::NeedsResample()
{
    Host* host = GetHost();
    int16_t pixelWidth = 0, pixelHeight = 0;
    GetHostFrameSize(host, pixelWidth, pixelHeight);
    const float frameWidth = host->GetFrameWidth();
    const float frameHeight = host->GetFrameHeight();
    // The frame may be held in fewer pixels than its nominal size, such as 360 by 240 for 720 by
    // 480; the picture must then shrink with it.
    if (float(pixelWidth) != frameWidth || float(pixelHeight) != frameHeight)
        return true;
    // 0.75 is the height to width ratio of a 4:3 frame: 480 / 640 needs no conforming, 480 / 720
    // does.
    return mAspectMode == kConformToPixelAspect && frameHeight / frameWidth != 0.75f;
}

void FileBasedMedia::LoadScaled()
{
    PixWorld loaded;
    if (!LoadFile(loaded))
        return;
    Host* host = GetHost();
    Rect bounds;
    loaded.GetBounds(&bounds);
    int16_t pixelWidth = 0, pixelHeight = 0;
    GetHostFrameSize(host, pixelWidth, pixelHeight);
    const float frameWidth = host->GetFrameWidth();
    const float frameHeight = host->GetFrameHeight();
    const float scaleX = float(pixelWidth) / frameWidth;
    const float scaleY = float(pixelHeight) / frameHeight;
    // With a 720 by 480 frame held in 360 by 240 pixels, a 640 by 480 picture becomes 320 by 240;
    // conforming then multiplies the width by 0.75 / (480 / 720) = 1.125, giving 360.
    int16_t right = TruncateToCoordinate(scaleX * float(bounds.right));
    const int16_t bottom = TruncateToCoordinate(scaleY * float(bounds.bottom));
    if (mAspectMode == kConformToPixelAspect) {
        const float aspect = 0.75f / (frameHeight / frameWidth);
        right = TruncateToCoordinate(aspect * float(right));
    }
    if (!SetImageBounds(Rect{bounds.top, bounds.left, bottom, right}))
        return;
    mImage.StretchFrom(host, &loaded);
    mChanged = 0;
}

void FileBasedMedia::LoadField()
{
    PixWorld loaded;
    if (!LoadFile(loaded))
        return;
    Host* host = GetHost();
    Rect target;
    loaded.GetBounds(&target);
    // A field has half the rows: 480 give 240, and 481 also give 240.
    target.bottom = int16_t(target.bottom / 2);
    const bool secondField = host->IsSecondField();
    if (mAspectMode == kNeverConform) {
        if (!SetImageBounds(target))
            return;
        loaded.CopyField(mImage, secondField);
    } else {
        // The resampler changes only the width, so the field is first taken out at its full width
        // into a temporary image that already has the final height.
        PixWorld field(&target);
        if (!field.HasPixels()) {
            ShowOutOfMemoryAlert();
            return;
        }
        loaded.CopyField(field, secondField);
        const float frameWidth = host->GetFrameWidth();
        const float frameHeight = host->GetFrameHeight();
        const float aspect = 0.75f / (frameHeight / frameWidth);
        target.right = TruncateToCoordinate(aspect * float(target.right));
        if (!SetImageBounds(target))
            return;
        if (sAspectResampler == nullptr || !sAspectResampler(host, &field, &mImage)) {
            ShowOutOfMemoryAlert();
            return;
        }
    }
    mChanged = 0;
}

void FileBasedMedia::ReportLoadError(OSErr error, int16_t alertItem)
{
    // Running out of memory does not mark the file as bad, so a later Update may try again;
    // another error sets mLoadFailed, which stops Update until SetFile names a different file.
    if (error == memFullErr) {
        ShowOutOfMemoryAlert();
        return;
    }
    if (mLoadFailed != 0)
        return;
    mLoadFailed = 1;
    Str255 name;
    mFile.GetFileName(name);
    ShowAlertWithCaption(alertItem, name);
}

bool FileBasedMedia::LoadFile(PixWorld& into)
{
    PictureFile reader(mFile);
    if (!reader.IsOpen() || reader.Read(&into) != noErr) {
        ReportLoadError(reader.GetError(), 10);
        return false;
    }
    Rect bounds;
    into.GetBounds(&bounds);
    // This is the size of the picture in the file, before any scaling or field split, and it is
    // what GetWidth and GetHeight answer.
    mWidth = int16_t(bounds.right - bounds.left);
    mHeight = int16_t(bounds.bottom - bounds.top);
    return true;
}

void FileBasedMedia::GetName(Str255 out)
{
    mFile.GetFileName(out);
}

void FileBasedMedia::SetFile(const FileSpec& file)
{
    if (file != mFile) {
        mFile = file;
        mLoadFailed = 0;
        mChanged = 1;
    }
}

void FileBasedMedia::SetAspectMode(int32_t mode)
{
    if (mode != mAspectMode) {
        mAspectMode = mode;
        mChanged = 1;
    }
}
