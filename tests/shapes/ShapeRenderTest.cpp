// Shapes drawn through their tracks: which channel lands on which cube face, text drawn with GDI,
// a flat 2D layer drawn as the card, shapes without image memory skipped, and a box drawn the same
// on the pool as on one thread.
#include "engine/Channel.h"
#include "engine/ChannelList.h"
#include "engine/EffectTrack.h"
#include "engine/EffectTrackList.h"
#include "engine/KeyFrame.h"
#include "engine/KeyFrameList.h"
#include "engine/MediaNode.h"
#include "engine/MetaFrame.h"
#include "engine/ShapeTrack.h"
#include "engine/SolidColorMedia.h"
#include "engine/EffectContext.h"
#include "hosts/EngineServices.h"
#include "imaging/WorkCost.h"
#include "port/MemoryHandles.h"
#include "shapes/BaseShape.h"
#include "shapes/Cube.h"
#include "shapes/TextShape.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct TrackDeleter {
    void operator()(BaseTrack* track) const { track->Release(); }
};
typedef std::unique_ptr<EffectTrack, TrackDeleter> TrackPtr;
typedef std::vector<std::pair<int32_t, float>> Values;

class ShapeRenderTest : public ::testing::Test {
protected:
    ShapeRenderTest()
    {
        InstallEngineServices();
        SetFrame(80, 60);
        host.SetFrameCountForTest(100);
        host.SetCurrentFrameForTest(10);
    }

    void SetFrame(int16_t width, int16_t height)
    {
        host.SetFrameSize(width, height);  // 4:3 keeps pixels square
        host.GetFrameWorld()->SetBounds(Rect{0, 0, height, width});
        ClearFrame();
    }
    void ClearFrame() { host.GetFrameWorld()->FillRect(host.GetFrameWorld()->bounds, 0); }

    EffectContext& Context()
    {
        if (!context)
            context.reset(new EffectContext(host, false));
        return *context;
    }

    // A track of the kind at the head of the list, its values held on both keyframes: no shadow,
    // no border, no rotation or displacement, unlit, plus the row's own.
    TrackPtr MakeTrack(uint8_t kind, const Values& extra = Values(), EffectTrackList* list = nullptr,
                       OSType type = 'shap')
    {
        if (list == nullptr)
            list = Context().GetTrackList();
        TrackPtr track(static_cast<EffectTrack*>(list->CreateTrack(type, int8_t(kind), 1)));
        track->AddRef();
        KeyFrameList* keys = track->GetKeyFrameList();
        keys->ResetToDefault();
        Values values = {{3, 100.0f}, {6, 0.0f},  {7, 0.0f},  {8, 0.0f},   {11, 0.0f},  {14, 0.0f},
                         {15, 0.0f},  {19, 50.0f}, {20, 0.0f}, {45, 100.0f}, {49, 0.0f}, {53, 100.0f},
                         {54, 0.0f},  {55, 0.0f}};
        values.insert(values.end(), extra.begin(), extra.end());
        for (int i = 1; i <= 2; ++i)
            for (const auto& v : values)
                keys->GetKeyFrame(i)->PutFloatValue(v.first, v.second);
        return track;
    }

    void ShowColour(EffectTrack& track, int16_t channel, uint32_t colour)
    {
        track.GetChannel(channel)->GetMediaNode()->SetMedia(new SolidColorMedia(Context(), colour));
    }

    uint32_t FramePixel(int row, int column) { return host.GetFrameWorld()->PixelRow(row)[column]; }

    TestHost host;
    std::unique_ptr<EffectContext> context;
};

}  // namespace

// Channel n is face n of the face list (Front, Back, Left, Top, Right, Bottom), although the box's
// drawing takes its images in the order Front, Back, Left, Right, Top, Bottom.
TEST_F(ShapeRenderTest, EachCubeChannelLandsOnItsOwnFace)
{
    const uint32_t colours[7] = {0, 0xFF800000u, 0xFF008000u, 0xFF000080u, 0xFFC0C000u, 0xFF00C0C0u, 0xFFC000C0u};
    struct View {
        const char* what;
        Values values;
        std::vector<std::pair<int16_t, int16_t>> channelOnFace;
    } views[] = {
        {"above right", {{40, 2.0f}, {41, -1.0f}, {42, 2.0f}},
         {{1, Cube::kFront}, {4, Cube::kTop}, {5, Cube::kRight}}},
        {"below left", {{40, -1.0f}, {41, 2.0f}, {42, 2.0f}},
         {{1, Cube::kFront}, {6, Cube::kBottom}, {3, Cube::kLeft}}},
        {"turned round", {{40, 0.5f}, {41, 0.5f}, {42, 2.0f}, {8, 180.0f}}, {{2, Cube::kBack}}},
    };
    for (const View& view : views) {
        SCOPED_TRACE(view.what);
        ClearFrame();
        // Half size and shallow, so the whole box stays inside the frame.
        Values values = {{1, 50.0f}, {2, 50.0f}, {19, 25.0f}};
        values.insert(values.end(), view.values.begin(), view.values.end());
        TrackPtr track = MakeTrack(kShapeCube, values);
        BaseShape* shape = track->GetShape();
        ASSERT_EQ(6, shape->GetFaceCount());
        for (int16_t n = 1; n <= 6; ++n)
            ShowColour(*track, n, colours[n]);
        track->RenderFrame();

        // Where each face lies: the box of the shape's own transform, as it drew.
        Cube box(&host, shape->GetMetaFrame(), shape->GetMatrix(), nullptr, *host.GetFrameWorld());
        const FloatPoint frameQuad[4] = {{0, 0}, {0, 80}, {60, 80}, {60, 0}};
        box.SetUpGeometry(frameQuad, host.GetFrameWorld()->bounds);
        for (const auto& entry : view.channelOnFace) {
            FloatPoint quad[4];
            Vector3 corners[4];
            ASSERT_TRUE(box.GetFace(entry.second, quad, corners)) << "face " << entry.second;
            const float v = (quad[0].v + quad[1].v + quad[2].v + quad[3].v) * 0.25f;
            const float h = (quad[0].h + quad[1].h + quad[2].h + quad[3].h) * 0.25f;
            ASSERT_TRUE(v >= 0 && v < 60 && h >= 0 && h < 80) << "face " << entry.second << " off the frame";
            EXPECT_EQ(colours[entry.first], FramePixel(int(v), int(h)))
                << "channel " << entry.first << " on face " << entry.second;
        }
    }
}

// In single-face mode the box has one channel and shows its image on every face.
TEST_F(ShapeRenderTest, ASingleFaceCubeShowsChannelOneOnEveryFace)
{
    const uint32_t colour = 0xFF2080E0u;
    TrackPtr track = MakeTrack(kShapeCube, {{1, 50.0f}, {2, 50.0f}, {19, 25.0f}, {40, 2.0f}, {41, -1.0f}, {42, 2.0f}});
    BaseShape* shape = track->GetShape();
    shape->SetSingleFace(true);
    ASSERT_EQ(1, track->GetChannelList().CountChannels());
    ShowColour(*track, 1, colour);
    track->RenderFrame();

    // Seen from above right: Front, Top and Right, where the shape's own box puts them.
    Cube box(&host, shape->GetMetaFrame(), shape->GetMatrix(), nullptr, *host.GetFrameWorld());
    const FloatPoint frameQuad[4] = {{0, 0}, {0, 80}, {60, 80}, {60, 0}};
    box.SetUpGeometry(frameQuad, host.GetFrameWorld()->bounds);
    for (int16_t face : {Cube::kFront, Cube::kTop, Cube::kRight}) {
        FloatPoint quad[4];
        Vector3 corners[4];
        ASSERT_TRUE(box.GetFace(face, quad, corners)) << "face " << face;
        const float v = (quad[0].v + quad[1].v + quad[2].v + quad[3].v) * 0.25f;
        const float h = (quad[0].h + quad[1].h + quad[2].h + quad[3].h) * 0.25f;
        EXPECT_EQ(colour, FramePixel(int(v), int(h))) << "face " << face;
    }
}

// Straight on with channel 1 off, the Front face is drawn from an empty image, which lets the
// faces turned away show through the open front: each where its own channel says.
TEST_F(ShapeRenderTest, ThroughAnEmptyFrontFaceTheInnerFacesShowTheirChannels)
{
    const uint32_t colours[7] = {0, 0xFF800000u, 0xFF008000u, 0xFF000080u, 0xFFC0C000u, 0xFF00C0C0u, 0xFFC000C0u};
    TrackPtr track = MakeTrack(kShapeCube);
    for (int16_t n = 1; n <= 6; ++n)
        ShowColour(*track, n, colours[n]);
    track->GetChannel(1)->SetFlag(RenderTreeNode::kSwitchedOn, false);
    track->RenderFrame();
    // Depth 40 pixels, camera 160 pixels away: the Back face spans 0.8 of the frame, the side
    // faces fill the margins round it (Back, Left, Top, Right, Bottom below).
    // The side faces are squeezed hard, so their area sampling may round a step off.
    const struct {
        int16_t channel;
        int row, column;
    } seen[] = {{2, 30, 40}, {3, 30, 1}, {4, 1, 40}, {5, 30, 78}, {6, 58, 40}};
    for (const auto& at : seen) {
        const uint32_t p = FramePixel(at.row, at.column);
        const uint32_t c = colours[at.channel];
        SCOPED_TRACE(testing::Message() << "channel " << at.channel << " pixel " << std::hex << p);
        EXPECT_EQ(0xFFu, p >> 24);
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(int((c >> shift) & 255), int((p >> shift) & 255), 1);
    }
}

// Outside set-up calls a box refreshes a solid face's channel only when it reads that face: it
// draws the frame a set-up call draws, where every channel is refreshed in turn, and the media of
// the faces it never reads are left without pixels. Faces are drawn from the back too when the box
// is displaced, its front is translucent, or a face it shows may let the inside show through.
TEST_F(ShapeRenderTest, ABoxRefreshesOnlyTheFacesItReadsAndDrawsTheSame)
{
    const uint32_t colours[7] = {0, 0xFF800000u, 0xFF008000u, 0xFF000080u, 0xFFC0C000u, 0xFF00C0C0u, 0xFFC000C0u};
    const Values small = {{1, 50.0f}, {2, 50.0f}, {19, 25.0f}};
    const struct {
        const char* what;
        Values values;
        uint32_t front;   // channel 1's colour
        bool frontOn;
        std::vector<int16_t> read;  // channels whose media the box brings in
    } views[] = {
        {"at rest", {}, colours[1], true, {1}},
        {"above right", {{40, 2.0f}, {41, -1.0f}, {42, 2.0f}}, colours[1], true, {1, 4, 5}},
        {"turned round", {{40, 0.5f}, {41, 0.5f}, {42, 2.0f}, {8, 180.0f}}, colours[1], true, {1, 2}},
        {"displaced", {{49, 0.1f}, {40, 2.0f}, {41, -1.0f}, {42, 2.0f}}, colours[1], true, {1, 2, 3, 4, 5, 6}},
        {"front half opaque", {{45, 50.0f}}, colours[1], true, {1, 2, 3, 4, 5, 6}},
        {"front clear", {}, 0x00804020u, true, {1, 2, 3, 4, 5, 6}},
        {"front off", {}, colours[1], false, {1, 2, 3, 4, 5, 6}},
    };
    for (const auto& view : views) {
        SCOPED_TRACE(view.what);
        Values values = small;
        values.insert(values.end(), view.values.begin(), view.values.end());
        std::vector<uint32_t> frames[2];
        for (TestHost::CallKind kind : {TestHost::kSetupCall, TestHost::kRenderCall}) {
            host.callKind = kind;
            ClearFrame();
            // A context of its own: media of one source are shared within a context.
            context.reset();
            TrackPtr track = MakeTrack(kShapeCube, values);
            for (int16_t n = 1; n <= 6; ++n)
                ShowColour(*track, n, n == 1 ? view.front : colours[n]);
            track->GetChannel(1)->SetFlag(RenderTreeNode::kSwitchedOn, view.frontOn);
            // The shape alone: the track's render would purge every media afterwards.
            track->GetListFrame()->BindToList(track->GetKeyFrameList());
            track->RenderMaskAndShape();
            const PixWorld& frame = *host.GetFrameWorld();
            for (int row = 0; row < frame.Height(); ++row)
                frames[kind == TestHost::kRenderCall].insert(frames[kind == TestHost::kRenderCall].end(),
                                                             frame.PixelRow(row), frame.PixelRow(row) + frame.Width());
            if (kind != TestHost::kRenderCall)
                continue;
            for (int16_t n = 1; n <= 6; ++n) {
                const bool read = std::find(view.read.begin(), view.read.end(), n) != view.read.end();
                EXPECT_EQ(read, track->GetChannel(n)->GetMedia()->GetImage().HasPixels()) << "channel " << n;
            }
        }
        EXPECT_TRUE(frames[0] == frames[1]) << "the frames differ";
        EXPECT_NE(std::count(frames[0].begin(), frames[0].end(), 0u), std::ptrdiff_t(frames[0].size()));
    }
}

// Text is laid out by GDI, so only coarse properties are checked: ink of the text colour inside a
// box round the centre of the frame, none elsewhere.
TEST_F(ShapeRenderTest, TextIsDrawnCentredInItsColour)
{
    SetFrame(200, 150);
    TrackPtr track = MakeTrack(kShapeText);
    for (int i = 1; i <= 2; ++i)
        track->GetKeyFrameList()->GetKeyFrame(i)->PutValue(268, 0xFF00FF00u);
    TextShape* shape = static_cast<TextShape*>(track->GetShape());
    const char text[] = "Hi";
    Handle bytes = NewMemHandle(2);
    ASSERT_NE(nullptr, bytes);
    std::memcpy(bytes->data, text, 2);
    shape->SetTextHandle(bytes);
    DisposeMemHandle(bytes);

    track->RenderFrame();
    int inside = 0, outside = 0, solid = 0, wrongColour = 0;
    for (int v = 0; v < 150; ++v) {
        for (int h = 0; h < 200; ++h) {
            const uint32_t p = FramePixel(v, h);
            if ((p >> 24) == 0)
                continue;
            // A single line 18 pixels high (150 / 8), centred on (75, 100).
            if (v >= 50 && v < 100 && h >= 60 && h < 140)
                ++inside;
            else
                ++outside;
            if ((p >> 24) == 255) {
                ++solid;
                wrongColour += (p & 0x00FFFFFFu) != 0x0000FF00u;
            }
        }
    }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(0, outside);
    EXPECT_GT(solid, 0);
    EXPECT_EQ(0, wrongColour);

    // Without text nothing is drawn.
    ClearFrame();
    shape->SetTextHandle(nullptr);
    track->RenderFrame();
    for (int v = 0; v < 150; v += 5)
        for (int h = 0; h < 200; h += 5)
            ASSERT_EQ(0u, FramePixel(v, h));
}

TEST_F(ShapeRenderTest, AFlat2DLayerDrawsAsTheCard)
{
    const Values moved = {{4, 0.4f}, {6, 12.0f}, {1, 70.0f}};
    std::vector<uint32_t> drawn[2];
    const uint8_t kinds[2] = {kShapeFlat, kShapeFlat2D};
    for (int k = 0; k < 2; ++k) {
        ClearFrame();
        TrackPtr track = MakeTrack(kinds[k], moved);
        ShowColour(*track, 1, 0xFF3060C0u);
        track->RenderFrame();
        for (int v = 0; v < 60; ++v)
            for (int h = 0; h < 80; ++h)
                drawn[k].push_back(FramePixel(v, h));
        track.reset();
        Context().GetTrackList()->RemoveTrack(1);
    }
    EXPECT_EQ(drawn[0], drawn[1]);
    const uint32_t centre = drawn[0][30 * 80 + 32];  // the card's centre, moved left
    EXPECT_EQ(0xFFu, centre >> 24);
    EXPECT_NEAR(0x30, int((centre >> 16) & 255), 1);
    EXPECT_NEAR(0x60, int((centre >> 8) & 255), 1);
    EXPECT_NEAR(0xC0, int(centre & 255), 1);
}

// A 3D container draws its nested tracks into its own image; its values act after theirs.
TEST_F(ShapeRenderTest, AContainerMovesTheCardsItHolds)
{
    TrackPtr container = MakeTrack(kShapeContainer3D, {{4, 0.25f}}, nullptr, 'cont');
    ASSERT_NE(nullptr, container->GetTrackList());
    TrackPtr card = MakeTrack(kShapeFlat, {{1, 50.0f}, {2, 50.0f}}, container->GetTrackList());
    ShowColour(*card, 1, 0xFF3060C0u);
    container->RenderFrame();
    // The half-size card spans columns 20 to 59 on its own; Position X 0.25 moves it 20 left.
    const uint32_t inside = FramePixel(30, 10);
    EXPECT_EQ(0xFFu, inside >> 24);
    EXPECT_NEAR(0x60, int((inside >> 8) & 255), 1);
    EXPECT_EQ(0u, FramePixel(30, 50));
    EXPECT_EQ(0u, FramePixel(5, 10));
}

// When the shape image cannot be allocated the shape is skipped: nothing is drawn straight into
// the host's frame, which would bypass the track's mask and any enclosing container.
TEST_F(ShapeRenderTest, ShapesWithoutImageMemoryDrawNothing)
{
    for (uint8_t kind : {kShapeCube, kShapeText}) {
        SCOPED_TRACE(int(kind));
        uint32_t pixels[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
        host.GetFrameWorld()->SetPixels(XGWorld::kMaxWidth + 1, 1, 16, pixels);  // too wide for a shape image
        TrackPtr track = MakeTrack(kind);
        if (kind == kShapeText) {
            Handle bytes = NewMemHandle(1);
            ASSERT_NE(nullptr, bytes);
            static_cast<char*>(bytes->data)[0] = 'A';
            static_cast<TextShape*>(track->GetShape())->SetTextHandle(bytes);
            DisposeMemHandle(bytes);
        }
        track->RenderFrame();
        EXPECT_FALSE(track->GetShape()->GetImage().HasPixels());
        EXPECT_EQ(0x11111111u, pixels[0]);
        EXPECT_EQ(0x44444444u, pixels[3]);
        track.reset();
        Context().GetTrackList()->RemoveTrack(1);
        host.GetFrameWorld()->DisposePixels();
    }
}

namespace {

// A lit, displaced box with its drop shadow, rendered through its track at two turns into a frame
// cleared between them, so that what the first leaves in the shape image would show in the second.
// On four processors every batch goes to the pool.
std::vector<uint32_t> RenderTurnedDisplacedBox(int processors, const Values& extra)
{
    TestHost host(processors);
    host.SetMultiprocessing(processors > 1);
    host.SetFrameSize(160, 120);
    PixWorld& frame = *host.GetFrameWorld();
    frame.SetBounds(Rect{0, 0, 120, 160});
    host.SetFrameCountForTest(100);
    host.SetCurrentFrameForTest(10);
    EffectContext context(host, false);
    EffectTrack* track = static_cast<EffectTrack*>(context.GetTrackList()->CreateTrack('shap', kShapeCube, 1));
    KeyFrameList* keys = track->GetKeyFrameList();
    keys->ResetToDefault();
    Values values = {{54, 100.0f}, {55, 50.0f}, {19, 60.0f}, {49, 0.2f},
                     {14, 60.0f},  {15, 12.0f}, {16, 45.0f}, {23, 0.01f}};
    values.insert(values.end(), extra.begin(), extra.end());
    const uint32_t colours[6] = {0xFFC04020u, 0xFF20C040u, 0xFF2040C0u, 0xFFC0C020u, 0xFF20C0C0u, 0xFFC020C0u};
    for (int16_t n = 1; n <= 6; ++n)
        track->GetChannel(n)->GetMediaNode()->SetMedia(new SolidColorMedia(context, colours[n - 1]));
    for (float turn : {35.0f, -20.0f}) {
        values.push_back({7, turn});
        for (int i = 1; i <= 2; ++i)
            for (const auto& v : values)
                keys->GetKeyFrame(i)->PutFloatValue(v.first, v.second);
        frame.FillRect(frame.bounds, 0xFF000000u);
        track->RenderFrame();
    }
    std::vector<uint32_t> pixels;
    for (int row = 0; row < frame.Height(); ++row)
        pixels.insert(pixels.end(), frame.PixelRow(row), frame.PixelRow(row) + frame.Width());
    return pixels;
}

}  // namespace

TEST(ShapeRenderPool, ALitDisplacedBoxDrawsTheSameBytesOnThePoolAsOnOneThread)
{
    InstallEngineServices();
    SetPoolGateForTest(kPoolGateAlwaysPool);
    // The mask's crop takes the frame's left quarter (and a tenth at the bottom), which the box
    // reaches when whole.
    const struct {
        const char* what;
        Values values;
        bool leftDrawn;
    } views[] = {
        {"whole", {}, true},
        {"through a cropped mask", {{32, 0.25f}, {35, 0.1f}}, false},
    };
    for (const auto& view : views) {
        SCOPED_TRACE(view.what);
        const std::vector<uint32_t> one = RenderTurnedDisplacedBox(1, view.values);
        const std::vector<uint32_t> pooled = RenderTurnedDisplacedBox(4, view.values);
        ASSERT_EQ(one.size(), size_t(160 * 120));
        EXPECT_GT(std::count_if(one.begin(), one.end(), [](uint32_t p) { return p != 0xFF000000u; }), 4000);
        int leftDrawn = 0;
        for (int row = 0; row < 120; ++row)
            for (int column = 0; column < 36; ++column)
                leftDrawn += one[size_t(row * 160 + column)] != 0xFF000000u ? 1 : 0;
        EXPECT_EQ(view.leftDrawn, leftDrawn > 0);
        EXPECT_TRUE(one == pooled) << "the frames differ";
    }
    SetPoolGateForTest(kPoolGateAlwaysPool);  // the suite's default
}
