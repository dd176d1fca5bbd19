/*
 * Builds XGWorld pixel buffers from rectangles, from host memory and from other worlds, then
 * checks their fields and pixels. Rect values are written top, left, bottom, right, and a pixel
 * takes four bytes. The tests reach pixels through RowBase, which hides whether picture row 0
 * comes first or last in memory. ownsPixels separates a block the world allocated from shared
 * memory that must outlive it.
 */
#include "port/XGWorld.h"
#include "port/LException.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/support/AddressSpace.h"
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace {

// Goes through RowBase, so y is a picture row in both row orders and the same test code works for
// each.
uint32_t* Row32(const XGWorld& w, int y) { return reinterpret_cast<uint32_t*>(w.RowBase(y)); }

// Gives each pixel a value made from its place, so a moved or flipped row shows up. Row 2, column
// 3 holds 2003; values stay distinct while the width is at most 1000.
void FillPattern(XGWorld& w)
{
    for (int y = 0; y < w.Height(); ++y)
        for (int x = 0; x < w.Width(); ++x)
            Row32(w, y)[x] = uint32_t(y * 1000 + x);
}

bool HasPattern(const XGWorld& w)
{
    for (int y = 0; y < w.Height(); ++y)
        for (int x = 0; x < w.Width(); ++x)
            if (Row32(w, y)[x] != uint32_t(y * 1000 + x))
                return false;
    return true;
}

void ExpectBounds(const Rect& r, int top, int left, int bottom, int right)
{
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.bottom, bottom);
    EXPECT_EQ(r.right, right);
}

} // namespace

TEST(XGWorld, OrdinaryRectangleGivesOwnedBottomUpBuffer)
{
    // 3 rows of 4 pixels, so a row takes 4 * 4 = 16 bytes.
    Rect r = {10, 20, 13, 24};
    XGWorld w(&r);
    ASSERT_NE(w.pixels, nullptr);
    EXPECT_EQ(w.bottomUp, 1);
    EXPECT_EQ(w.ownsPixels, 1);
    EXPECT_EQ(w.rowBytes, 16);
    ExpectBounds(w.bounds, 10, 20, 13, 24);
    // Picture row 0 is the last row in memory.
    EXPECT_EQ(w.RowBase(0), w.pixels + 2 * 16);
    EXPECT_EQ(w.RowBase(2), w.pixels);
}

TEST(XGWorld, RectangleWithBottomAboveTopGivesNormalisedTopDownBuffer)
{
    // Bottom 0 lies above top 3. That order asks for top-down rows, and the stored bounds get the
    // two edges swapped back to 0 and 3.
    Rect r = {3, 0, 0, 4};
    XGWorld w(&r);
    EXPECT_EQ(w.bottomUp, 0);
    ExpectBounds(w.bounds, 0, 0, 3, 4);
    EXPECT_EQ(w.RowBase(0), w.pixels);
    EXPECT_EQ(w.RowBase(2), w.pixels + 2 * 16);
}

TEST(XGWorld, EmptyWorldAndNullRectangle)
{
    XGWorld w(static_cast<const Rect*>(nullptr));
    EXPECT_EQ(w.pixels, nullptr);
    EXPECT_EQ(w.bottomUp, 1);
    EXPECT_EQ(w.ownsPixels, 0);
    EXPECT_EQ(w.rowBytes, 0);
    ExpectBounds(w.bounds, 0, 0, 0, 0);
    XPixMap map;
    EXPECT_FALSE(w.GetPixMap(&map));

    // An empty rectangle still gives a world, without an error box.
    MessageBoxWatcher watcher;
    Rect none = {5, 5, 5, 5};
    EXPECT_TRUE(w.UpdateGWorld(&none));
    EXPECT_NE(w.pixels, nullptr);
    EXPECT_EQ(w.Width(), 0);
    EXPECT_EQ(watcher.Count(), 0);
}

TEST(XGWorld, UpdateWithSameSizeOnlyMovesOrigin)
{
    Rect r = {0, 0, 3, 4};
    XGWorld w(&r);
    FillPattern(w);
    uint8_t* before = w.pixels;
    // 103 - 100 = 3 rows and 54 - 50 = 4 columns match the old size, so the block and its contents
    // stay where they are.
    Rect moved = {100, 50, 103, 54};
    EXPECT_TRUE(w.UpdateGWorld(&moved));
    EXPECT_EQ(w.pixels, before);
    ExpectBounds(w.bounds, 100, 50, 103, 54);
    EXPECT_TRUE(HasPattern(w));
}

TEST(XGWorld, UpdateWithNewSizeReallocates)
{
    Rect r = {0, 0, 3, 4};
    XGWorld w(&r);
    Rect bigger = {0, 0, 40, 50};
    EXPECT_TRUE(w.UpdateGWorld(&bigger));
    EXPECT_EQ(w.rowBytes, 200);
    EXPECT_EQ(w.ownsPixels, 1);
    ExpectBounds(w.bounds, 0, 0, 40, 50);
    FillPattern(w);  // the whole new block is writable
    EXPECT_TRUE(HasPattern(w));
}

TEST(XGWorld, FailedReallocationKeepsTheOldWorld)
{
    // Must come first: where the huge block fits, the update would succeed and the checks below
    // would not apply.
    SKIP_WHERE_HUGE_BLOCKS_FIT();
    Rect r = {0, 0, 3, 4};
    XGWorld w(&r);
    FillPattern(w);
    // About 2 GB: more than a 32-bit process can map.
    Rect huge = {-32768, 0, 32767, XGWorld::kMaxWidth};
    bool result;
    {
        MessageBoxWatcher watcher("ZFX API Error", IDOK);
        result = w.UpdateGWorld(&huge);
    }
    EXPECT_FALSE(result);
    ASSERT_NE(w.pixels, nullptr);
    EXPECT_EQ(w.ownsPixels, 1);
    EXPECT_EQ(w.rowBytes, 16);
    EXPECT_EQ(w.bottomUp, 1);
    ExpectBounds(w.bounds, 0, 0, 3, 4);
    EXPECT_TRUE(HasPattern(w));
}

TEST(XGWorld, WorldWiderThanTheRowStepIsRefused)
{
    // One pixel past the limit. The constructor has no earlier world to fall back on and throws,
    // while UpdateGWorld returns false and leaves the old one in place.
    Rect tooWide = {0, 0, 1, XGWorld::kMaxWidth + 1};
    EXPECT_THROW(XGWorld w(&tooWide), LException);

    Rect r = {0, 0, 3, 4};
    XGWorld w(&r);
    FillPattern(w);
    EXPECT_FALSE(w.UpdateGWorld(&tooWide));
    EXPECT_EQ(w.rowBytes, 16);
    ExpectBounds(w.bounds, 0, 0, 3, 4);
    EXPECT_TRUE(HasPattern(w));

    Rect widest = {0, 0, 1, XGWorld::kMaxWidth};
    EXPECT_TRUE(w.UpdateGWorld(&widest));
    EXPECT_EQ(w.rowBytes, XGWorld::kMaxWidth * 4);
}

TEST(XGWorld, SetPixelsTakesRowOrderFromTheSignOfHeight)
{
    std::vector<uint32_t> host(720 * 480);
    // A negative height means the host rows are stored bottom-up; bounds still get the positive
    // 480. Picture row 0 is then the last of 480 rows of 2880 bytes, at offset 479 * 2880 =
    // 1379520.
    XGWorld up(720, -480, 720 * 4, host.data());
    ExpectBounds(up.bounds, 0, 0, 480, 720);
    EXPECT_EQ(up.bottomUp, 1);
    EXPECT_EQ(up.ownsPixels, 0);
    EXPECT_EQ(up.RowBase(0), reinterpret_cast<uint8_t*>(host.data()) + 479 * 720 * 4);

    XGWorld down(720, 480, 720 * 4, host.data());
    EXPECT_EQ(down.bottomUp, 0);
    EXPECT_EQ(down.RowBase(0), reinterpret_cast<uint8_t*>(host.data()));

    // A row step the int16 field cannot hold is refused, not wrapped.
    EXPECT_THROW(XGWorld(9000, 2, 9000 * 4, host.data()), LException);
}

TEST(XGWorld, CopiesAndViewsNeverFreeWhatTheyShare)
{
    std::vector<uint32_t> host(4 * 3, 0x12345678u);
    {
        XGWorld view(4, 3, 16, host.data());
        XGWorld copy(view);
        EXPECT_EQ(copy.pixels, view.pixels);
        EXPECT_EQ(copy.ownsPixels, 0);
    }
    for (uint32_t v : host)
        EXPECT_EQ(v, 0x12345678u);

    Rect r = {0, 0, 3, 4};
    XGWorld owner(&r);
    FillPattern(owner);
    {
        // Both copies point at the owner's block without owning it, so leaving this scope must not
        // free it; the pattern check afterwards depends on that.
        XGWorld shared(owner);
        XGWorld second(owner);
        second = shared;  // same pixels: nothing freed, still not owned
        EXPECT_EQ(second.pixels, owner.pixels);
        EXPECT_EQ(second.ownsPixels, 0);
        // The owner taking a copy of its own header keeps its block.
        owner = shared;
        EXPECT_EQ(owner.ownsPixels, 1);
    }
    EXPECT_TRUE(HasPattern(owner));

    // Assigning other pixels lets go of the owned block; the target then shares.
    XGWorld other(4, 3, 16, host.data());
    owner = other;
    EXPECT_EQ(owner.pixels, reinterpret_cast<uint8_t*>(host.data()));
    EXPECT_EQ(owner.ownsPixels, 0);
}

TEST(XGWorld, AllocatingOverForeignPixelsLetsGoOfThem)
{
    std::vector<uint32_t> host(4 * 3, 7u);
    XGWorld w(4, 3, 16, host.data());
    Rect r = {0, 0, 2, 2};
    w.AllocatePixels(&r);
    EXPECT_NE(w.pixels, reinterpret_cast<uint8_t*>(host.data()));
    EXPECT_EQ(w.ownsPixels, 1);
    for (uint32_t v : host)
        EXPECT_EQ(v, 7u);
}

// Blits a 2 x 2 world into a top-down 32-bit DIB section and reads it back.
TEST(XGWorld, BlitToDCHonoursRowOrder)
{
    for (int bottomUp = 0; bottomUp <= 1; ++bottomUp) {
        // Top 2 with bottom 0 picks the top-down order, top 0 with bottom 2 the bottom-up one;
        // both are 2 x 2.
        Rect r = bottomUp ? Rect{0, 0, 2, 2} : Rect{2, 0, 0, 2};
        XGWorld w(&r);
        ASSERT_EQ(w.bottomUp, bottomUp);
        Row32(w, 0)[0] = 0x00112233;
        Row32(w, 0)[1] = 0x00445566;
        Row32(w, 1)[0] = 0x00778899;
        Row32(w, 1)[1] = 0x00AABBCC;

        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 2;
        // A negative height makes the DIB section top-down, so out[0] is the top left pixel and
        // out[2] starts the second row.
        info.bmiHeader.biHeight = -2;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(section, nullptr);
        HGDIOBJ old = SelectObject(dc, section);
        Rect dest = {0, 0, 2, 2};
        w.BlitToDC(dc, &dest);
        // GDI may batch drawing calls; the flush makes sure the blit has reached the section's
        // memory before it is read directly.
        GdiFlush();
        const uint32_t* out = static_cast<const uint32_t*>(bits);
        // The top byte of a 32-bit BI_RGB pixel carries no colour, so it is masked off.
        EXPECT_EQ(out[0] & 0xFFFFFF, 0x112233u) << "bottomUp " << bottomUp;
        EXPECT_EQ(out[1] & 0xFFFFFF, 0x445566u);
        EXPECT_EQ(out[2] & 0xFFFFFF, 0x778899u);
        EXPECT_EQ(out[3] & 0xFFFFFF, 0xAABBCCu);
        SelectObject(dc, old);
        DeleteObject(section);
        DeleteDC(dc);
    }
}
