// The test host as the editor sees it: a set-up call that takes the durations the editor gives it,
// with a settable frame rate, time-code format and start time code (a host that reports one), and
// an external monitor when a test connects a recorder.
#pragma once
#include "tests/support/MonitorRecorder.h"
#include "tests/support/TestHost.h"

class EditorTestHost : public TestHost {
public:
    EditorTestHost()
    {
        callKind = kSetupCall;
        acceptsDuration = true;
    }

    // frameRate > 0 replaces the preferences' rate.
    float GetFrameRate() override { return frameRate > 0.0f ? frameRate : TestHost::GetFrameRate(); }
    // timeCodeFormat 0 (25), 1 (30) or 2 (30 drop-frame); negative: from the frame rate.
    uint8_t GetTimeCodeFormat() override
    {
        return timeCodeFormat >= 0 ? uint8_t(timeCodeFormat) : TestHost::GetTimeCodeFormat();
    }
    bool HasTimeCode() override { return hasTimeCode; }
    int32_t GetStartTimeCode() override { return hasTimeCode ? startTimeCode : 0; }
    // With a monitor recorder the host has an external monitor, which keeps what it is shown.
    bool CanShowFrame() override { return monitor != nullptr ? monitor->connected : TestHost::CanShowFrame(); }
    bool ShowFrame(PixWorld& frame) override
    {
        return monitor != nullptr ? monitor->Record(frame) : TestHost::ShowFrame(frame);
    }

    float frameRate = 0.0f;
    int timeCodeFormat = -1;
    bool hasTimeCode = false;
    int32_t startTimeCode = 0;  // a frame count
    MonitorRecorder* monitor = nullptr;
};
