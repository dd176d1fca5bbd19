/*
 * Draws with the flat QuickDraw-style calls into a 100 x 100 bitmap and checks single pixels of
 * the result. Those calls take no port argument: they act on the current port, which the fixture
 * sets by opening its own port on the surface and puts back afterwards. Pixels that still have
 * kUntouched show where a call stopped. Pictures and icons come from the resource module in force,
 * so tests that switch the module must switch it back before the next lookup. The last three tests
 * use no surface and cover a missing current port, rectangle arithmetic and a screen pixel with no
 * window.
 */
#include "port/LException.h"
#include "port/Pictures.h"
#include "port/QuickDraw.h"
#include "port/Regions.h"
#include "tests/support/DibSurface.h"
#include "tests/support/OwnResourcesTest.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

// A port drawing into a fresh surface for one test; the current port is put back afterwards.
class PortOnSurface : public OwnResourcesTest {
protected:
    PortOnSurface() : surface(100, 100) {}
    // The current port is saved before OpenOffscreenDC replaces it; after that call the old value
    // could no longer be read.
    void SetUp() override
    {
        OwnResourcesTest::SetUp();
        GetPort(&saved);
        port.OpenOffscreenDC(surface.Bitmap());  // makes it the current port
    }
    // Undoes SetUp in reverse order. The port lets go of its DC while the surface still exists,
    // since members are destroyed later.
    void TearDown() override
    {
        port.CloseOffscreenDC();
        SetPort(saved);
        OwnResourcesTest::TearDown();
    }
    // Black text and pen on a white background.
    void BlackOnWhite()
    {
        const RGBColor black = {0, 0, 0}, white = {0xFFFF, 0xFFFF, 0xFFFF};
        SetForeColorRGB(&black);
        SetBackColorRGB(&white);
    }

    // Declared before the port, so it is destroyed after it and the port's bitmap outlives the
    // port.
    DibSurface surface;
    // The port's destructor may raise, so the fixture holds it by pointer.
    std::unique_ptr<XGrafPort> owned{new XGrafPort};
    // Bound to *owned, so it has to be declared after owned.
    XGrafPort& port = *owned;
    XGrafPort* saved = nullptr;
};

const COLORREF kUntouched = RGB(0x11, 0x22, 0x33);

// Live GDI objects of the process: the system's count, or where it keeps none, the handles that answer.
DWORD GdiObjects()
{
    // A result of 0 cannot be a real count here and leads to the slower scan below.
    if (const DWORD count = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS))
        return count;
    DWORD count = 0;
    // Tries the values 1 to 0xFFFF as handles; GetObjectType returns 0 for one that names no GDI
    // object.
    for (uintptr_t index = 1; index < 0x10000; ++index)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0)
            ++count;
    return count;
}

}  // namespace

TEST_F(PortOnSurface, ForeColourUsesTheHighBytesAndReadsBackDoubled)
{
    // The high bytes are 0x12, 0x34 and 0xFF. COLORREF keeps red in its lowest byte, which gives
    // 0xFF3412. Reading back repeats each byte, so 0x12FF returns as 0x1212 and its low byte is
    // lost.
    const RGBColor colour = {0x12FF, 0x3400, 0xFFFF};
    SetForeColorRGB(&colour);
    EXPECT_EQ(GetTextColor(port.GetDC()), COLORREF(0xFF3412));
    PenState pen;
    GetPenState(&pen);
    EXPECT_EQ(pen.colour, COLORREF(0xFF3412));
    RGBColor back = {};
    GetForeColor(&back);
    EXPECT_EQ(back.red, 0x1212);
    EXPECT_EQ(back.green, 0x3434);
    EXPECT_EQ(back.blue, 0xFFFF);
}

TEST_F(PortOnSurface, PenNormalMakesThePenBlackButLeavesTheTextColour)
{
    const RGBColor red = {0xFFFF, 0, 0};
    SetForeColorRGB(&red);
    PenNormal();
    // Starts at 1 so that the 0 checked below must have been written by the call. GetForeColor
    // reports the pen's black here, although PaintRectangle still fills with the red set earlier.
    RGBColor fore = {1, 1, 1};
    GetForeColor(&fore);
    EXPECT_EQ(fore.red, 0);
    Rect r = {0, 0, 4, 4};
    PaintRectangle(&r);
    EXPECT_EQ(surface.Pixel(1, 1), RGB(255, 0, 0));
    PenMoveTo(0, 10);
    PenLineTo(20, 10);
    EXPECT_EQ(surface.Pixel(5, 10), RGB(0, 0, 0));
}

TEST_F(PortOnSurface, PatternFillIsAOnePixelCheckerboard)
{
    BlackOnWhite();
    // 0xAA is 10101010 and 0x55 is 01010101, so each row is the one above shifted by a pixel.
    // Pixel (0, 0) has a 1 bit and comes out white, (1, 0) has a 0 bit and comes out black.
    const Pattern checker = {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
    Rect r = {0, 0, 16, 16};
    FillRectangle(&r, &checker);
    // 1 bits take the background colour and 0 bits the text colour.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(surface.Pixel(x, y), ((x + y) % 2 == 0) ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x << "," << y;
    EXPECT_EQ(surface.Pixel(16, 0), kUntouched);  // right is exclusive
}

TEST_F(PortOnSurface, PenSizeChangesOnlyWithTheWidth)
{
    PenSize(3, 1);
    // The width is already 3, so this call changes nothing and the height stays 1. SetPenState
    // follows the same rule below: height 7 with an unchanged width is ignored.
    PenSize(3, 3);
    PenState pen;
    GetPenState(&pen);
    EXPECT_EQ(pen.width, 3);
    EXPECT_EQ(pen.height, 1);
    PenState other = pen;
    other.height = 7;
    SetPenState(&other);
    GetPenState(&pen);
    EXPECT_EQ(pen.height, 1);
}

TEST_F(PortOnSurface, PenPatternHidesLinesUntilAVisiblePenReturns)
{
    BlackOnWhite();
    const Pattern grey = {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
    PenPat(&grey);
    PenMoveTo(0, 20);
    // Draws nothing visible but still moves the pen to (50, 20), so the next line would run down
    // column 50 and cross (50, 30).
    PenLineTo(50, 20);
    EXPECT_EQ(surface.Pixel(10, 20), kUntouched);
    const RGBColor red = {0xFFFF, 0, 0};
    SetForeColorRGB(&red);  // drops the pattern brush, keeps the null pen
    PenLineTo(50, 40);
    EXPECT_EQ(surface.Pixel(50, 30), kUntouched);
    PenNormal();
    PenMoveTo(0, 60);
    PenLineTo(50, 60);
    EXPECT_EQ(surface.Pixel(10, 60), RGB(0, 0, 0));
}

TEST_F(PortOnSurface, TwoStringsSitSideBySideOnOneBaseline)
{
    BlackOnWhite();
    PenMoveTo(5, 40);
    const unsigned char first[] = "\x01I";
    const unsigned char second[] = "\x01I";
    // Drawing advances the DC's current position by the string's width and leaves y on the
    // baseline. With a width of 3, x would go from 5 to 8 and then to 11.
    DrawPascalString(first);
    POINT afterFirst;
    GetCurrentPositionEx(port.GetDC(), &afterFirst);
    DrawPascalString(second);
    POINT afterSecond;
    GetCurrentPositionEx(port.GetDC(), &afterSecond);
    const int32_t width = StringWidth(first);
    ASSERT_GT(width, 0);
    EXPECT_EQ(afterFirst.x, 5 + width);
    EXPECT_EQ(afterSecond.x, 5 + 2 * width);
    EXPECT_EQ(afterFirst.y, 40);
    EXPECT_EQ(afterSecond.y, 40);
    // Both glyphs end on the baseline: ink just above it, none below, in each string's columns.
    auto inkAbove = [&](int from, int to) {
        for (int x = from; x < to; ++x)
            if (surface.Pixel(x, 39) == RGB(0, 0, 0))
                return true;
        return false;
    };
    EXPECT_TRUE(inkAbove(5, 5 + width));
    EXPECT_TRUE(inkAbove(5 + width, 5 + 2 * width));
    for (int x = 5; x < 5 + 2 * width; ++x)
        EXPECT_NE(surface.Pixel(x, 41), RGB(0, 0, 0)) << x;
}

TEST_F(PortOnSurface, RegionFrameIsDrawnInThePenColour)
{
    const RGBColor green = {0, 0xFFFF, 0};
    SetForeColorRGB(&green);
    HRGN region = NewRegion();
    // The region covers columns 10 to 29, as 30 is exclusive. The one-pixel frame therefore lies
    // on columns 10 and 29, and the middle stays untouched.
    SetRectRegion(region, 10, 10, 30, 30);
    FrameRegion(region);
    EXPECT_EQ(surface.Pixel(10, 20), RGB(0, 255, 0));
    EXPECT_EQ(surface.Pixel(29, 20), RGB(0, 255, 0));
    EXPECT_EQ(surface.Pixel(20, 20), kUntouched);
    DisposeRegion(region);
}

TEST_F(PortOnSurface, FillsAndFramesKeepRightAndBottomExclusive)
{
    BlackOnWhite();
    Rect r = {10, 10, 20, 20};
    // The frame lies inside the rectangle, on rows and columns 10 and 19; the interior is left
    // alone until the erase below fills it with the background white, which the invert then turns
    // black.
    FrameRectangle(&r);
    EXPECT_EQ(surface.Pixel(10, 10), RGB(0, 0, 0));
    EXPECT_EQ(surface.Pixel(19, 19), RGB(0, 0, 0));
    EXPECT_EQ(surface.Pixel(20, 20), kUntouched);
    EXPECT_EQ(surface.Pixel(15, 15), kUntouched);
    EraseRectangle(&r);
    EXPECT_EQ(surface.Pixel(15, 15), RGB(255, 255, 255));
    InvertRectangle(&r);
    EXPECT_EQ(surface.Pixel(15, 15), RGB(0, 0, 0));
}

TEST_F(PortOnSurface, TextFaceRejectsStylesItCannotDraw)
{
    TextFace(1 | 2 | 4);  // bold, italic, underline
    // Each unsupported style bit is tried alone. A call that returns reaches ADD_FAILURE, so a
    // style that is silently ignored also fails the test.
    for (int16_t style : {8, 16, 32, 64}) {
        try {
            TextFace(style);
            ADD_FAILURE() << style;
        } catch (const LException& e) {
            EXPECT_EQ(e.GetErrorCode(), int32_t('asrt'));
        }
    }
}

TEST_F(PortOnSurface, PictureIsScaledIntoItsRectangleAndTheCurrentPortComesBack)
{
    PicHandle picture = GetPicture(30100);
    ASSERT_NE(picture, nullptr);
    Rect frame = {};
    GetPictureFrame(picture, &frame);
    EXPECT_EQ(frame.bottom, 80);
    EXPECT_EQ(frame.right, 120);
    // Half the picture's 120 x 80 size. The quadrants meet at x = 10 + 30 = 40 and y = 10 + 20 =
    // 30; (69, 49) is the last pixel inside, while column 70 and row 50 are outside.
    Rect destination = {10, 10, 50, 70};  // 60 x 40 at (10, 10)
    DrawPicture(picture, &destination);
    XGrafPort* current = nullptr;
    GetPort(&current);
    EXPECT_EQ(current, &port);
    // Quadrants of 30 x 20: red, blue over green, white.
    EXPECT_EQ(surface.Pixel(25, 20), RGB(255, 0, 0));
    EXPECT_EQ(surface.Pixel(55, 20), RGB(0, 0, 255));
    EXPECT_EQ(surface.Pixel(25, 40), RGB(0, 255, 0));
    EXPECT_EQ(surface.Pixel(55, 40), RGB(255, 255, 255));
    EXPECT_EQ(surface.Pixel(69, 49), RGB(255, 255, 255));
    EXPECT_EQ(surface.Pixel(70, 30), kUntouched);
    EXPECT_EQ(surface.Pixel(30, 50), kUntouched);
    EXPECT_EQ(surface.Pixel(9, 9), kUntouched);
    KillPicture(picture);
}

// A picture is held by the drawing DC only during its own draw: painted over through another DC
// between draws, it shows its new pixels in every port; pictures drawn in turn each show their own.
TEST_F(PortOnSurface, PictureDrawnAgainShowsItsNewPixelsInAnyPort)
{
    DibSurface red(10, 10, RGB(255, 0, 0)), blue(10, 10, RGB(0, 0, 255));
    const Rect left = {0, 0, 20, 20}, right = {0, 30, 20, 50};
    // Drawn in the opposite order to their places, so a draw that reused the previous bitmap would
    // show the wrong colour.
    DrawPicture(blue.Bitmap(), &right);
    DrawPicture(red.Bitmap(), &left);
    EXPECT_EQ(surface.Pixel(5, 5), RGB(255, 0, 0));
    EXPECT_EQ(surface.Pixel(35, 5), RGB(0, 0, 255));

    HDC other = CreateCompatibleDC(nullptr);
    // A bitmap can be selected into one DC at a time, so this works only if DrawPicture has
    // already let go of it.
    HGDIOBJ was = SelectObject(other, red.Bitmap());
    const RECT all = {0, 0, 10, 10};
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    ::FillRect(other, &all, green);
    if (was != nullptr)
        SelectObject(other, was);
    DeleteObject(green);
    DeleteDC(other);
    // The bitmap named red now holds green pixels, and the draw must show those rather than an
    // earlier copy.
    DrawPicture(red.Bitmap(), &right);
    EXPECT_EQ(surface.Pixel(35, 5), RGB(0, 255, 0));
    DrawPicture(blue.Bitmap(), &left);
    EXPECT_EQ(surface.Pixel(5, 5), RGB(0, 0, 255));

    // A larger port: the picture lands where only that port has pixels.
    DibSurface large(300, 200);
    {
        std::unique_ptr<XGrafPort> second(new XGrafPort);
        // Makes the second port current, so the next DrawPicture goes to the large surface without
        // naming a port.
        second->OpenOffscreenDC(large.Bitmap());
        // Top 150 and left 250 lie outside the 100 x 100 surface of the fixture's port, so
        // clipping to that size would lose the picture.
        const Rect beyond = {150, 250, 170, 270};
        DrawPicture(red.Bitmap(), &beyond);
        second->CloseOffscreenDC();
    }
    EXPECT_EQ(large.Pixel(260, 160), RGB(0, 255, 0));
    EXPECT_EQ(large.Pixel(249, 160), kUntouched);
    XGrafPort* current = nullptr;
    GetPort(&current);
    EXPECT_EQ(current, &port);

    // Many draws keep the GDI object count.
    const DWORD before = GdiObjects();
    // Alternates the two bitmaps so that every draw has to change pictures. An object leaked per
    // draw would add 200 to the count, far beyond the one extra allowed.
    for (int i = 0; i < 200; ++i)
        DrawPicture(i % 2 != 0 ? red.Bitmap() : blue.Bitmap(), &left);
    EXPECT_LE(GdiObjects(), before + 1);
}

// A shared picture is loaded once per resource module, draws the resource's pixels, counts as no
// loaded picture, and many draws of it make no GDI objects.
TEST_F(PortOnSurface, SharedPictureIsOnePerModuleAndDrawsTheResource)
{
    const int32_t live = LivePictureCount();
    PicHandle shared = GetSharedPicture(30100);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(GetSharedPicture(30100), shared);
    EXPECT_EQ(LivePictureCount(), live);
    const HINSTANCE own = GetResourceModule();
    // No picture 30100 is found in this module, so the null shows that the lookup follows the
    // module in force and does not return the handle already loaded. Once the module is restored,
    // the same handle comes back.
    SetResourceModule(GetModuleHandleA("kernel32.dll"));
    EXPECT_EQ(GetSharedPicture(30100), nullptr);
    SetResourceModule(own);
    EXPECT_EQ(GetSharedPicture(30100), shared);

    const Rect destination = {10, 10, 50, 70};
    const DWORD before = GdiObjects();
    for (int i = 0; i < 50; ++i) {
        // Built and destroyed in each round, so both ends of its lifetime are included in the
        // count of GDI objects.
        XPicture picture(30100);
        DrawPicture(picture.Get(), &destination);
    }
    EXPECT_EQ(GdiObjects(), before);
    // Quadrants of 30 x 20: red, blue over green, white.
    EXPECT_EQ(surface.Pixel(25, 20), RGB(255, 0, 0));
    EXPECT_EQ(surface.Pixel(55, 20), RGB(0, 0, 255));
    EXPECT_EQ(surface.Pixel(25, 40), RGB(0, 255, 0));
    EXPECT_EQ(surface.Pixel(55, 40), RGB(255, 255, 255));
    EXPECT_EQ(surface.Pixel(70, 30), kUntouched);
    EXPECT_EQ(surface.Pixel(9, 9), kUntouched);
}

TEST_F(PortOnSurface, PicturesKilledMoreOftenThanLoadedRaise)
{
    const int32_t before = LivePictureCount();
    {
        // A failed load gives a null handle and must leave the live count alone, both here and
        // when the object is destroyed.
        XPicture missing(30999);
        EXPECT_EQ(missing.Get(), nullptr);
        Rect untouched = {1, 2, 3, 4};
        // A null picture is reported through paramErr and the rectangle keeps its old values.
        EXPECT_EQ(GetPictureFrame(missing.Get(), &untouched), paramErr);
        EXPECT_EQ(untouched.right, 4);
    }
    EXPECT_EQ(LivePictureCount(), before);
    PicHandle one = GetPicture(30100);
    PicHandle two = GetPicture(30100);
    KillPicture(one);
    KillPicture(two);
    // With other pictures still alive, one more kill would not take the count below zero, so the
    // exception is expected only from a count of 0.
    if (before == 0) {
        try {
            KillPicture(nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const LException& e) {
            EXPECT_EQ(e.GetErrorCode(), int32_t('asrt'));
        }
    }
}

TEST_F(PortOnSurface, IconsAreAlignedAtTheSystemSizeAndNeverScaled)
{
    // The expected positions below hold for a 32 x 32 icon.
    ASSERT_EQ(GetSystemMetrics(SM_CXICON), 32);
    const struct {
        // x and y give the icon's expected top left pixel. In a 100 pixel square, centring gives
        // (100 - 32) / 2 = 34 and the far edge 100 - 32 = 68. The last rectangle is smaller than
        // the icon, which spills over it: (20 + 25 - 32) / 2 = 6, rounded down.
        Rect rect;
        int16_t alignment;
        int x, y;
    } cases[] = {
        {{0, 0, 100, 100}, 0, 0, 0},   {{0, 0, 100, 100}, 5, 34, 34}, {{0, 0, 100, 100}, 15, 68, 68},
        {{0, 0, 100, 100}, 12, 68, 0}, {{0, 0, 100, 100}, 3, 0, 68},  {{20, 20, 25, 25}, 5, 6, 6},
    };
    HICON icon = nullptr;
    ASSERT_EQ(GetIconSuite(&icon, 30100, 0), noErr);
    for (const auto& c : cases) {
        // The high bytes equal kUntouched, so painting the whole surface resets it before each
        // case.
        const RGBColor grey = {0x1111, 0x2222, 0x3333};
        SetForeColorRGB(&grey);
        Rect all = {0, 0, 100, 100};
        PaintRectangle(&all);
        PlotIconSuite(&c.rect, c.alignment, 0, icon);
        EXPECT_EQ(surface.Pixel(c.x, c.y), RGB(0, 255, 0)) << c.alignment;
        EXPECT_EQ(surface.Pixel(c.x + 31, c.y + 31), RGB(0, 255, 0)) << c.alignment;
        // One pixel past the icon's lower right corner. At position 68 that is 68 + 32 = 100, off
        // the surface, where Pixel gives CLR_INVALID.
        EXPECT_EQ(surface.Pixel(c.x + 32, c.y + 32), (c.x + 32 < 100 && c.y + 32 < 100) ? kUntouched : CLR_INVALID) << c.alignment;
        if (c.x > 0) {
            EXPECT_EQ(surface.Pixel(c.x - 1, c.y), kUntouched) << c.alignment;
        }
        // Hit tests and outlines follow where the icon was drawn.
        EXPECT_TRUE(PtInIconSuite(Point{int16_t(c.y), int16_t(c.x)}, &c.rect, c.alignment, icon));
        // Point takes the vertical value first. Row y + 32 is the first one below the icon, so the
        // hit test must fail there.
        EXPECT_FALSE(PtInIconSuite(Point{int16_t(c.y + 32), int16_t(c.x)}, &c.rect, c.alignment, icon));
    }
    DisposeIconSuite(icon);
    // An icon that does not exist, with no stand-in group, draws nothing.
    Rect r = {0, 0, 100, 100};
    EXPECT_EQ(PlotIconID(&r, 0, 0, 30999), noErr);
}

// The icon of an ID is the system's shared one of the resource module in force, and it still draws
// after being disposed of.
TEST_F(PortOnSurface, IconOfAnIdIsTheSharedOneOfItsModule)
{
    HICON icon = GetCIcon(30100);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon, LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(30100)));
    const HINSTANCE own = GetResourceModule();
    SetResourceModule(GetModuleHandleA("kernel32.dll"));
    EXPECT_EQ(GetCIcon(30100), nullptr);
    SetResourceModule(own);
    // Disposing must not destroy the shared icon: each later round gets the same handle, and the
    // icon is still drawn afterwards.
    for (int i = 0; i < 3; ++i) {
        HICON again = GetCIcon(30100);
        EXPECT_EQ(again, icon);
        DisposeCIcon(again);
    }
    const Rect at = {10, 10, 42, 42};
    EXPECT_EQ(PlotIconID(&at, 0, 0, 30100), noErr);
    EXPECT_EQ(surface.Pixel(10, 10), RGB(0, 255, 0));
    EXPECT_EQ(surface.Pixel(41, 41), RGB(0, 255, 0));
    EXPECT_EQ(surface.Pixel(42, 42), kUntouched);
}

TEST(QuickDraw, FlatCallsNeedACurrentPort)
{
    XGrafPort* saved = nullptr;
    GetPort(&saved);
    // Takes away the current port for the checks; the saved one must go back at the end, as this
    // test has no fixture to do it.
    SetPort(nullptr);
    const RGBColor black = {0, 0, 0};
    Rect r = {0, 0, 1, 1};
    // The unary plus turns both lambdas into plain function pointers, giving the list a single
    // element type.
    for (auto call : {+[] { PenNormal(); }, +[] { PenMoveTo(1, 1); }}) {
        EXPECT_THROW(call(), LException);
    }
    EXPECT_THROW(SetForeColorRGB(&black), LException);
    EXPECT_THROW(PaintRectangle(&r), LException);
    SetPort(saved);
}

TEST(QuickDraw, RectangleArithmetic)
{
    const Rect ten = {0, 0, 10, 10};
    EXPECT_FALSE(PtInRectangle(Point{10, 0}, &ten));
    EXPECT_TRUE(PtInRectangle(Point{0, 0}, &ten));
    const struct {
        Point in, out;
    } pins[] = {{{10, 10}, {9, 9}}, {{-5, 20}, {0, 9}}, {{3, 4}, {3, 4}}};
    for (const auto& p : pins) {
        const Point got = PinRect(&ten, p.in);
        EXPECT_EQ(got.v, p.out.v);
        EXPECT_EQ(got.h, p.out.h);
    }
    Rect away = {20, 20, 30, 30}, dst;
    // Even without an overlap dst is written, with the larger top and left and the smaller bottom
    // and right, which leaves it inverted at 20, 20, 10, 10.
    EXPECT_FALSE(SectRect(&ten, &away, &dst));
    EXPECT_EQ(dst.top, 20);
    EXPECT_EQ(dst.left, 20);
    EXPECT_EQ(dst.bottom, 10);
    EXPECT_EQ(dst.right, 10);
    Rect flat = {5, 5, 5, 10};
    EXPECT_TRUE(EmptyRect(&flat));
    Rect inset = ten;
    // Insetting 10 by 6 from both sides makes the edges cross, left 6 and right 10 - 6 = 4, and
    // that counts as empty.
    InsetRect(&inset, 6, 6);
    EXPECT_TRUE(EmptyRect(&inset));
    EXPECT_EQ(inset.left, 6);
    EXPECT_EQ(inset.right, 4);
    Rect edge = {0, 0, 1, 32767};
    // Edges are 16-bit and wrap: 32767 + 1 becomes -32768.
    OffsetRectangle(&edge, 1, 0);
    EXPECT_EQ(edge.right, -32768);
    Rect turned = {10, 20, 0, 5};
    NormalizeRect(&turned);
    // The cast to a const reference makes it possible to take the address of the temporary, which
    // lives until the statement ends.
    EXPECT_TRUE(EqualRect(&turned, &(const Rect&)Rect{0, 5, 10, 20}));
    NormalizeRect(nullptr);
}

TEST(QuickDraw, ScreenPixelOverNoWindowIsNoPick)
{
    // Starts with nonzero values, so the zeros below prove that a failed pick still writes the
    // colour.
    RGBColor colour = {1, 2, 3};
    // Far outside the screen there is no window.
    EXPECT_FALSE(GetScreenPixelColor(-30000, -30000, &colour));
    EXPECT_EQ(colour.red, 0);
    EXPECT_EQ(colour.green, 0);
    EXPECT_EQ(colour.blue, 0);
}
