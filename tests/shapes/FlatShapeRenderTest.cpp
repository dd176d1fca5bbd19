// A flat card rendered through the whole engine: effect context, track list, shape track, channel,
// media, shape and DVE renderer, into a test host's frame.
#include "engine/Channel.h"
#include "engine/ChannelList.h"
#include "engine/EffectTrack.h"
#include "engine/EffectTrackList.h"
#include "engine/KeyFrame.h"
#include "engine/KeyFrameList.h"
#include "engine/MediaNode.h"
#include "engine/SolidColorMedia.h"
#include "base/Stream.h"
#include "base/StreamInPointer.h"
#include "engine/EffectContext.h"
#include "hosts/EngineServices.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const uint32_t kRed = 0xFFFF0000u;
const uint32_t kOpaqueBlack = 0xFF000000u;

enum : int32_t { kParamScaleX = 1, kParamScaleY = 2, kParamOpacity = 3, kParamTrails = 21 };

// A 64 x 48 frame at frame 10 of 100.
void SetUpHost(TestHost& host)
{
    InstallEngineServices();
    host.callKind = TestHost::kRenderCall;
    host.transition = true;
    host.SetFrameSize(64, 48);
    host.GetFrameWorld()->SetBounds(Rect{0, 0, 48, 64});
    host.SetFrameCountForTest(100);
    host.SetCurrentFrameForTest(10);
}

EffectTrack* AddFlatTrack(EffectContext& effect)
{
    return static_cast<EffectTrack*>(effect.GetTrackList()->CreateTrack('shap', 0, 1));
}

// The value in every keyframe of the track.
void SetEverywhere(EffectTrack* track, int32_t id, float value)
{
    KeyFrameList* keys = track->GetKeyFrameList();
    if (keys->Count() == 0)
        keys->ResetToDefault();
    for (int32_t i = 1; i <= keys->Count(); ++i)
        keys->GetKeyFrame(i)->PutFloatValue(id, value);
}

void ShowSolid(EffectContext& effect, EffectTrack* track, uint32_t colour)
{
    track->GetChannelList().GetChannel(1)->GetMediaNode()->SetMedia(new SolidColorMedia(effect, colour));
}

std::vector<uint32_t> FramePixels(TestHost& host)
{
    PixWorld& frame = *host.GetFrameWorld();
    std::vector<uint32_t> pixels;
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x)
            pixels.push_back(frame.PixelRow(y)[x]);
    return pixels;
}

// Renders a red card at Scale 50 % from the effect's settings blob, as a host call would.
std::vector<uint32_t> RenderHalfScaleRedCard(int processors, bool pool)
{
    TestHost host(processors);
    SetUpHost(host);
    host.SetMultiprocessing(pool);
    Handle blob = nullptr;
    {
        EffectContext effect(host, false);
        EffectTrack* track = AddFlatTrack(effect);
        EXPECT_NE(track, nullptr);
        if (track == nullptr)
            return {};
        ShowSolid(effect, track, kRed);
        SetEverywhere(track, kParamScaleX, 50.0f);
        SetEverywhere(track, kParamScaleY, 50.0f);
        StreamOutHandle<BigEndian> out(blob, 512);
        EffectContext::Write(out, effect);
        EXPECT_EQ(out.GetError(), noErr);
    }
    {
        EffectContext effect(host, false);
        StreamInHandle<BigEndian> in(blob);
        EffectContext::Read(in, effect);
        EXPECT_EQ(in.GetError(), noErr);
        EXPECT_EQ(effect.Render(true), noErr);
    }
    DisposeMemHandle(blob);
    return FramePixels(host);
}

}  // namespace

TEST(FlatShapeRender, HalfScaleCardFillsTheCentreRectangleOnly)
{
    const std::vector<uint32_t> single = RenderHalfScaleRedCard(1, false);
    ASSERT_EQ(single.size(), size_t(64 * 48));
    // Scale 50 % about the frame's centre: 32 x 24 at rows 12..35, columns 16..47.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = y >= 12 && y < 36 && x >= 16 && x < 48;
            ASSERT_EQ(single[size_t(y * 64 + x)], inside ? kRed : kOpaqueBlack) << "row " << y << " column " << x;
        }
    EXPECT_EQ(RenderHalfScaleRedCard(4, true), single);
}

TEST(FlatShapeRender, SwitchedOffChannelDrawsNothing)
{
    TestHost host;
    SetUpHost(host);
    EffectContext effect(host, false);
    EffectTrack* track = AddFlatTrack(effect);
    ASSERT_NE(track, nullptr);
    ShowSolid(effect, track, kRed);
    track->GetChannelList().GetChannel(1)->SetFlag(RenderTreeNode::kSwitchedOn, false);
    ASSERT_EQ(effect.Render(true), noErr);
    for (uint32_t p : FramePixels(host))
        ASSERT_EQ(p, kOpaqueBlack);
}

TEST(FlatShapeRender, TrailsDrawOlderFramesFainterFirst)
{
    // Opacity 50 with trails 2 at frame 10: frames 8, 9, 10 at 50 x 1/3, 50 x 2/3 and 50.
    // Each: alpha trunc(p x 2.555) = 42, 85, 127; into the clear card image as (a x 255) >> 8 = 41,
    // 84, 126; over the frame R += ((255 - R) x a) >> 8: 40, then 110, then 181.
    // Without trails only the last step: R = (255 x 126) >> 8 = 125.
    const struct {
        float trails;
        uint32_t expected;
    } cases[] = {{2.0f, 0xFFB50000u}, {0.0f, 0xFF7D0000u}};
    for (const auto& c : cases) {
        TestHost host;
        SetUpHost(host);
        EffectContext effect(host, false);
        EffectTrack* track = AddFlatTrack(effect);
        ASSERT_NE(track, nullptr);
        ShowSolid(effect, track, kRed);
        SetEverywhere(track, kParamOpacity, 50.0f);
        SetEverywhere(track, kParamTrails, c.trails);
        ASSERT_EQ(effect.Render(true), noErr);
        for (uint32_t p : FramePixels(host))
            ASSERT_EQ(p, c.expected) << "trails " << c.trails;
        EXPECT_EQ(host.GetCurrentFrame(), 10);
    }
}

TEST(FlatShapeRender, TrailsFetchEachSubFrameFromTheHost)
{
    const struct {
        int32_t frame;
        float trails;
        std::vector<int32_t> fetched;
    } cases[] = {
        {10, 2.0f, {8, 9, 10}},
        {1, 2.0f, {0, 1}},  // frame -1 does not exist
        {10, 0.0f, {10}},
    };
    for (const auto& c : cases) {
        TestHost host;
        SetUpHost(host);
        host.callKind = TestHost::kSetupCall;
        host.SetCurrentFrameForTest(c.frame);
        host.GetUserPrefs().previewImage = 2;  // fetch the host's frame at every time asked for
        host.GetUserPrefs().previewQuality = 2;
        Rect bounds = {0, 0, 48, 64};
        PixWorld source(&bounds);
        source.FillRect(bounds, kRed);
        host.sources[0] = &source;
        EffectContext effect(host, false);
        EffectTrack* track = AddFlatTrack(effect);
        ASSERT_NE(track, nullptr);
        SetEverywhere(track, kParamTrails, c.trails);
        host.fetchedFrames.clear();
        ASSERT_EQ(effect.Render(true), noErr);
        EXPECT_EQ(host.fetchedFrames, c.fetched) << "frame " << c.frame << " trails " << c.trails;
        EXPECT_EQ(host.GetCurrentFrame(), c.frame);
    }
}

TEST(FlatShapeRender, MaskedTrackDrawsItsBorderAroundTheMaskNotTheCard)
{
    // Crop Left 0.25 of the track's mask keeps columns 16..63. The border (width 5 at Scale 100:
    // one pixel) follows the mask's edge into the frame: column 15; the card shows through the mask.
    TestHost host;
    SetUpHost(host);
    EffectContext effect(host, false);
    EffectTrack* track = AddFlatTrack(effect);
    ASSERT_NE(track, nullptr);
    ShowSolid(effect, track, kRed);
    SetEverywhere(track, 32, 0.25f);  // mask crop Left
    SetEverywhere(track, 11, 5.0f);   // border width
    SetEverywhere(track, 22, 0.0f);   // border softness
    for (int32_t i = 1; i <= track->GetKeyFrameList()->Count(); ++i)
        track->GetKeyFrameList()->GetKeyFrame(i)->PutValue(13, 0x000000FFu);  // border colour blue
    ASSERT_EQ(effect.Render(true), noErr);
    const std::vector<uint32_t> pixels = FramePixels(host);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint32_t expected = x < 15 ? kOpaqueBlack : x == 15 ? 0xFF0000FFu : kRed;
            ASSERT_EQ(pixels[size_t(y * 64 + x)], expected) << "row " << y << " column " << x;
        }
}
