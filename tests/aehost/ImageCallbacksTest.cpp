// The image callbacks called directly on small worlds, expectations worked by hand.
#include "aehost/AECallbackTable.h"
#include "aehost/AEImageCallbacks.h"
#include "tests/aehost/AEHostTestSupport.h"
#include "tests/support/AddressSpace.h"

namespace {

// A world over a buffer of w x h plug-in pixels, rows top-down.
struct World {
    // The default fill of 9 in each channel marks pixels that a callback has not written, so a
    // test can tell an untouched destination from a cleared one.
    World(int w, int h, PF_Pixel fill = PF_Pixel{9, 9, 9, 9}) : pixels(size_t(w * h), fill)
    {
        // Fields not set below stay zero, so reserved0 is null here, unlike in a world that
        // AENewWorld made.
        std::memset(&world, 0, sizeof world);
        // The world points into the vector's buffer. Resizing pixels, or copying a World, would
        // leave data aimed at the wrong memory.
        world.data = pixels.data();
        world.rowbytes = w * 4;
        world.width = w;
        world.height = h;
    }
    // There is no range check. In a world three pixels wide, (2, 1) is index 1 * 3 + 2 = 5, the
    // last of two rows.
    PF_Pixel& At(int x, int y) { return pixels[size_t(y * world.width + x)]; }
    std::vector<PF_Pixel> pixels;
    PF_EffectWorld world;
};

// Compares the four channel bytes exactly, alpha included, with no tolerance for rounding.
bool Same(const PF_Pixel& a, const PF_Pixel& b)
{
    return std::memcmp(&a, &b, 4) == 0;
}

struct Visit {
    int x, y;
};

// Appends the position to the vector passed as refcon, then stores the source's red as the
// destination's alpha. That lets a test see which source pixel came with a position and that the
// result landed in the destination. A null source gives alpha 0.
PF_Err PF_CALL Record(void* refcon, int32_t x, int32_t y, PF_Pixel* in, PF_Pixel* out)
{
    static_cast<std::vector<Visit>*>(refcon)->push_back(Visit{x, y});
    out->alpha = in != nullptr ? in->red : 0;
    return 99;  // an error does not stop the walk
}

}  // namespace

class ImageCallbacksTest : public AEHostFixture {
protected:
    // Built with a null second argument, which is enough for callbacks that only need a valid
    // reference. The platform data test binds a handler to a registered plug-in instead.
    AEPluginHandler handler{&host, nullptr, kId};
    PF_ProgPtr ref() { return &handler; }
};

TEST_F(ImageCallbacksTest, BlendOfBlackAndWhiteAtHalfIs127WithOpaqueAlpha)
{
    // The ratio is 16.16 fixed point, so 32768 is one half: 255 / 2 = 127.5, which must come out
    // as 127 and not 128. The output is larger than both sources, leaving a column and a row that
    // must not change.
    World black(2, 1, PF_Pixel{255, 0, 0, 0}), white(2, 1, PF_Pixel{255, 255, 255, 255}), out(3, 2);
    ASSERT_EQ(AEBlend(ref(), &black.world, &white.world, 32768, &out.world), 0);
    EXPECT_TRUE(Same(out.At(0, 0), PF_Pixel{255, 127, 127, 127}));
    EXPECT_TRUE(Same(out.At(1, 0), PF_Pixel{255, 127, 127, 127}));
    // Outside the common area the destination stays.
    EXPECT_TRUE(Same(out.At(2, 0), PF_Pixel{9, 9, 9, 9}));
    EXPECT_TRUE(Same(out.At(0, 1), PF_Pixel{9, 9, 9, 9}));
    // The end ratios copy one source exactly.
    World a(2, 2, PF_Pixel{1, 2, 3, 4}), b(2, 2, PF_Pixel{200, 100, 50, 25}), d(2, 2);
    ASSERT_EQ(AEBlend(ref(), &a.world, &b.world, 0, &d.world), 0);
    EXPECT_TRUE(Same(d.At(1, 1), PF_Pixel{1, 2, 3, 4}));
    ASSERT_EQ(AEBlend(ref(), &a.world, &b.world, 65536, &d.world), 0);
    EXPECT_TRUE(Same(d.At(1, 1), PF_Pixel{200, 100, 50, 25}));
}

TEST_F(ImageCallbacksTest, FillWithNullsMakesTheWorldOpaqueBlackAndClipsRectangles)
{
    World w(3, 2);
    ASSERT_EQ(AEFill(ref(), nullptr, nullptr, &w.world), 0);
    for (const PF_Pixel& p : w.pixels)
        EXPECT_TRUE(Same(p, PF_Pixel{255, 0, 0, 0}));
    const PF_Pixel c{1, 2, 3, 4};
    // The order is top, left, bottom, right: this starts at row 1, column 2 and runs far past a 3
    // x 2 world, so after clipping only pixel (2, 1) is left.
    const PF_Rect past{1, 2, 50, 50};
    ASSERT_EQ(AEFill(ref(), &c, &past, &w.world), 0);
    EXPECT_TRUE(Same(w.At(2, 1), c));
    EXPECT_TRUE(Same(w.At(1, 1), PF_Pixel{255, 0, 0, 0}));
    EXPECT_TRUE(Same(w.At(2, 0), PF_Pixel{255, 0, 0, 0}));
}

TEST_F(ImageCallbacksTest, IterateVisitsEachPixelOnceRowByRowAndClipsToBothWorlds)
{
    World src(3, 2, PF_Pixel{0, 77, 0, 0}), dst(3, 2);
    std::vector<Visit> visits;
    // With no area given, the walk covers the whole world. The result is 0 although Record answers
    // 99 for each pixel.
    ASSERT_EQ(AEIterate(nullptr, 0, 0, &src.world, nullptr, &visits, Record, &dst.world), 0);
    ASSERT_EQ(visits.size(), 6u);
    for (size_t i = 0; i < visits.size(); ++i) {
        EXPECT_EQ(visits[i].x, int(i % 3));
        EXPECT_EQ(visits[i].y, int(i / 3));
    }
    EXPECT_EQ(dst.At(2, 1).alpha, 77);
    // An area reaching past both worlds: only the pixels inside both.
    World small(2, 1);
    // Record only appends, so the six visits of the first walk have to go before the next count.
    visits.clear();
    // Top -5, left 1. The worlds share two columns and one row, and starting at column 1 leaves
    // the single pixel (1, 0). The positions handed to Record are those of the world, not offsets
    // within the area.
    const PF_Rect area{-5, 1, 40, 40};
    ASSERT_EQ(AEIterate(nullptr, 0, 0, &src.world, &area, &visits, Record, &small.world), 0);
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(visits[0].x, 1);
    EXPECT_EQ(visits[0].y, 0);
}

TEST_F(ImageCallbacksTest, NewWorldWithFlagsIsZeroAndASecondDisposeDoesNothing)
{
    PF_EffectWorld w;
    // Filled with rubbish first, so that each field checked below must have been written by the
    // call and cannot pass by having been zero already.
    std::memset(&w, 0xCC, sizeof w);
    ASSERT_EQ(AENewWorld(ref(), 5, 3, 1, &w), 0);
    EXPECT_EQ(w.width, 5);
    EXPECT_EQ(w.height, 3);
    EXPECT_EQ(w.rowbytes, 20);
    EXPECT_EQ(w.extent_hint.bottom, 3);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(w.data);
    // Rows are packed without padding: 5 pixels * 4 bytes = 20 a row, and 3 rows make 60 bytes.
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    // reserved0 is set while the world holds its pixels and is null after disposal, which is how
    // the second disposal finds nothing to do.
    EXPECT_NE(w.reserved0, nullptr);
    ASSERT_EQ(AEDisposeWorld(ref(), &w), 0);
    EXPECT_EQ(w.reserved0, nullptr);
    EXPECT_EQ(AEDisposeWorld(ref(), &w), 0);
    // A word the plug-in made up is never freed.
    PF_EffectWorld forged = w;
    // The forged word points at the stack. Passing it to the allocator would damage the heap, so
    // the call must recognise that it is not its own and still answer 0.
    forged.reserved0 = &forged;
    EXPECT_EQ(AEDisposeWorld(ref(), &forged), 0);
    PF_EffectWorld tooWide;
    // tooWide is left uninitialised on purpose: a refusal must itself set data to null and the
    // width to 0, so that the caller cannot go on with stray values.
    EXPECT_EQ(AENewWorld(ref(), 100000, 2, 0, &tooWide), -108);
    EXPECT_EQ(tooWide.data, nullptr);
    EXPECT_EQ(tooWide.width, 0);
}

TEST_F(ImageCallbacksTest, SamplingGivesThePixelUnderAPositionAndTransparentBlackOutside)
{
    World w(2, 2);
    w.At(0, 0) = PF_Pixel{255, 10, 20, 30};
    w.At(1, 1) = PF_Pixel{255, 200, 100, 0};
    w.At(1, 0) = PF_Pixel{255, 0, 0, 0};
    w.At(0, 1) = PF_Pixel{255, 0, 0, 0};
    PF_SampPB pb;
    std::memset(&pb, 0, sizeof pb);
    pb.src = &w.world;
    PF_Pixel out;
    const struct {
        PF_Fixed x, y;
        PF_Pixel expected;
    } cases[] = {
        {-32768, 0, {0, 0, 0, 0}},
        {1 * 65536 + 64880, 1 * 65536, {255, 200, 100, 0}},
        {2 * 65536, 0, {0, 0, 0, 0}},
        {16384, 16384, {255, 10, 20, 30}},
    };
    // Positions are 16.16, and pixel n reaches from n up to but not including n + 1, without
    // blending: 65536 + 64880 is about 1.99 and still gives column 1, while 2 * 65536 is already
    // outside.
    for (const auto& c : cases) {
        ASSERT_EQ(AESubpixelSample(ref(), c.x, c.y, &pb, &out), 0);
        EXPECT_TRUE(Same(out, c.expected)) << c.x;
        // A 0.1 pixel box well inside one pixel averages only that pixel.
        if (c.x >= 0 && c.x < 2 * 65536 && (c.x & 0xFFFF) > 8192 && (c.x & 0xFFFF) < 57344) {
            // Only the last case gets here, as its fraction 16384 (0.25) is far enough from both
            // pixel edges. The box is centred on (0.25, 0.5), with radii and area still zero in
            // pb.
            ASSERT_EQ(AEAreaSample(ref(), c.x, c.y + 16384, &pb, &out), 0);
            EXPECT_TRUE(Same(out, c.expected)) << c.x << ": " << int(out.alpha) << " " << int(out.red) << " "
                                               << int(out.green) << " " << int(out.blue);
        }
    }
    ASSERT_EQ(AEAreaSample(ref(), -10 * 65536, 65536, &pb, &out), 0);
    EXPECT_TRUE(Same(out, PF_Pixel{0, 0, 0, 0}));
}

TEST_F(ImageCallbacksTest, AreaSamplingAveragesTheCoveredPartsOfSeveralPixels)
{
    // Four columns of red 40, 80, 120, 200 (green and blue 0, opaque) over two rows; the second
    // row has green 100 where the first has 0.
    World w(4, 2);
    const uint8_t reds[4] = {40, 80, 120, 200};
    for (int x = 0; x < 4; ++x) {
        w.At(x, 0) = PF_Pixel{255, reds[x], 0, 0};
        w.At(x, 1) = PF_Pixel{255, reds[x], 100, 0};
    }
    const PF_Fixed one = 65536;
    // The radii act as the box's full width and height: a radius of 2 about x = 2 covers 1 to 3.
    // When both are zero the size comes from the area, and 4 gives a side of 1. That box covers
    // 1.5 to 2.5 across and stays in the first row, so green remains 0.
    const struct {
        const char* what;
        PF_Fixed x, y, xRadius, yRadius, area;
        uint8_t alpha, red, green;
    } cases[] = {
        // Full width 2, height 1 about (2, 0.5): columns 1 and 2 of the first row, half each.
        {"two pixels side by side", 2 * one, one / 2, 2 * one, one, 0, 255, 100, 0},
        // 1 x 1 about the corner (1, 1): a quarter of each of four pixels.
        {"four quarters", one, one, one, one, 0, 255, 60, 50},
        // 2 x 2 about (2, 1): columns 1 and 2, both rows.
        {"two by two", 2 * one, one, 2 * one, 2 * one, 0, 255, 100, 50},
        // Area 4 gives a box of sqrt(4) / 2 = 1 each way: about (2, 0.5) half of columns 1 and 2.
        {"from the area", 2 * one, one / 2, 0, 0, 4 * one, 255, 100, 0},
        // Over the left edge: the box -1 .. 2 keeps its part 0 .. 2, columns 0 and 1 whole.
        {"over the left edge", one / 2, one / 2, 3 * one, one, 0, 255, 60, 0},
        // Over the right edge, second row: 2.5 .. 5.5 keeps half of column 2 and all of column 3,
        // (120 / 2 + 200) / 1.5 = 173.3.
        {"over the right edge", 4 * one, 3 * one / 2, 3 * one, one, 0, 255, 173, 100},
    };
    PF_SampPB pb;
    std::memset(&pb, 0, sizeof pb);
    pb.src = &w.world;
    for (const auto& c : cases) {
        pb.x_radius = c.xRadius;
        pb.y_radius = c.yRadius;
        pb.area = c.area;
        PF_Pixel out{1, 1, 1, 1};
        ASSERT_EQ(AEAreaSample(ref(), c.x, c.y, &pb, &out), 0);
        // Parts of the box outside the world are left out of the average and do not count as
        // transparent. Over the left edge two of three columns remain, yet alpha is 255 and not
        // 170. One step of difference is allowed for rounding, as in 173.3.
        EXPECT_NEAR(c.alpha, out.alpha, 1) << c.what;
        EXPECT_NEAR(c.red, out.red, 1) << c.what;
        EXPECT_NEAR(c.green, out.green, 1) << c.what;
        EXPECT_EQ(0, out.blue) << c.what;
    }
    // Wholly below or right of the world: transparent black.
    pb.x_radius = pb.y_radius = one;
    pb.area = 0;
    PF_Pixel out{1, 1, 1, 1};
    ASSERT_EQ(AEAreaSample(ref(), 5 * one, one, &pb, &out), 0);
    EXPECT_TRUE(Same(out, PF_Pixel{0, 0, 0, 0}));
    ASSERT_EQ(AEAreaSample(ref(), one, 3 * one, &pb, &out), 0);
    EXPECT_TRUE(Same(out, PF_Pixel{0, 0, 0, 0}));
}

TEST_F(ImageCallbacksTest, CopyWithZeroRectanglesStretchesTheWholeSource)
{
    World src(2, 1), dst(4, 2);
    src.At(0, 0) = PF_Pixel{255, 10, 20, 30};
    src.At(1, 0) = PF_Pixel{128, 40, 50, 60};
    PF_Rect zero{0, 0, 0, 0};
    // Rectangles of zero size stand for the whole world on either side, so 2 x 1 is stretched to 4
    // x 2. Only the outer columns are checked, where the source pixel must arrive exactly,
    // including its alpha of 128.
    ASSERT_EQ(AECopy(ref(), &src.world, &dst.world, &zero, &zero), 0);
    for (int y = 0; y < 2; ++y) {
        EXPECT_TRUE(Same(dst.At(0, y), src.At(0, 0))) << y;
        EXPECT_TRUE(Same(dst.At(3, y), src.At(1, 0))) << y;
    }
}

TEST_F(ImageCallbacksTest, CheckoutAndHandlesAnswerForBadRequests)
{
    PF_ParamDef def;
    std::memset(&def, 0x11, sizeof def);
    // A refused checkout must leave the plug-in's definition alone, which the 0x11 filling shows.
    EXPECT_EQ(AECheckoutParam(ref(), 0, 0, 1, 30, &def), 512);  // no parameter array yet
    EXPECT_EQ(def.param_type, 0x11111111);
    PF_Handle h = AEHostNewHandle(16);
    ASSERT_NE(h, nullptr);
    std::memset(AEHostLockHandle(h), 0xAB, 16);
    EXPECT_EQ(AEHostGetHandleSize(h), 16u);
    // A handle is a pointer to the block's pointer, so one dereference reaches the bytes. Index 15
    // is the last of the 16 asked for.
    EXPECT_EQ(static_cast<uint8_t*>(*h)[15], 0xAB);
    AEHostDisposeHandle(h);
    // Stack memory passed off as a handle: locking gives null, the size is 0, and disposing must
    // not try to free it.
    int notAHandle[4] = {};
    EXPECT_EQ(AEHostLockHandle(reinterpret_cast<PF_Handle>(notAHandle)), nullptr);
    EXPECT_EQ(AEHostGetHandleSize(reinterpret_cast<PF_Handle>(notAHandle)), 0u);
    AEHostDisposeHandle(reinterpret_cast<PF_Handle>(notAHandle));
    int32_t untouched = 77;
    EXPECT_EQ(AEGetPlatformData(ref(), 3, &untouched), 0);
    EXPECT_EQ(untouched, 77);
}

TEST_F(ImageCallbacksTest, AHandleThatCannotBeHadIsNull)
{
    SKIP_WHERE_HUGE_BLOCKS_FIT();
    // Just under 2 GB. Where a process could really get such a block the test proves nothing,
    // hence the skip above.
    EXPECT_EQ(AEHostNewHandle(0x7FFFFFF0u), nullptr);  // no memory: no handle
}

TEST_F(ImageCallbacksTest, PlatformDataGivesTheModulesPathTerminated)
{
    ASSERT_TRUE(Register(kId));
    AEPluginHandler* bound = NewBoundHandler();
    char path[MAX_PATH + 8];
    // With no zero byte in the buffer beforehand, the string below ends in the right place only if
    // the call writes the terminator itself.
    std::memset(path, 0x7F, sizeof path);
    ASSERT_EQ(AEGetPlatformData(bound, 4, path), 0);
    EXPECT_EQ(std::string(path), FakePluginPath());
    char folder[MAX_PATH + 8];
    ASSERT_EQ(AEGetPlatformData(bound, 1, folder), 0);
    const std::string full = FakePluginPath();
    // The folder keeps its trailing backslash, hence the + 1: for C:\a\b.dll the answer is C:\a\.
    EXPECT_EQ(std::string(folder), full.substr(0, full.find_last_of('\\') + 1));
}
