/*
 * Checks how the picture preview turns the host's frame into its display image, caches frames and
 * hands them to a monitor. Frame fills the frame world of a fake host, PrepareImage builds the
 * image from it or from a cached frame, and At reads single pixels back. The user preferences of
 * the host steer quality, reduction and aspect, so a test sets them before the call that depends
 * on them. Frames sent to the monitor are recorded by the host for comparison.
 */
#include "EditorFixture.h"
#include "editor/preview/CPicturePreview.h"
#include "framework/LWindow.h"
#include "framework/UFrameworkRegistrations.h"
#include "framework/UReanimator.h"
#include "port/NativeWindows.h"
#include "tests/support/ViewStreamWriter.h"
#include "tests/editor/TestWindows.h"
#include "tests/editor/MemoryRows.h"
#include <memory>
#include <set>
#include <vector>

namespace {

class PreviewHost : public EditorTestHost {
public:
    bool CanShowFrame() override { return true; }
    bool IsMonitorBottomUp() override { return monitorBottomUp; }
    // Stores a copy of the pixel values in memory order, so the record stays valid after the
    // preview reuses or frees the frame.
    bool ShowFrame(PixWorld& frame) override
    {
        shown.push_back(MemoryRows(frame));
        return true;
    }
    bool monitorBottomUp = true;
    std::vector<std::vector<uint32_t>> shown;
};

class PicturePreviewTest : public OwnResourcesTest {
protected:
    void SetUp() override
    {
        OwnResourcesTest::SetUp();
        savedInstance = RegisterForTestWindows();
        window.reset(LWindow::CreateWindow(2900, nullptr));
        context.reset(new EffectContext(host, false));
        document.reset(new RenderTree(context.get()));
        ByteWriter data;
        data.Pane('prvU', 100, 100, 0, 0).View(100, 100);
        LDataStream stream = StreamOf(data);
        // The preview is attached to the window while it is constructed; the default is cleared at
        // once so that no later view picks it up.
        LView::SetDefaultView(window.get());
        preview.reset(new CPicturePreview(&stream));
        LView::SetDefaultView(nullptr);
        preview->SetRenderTree(document.get());
    }
    void TearDown() override
    {
        // Taken down in reverse order of creation: the preview refers to the render tree, the tree
        // to the context, and the preview lies in the window. The host is a plain member and
        // outlives them all.
        preview.reset();
        document.reset();
        context.reset();
        window.reset();
        SetModuleInstance(savedInstance);
        OwnResourcesTest::TearDown();
    }
    // The host's frame: width x height pixels of one value.
    void Frame(int16_t width, int16_t height, uint32_t value)
    {
        // A Rect lists top, left, bottom, right, hence height before width.
        Rect bounds = {0, 0, height, width};
        PixWorld& world = *host.GetFrameWorld();
        world.AllocatePixels(&bounds);
        for (int y = 0; y < height; ++y)
            std::fill(world.PixelRow(y), world.PixelRow(y) + width, value);  // alpha too
    }
    // The raw 32-bit pixel with alpha in the top byte, then red, green and blue. PrepareImage must
    // have produced an image first.
    uint32_t At(int x, int y) const { return preview->GetImage().PixelRow(y)[x]; }

    PreviewHost host;
    std::unique_ptr<LWindow> window;
    std::unique_ptr<EffectContext> context;
    std::unique_ptr<RenderTree> document;
    std::unique_ptr<CPicturePreview> preview;
    HINSTANCE savedInstance = nullptr;
};

// Colours without alpha; the checks mask off the top byte before comparing.
const uint32_t kWhite = 0xFFFFFF, kGrey = 0xCCCCCC;

TEST_F(PicturePreviewTest, CheckerboardSquaresFollowReductionAndScale)
{
    struct Case {
        int16_t reduction;
        int32_t scale;
        int lastWhite;  // the first grey square starts one column later, at 1 << shift
    };
    // In the sums below the second term is the scale minus 4003: 3 for 4006, 5 for 4008 and 0 for
    // 4003. The result is the shift, and a square is 1 << shift pixels wide.
    const Case cases[] = {
        {1, 4006, 3},  // 5 - 3 = 2: four-pixel squares
        {4, 4008, 0},  // 3 - 5 held at 0: one-pixel squares
        {4, 4003, 7},  // 3 + 0: eight-pixel squares
    };
    Frame(40, 20, 0x00000000);  // fully transparent: only the board shows
    host.GetUserPrefs().previewQuality = 2;
    for (const Case& c : cases) {
        host.GetUserPrefs().previewResolution = c.reduction;
        preview->SetDisplayRatio(c.scale);
        preview->PrepareImage(0);
        ASSERT_FALSE(preview->IsDirty());
        // For lastWhite = 3 the square is 4 wide: (3, 0) is still white, (4, 0) and (0, 4) are
        // grey, and (4, 4) is white again.
        const int square = c.lastWhite + 1;
        EXPECT_EQ(At(c.lastWhite, 0) & 0xFFFFFF, kWhite) << c.scale;
        EXPECT_EQ(At(square, 0) & 0xFFFFFF, kGrey) << c.scale;
        EXPECT_EQ(At(0, square) & 0xFFFFFF, kGrey) << c.scale;
        EXPECT_EQ(At(square, square) & 0xFFFFFF, kWhite) << c.scale;
        EXPECT_EQ(At(square, 0) >> 24, 0u) << "the frame's alpha is kept";
    }
}

TEST_F(PicturePreviewTest, ChannelViewsAndWireframe)
{
    // Opaque red 200, green 10, blue 20.
    Frame(4, 4, 0xFFC80A14);
    host.GetUserPrefs().previewQuality = 2;
    struct Case {
        uint8_t channel;
        uint32_t pixel;
    };
    // Channel 0 shows the colours unchanged. 1 to 3 spread red (200 = 0xC8), green (0x0A) or blue
    // (0x14) over all three colour bytes, and 4 does so with alpha, which is 0xFF here.
    const Case cases[] = {
        {0, 0xFFC80A14}, {1, 0xFFC8C8C8}, {2, 0xFF0A0A0A}, {3, 0xFF141414}, {4, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        preview->SetChannel(c.channel);
        EXPECT_TRUE(preview->IsDirty());
        preview->PrepareImage(0);
        EXPECT_EQ(At(1, 1), c.pixel) << int(c.channel);
    }
    // Wireframe shows the frame as it is: no board behind a clear pixel, no channel view.
    Frame(4, 4, 0x00102030);
    host.GetUserPrefs().previewQuality = 0;
    // If the channel view applied in wireframe, red would be spread and the pixel would read
    // 0x00101010.
    preview->SetChannel(1);
    preview->PrepareImage(0);
    EXPECT_EQ(At(2, 2), 0x00102030u);
}

TEST_F(PicturePreviewTest, EmptySourceLeavesThePaneDirty)
{
    // Frame has not been called, so there are no pixels to build from. The pane stays dirty, which
    // leaves the image to be prepared by a later call.
    preview->PrepareImage(0);
    EXPECT_TRUE(preview->IsDirty());
    EXPECT_FALSE(preview->GetImage().HasPixels());
}

TEST_F(PicturePreviewTest, MarksToggleAndCycle)
{
    preview->SetMark(CPicturePreview::kMarkTitleSafe);
    EXPECT_EQ(preview->GetMark(), CPicturePreview::kMarkTitleSafe);
    // Setting the mark that is already on switches it off.
    preview->SetMark(CPicturePreview::kMarkTitleSafe);
    EXPECT_EQ(preview->GetMark(), CPicturePreview::kMarkNone);
    const uint8_t cycle[] = {CPicturePreview::kMarkTitleSafe, CPicturePreview::kMarkGrid, CPicturePreview::kMarkNone};
    for (uint8_t expected : cycle) {
        preview->CycleMark();
        EXPECT_EQ(preview->GetMark(), expected);
    }
}

TEST_F(PicturePreviewTest, ImageSizeOfTheComposite)
{
    host.GetUserPrefs().frameWidth = 720;
    host.GetUserPrefs().frameHeight = 480;
    int32_t width = 0, height = 0;
    // At 4:3 the width is derived from the height, 480 x 4 / 3 = 640, and the 720 of the
    // preferences is ignored.
    host.GetUserPrefs().previewAt4x3 = 1;
    preview->GetImageSize(width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    host.GetUserPrefs().previewAt4x3 = 0;
    preview->GetImageSize(width, height);
    EXPECT_EQ(width, 720);
    EXPECT_EQ(height, 480);
    // 487 x 4 / 3 = 649.33: truncated.
    host.GetUserPrefs().frameHeight = 487;
    host.GetUserPrefs().previewAt4x3 = 1;
    preview->GetImageSize(width, height);
    EXPECT_EQ(width, 649);
}

TEST_F(PicturePreviewTest, CacheKeepsDisplayImagesUntilTheScaleChanges)
{
    host.GetUserPrefs().previewQuality = 0;
    Frame(2, 2, 0xFF000004);
    preview->PrepareImage(0);
    // The frame numbers wanted in the cache. PrepareCache returns the number of slots, which are
    // empty until CacheOrShowFrame fills them.
    const int32_t first[] = {4, 5, 6};
    ASSERT_EQ(preview->PrepareCache(3, first), 3u);
    EXPECT_TRUE(preview->IsFrameMissing(4));
    preview->CacheOrShowFrame(4);
    EXPECT_FALSE(preview->IsFrameMissing(4));
    EXPECT_EQ(preview->GetCached(0)->frame, 4);
    EXPECT_EQ(preview->GetCached(0)->PixelRow(0)[0], 0xFF000004u);

    // A cached frame is the source of the display image, whatever the host's frame holds now.
    Frame(2, 2, 0xFF000009);
    preview->PrepareImage(4);
    EXPECT_EQ(At(0, 0), 0xFF000004u);

    // Frame 4 is still wanted, so it stays in slot 0 even though it is now second in the list. The
    // slot for frame 7 is empty, marked by frame -1.
    const int32_t second[] = {7, 4};
    ASSERT_EQ(preview->PrepareCache(2, second), 2u);
    EXPECT_EQ(preview->GetCached(0)->frame, 4);
    EXPECT_EQ(preview->GetCached(1)->frame, -1);

    preview->SetChannel(2);
    // Slots are counted, filled or not: only frame 4 is held, yet the count is 2. A change of
    // channel keeps them, a change of scale drops them all.
    EXPECT_EQ(preview->CountCached(), 2u);
    preview->SetDisplayRatio(4004);
    EXPECT_EQ(preview->CountCached(), 0u);
}

TEST_F(PicturePreviewTest, MonitorGetsRowsInItsOwnOrder)
{
    // The rows below have zero alpha, and quality 0 shows them as they are instead of putting the
    // checkerboard behind them.
    host.GetUserPrefs().previewQuality = 0;
    Frame(2, 3, 0);
    PixWorld& frame = *host.GetFrameWorld();
    for (int y = 0; y < 3; ++y)
        frame.PixelRow(y)[0] = frame.PixelRow(y)[1] = 0x11u * uint32_t(y + 1);
    preview->PrepareImage(0);
    const std::vector<uint32_t> asIs = MemoryRows(preview->GetImage());

    // With equal rows the reversed order would look the same as the original and the last check
    // would prove nothing.
    ASSERT_EQ(std::set<uint32_t>(asIs.begin(), asIs.end()).size(), 3u);

    const bool imageBottomUp = preview->GetImage().bottomUp != 0;
    // Set relative to the image's own order, so the test holds whichever way the image is stored:
    // the first call must pass the rows unchanged, the second reversed.
    host.monitorBottomUp = imageBottomUp;
    preview->DisplayOnMonitor();
    host.monitorBottomUp = !imageBottomUp;
    preview->DisplayOnMonitor();
    ASSERT_EQ(host.shown.size(), 2u);
    EXPECT_EQ(host.shown[0], asIs);
    EXPECT_EQ(host.shown[1], std::vector<uint32_t>(asIs.rbegin(), asIs.rend()));
}

}  // namespace
