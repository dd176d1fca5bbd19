// How a MediaStudio host hands the editor frames at other times and takes new settings: the plain
// callback of render calls (no frames), the transition set-up's (VFXCallBack) and the filter
// action's (VFTCallBack), each over the frame function of the host record.
#pragma once
#include "sdk/ulead/UleadPlugin.h"

#include <cstdint>

class PixWorld;
class ULeadHost;

class ULeadCallBack {
public:
    virtual ~ULeadCallBack();
    virtual bool IsAvailable();
    virtual bool NotifiesSettings();
    // Fills image with the host's source at the frame; 0 when done or when nothing was fetched.
    virtual int16_t GetFrame(ULeadHost& host, int32_t frame, int16_t source, PixWorld& image);
    // Hands the host the buffer holding the new settings block; 0 when taken.
    virtual int16_t NotifySettings(void* buffer);
};

class VFXCallBack : public ULeadCallBack {
public:
    VFXCallBack(ulead::TransitionFrameProc proc, int32_t context, bool directOrder)
        : frameProc(proc), context(context), directOrder(directOrder)
    {
    }
    bool IsAvailable() override { return true; }
    int16_t GetFrame(ULeadHost& host, int32_t frame, int16_t source, PixWorld& image) override;

private:
    ulead::TransitionFrameProc frameProc;
    int32_t context;
    bool directOrder;  // the host's source 0 is the effect's source 0
};

class VFTCallBack : public ULeadCallBack {
public:
    VFTCallBack(ulead::FilterFrameProc proc, int32_t context, int32_t frameOffset, bool notify)
        : frameProc(proc), context(context), frameOffset(frameOffset), notify(notify)
    {
    }
    bool IsAvailable() override { return true; }
    bool NotifiesSettings() override { return notify; }
    int16_t GetFrame(ULeadHost& host, int32_t frame, int16_t source, PixWorld& image) override;
    int16_t NotifySettings(void* buffer) override;

private:
    ulead::FilterFrameProc frameProc;
    int32_t context;
    int32_t frameOffset;  // the current frame of the action: the host counts from the clip's start
    bool notify;
};
