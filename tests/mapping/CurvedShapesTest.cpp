// Sphere, cylinder and page-turn tracks through the installed shape factory: which faces a sphere
// and a cylinder draw, and the shapes drawn into the frame.
#include "effects/pageturn/DrawnPageTurnShape.h"
#include "engine/Channel.h"
#include "engine/EffectContext.h"
#include "engine/EffectTrack.h"
#include "engine/EffectTrackList.h"
#include "engine/HostMedia.h"
#include "engine/KeyFrame.h"
#include "engine/KeyFrameList.h"
#include "engine/MediaNode.h"
#include "engine/SolidColorMedia.h"
#include "hosts/EngineServices.h"
#include "mapping/CurvedFaces.h"
#include "mapping/DrawnCylinderShape.h"
#include "mapping/DrawnSphereShape.h"
#include "tests/mapping/CylinderFaceTestSupport.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Gives a track back through Release instead of deleting it, so the count decides when it goes.
// This answers the AddRef in MakeTrack, one for one.
struct TrackDeleter {
    void operator()(BaseTrack* track) const { track->Release(); }
};
typedef std::unique_ptr<EffectTrack, TrackDeleter> TrackPtr;
typedef std::vector<std::pair<int32_t, float>> Values;

const uint32_t kRed = 0xFFFF0000u;
const uint32_t kBlue = 0xFF0000FFu;

// Holds an 80 by 60 frame, cleared to 0, and a context built on its host. Each test makes its
// tracks with MakeTrack, gives their channels a colour, renders into the host's frame and reads
// pixels back. The frame keeps what was drawn, so a test that renders a second track clears it in
// between.
class CurvedShapesTest : public ::testing::Test {
protected:
    CurvedShapesTest() : context(host, false)
    {
        InstallEngineServices();
        host.SetFrameSize(80, 60);
        // This rectangle gives the height before the width: 60 rows and 80 columns, the same frame
        // as the size set above.
        host.GetFrameWorld()->SetBounds(Rect{0, 0, 60, 80});
        host.GetFrameWorld()->FillRect(host.GetFrameWorld()->bounds, 0);
        host.SetFrameCountForTest(100);
        host.SetCurrentFrameForTest(10);
    }

    // A track of the kind, its values held on both keyframes: at rest, unlit, no shadow.
    TrackPtr MakeTrack(uint8_t kind, const Values& extra)
    {
        TrackPtr track(static_cast<EffectTrack*>(context.GetTrackList()->CreateTrack('shap', int8_t(kind), 1)));
        // Takes the reference that TrackDeleter releases when the TrackPtr goes. Without it that
        // release would have no matching AddRef.
        track->AddRef();
        KeyFrameList* keys = track->GetKeyFrameList();
        keys->ResetToDefault();
        Values values = {{3, 100.0f}, {6, 0.0f}, {7, 0.0f}, {8, 0.0f}, {14, 0.0f}, {15, 0.0f}, {45, 100.0f},
                         {53, 100.0f}, {54, 0.0f}, {55, 0.0f}};
        // The extras go in after the defaults and are written in that order, so an extra with the
        // same id wins: {3, 60} in the extras replaces {3, 100}, and the other defaults stay.
        values.insert(values.end(), extra.begin(), extra.end());
        // Keyframes are numbered from 1. Both get equal values, so nothing varies between them at
        // the frame under test.
        for (int i = 1; i <= 2; ++i)
            for (const auto& v : values)
                keys->GetKeyFrame(i)->PutFloatValue(v.first, v.second);
        return track;
    }

    void ShowColour(EffectTrack& track, int16_t channel, uint32_t colour)
    {
        track.GetChannel(channel)->GetMediaNode()->SetMedia(new SolidColorMedia(context, colour));
    }

    // Takes the row first and the column second: (30, 40) is the middle of the 80 by 60 frame.
    uint32_t FramePixel(int row, int column) { return host.GetFrameWorld()->PixelRow(row)[column]; }

    // Must stay declared before the context: members are built in this order and destroyed in
    // reverse, so the host exists for as long as the context built on it.
    TestHost host;
    EffectContext context;
};

}  // namespace

TEST_F(CurvedShapesTest, TheFactoryMakesTheDrawingShapes)
{
    TrackPtr sphere = MakeTrack(kShapeSphere, {});
    TrackPtr page = MakeTrack(kShapePageTurn, {});
    TrackPtr cylinder = MakeTrack(kShapeCylinder, {});
    // The cast gives null for a shape of another class, so each check fails if the factory hands
    // out anything but the drawing class for that kind.
    EXPECT_NE(dynamic_cast<DrawnSphereShape*>(sphere->GetShape()), nullptr);
    EXPECT_NE(dynamic_cast<DrawnCylinderShape*>(cylinder->GetShape()), nullptr);
    EXPECT_NE(dynamic_cast<DrawnPageTurnShape*>(page->GetShape()), nullptr);
}

TEST_F(CurvedShapesTest, SphereDrawsTheInsideOnlyWhereItCanShow)
{
    // The mode is 0 for the outside alone, 1 for the inside alone and 2 for both. With both
    // channels off it is 0 again, so the two flags are needed to tell "nothing" from "outside
    // alone". For example, wrap 100 with opacity 60 turns both flags on and gives mode 2.
    const struct {
        float wrap, opacity, tumble;
        bool firstOn, secondOn;
        bool outside, inside;
        int32_t mode;
    } cases[] = {
        {100, 100, 0, true, true, true, false, 0},  // closed and opaque: the outside hides the inside
        {100, 100, 5, true, true, true, false, 0},  // a sphere is never tipped
        {70, 100, 0, true, true, true, true, 2},    // open
        {100, 60, 0, true, true, true, true, 2},    // see-through
        {100, 100, 0, false, true, false, true, 1},
        {100, 100, 0, false, false, false, false, 0},
    };
    for (const auto& c : cases) {
        TrackPtr track = MakeTrack(kShapeSphere, {{103, c.wrap}, {3, c.opacity}, {7, c.tumble}});
        BaseShape* shape = track->GetShape();
        shape->SetSingleFace(false);
        ShowColour(*track, 1, kRed);
        ShowColour(*track, 2, kBlue);
        track->GetChannel(1)->SetFlag(RenderTreeNode::kSwitchedOn, c.firstOn);
        track->GetChannel(2)->SetFlag(RenderTreeNode::kSwitchedOn, c.secondOn);
        track->RenderFrame();  // evaluates the values the choice reads
        // 103 is the id under which the wrap was stored in MakeTrack above, so the choice reads
        // the value this case set.
        const CurvedFaces faces = ChooseCurvedFaces(*shape, 103, false);
        EXPECT_EQ(faces.outside, c.outside) << c.wrap << " " << c.opacity;
        EXPECT_EQ(faces.inside, c.inside) << c.wrap << " " << c.opacity;
        EXPECT_EQ(faces.mode, c.mode) << c.wrap << " " << c.opacity;
    }
}

TEST_F(CurvedShapesTest, SphereTrackDrawsItsFaceRoundTheSphere)
{
    TrackPtr track = MakeTrack(kShapeSphere, {{103, 100.0f}});
    ShowColour(*track, 1, kRed);
    track->RenderFrame();
    EXPECT_EQ(FramePixel(30, 40), kRed);  // the sphere's middle
    EXPECT_EQ(FramePixel(2, 2), 0u);      // beyond it
    // Only channel 2 on, two faces: the inside alone, blue.
    TrackPtr inside = MakeTrack(kShapeSphere, {{103, 100.0f}});
    inside->GetShape()->SetSingleFace(false);
    ShowColour(*inside, 1, kRed);
    ShowColour(*inside, 2, kBlue);
    inside->GetChannel(1)->SetFlag(RenderTreeNode::kSwitchedOn, false);
    // Wipes the red sphere, so the middle pixel read below can only come from the second track.
    host.GetFrameWorld()->FillRect(host.GetFrameWorld()->bounds, 0);
    inside->RenderFrame();
    EXPECT_EQ(FramePixel(30, 40), kBlue);
}

TEST_F(CurvedShapesTest, PageTrackShowsTheFlatPageOrNothing)
{
    TrackPtr flat = MakeTrack(kShapePageTurn, {{47, 0.0f}});
    ShowColour(*flat, 1, kRed);
    flat->RenderFrame();
    // Nine points, taking in the four corners, the edges and the middle: at 0 the page must cover
    // the frame right to its border.
    for (int y : {0, 30, 59})
        for (int x : {0, 40, 79})
            EXPECT_EQ(FramePixel(y, x), kRed) << y << "," << x;
    // Without this the red of the flat page would still be there, and the check for an empty frame
    // would fail.
    host.GetFrameWorld()->FillRect(host.GetFrameWorld()->bounds, 0);
    TrackPtr gone = MakeTrack(kShapePageTurn, {{47, 100.0f}});
    ShowColour(*gone, 1, kRed);
    gone->RenderFrame();
    for (int y : {0, 30, 59})
        for (int x : {0, 40, 79})
            EXPECT_EQ(FramePixel(y, x), 0u) << y << "," << x;
}

// The cylinder's faces, seen as the passes it draws: the back (inside) first, then the front.
TEST_F(CurvedShapesTest, CylinderDrawsTheInsideWhereItCanShow)
{
    const struct {
        float wrap, tumble;
        bool firstOn;
        std::vector<bool> passesInside;
    } cases[] = {
        {100, 0, true, {false}},        // closed, upright and opaque: the front alone (mode 0)
        {100, 5, true, {true, false}},  // tipped: the inside shows (mode 2)
        {70, 0, true, {true, false}},   // open (mode 2)
        {100, 0, false, {true}},        // channel 1 off, channel 2 on (mode 1)
    };
    for (const auto& c : cases) {
        TrackPtr track = MakeTrack(kShapeCylinder, {{98, c.wrap}, {7, c.tumble}});
        track->GetShape()->SetSingleFace(false);
        ShowColour(*track, 1, kRed);
        ShowColour(*track, 2, kBlue);
        track->GetChannel(1)->SetFlag(RenderTreeNode::kSwitchedOn, c.firstOn);
        // Has to exist before RenderFrame, since it sees only faces drawn while it lives. Being
        // local to the loop, it empties the shared list for each case, so passes from the case
        // before are not counted.
        cylinder_test::FaceRecorder recorder;
        track->RenderFrame();
        // Stops the test on a wrong count, because the loop below indexes the recorded passes by
        // the expected number.
        ASSERT_EQ(recorder.Seen().size(), c.passesInside.size()) << c.wrap << " " << c.tumble;
        for (size_t i = 0; i < c.passesInside.size(); ++i) {
            EXPECT_EQ(recorder.Seen()[i].settings.insideView, c.passesInside[i]) << c.wrap << " " << c.tumble;
            // Two faces: the inside shows channel 2.
            EXPECT_EQ(recorder.Seen()[i].sourceFirstPixel, c.passesInside[i] ? kBlue : kRed);
        }
    }
}

TEST_F(CurvedShapesTest, SingleFaceShowsChannelOneTurnedOnce)
{
    // Input 1: red on the left half, blue on the right.
    auto input = pixworld_test::FilledWorld(80, 60, kRed);
    for (int y = 0; y < 60; ++y)
        for (int x = 40; x < 80; ++x)
            input->PixelRow(y)[x] = kBlue;
    // Every source slot points at the same picture, so the result does not depend on which slot
    // the media reads.
    for (PixWorld*& source : host.sources)
        source = input.get();
    TrackPtr track = MakeTrack(kShapeCylinder, {{98, 70.0f}});  // open: both faces
    // With a single face both passes take channel 1, so the inside pass must show the same turned
    // picture as the front one.
    track->GetShape()->SetSingleFace(true);
    track->GetChannel(1)->GetMediaNode()->SetMedia(new HostMedia(context, 1, 0));
    // Turned once, column 0 of the source comes from column 79 of the input, which is blue. Left
    // unturned, or turned a second time, it would be red.
    track->GetChannel(1)->SetOrientation(1);  // left to right
    cylinder_test::FaceRecorder recorder;
    track->RenderFrame();
    ASSERT_EQ(recorder.Seen().size(), 2u);
    for (const auto& seen : recorder.Seen())
        EXPECT_EQ(seen.sourceFirstPixel, kBlue) << "turned once, the right half comes first";
    // The host belongs to the fixture and outlives the local input, so its pointers are cleared
    // before the picture is freed.
    for (PixWorld*& source : host.sources)
        source = nullptr;
}

TEST_F(CurvedShapesTest, PageAtOffsetZeroIsTheFlatCard)
{
    // The 20 for id 6 overrides the 0 that MakeTrack writes first. The card below gets the same
    // three values, so the two tracks differ only in their kind and in the value 47.
    TrackPtr page = MakeTrack(kShapePageTurn, {{47, 0.0f}, {1, 60.0f}, {2, 70.0f}, {6, 20.0f}});
    ShowColour(*page, 1, kRed);
    page->RenderFrame();
    // Copies the pixels out, because the card is drawn into the same frame after it is cleared.
    const std::vector<uint32_t> pageFrame = pixworld_test::Pixels(*host.GetFrameWorld());
    host.GetFrameWorld()->FillRect(host.GetFrameWorld()->bounds, 0);
    TrackPtr card = MakeTrack(kShapeFlat, {{1, 60.0f}, {2, 70.0f}, {6, 20.0f}});
    ShowColour(*card, 1, kRed);
    card->RenderFrame();
    EXPECT_TRUE(pageFrame == pixworld_test::Pixels(*host.GetFrameWorld()));
    // Two blank frames would compare equal as well. A red middle and an empty corner show that a
    // card was drawn and that it does not fill the frame.
    EXPECT_EQ(FramePixel(30, 40), kRed);
    EXPECT_EQ(FramePixel(1, 1), 0u);
}
