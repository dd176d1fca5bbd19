/*
 * Fetches source frames through the host's frame function and converts the DIB it answers with
 * into the caller's image. The base class does nothing and answers 0; the two derived classes each
 * speak their own protocol, one a sequence of available, get and done, the other a single request
 * that the host answers by replacing a pointer.
 */
#include "hosts/UleadCallBack.h"

#include "hosts/UleadDib.h"
#include "hosts/UleadHost.h"

ULeadCallBack::~ULeadCallBack() = default;

bool ULeadCallBack::IsAvailable()
{
    return false;
}

bool ULeadCallBack::NotifiesSettings()
{
    return false;
}

int16_t ULeadCallBack::GetFrame(ULeadHost&, int32_t, int16_t, PixWorld&)
{
    return 0;
}

int16_t ULeadCallBack::NotifySettings(void*)
{
    return 0;
}

int16_t VFXCallBack::GetFrame(ULeadHost& host, int32_t frame, int16_t source, PixWorld& image)
{
    if (frameProc == nullptr || frameProc(0, context, 0, ulead::kFrameOpAvailable) == 0)
        return 0;
    // In direct order source 0 asks for selector 0 and source 1 for 2; otherwise the two are
    // swapped.
    const bool first = (source == 0) == directOrder;
    const int32_t selector = first ? 0 : 2;
    const BITMAPINFOHEADER* dib =
        reinterpret_cast<const BITMAPINFOHEADER*>(frameProc(selector, context, frame, ulead::kFrameOpGet));
    int16_t answer = 0;
    if (dib != nullptr)
        answer = UleadDibToImage(&host, dib, UleadPackedDibBits(dib), &image);
    // Sent only after the pixels were converted, and also when the get answered null.
    frameProc(0, context, 0, ulead::kFrameOpDone);
    return answer;
}

int16_t VFTCallBack::GetFrame(ULeadHost& host, int32_t frame, int16_t, PixWorld& image)
{
    if (frameProc == nullptr)
        return memFullErr;
    BITMAPINFOHEADER request = {};
    request.biSize = sizeof(BITMAPINFOHEADER);
    request.biWidth = image.Width();
    request.biHeight = image.Height();
    request.biBitCount = 24;
    void* dib = &request;
    // With frameOffset 100, frame 5 asks for 105.
    if (frameProc(ulead::kFilterOpGetFrame, frame + frameOffset, &dib, context) != 1)
        return memFullErr;
    // The request carries no pixels: the host must have put its own DIB in its place.
    if (dib == nullptr || dib == &request)
        return memFullErr;
    const BITMAPINFOHEADER* header = static_cast<const BITMAPINFOHEADER*>(dib);
    return UleadDibToImage(&host, header, UleadPackedDibBits(header), &image);
}

int16_t VFTCallBack::NotifySettings(void* buffer)
{
    if (frameProc == nullptr)
        return memFullErr;
    ulead::ParamEntry entry = {0, buffer};
    ulead::ParamList list = {1, 0, 1, &entry, 0};
    // The list lives on this stack frame, so it is valid only during the call. Only a negative
    // answer counts as refused.
    return frameProc(ulead::kFilterOpNotifySettings, 0, &list, context) < 0 ? int16_t(memFullErr) : int16_t(0);
}
