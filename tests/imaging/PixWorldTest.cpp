/*
 * Checks PixWorld, a 32-bit-per-pixel picture buffer, on geometry, field views, fills, lines,
 * copies, alpha and channel edits, flips and bitmap import. Tests build a world from a Rect or
 * over the test's own pixel vector, seed it with known values, run an operation and read back
 * through PixelRow, which counts rows from the top of the picture in either memory order. Rect
 * lists top, left, bottom, right with the last two exclusive, and Point lists row before column.
 * Tests share no worlds, but steps inside one often build on the previous result, so their order
 * matters.
 */
#include "imaging/PixWorld.h"
#include "port/LException.h"
#include "tests/support/PixWorldHelpers.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

using pixworld_test::Fill;
using pixworld_test::Frame;

// Gives each pixel a value that names its place: 49059 is row 49, column 59. Values stay unique
// only while the width is at most 1000, and they fit in the low 24 bits at the sizes used here,
// leaving the top byte zero for the alpha checks.
void FillPattern(PixWorld& w)
{
    for (int y = 0; y < w.Height(); ++y)
        for (int x = 0; x < w.Width(); ++x)
            w.PixelRow(y)[x] = uint32_t(y * 1000 + x);
}

// Picture as rows of text: '#' where the pixel equals value, '.' elsewhere.
std::vector<std::string> Picture(const PixWorld& w, uint32_t value)
{
    std::vector<std::string> rows;
    for (int y = 0; y < w.Height(); ++y) {
        std::string s;
        for (int x = 0; x < w.Width(); ++x)
            s += w.PixelRow(y)[x] == value ? '#' : '.';
        rows.push_back(s);
    }
    return rows;
}

} // namespace

// A field view lays a half-height world over a full frame without copying. View 1 shows picture
// rows 0, 2 .. 478 and view 2 rows 1, 3 .. 479. A negative height marks the frame as bottom-up,
// where picture row 0 is memory row 479, so the first row must be chosen by picture position and
// not by address.
TEST(PixWorld, FieldViewsPickAlternatePictureRowsInBothRowOrders)
{
    const int W = 720, H = 480;
    for (bool bottomUp : {false, true}) {
        // Each memory row holds the number of the picture row it shows.
        std::vector<uint32_t> frame(W * H);
        for (int m = 0; m < H; ++m)
            for (int x = 0; x < W; ++x)
                frame[m * W + x] = uint32_t(bottomUp ? H - 1 - m : m);
        const int signedHeight = bottomUp ? -H : H;

        PixWorld field1(int16_t(W), signedHeight, frame.data(), 1);
        EXPECT_EQ(field1.bounds.top, 0);
        EXPECT_EQ(field1.bounds.left, 0);
        EXPECT_EQ(field1.bounds.bottom, 240);
        EXPECT_EQ(field1.bounds.right, 720);
        // The pixels belong to the vector, which has to outlive each view made over it.
        EXPECT_EQ(field1.ownsPixels, 0);
        EXPECT_EQ(field1.PixelRow(0)[0], 0u) << "bottomUp " << bottomUp;
        EXPECT_EQ(field1.PixelRow(1)[0], 2u) << "bottomUp " << bottomUp;
        // The last view row is 2 * 239 = 478, and column 719 proves that the full width is
        // reachable.
        EXPECT_EQ(field1.PixelRow(239)[719], 478u) << "bottomUp " << bottomUp;

        PixWorld field2(int16_t(W), signedHeight, frame.data(), 2);
        EXPECT_EQ(field2.PixelRow(0)[0], 1u) << "bottomUp " << bottomUp;
        EXPECT_EQ(field2.PixelRow(1)[0], 3u) << "bottomUp " << bottomUp;
        EXPECT_EQ(field2.PixelRow(239)[0], 479u) << "bottomUp " << bottomUp;

        // Copying a field out keeps the picture upright: CopyField of the whole frame agrees.
        PixWorld whole(int16_t(W), signedHeight, frame.data(), 0);
        Rect half = {0, 0, 240, 720};
        PixWorld copy(&half);
        // Passing true takes the odd rows, the same ones that view 2 shows, so copy row 239 comes
        // from picture row 479.
        whole.CopyField(copy, true);
        EXPECT_EQ(copy.PixelRow(0)[5], 1u);
        EXPECT_EQ(copy.PixelRow(239)[5], 479u);
    }
}

TEST(PixWorld, OverPixelsTakesRowOrderAndRefusesUnaddressableWidths)
{
    std::vector<uint32_t> frame(16 * 480);
    PixWorld up(16, -480, frame.data(), 0);
    EXPECT_EQ(up.bounds.bottom, 480);
    EXPECT_EQ(up.bounds.right, 16);
    EXPECT_EQ(up.bottomUp, 1);
    // The row step is 16 * 4 = 64 and stays positive for a bottom-up world; the order is held in
    // bottomUp instead.
    EXPECT_EQ(up.rowBytes, 64);

    // 8192 pixels of 4 bytes do not fit the int16 row step; a field view doubles the step.
    std::vector<uint32_t> wide(8192 * 2);
    // 8192 * 4 = 32768 is one more than an int16 can hold.
    EXPECT_THROW(PixWorld(int16_t(8192), 2, wide.data(), 0), LException);
    // 5000 * 4 = 20000 would fit by itself, but the field view doubles it to 40000. The 4000 case
    // below doubles to 32000 and still fits.
    EXPECT_THROW(PixWorld(int16_t(5000), 2, wide.data(), 1), LException);
    EXPECT_NO_THROW(PixWorld(int16_t(4000), 2, wide.data(), 1));
}

TEST(PixWorld, SetBoundsRefusesWorldsWiderThanTheRowStep)
{
    Rect r = {0, 0, 2, 2};
    PixWorld w(&r);
    FillPattern(w);
    Rect wide = {0, 0, 1, 8192};
    // A refused resize returns false and must leave both the old bounds and the old pixels in
    // place, as the checks below confirm.
    EXPECT_FALSE(w.SetBounds(wide));
    Rect now;
    w.GetBounds(&now);
    EXPECT_EQ(now.right, 2);
    EXPECT_EQ(w.PixelRow(1)[1], 1001u);
}

TEST(PixWorld, FillRectUsesTheCoordinatesOfBounds)
{
    // The world is 3 rows by 4 columns with its top-left at row 100, column 50. FillRect takes
    // coordinates in that system, while PixelRow and Picture count from 0.
    Rect r = {100, 50, 103, 54};
    PixWorld w(&r);
    Fill(w, 0);
    w.FillRect(Rect{100, 50, 101, 51}, 7);
    EXPECT_EQ(Picture(w, 7), (std::vector<std::string>{"#...", "....", "...."}));

    Fill(w, 0);
    w.FillRect(Rect{0, 0, 100, 50}, 7);  // wholly outside
    EXPECT_EQ(Picture(w, 7), (std::vector<std::string>{"....", "....", "...."}));

    Fill(w, 0);
    // Rows 101 to 102 and columns 52 to 53 survive the clipping, which are picture rows 1 and 2,
    // columns 2 and 3.
    w.FillRect(Rect{101, 52, 200, 200}, 7);  // overlaps the bottom-right corner
    EXPECT_EQ(Picture(w, 7), (std::vector<std::string>{"....", "..##", "..##"}));
}

// The fills work four pixels at a time: every width and start around a group of four, each pixel
// checked against what it should hold.
TEST(PixWorld, FillRectAndSetAlphaReachEveryPixelOfAnyWidthAndNoMore)
{
    // Widths up to 11 cover zero, one and two whole groups of four with each possible remainder of
    // 0 to 3.
    for (int width = 1; width <= 11; ++width) {
        const Rect r = {0, 0, 3, int16_t(width)};
        PixWorld w(&r);
        for (int left = 0; left < width; ++left) {
            for (int right = left + 1; right <= width; ++right) {
                FillPattern(w);
                // Row 0 stays outside the fill, so a write above the rectangle shows up as well as
                // one to its left or right.
                w.FillRect(Rect{1, int16_t(left), 3, int16_t(right)}, 0xCAFEF00Du);
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < width; ++x) {
                        const bool inside = y >= 1 && x >= left && x < right;
                        ASSERT_EQ(inside ? 0xCAFEF00Du : uint32_t(y * 1000 + x), w.PixelRow(y)[x])
                            << width << " " << left << ".." << right << " at " << x << "," << y;
                    }
            }
        }
        FillPattern(w);
        w.SetAlpha(0xA7);
        // The pattern has a zero top byte, so OR-ing in the new alpha gives the exact expected
        // pixel and also shows that the colour bits are untouched.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(0xA7000000u | uint32_t(y * 1000 + x), w.PixelRow(y)[x]) << width << " at " << x << "," << y;
    }
}

TEST(PixWorld, DrawLine)
{
    struct Case {
        const char* name;
        Point from, to;
        std::vector<std::string> picture;
    };
    // Both end points are drawn: columns 0 to 3 give four marks. In the backwards case the line
    // climbs 6 rows while moving 2 columns, so the columns hold 2, 3 and 2 rows. In the long case
    // the last row step falls about three quarters along, near column -7500, well before the
    // visible part begins.
    const std::vector<Case> cases = {
        {"horizontal", {0, 0}, {0, 3}, {"####..", "......", "......", "......", "......", "......", "......"}},
        {"vertical, clipped at the top", {-5, 2}, {5, 2},
         {"..#...", "..#...", "..#...", "..#...", "..#...", "..#...", "......"}},
        // dx 5, dy 2: e = -1; rows step after columns 1 and 3.
        {"x-major", {0, 0}, {2, 5}, {"##....", "..##..", "....##", "......", "......", "......", "......"}},
        {"y-major backwards", {6, 2}, {0, 0}, {"#.....", "#.....", ".#....", ".#....", ".#....", "..#...", "..#..."}},
        // About 30000 columns for 2 rows: the visible end lies wholly on the last row. With a
        // 16-bit error term the row runs away long before.
        {"long line", {0, -29999}, {2, 3}, {"......", "......", "####..", "......", "......", "......", "......"}},
    };
    for (const Case& c : cases) {
        Rect r = {0, 0, 7, 6};
        PixWorld w(&r);
        Fill(w, 0);
        w.DrawLine(c.from, c.to, 9);
        EXPECT_EQ(Picture(w, 9), c.picture) << c.name;
    }
}

TEST(PixWorld, CopiesMoveTheOverlapTopLeftAligned)
{
    for (bool bottomUp : {false, true}) {
        // The two worlds have opposite row orders and each is larger in one direction, so the
        // overlap is 60 columns by 50 rows. Row 50 of dest lies beyond the source and must keep
        // its fill.
        Rect a = Frame(100, 50, bottomUp);
        Rect b = Frame(60, 80, !bottomUp);
        PixWorld source(&a), dest(&b);
        FillPattern(source);
        Fill(dest, 0xFFFFFFFF);
        source.CopyInto(dest);
        EXPECT_EQ(dest.PixelRow(0)[0], 0u);
        EXPECT_EQ(dest.PixelRow(49)[59], 49059u);
        EXPECT_EQ(dest.PixelRow(50)[0], 0xFFFFFFFFu);

        // CopyFrom fills this world's size from the source's top-left.
        Rect c = Frame(3, 2, bottomUp);
        PixWorld small(&c);
        small.CopyFrom(source);
        EXPECT_EQ(small.PixelRow(1)[2], 1002u);
        // The copy constructor shares the pixel block. With separate pixels, the CopyFrom below
        // would bring 1002 back instead of leaving 5.
        PixWorld sameBlock(small);
        Fill(small, 5);
        small.CopyFrom(sameBlock);  // same pixels: nothing to do
        EXPECT_EQ(small.PixelRow(1)[2], 5u);
    }
}

TEST(PixWorld, CopyFieldTakesEveryOtherRow)
{
    Rect r = {0, 0, 7, 2};
    PixWorld source(&r);
    FillPattern(source);
    for (bool second : {false, true}) {
        Rect d = {0, 0, 4, 2};
        PixWorld dest(&d);
        Fill(dest, 0xFFFFFFFF);
        source.CopyField(dest, second);
        // Destination row n comes from source row first + 2 * n. Height 7 gives 7 / 2 = 3 rows for
        // either field, so source row 6 is never taken.
        const uint32_t first = second ? 1 : 0;
        EXPECT_EQ(dest.PixelRow(0)[1], first * 1000 + 1);
        EXPECT_EQ(dest.PixelRow(1)[1], (first + 2) * 1000 + 1);
        EXPECT_EQ(dest.PixelRow(2)[1], (first + 4) * 1000 + 1);
        EXPECT_EQ(dest.PixelRow(3)[1], 0xFFFFFFFFu) << "height 7 has 3 rows per field";
    }
}

TEST(PixWorld, AlphaAndColourOperations)
{
    Rect r = {0, 0, 1, 2};
    PixWorld w(&r);
    w.PixelRow(0)[0] = 0x80112233;
    w.PixelRow(0)[1] = 0x00445566;
    w.SetAlpha(0x40);
    EXPECT_EQ(w.PixelRow(0)[0], 0x40112233u);
    EXPECT_EQ(w.PixelRow(0)[1], 0x40445566u);
    w.InvertAlpha();
    // Inverting gives 0xFF - 0x40 = 0xBF. FillColor then replaces the colour but ignores the alpha
    // byte of its argument, so 0xBF remains rather than 0xAA.
    EXPECT_EQ(w.PixelRow(0)[0], 0xBF112233u);
    w.FillColor(0xAA010203);
    EXPECT_EQ(w.PixelRow(0)[0], 0xBF010203u);
    EXPECT_EQ(w.PixelRow(0)[1], 0xBF010203u);

    EXPECT_FALSE(w.HasVaryingAlpha());
    w.PixelRow(0)[1] = 0xBE010203;
    EXPECT_TRUE(w.HasVaryingAlpha());
    Rect one = {0, 0, 1, 1};
    PixWorld single(&one);
    single.PixelRow(0)[0] = 0x12345678;
    EXPECT_FALSE(single.HasVaryingAlpha());

    // A world without pixels must accept these calls and do nothing.
    PixWorld empty;
    empty.SetAlpha(1);
    empty.InvertAlpha();
    empty.FillColor(1);
    EXPECT_EQ(empty.pixels, nullptr);
}

TEST(PixWorld, MaskAlphaToRect)
{
    // With keep set, the chosen region retains its alpha and the rest becomes 0; without it, the
    // chosen region becomes 255. The invert flag swaps which side of the rectangle is chosen.
    struct Case {
        bool keep, invert;
        uint8_t inside, outside;
    };
    // A starts at 0x80; 0x80 below means kept.
    for (const Case& c : {Case{true, false, 0x80, 0}, Case{true, true, 0, 0x80}, Case{false, false, 255, 0},
                          Case{false, true, 0, 255}}) {
        Rect r = {0, 0, 3, 3};
        PixWorld w(&r);
        Fill(w, 0x80FFFFFF);
        // The rectangle covers just the centre pixel. Probing (2,2) checks that its bottom and
        // right edges are exclusive.
        w.MaskAlphaToRect(Rect{1, 1, 2, 2}, c.keep, c.invert);
        EXPECT_EQ(w.PixelRow(1)[1] >> 24, c.inside) << c.keep << c.invert;
        EXPECT_EQ(w.PixelRow(0)[1] >> 24, c.outside) << c.keep << c.invert;
        EXPECT_EQ(w.PixelRow(2)[2] >> 24, c.outside) << c.keep << c.invert;
        EXPECT_EQ(w.PixelRow(1)[1] & 0xFFFFFF, 0xFFFFFFu);
    }
    Rect r = {0, 0, 2, 2};
    PixWorld w(&r);
    Fill(w, 0xFF000000);
    // An empty rectangle has no inside, so the whole world counts as outside and ends with alpha
    // 0.
    w.MaskAlphaToRect(Rect{0, 0, 0, 0}, false, false);
    EXPECT_FALSE(w.HasVaryingAlpha());
    EXPECT_EQ(w.PixelRow(0)[0] >> 24, 0u);
}

TEST(PixWorld, ShowChannel)
{
    // Pixel A 0x44, R 0x33, G 0x22, B 0x11.
    const struct {
        // Channels 1 to 3 copy R, G or B into all three colour bytes and keep alpha; 4 does so
        // with alpha itself. The values 0 and 5 leave the pixel alone.
        int16_t channel;
        uint32_t result;
    } cases[] = {{0, 0x44332211}, {1, 0x44333333}, {2, 0x44222222}, {3, 0x44111111}, {4, 0x44444444}, {5, 0x44332211}};
    for (const auto& c : cases) {
        Rect r = {0, 0, 1, 1};
        PixWorld w(&r);
        w.PixelRow(0)[0] = 0x44332211;
        w.ShowChannel(c.channel);
        EXPECT_EQ(w.PixelRow(0)[0], c.result) << c.channel;
    }
}

TEST(PixWorld, FlipMirrorsInPlace)
{
    for (bool bottomUp : {false, true}) {
        Rect r = Frame(3, 3, bottomUp);
        PixWorld w(&r);
        // Pixels numbered 1 to 9 in reading order.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                w.PixelRow(y)[x] = uint32_t(1 + 3 * y + x);
        // Mode 3 mirrors both ways, 1 swaps left and right, 2 swaps top and bottom, and 4 changes
        // nothing. Each call works on the result of the one before, so 3, 1 and 2 together restore
        // the start. The odd size also tests that the middle row and column survive.
        w.Flip(3);
        EXPECT_EQ(w.PixelRow(2)[2], 1u);
        EXPECT_EQ(w.PixelRow(1)[1], 5u);
        EXPECT_EQ(w.PixelRow(0)[0], 9u);
        w.Flip(1);  // now 7 8 9 / 4 5 6 / 1 2 3
        EXPECT_EQ(w.PixelRow(0)[0], 7u);
        EXPECT_EQ(w.PixelRow(2)[2], 3u);
        w.Flip(2);  // back to the start
        EXPECT_EQ(w.PixelRow(0)[0], 1u);
        EXPECT_EQ(w.PixelRow(0)[2], 3u);
        w.Flip(4);
        EXPECT_EQ(w.PixelRow(0)[0], 1u);
    }
}

TEST(PixWorld, CopyFromBitmapKeepsThePictureUpright)
{
    // DDB rows are top row first.
    const uint32_t bits[4] = {0x00112233, 0x00445566, 0x00778899, 0x00AABBCC};
    // The test owns the handle: CopyFromBitmap only reads it, so one bitmap serves both row orders
    // and is deleted at the end.
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, bits);
    ASSERT_NE(bitmap, nullptr);
    for (bool bottomUp : {false, true}) {
        Rect r = Frame(2, 2, bottomUp);
        PixWorld w(&r);
        w.CopyFromBitmap(bitmap);
        // Only the colour bytes are compared, so the alpha left by the import is not pinned down.
        EXPECT_EQ(w.PixelRow(0)[0] & 0xFFFFFF, 0x112233u) << bottomUp;
        EXPECT_EQ(w.PixelRow(0)[1] & 0xFFFFFF, 0x445566u) << bottomUp;
        EXPECT_EQ(w.PixelRow(1)[0] & 0xFFFFFF, 0x778899u) << bottomUp;
        EXPECT_EQ(w.PixelRow(1)[1] & 0xFFFFFF, 0xAABBCCu) << bottomUp;
    }
    // A bitmap of another size is stretched over the whole world.
    const uint32_t one = 0x00405060;
    HBITMAP dot = CreateBitmap(1, 1, 1, 32, &one);
    Rect r = {0, 0, 3, 4};
    PixWorld w(&r);
    w.CopyFromBitmap(dot);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(w.PixelRow(y)[x] & 0xFFFFFF, 0x405060u);
    DeleteObject(dot);
    DeleteObject(bitmap);
}
