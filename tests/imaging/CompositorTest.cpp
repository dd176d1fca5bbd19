#include "imaging/CompositePixWorld.h"
#include "tests/support/PixWorldHelpers.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

uint32_t Pixel(uint32_t b, uint32_t g, uint32_t r, uint32_t a)
{
    return a << 24 | r << 16 | g << 8 | b;
}

using pixworld_test::Fill;
using pixworld_test::Frame;

struct WorkedCase {
    const char* name;
    uint8_t mode;
    int32_t mix;
    int32_t opacity;
    uint8_t useDestination;
    uint32_t source;
    uint32_t destination;
    uint32_t background;   // 0: the record's background stays an empty world
    uint32_t expected;
    uint8_t modeAfter;
};

// Every expectation is the record's arithmetic worked by hand, channel by channel (B, G, R, A).
const WorkedCase kWorkedCases[] = {
    // Opacity 0 is a plain copy of the source, whatever the mode, even without a background.
    {"opacity 0 copies the source", 3, 256, 0, 0, Pixel(1, 2, 3, 4), Pixel(9, 9, 9, 9), 0, Pixel(1, 2, 3, 4), 3},
    // Mix 0 turns the mode off; at full opacity the layer stays as it was.
    {"mix 0 full opacity", 5, 0, 256, 1, Pixel(200, 0, 0, 255), Pixel(100, 50, 25, 7), 0, Pixel(100, 50, 25, 7), 0},
    // Mix 0 at opacity 128: D = S + ((D - S) * 128 >> 8); -99 * 128 >> 8 floors to -50.
    {"mix 0 half opacity", 5, 0, 128, 1, Pixel(200, 200, 0, 255), Pixel(100, 101, 100, 9),
     0, Pixel(150, 150, 50, 9), 0},
    // Lighten, mix 128: temp = max(S, D); result = temp + ((D - temp) * 128 >> 8); alpha stays D's.
    {"lighten mix 128", 1, 128, 256, 1, Pixel(200, 10, 0, 200), Pixel(100, 50, 255, 77),
     0, Pixel(150, 50, 255, 77), 1},
    // Darken, mix 64, opacity 192. B: temp 100, X = 100 + (100 * 192 >> 8) = 175,
    // 100 + (75 * 192 >> 8) = 156. G: temp 9, X = 9, 30 + (-21 * 192 >> 8) = 30 - 16 = 14.
    {"darken mix 64 opacity 192", 2, 64, 192, 1, Pixel(100, 30, 0, 255), Pixel(200, 9, 0, 40),
     0, Pixel(156, 14, 0, 40), 2},
    // Multiply at full mix, opacity 128: M = 200 * 100 >> 8 = 78, 200 + (-122 * 128 >> 8) = 139.
    {"multiply opacity 128", 3, 256, 128, 1, Pixel(200, 0, 0, 255), Pixel(100, 0, 0, 255),
     0, Pixel(139, 0, 0, 255), 3},
    // Mode 25, mix 256, opacity 64: v = 448 S - 192 D, clamped; alpha included, nothing taken back.
    // B 44800 - 15360 = 29440 -> 115; G 89600 - 9600 >= 65280 -> 255; R < 0 -> 0;
    // A 58240 - 23040 = 35200 -> 137.
    {"sharpen mix 256 opacity 64", 25, 256, 64, 1, Pixel(100, 200, 50, 130), Pixel(80, 50, 200, 120),
     0, Pixel(115, 255, 0, 137), 25},
    // Mode 25, mix 200: sharpen as above, then each channel steps back toward S by at most 56.
    // B 115 -> 100; G 128/0 sharpens to 224 -> 168; R 0 -> 50; A 128/255 sharpens to 32 -> 88.
    {"sharpen mix 200 opacity 64", 25, 200, 64, 1, Pixel(100, 128, 50, 128), Pixel(80, 0, 200, 255),
     0, Pixel(100, 168, 50, 88), 25},
    // useDestination 0: the background row is the layer. Lighten at full mix: max(S, Bg) with the
    // background's alpha.
    {"background lighten", 1, 256, 256, 0, Pixel(50, 150, 0, 255), Pixel(7, 7, 7, 7), Pixel(100, 20, 3, 66),
     Pixel(100, 150, 3, 66), 1},
    // useDestination 0 on the mix path: temp and D both start as the background row.
    {"background lighten mix 128", 1, 128, 256, 0, Pixel(200, 0, 0, 255), Pixel(7, 7, 7, 7),
     Pixel(100, 0, 0, 66), Pixel(150, 0, 0, 66), 1},
};

} // namespace

TEST(CompositePixWorld, WorkedCases)
{
    for (const WorkedCase& c : kWorkedCases) {
        SCOPED_TRACE(c.name);
        const Rect bounds = Frame(3, 2, true);
        PixWorld source(&bounds);
        // The destination in the other row order: rows must still meet by picture index.
        const Rect topDown = Frame(3, 2, false);
        PixWorld destination(&topDown);
        Fill(source, c.source);
        Fill(destination, c.destination);

        CompositeParams p;
        p.source = &source;
        p.destination = &destination;
        if (c.background != 0) {
            p.background.SetBounds(bounds);
            Fill(p.background, c.background);
        }
        p.mode = c.mode;
        p.mix = c.mix;
        p.opacity = c.opacity;
        p.useDestination = c.useDestination;
        p.width = source.Width();

        EXPECT_TRUE(CompositePixWorld(&p));
        EXPECT_EQ(p.mode, c.modeAfter);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(destination.PixelRow(y)[x], c.expected) << "row " << y << " column " << x;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(source.PixelRow(y)[x], c.source) << "the source is read only";
    }
}

TEST(CompositePixWorld, RowsMeetByPictureIndexWhateverTheOrigin)
{
    // Source bounds start at (50, 50) and its rows are bottom-up; the destination is a top-down
    // view at (0, 0). Lighten over a black layer copies each source pixel to the same place.
    const Rect sourceBounds = {50, 50, 53, 54};
    PixWorld source(&sourceBounds);
    std::vector<uint32_t> memory(4 * 3, Pixel(0, 0, 0, 255));
    PixWorld destination(4, 3, memory.data(), 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            source.PixelRow(y)[x] = Pixel(uint32_t(y * 10 + x), uint32_t(y), uint32_t(x), 255);

    CompositeParams p;
    p.source = &source;
    p.destination = &destination;
    p.mode = 1;
    ASSERT_TRUE(CompositePixWorld(&p));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(memory[y * 4 + x], Pixel(uint32_t(y * 10 + x), uint32_t(y), uint32_t(x), 255));
}

TEST(CompositePixWorld, WorldsOfDifferentSizesAreRefusedUntouched)
{
    const Rect small = Frame(2, 2, true);
    const Rect large = Frame(3, 2, true);
    PixWorld source(&large);
    PixWorld destination(&small);
    Fill(source, Pixel(200, 200, 200, 255));
    Fill(destination, Pixel(1, 2, 3, 4));

    for (int32_t mix : {128, 256}) {
        CompositeParams p;
        p.source = &source;
        p.destination = &destination;
        p.mode = 1;
        p.mix = mix;
        EXPECT_FALSE(CompositePixWorld(&p)) << "mix " << mix;
    }
    // On the background path the background must match as well.
    CompositeParams p;
    p.source = &source;
    p.destination = &destination;
    p.mode = 1;
    p.useDestination = 0;
    EXPECT_FALSE(CompositePixWorld(&p));

    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(destination.PixelRow(y)[x], Pixel(1, 2, 3, 4));
}

TEST(CompositePixWorld, MixPathNeedsNoTemporaryWorld)
{
    // Views wider than an own buffer may be: no world of the source's size could be built, and
    // the mix path needs none. Lighten, mix 128: temp = 200; B 200 + (-199 * 128 >> 8) = 100,
    // G 200 - 99 = 101, R 200 + floor(-98.5) = 101, alpha the layer's.
    const int width = XGWorld::kMaxWidth + 1;
    std::vector<uint32_t> sourceMemory(width, Pixel(200, 200, 200, 255));
    std::vector<uint32_t> destinationMemory(width, Pixel(1, 2, 3, 4));
    PixWorld source;
    source.SetPixels(width, 1, 0, sourceMemory.data());
    PixWorld destination;
    destination.SetPixels(width, 1, 0, destinationMemory.data());

    CompositeParams p;
    p.source = &source;
    p.destination = &destination;
    p.mode = 1;
    p.mix = 128;
    EXPECT_TRUE(CompositePixWorld(&p));
    for (uint32_t v : destinationMemory)
        ASSERT_EQ(v, Pixel(100, 101, 101, 4));
}

TEST(CompositePixWorld, StepRowTowardMovesEveryChannelByAtMostC)
{
    struct Case {
        uint32_t a, b;
        int32_t c;
        uint32_t expected;
    };
    const Case cases[] = {
        // b = 100 toward a = 130 by 10 gives 110; b = 125 is within reach and lands on 130.
        // Alpha steps like the colours; a move down works the same way.
        {Pixel(130, 130, 0, 130), Pixel(100, 125, 50, 100), 10, Pixel(110, 130, 40, 110)},
        {Pixel(255, 0, 7, 9), Pixel(0, 255, 200, 1), 255, Pixel(255, 0, 7, 9)},
        {Pixel(255, 0, 7, 9), Pixel(0, 255, 200, 1), 0, Pixel(0, 255, 200, 1)},
    };
    for (const Case& c : cases) {
        uint32_t b[2] = {c.b, c.b};
        const uint32_t a[2] = {c.a, c.a};
        StepRowToward(a, b, 2, c.c);
        EXPECT_EQ(b[0], c.expected) << "c " << c.c;
        EXPECT_EQ(b[1], c.expected) << "c " << c.c;
    }
}

TEST(CompositePixWorld, MixPixWorldsStepsEachRowPairFromItsOwnTop)
{
    const Rect bottomUp = Frame(2, 2, true);
    const Rect topDown = Frame(2, 2, false);
    PixWorld a(&bottomUp);
    PixWorld b(&topDown);
    a.PixelRow(0)[0] = a.PixelRow(0)[1] = Pixel(100, 100, 100, 100);
    a.PixelRow(1)[0] = a.PixelRow(1)[1] = Pixel(0, 0, 0, 0);
    Fill(b, Pixel(50, 50, 50, 50));
    MixPixWorlds(&a, &b, 20);
    EXPECT_EQ(b.PixelRow(0)[1], Pixel(70, 70, 70, 70));
    EXPECT_EQ(b.PixelRow(1)[1], Pixel(30, 30, 30, 30));
}
