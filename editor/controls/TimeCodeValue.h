// A whole number of frames and its time-code text, hours:minutes:seconds then frames, in one of
// three formats: 0 at 25 frames per second ("00:01:23.45"), 1 at 30 non-drop ("00:01:23:15"),
// 2 at 30 drop-frame ("00:01:00;02"). The format always comes from the host of the call.
#pragma once
#include "port/MacTypes.h"
#include <cstdint>

class TimeCodeValue {
public:
    enum : uint8_t { kFormat25 = 0, kFormat30 = 1, kFormat30Drop = 2 };

    TimeCodeValue() = default;
    explicit TimeCodeValue(int32_t frames) : frameCount(frames) {}
    // Both read the text the same way; only the order of the arguments differs.
    TimeCodeValue(uint8_t format, ConstStr255Param text);
    void SetFromText(ConstStr255Param text, uint8_t format);

    // The text of frameCount in a buffer shared by every call: use or copy it before the next.
    // Eleven characters below 100 hours; hours run past 24 and, from 100 on, take every digit
    // they need (such a text no longer reads back, as only the last eight digits count).
    StringPtr GetText(uint8_t format) const;
    // The four display fields; a negative count shows as its absolute value.
    void SplitFields(int32_t& hours, int32_t& minutes, int32_t& seconds, int32_t& frames, uint8_t format) const;

    // '.', ':' or ';' before the frames; a blank for any other format.
    static char FrameSeparator(uint8_t format);
    // Two decimal digits of a value from 0 to 99, then the trailing character unless it is a blank,
    // in a second shared buffer.
    static StringPtr TwoDigitText(int32_t value, char trailing);

    int32_t frameCount = 0;
};
