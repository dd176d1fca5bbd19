/*
 * Copies a Media 100 extension block into members during construction and answers the host queries
 * from those copies. The API level acts as the feature switch: 0x400 with a signed block passes
 * both the 0x300 and 0x310 thresholds, 0x202 without one passes neither. The host's callbacks are
 * kept as pointers and tested for null before they are called.
 */
#include "hosts/M100Host.h"

M100Host::M100Host(int16_t sel, PrEffectRecord** record) : PremiereHost(sel, record, kHostKind, true)
{
    const PrEffectRecord* r = EffectRecord();
    ReadExtensionBlock(r != nullptr ? r->extension : nullptr);
}

M100Host::M100Host(int16_t sel, PrFilterRecord** record) : PremiereHost(sel, record, kHostKind, true)
{
    ReadExtensionBlock(nullptr);
}

M100Host::~M100Host() = default;

void M100Host::ReadExtensionBlock(const PrM100Block* block)
{
    // A first guess from the record's rate, which the block's own flag replaces when there is one.
    palFlag = recordRate == 25 ? 1 : 0;
    // Hosts without the block (or with a null pointer in its place) are the older interface.
    if (block != nullptr && block->signature == kPrM100Signature) {
        apiLevel = kSignedLevel;
        blockVersion = block->version;
        // These are this class's own members, which hide the fields of the same names in Host; the
        // base copies keep their values.
        frameHeight = block->height;
        frameWidth = block->width;
        // The level is always the signed one, so every field below is read.
        startTimeCode = block->startTimeCode;
        notifyProc = block->notify;
        draftFlag = block->draft;
        showFrameProc = block->showFrame;
        aspectA = block->aspectA;
        aspectB = block->aspectB;
        palFlag = block->pal;
        dropFrameFlag = block->dropFrame;
    } else {
        apiLevel = kUnsignedLevel;
        effectFrameProc = nullptr;
        filterFrameProc = nullptr;
    }
    // Set-up calls carry no field flags. For other calls a second-field flag becomes the
    // first-field flag, and the assignment drops every other bit of the word.
    if (IsSetupCall())
        recordFlags = 0;
    if ((recordFlags & prFlagField2) != 0)
        recordFlags = prFlagField1;
}

bool M100Host::HasVideoSpecs()
{
    return apiLevel >= 0x300;
}

float M100Host::GetPixelAspect()
{
    if (!HasPixelAspect() || aspectA == 0 || aspectB == 0)
        return 1.0f;
    // Converting before dividing keeps the fraction: terms A = 10 and B = 11 give 1.1, where
    // integer division would give 1.
    return float(aspectB) / float(aspectA);
}

bool M100Host::HasPixelAspect()
{
    return apiLevel >= 0x310;
}

bool M100Host::HasQualitySetting()
{
    return apiLevel >= 0x310;
}

bool M100Host::HasExtendedInfo()
{
    return apiLevel >= 0x310;
}

bool M100Host::GetVideoSpecs(int32_t* width, int32_t* height, float* rate)
{
    // The outputs are written only on success, so callers must test the result before using them.
    if (!HasVideoSpecs())
        return false;
    *width = frameWidth;
    *height = frameHeight;
    *rate = palFlag != 0 ? 25.0f : 29.97f;
    return true;
}

bool M100Host::IsDraftQuality()
{
    return draftFlag != 0;
}

bool M100Host::CanShowFrame()
{
    return showFrameProc != nullptr;
}

bool M100Host::HasTimeCode()
{
    return apiLevel >= 0x300;
}

bool M100Host::ShowFrame(PixWorld& frame)
{
    if (!CanShowFrame())
        return false;
    // The block's size is outside input: a size no world can have shows nothing.
    if (frameWidth <= 0 || frameHeight <= 0 || frameWidth > XGWorld::kMaxWidth)
        return false;
    // Rect runs top, left, bottom, right, hence height before width.
    const Rect bounds = {0, 0, frameHeight, frameWidth};
    PixWorld shown(&bounds);
    if (!shown.HasPixels())
        return false;
    shown.StretchFrom(this, &frame);
    PrFrameBufferRecord record;
    DescribeWorld(shown, record);
    // The callback takes a pointer to a pointer. The record and its pixels are locals of this
    // method, so they last only until it returns.
    PrFrameBufferRecord* master = &record;
    showFrameProc(&master, privateData);
    return true;
}

uint8_t M100Host::GetTimeCodeFormat()
{
    // PAL is tested first, so a drop-frame flag has no effect there.
    if (palFlag != 0)
        return 0;
    return dropFrameFlag != 0 ? 2 : 1;
}

int32_t M100Host::GetStartTimeCode()
{
    return HasTimeCode() ? startTimeCode : 0;
}

void M100Host::BeginModal()
{
    EditorHost::BeginModal();
}

void M100Host::EndModal()
{
    EditorHost::EndModal();
}

void M100Host::CallHostNotification()
{
    if (HasNotificationCallback())
        notifyProc();
}
