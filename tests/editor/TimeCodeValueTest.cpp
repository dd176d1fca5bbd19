#include "editor/controls/TimeCodeValue.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct PString {
    unsigned char bytes[256];
    explicit PString(const char* text)
    {
        const size_t n = std::strlen(text);
        bytes[0] = static_cast<unsigned char>(n);
        std::memcpy(bytes + 1, text, n);
    }
};

std::string Text(ConstStr255Param p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

std::string Shown(int32_t frames, uint8_t format)
{
    return Text(TimeCodeValue(frames).GetText(format));
}

int32_t Parsed(const char* text, uint8_t format)
{
    return TimeCodeValue(format, PString(text).bytes).frameCount;
}

// The drop-frame labels worked the usual way, apart from the weight table: add back the two
// labels skipped in every minute but each tenth, then count in plain 30 frames per second.
std::string DropFrameReference(int32_t frames)
{
    const int32_t blocks = frames / 17982, rest = frames % 17982;
    const int64_t n = frames + 18 * int64_t(blocks) + (rest > 1 ? 2 * ((rest - 2) / 1798) : 0);
    char text[32];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d;%02d", int(n / 108000), int(n / 1800 % 60),
                  int(n / 30 % 60), int(n % 30));
    return text;
}

}  // namespace

TEST(TimeCodeValue, CountsShowAsTheirLabels)
{
    const struct {
        uint8_t format;
        int32_t frames;
        const char* text;
    } cases[] = {
        {2, 0, "00:00:00;00"},
        {2, 1, "00:00:00;01"},
        {2, 1798, "00:00:59;28"},
        {2, 1800, "00:01:00;02"},
        {2, 17980, "00:09:59;28"},
        {2, 17981, "00:09:59;29"},
        {2, 17982, "00:10:00;00"},
        {2, 107892, "01:00:00;00"},
        {2, -1798, "00:00:59;28"},  // no sign: the absolute value
        {0, 99, "00:00:03.24"},
        {0, 2120, "00:01:24.20"},
        {0, 2250000, "25:00:00.00"},  // hours run past 24
        {1, 1799, "00:00:59:29"},
        {1, 108000, "01:00:00:00"},
        {0, 9000000, "100:00:00.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shown(c.frames, c.format), c.text) << c.frames << " in format " << int(c.format);
}

TEST(TimeCodeValue, TextReadsDigitsFromTheRight)
{
    const struct {
        uint8_t format;
        const char* text;
        int32_t frames;
    } cases[] = {
        {0, "", 0},
        {1, "no digits", 0},
        {0, "1:2", 12},
        {1, "1:2", 12},
        {2, "1:2", 12},
        {0, "12345", 2120},  // 1 minute, 23 seconds, 45 frames
        {0, "00:00:00.99", 99},
        {2, "00:01:00;00", 1798},  // a skipped label reads as the one before it
        {2, "00:00:59;28", 1798},
        {2, "00:10:00;00", 17982},
        {2, "01:00:00;00", 107892},
        {1, "01:00:00:00", 108000},
        {0, "-00:00:01.00", 25},
        // Only the last eight digits count: 2 3 4 5 6 7 8 9 from tens of hours to frames.
        {0, "123456789", 2 * 900000 + 3 * 90000 + 4 * 15000 + 5 * 1500 + 6 * 250 + 7 * 25 + 8 * 10 + 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parsed(c.text, c.format), c.frames) << '"' << c.text << "\" in format " << int(c.format);

    TimeCodeValue value(77);
    value.SetFromText(PString("00:00:00.99").bytes, TimeCodeValue::kFormat25);
    EXPECT_EQ(Text(value.GetText(TimeCodeValue::kFormat25)), "00:00:03.24");
}

TEST(TimeCodeValue, TextOfEveryCountReadsBackBelowOneHundredHours)
{
    // Every count of the first twenty minutes (all the drop-frame corners), then a sample up to
    // each format's hundred hours; drop-frame texts are also checked against the plain conversion.
    const struct {
        uint8_t format;
        int32_t hundredHours;
    } formats[] = {{0, 100 * 90000}, {1, 100 * 108000}, {2, 100 * 107892}};
    for (const auto& f : formats) {
        auto check = [&](int32_t frames) {
            const std::string text = Shown(frames, f.format);
            ASSERT_EQ(text.size(), 11u) << frames;
            ASSERT_EQ(Parsed(text.c_str(), f.format), frames) << text << " in format " << int(f.format);
            if (f.format == TimeCodeValue::kFormat30Drop) {
                ASSERT_EQ(text, DropFrameReference(frames));
            }
        };
        for (int32_t frames = 0; frames < 2 * 17982; ++frames)
            check(frames);
        for (int32_t frames = 2 * 17982; frames < f.hundredHours; frames += 997)
            check(frames);
        check(f.hundredHours - 1);
    }
}

TEST(TimeCodeValue, FieldHelpers)
{
    EXPECT_EQ(TimeCodeValue::FrameSeparator(0), '.');
    EXPECT_EQ(TimeCodeValue::FrameSeparator(1), ':');
    EXPECT_EQ(TimeCodeValue::FrameSeparator(2), ';');
    EXPECT_EQ(TimeCodeValue::FrameSeparator(3), ' ');
    EXPECT_EQ(Text(TimeCodeValue::TwoDigitText(7, ':')), "07:");
    EXPECT_EQ(Text(TimeCodeValue::TwoDigitText(42, ' ')), "42");

    int32_t h, m, s, f;
    TimeCodeValue(17981).SplitFields(h, m, s, f, TimeCodeValue::kFormat30Drop);
    EXPECT_EQ((std::to_string(h) + " " + std::to_string(m) + " " + std::to_string(s) + " " + std::to_string(f)),
              "0 9 59 29");
}
