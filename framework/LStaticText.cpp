/*
 * Text panes whose descriptor is their only content: the static text turns it into a number and
 * back, and the clock rewrites it from idle time when the minute changes.
 */
#include "framework/LStaticText.h"
#include "port/StringHelpers.h"
#include <cstdio>

LStaticText::LStaticText(const SPaneInfo& pane, ConstStr255Param text, int16_t textTraitsId, ClassIDT impId)
    : LControlPane(pane, impId, 0, text, textTraitsId, msg_Nothing, 0, 0, 0)
{
}

int32_t LStaticText::GetValue() const
{
    Str255 text = {0};
    GetDescriptor(text);
    int32_t value = 0;
    // Empty text skips the conversion and counts as 0.
    if (text[0] > 0)
        PStringToInt(text, &value);
    return value;
}

void LStaticText::SetValue(int32_t value)
{
    Str255 text;
    IntToPString(value, text);
    SetDescriptor(text);
}

LClock::LClock(LStream* stream) : LStaticText(stream)
{
    StartIdling();
}

void LClock::SpendTime(const EventRecord&)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    const uint32_t minute = uint32_t(now.wHour) * 60 + now.wMinute;
    // Minutes of the day run from 0 to 1439 (13:05 is 785), so the initial 0xFFFFFFFF matches none
    // and the first call shows the time.
    if (minute == mShownMinute)
        return;
    mShownMinute = minute;
    char text[16];
    std::snprintf(text, sizeof(text), "%02u:%02u", unsigned(now.wHour), unsigned(now.wMinute));
    Str255 descriptor;
    CopyCToPascal(descriptor, text);
    SetDescriptor(descriptor);
}
