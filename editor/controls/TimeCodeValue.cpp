#include "editor/controls/TimeCodeValue.h"

namespace {

enum Column { kTensOfHours, kHours, kTensOfMinutes, kMinutes, kTensOfSeconds, kSeconds, kTensOfFrames, kFrames };

// Frames that one unit of each digit stands for, tens of hours first. A drop-frame minute counts
// 1798 labels, ten minutes 17982 (the first minute of ten keeps all 1800) and an hour 107892, so
// reading text is one weighted sum in every format.
const int32_t kWeights[3][8] = {
    {900000, 90000, 15000, 1500, 250, 25, 10, 1},
    {1080000, 108000, 18000, 1800, 300, 30, 10, 1},
    {1078920, 107892, 17982, 1798, 300, 30, 10, 1},
};

// A format outside the three reads and splits as 30 frames per second, non-drop.
const int32_t* WeightsFor(uint8_t format)
{
    return kWeights[format <= TimeCodeValue::kFormat30Drop ? format : uint8_t(TimeCodeValue::kFormat30)];
}

unsigned char gText[256];
unsigned char gTwoDigits[4];

void Append(unsigned char* text, char c)
{
    if (text[0] < 255)
        text[++text[0]] = static_cast<unsigned char>(c);
}

void AppendField(unsigned char* text, int32_t value, char trailing)
{
    const StringPtr digits = TimeCodeValue::TwoDigitText(value, trailing);
    for (int i = 1; i <= digits[0]; ++i)
        Append(text, char(digits[i]));
}

}  // namespace

TimeCodeValue::TimeCodeValue(uint8_t format, ConstStr255Param text)
{
    SetFromText(text, format);
}

void TimeCodeValue::SetFromText(ConstStr255Param text, uint8_t format)
{
    // Digits are placed by their count from the right, not by the separators, and no field is
    // checked against its range: an oversized field simply carries into the next.
    const int32_t* weights = WeightsFor(format);
    frameCount = 0;
    int column = kFrames;
    for (int i = text[0]; i >= 1 && column >= kTensOfHours; --i) {
        const unsigned char c = text[i];
        if (c >= '0' && c <= '9')
            frameCount += (c - '0') * weights[column--];
    }
}

void TimeCodeValue::SplitFields(int32_t& hours, int32_t& minutes, int32_t& seconds, int32_t& frames,
                                uint8_t format) const
{
    const int32_t* w = WeightsFor(format);
    // The absolute value of the most negative count still fits once taken as unsigned.
    const uint32_t whole = frameCount < 0 ? 0u - uint32_t(frameCount) : uint32_t(frameCount);
    uint32_t t = whole;
    hours = int32_t(t / uint32_t(w[kHours]));
    t -= uint32_t(hours) * uint32_t(w[kHours]);
    const int32_t tens = int32_t(t / uint32_t(w[kTensOfMinutes]));
    t -= uint32_t(tens) * uint32_t(w[kTensOfMinutes]);
    const int32_t units = int32_t(t / uint32_t(w[kMinutes]));
    t -= uint32_t(units) * uint32_t(w[kMinutes]);
    minutes = tens * 10 + units;
    seconds = int32_t(t / uint32_t(w[kSeconds]));
    frames = int32_t(t) - seconds * w[kSeconds];
    // Drop-frame skips the labels ;00 and ;01 at the start of every minute but each tenth; a count
    // that lands on one of them belongs to the last second of the minute before. The quotient of
    // minutes reaches 10 for the last two frames of each ten-minute block, which this also mends.
    if (format == kFormat30Drop && whole > 1 && units != 0 && seconds == 0 && frames < 2) {
        frames += 28;
        seconds = 59;
        minutes -= 1;
    }
}

StringPtr TimeCodeValue::GetText(uint8_t format) const
{
    int32_t hours, minutes, seconds, frames;
    SplitFields(hours, minutes, seconds, frames, format);
    gText[0] = 0;
    if (hours >= 100) {
        char digits[12];
        int n = 0;
        for (int32_t h = hours; h > 0; h /= 10)
            digits[n++] = char('0' + h % 10);
        while (n > 0)
            Append(gText, digits[--n]);
        Append(gText, ':');
    } else {
        AppendField(gText, hours, ':');
    }
    AppendField(gText, minutes, ':');
    AppendField(gText, seconds, FrameSeparator(format));
    AppendField(gText, frames, ' ');
    return gText;
}

char TimeCodeValue::FrameSeparator(uint8_t format)
{
    switch (format) {
    case kFormat25:
        return '.';
    case kFormat30:
        return ':';
    case kFormat30Drop:
        return ';';
    default:
        return ' ';
    }
}

StringPtr TimeCodeValue::TwoDigitText(int32_t value, char trailing)
{
    gTwoDigits[0] = 2;
    gTwoDigits[1] = static_cast<unsigned char>('0' + value / 10);
    gTwoDigits[2] = static_cast<unsigned char>('0' + value % 10);
    if (trailing != ' ')
        gTwoDigits[++gTwoDigits[0]] = static_cast<unsigned char>(trailing);
    return gTwoDigits;
}
