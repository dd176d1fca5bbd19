// 3D container tracks: names, records, the nested list and how the nested tracks reach the frame.
#include "engine/ContainerTrack.h"

#include "engine/ChannelList.h"
#include "engine/EffectTrackList.h"
#include "engine/KeyFrame.h"
#include "engine/KeyFrameList.h"
#include "engine/MetaFrame.h"
#include "engine/ShapeTrack.h"
#include "base/Stream.h"
#include "engine/EffectContext.h"
#include "port/StringHelpers.h"
#include "shapes/FlatShape.h"
#include "shapes/Matrix4.h"
#include "tests/support/TestHost.h"
#include "tests/support/WrittenBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

std::string Text(ConstStr255Param p)
{
    // The first byte of the string holds its length and the characters start right after it, so no
    // terminating zero is needed: a leading 5 followed by Boxes gives a five-character string.
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// A card that paints the top row of the image it renders into opaque red and keeps the matrix its
// transforms gave it.
class PaintingShape : public FlatShape {
public:
    PaintingShape(const ContextDependent& context, EffectTrack* owner) : FlatShape(context, nullptr, owner) {}
    void Render() override
    {
        ++renders;
        // The matrix is reset before the transforms are applied, so seen holds those of this
        // render alone, just as the expected matrix in the nested transform test starts from a
        // reset one.
        mMatrix.Reset();
        ApplyParentTransforms(mMatrix, false);
        seen = mMatrix;
        // The image is asked for at render time and used without a check for pixels, so Render may
        // run only while the parent image has some. For a painter added by AddPainter this is the
        // container's image, not the host's frame.
        PixWorld* parent = GetOwnerTrack()->GetParentImage();
        uint32_t* row = parent->PixelRow(0);
        for (int x = 0; x < parent->Width(); ++x)
            row[x] = kRed;
    }
    int renders = 0;
    Matrix4 seen{GetHost()};
};

class ProbeTrack : public EffectTrack {
public:
    ProbeTrack(const ContextDependent& owner, EffectTrackList* list) : EffectTrack(owner, list, 0, nullptr) {}
    void InstallShape(BaseShape* shape)
    {
        // The previous shape is deleted before the pointer is replaced, so a pointer to it taken
        // earlier is dead afterwards.
        delete mShape;
        mShape = shape;
    }
};

class ContainerTrackTest : public ::testing::Test {
protected:
    ContainerTrackTest()
    {
        // The numbers are top, left, bottom and right: two rows of four pixels. The painter
        // touches row 0 only, so row 1 shows what happens to pixels nobody painted.
        host.GetFrameWorld()->SetBounds(Rect{0, 0, 2, 4});
        host.GetFrameWorld()->FillRect(host.GetFrameWorld()->bounds, kBlue);
        host.SetFrameCountForTest(100);
        host.SetCurrentFrameForTest(10);
        // The name counters live outside the fixture, so without this reset the expected names
        // would depend on which tests ran before.
        ResetTrackNameCounters();
    }

    EffectContext& Context()
    {
        // Built on first use, so that a test can change the host beforehand: the setup call test
        // sets callKind and the image memory test swaps the frame's pixels before either creates a
        // container.
        if (!context)
            context.reset(new EffectContext(host, false));
        return *context;
    }
    EffectTrackList* List() { return Context().GetTrackList(); }

    ContainerTrack* NewContainer(int32_t position)
    {
        return static_cast<ContainerTrack*>(List()->CreateTrack('cont', kShapeContainer3D, position));
    }

    // A painting track at the top of the container's nested list.
    PaintingShape* AddPainter(ContainerTrack* container)
    {
        EffectTrackList* nested = container->GetTrackList();
        ProbeTrack* track = new ProbeTrack(Context(), nested);
        PaintingShape* shape = new PaintingShape(Context(), track);
        track->InstallShape(shape);
        track->GetKeyFrameList()->ResetToDefault();
        nested->AddTrack(track, 1);
        // Release gives up the reference held since construction. It has to follow AddTrack,
        // because from here on the nested list is what keeps the track, and with it the returned
        // shape, alive.
        track->Release();
        return shape;
    }

    static std::vector<uint8_t> Write(BaseTrack& track) { return RecordOf(track); }

    // The host is declared before the context and so is destroyed after it; the context was built
    // on this host and must not outlive it.
    TestHost host;
    std::unique_ptr<EffectContext> context;
};

}  // namespace

TEST_F(ContainerTrackTest, ANewContainerHasNoChannelsAndANestedListOfItsOwn)
{
    ContainerTrack* container = NewContainer(1);
    EXPECT_EQ(kShapeContainer3D, container->GetState());
    ASSERT_NE(nullptr, container->GetShape());
    EXPECT_EQ(kShapeContainer3D, container->GetShape()->GetShapeKind());
    EXPECT_EQ(0, container->GetChannelList().CountChannels());
    EXPECT_EQ('cont', container->GetScrapType());
    EffectTrackList* nested = container->GetTrackList();
    ASSERT_NE(nullptr, nested);
    EXPECT_EQ(container, nested->GetOwningTrack());
    EXPECT_EQ(List()->GetImageOwner(), nested->GetImageOwner());
    EXPECT_EQ(nullptr, container->GetMediaNode());
}

TEST_F(ContainerTrackTest, SetupCallNamesContainersAndAdvancesBothCounters)
{
    host.callKind = TestHost::kSetupCall;
    Str255 name;
    NewContainer(1)->GetName(name);
    EXPECT_EQ("3D Container 1", Text(name));
    // A container uses up a number from the general counter as well: it was the first track, so
    // this plain track is number 2. The container created next is the third track but only the
    // second container, hence "3D Container 2".
    List()->CreateTrack('shap', 0, 2)->GetName(name);
    EXPECT_EQ("Track 2", Text(name));
    NewContainer(3)->GetName(name);
    EXPECT_EQ("3D Container 2", Text(name));
    ResetTrackNameCounters();
    NewContainer(4)->GetName(name);
    EXPECT_EQ("3D Container 1", Text(name));
}

TEST_F(ContainerTrackTest, RecordRoundTripsWithItsNestedTracks)
{
    ContainerTrack* container = NewContainer(1);
    EffectTrackList* nested = container->GetTrackList();
    nested->CreateTrack('shap', kShapeCube, 1);
    nested->CreateTrack('cont', kShapeContainer3D, 2);
    container->SetName((const unsigned char*)"\x05" "Boxes");
    container->GetShape()->GetParams().Insert(10002, 3);
    const std::vector<uint8_t> first = Write(*container);

    StreamInPointer<BigEndian> in(first.data(), int32_t(first.size()));
    ContainerTrack* copy = new ContainerTrack(Context(), List(), &in);
    List()->AddTrack(copy, 2);
    copy->Release();
    EXPECT_EQ(noErr, in.GetError());
    // Nothing may be left over: the reader has to consume exactly the bytes the writer produced,
    // or whatever follows a container in a longer stream would be read from the wrong place.
    EXPECT_EQ(0, in.GetBytesLeft());
    Str255 name;
    copy->GetName(name);
    EXPECT_EQ("Boxes", Text(name));
    EXPECT_EQ(0, copy->GetChannelList().CountChannels());
    ASSERT_EQ(2, copy->GetTrackList()->Count());
    EXPECT_EQ(copy, copy->GetTrackList()->GetOwningTrack());
    EXPECT_EQ('cont', copy->GetTrackList()->GetTrack(2)->GetScrapType());
    EXPECT_EQ(3, copy->GetShape()->GetParams().Find(10002));
    // Writing the copy again and comparing all the bytes also covers fields that are not checked
    // one by one above.
    EXPECT_EQ(first, Write(*copy));
}

TEST_F(ContainerTrackTest, NestedTracksDrawIntoTheContainerImageWhichGoesIntoTheFrame)
{
    ContainerTrack* container = NewContainer(1);
    PaintingShape* painter = AddPainter(container);
    container->RenderFrame();
    ASSERT_EQ(1, painter->renders);
    const PixWorld& image = container->GetShape()->GetImage();
    ASSERT_TRUE(image.HasPixels());
    EXPECT_EQ(kRed, image.PixelRow(0)[3]);
    EXPECT_EQ(0u, image.PixelRow(1)[3]);  // cleared to transparent
    PixWorld* frame = host.GetFrameWorld();
    EXPECT_EQ(kRed, frame->PixelRow(0)[0]);
    // The container's second row stayed transparent, so the blue that was in the frame before must
    // show through there.
    EXPECT_EQ(kBlue, frame->PixelRow(1)[0]);
}

TEST_F(ContainerTrackTest, NestedShapesApplyTheirOwnValuesThenTheContainers)
{
    ContainerTrack* container = NewContainer(1);
    PaintingShape* painter = AddPainter(container);
    KeyFrameList* outer = container->GetKeyFrameList();
    // The same value goes into every key, so the result does not depend on where the current frame
    // falls between them.
    for (int i = 1; i <= outer->Count(); ++i) {
        outer->GetKeyFrame(i)->PutFloatValue(4, 0.25f);  // Position X
        outer->GetKeyFrame(i)->PutFloatValue(8, 30.0f);  // Spin
    }
    KeyFrameList* inner = static_cast<EffectTrack*>(container->GetTrackList()->GetTrack(1))->GetKeyFrameList();
    for (int i = 1; i <= inner->Count(); ++i)
        inner->GetKeyFrame(i)->PutFloatValue(6, 15.0f);  // Rotate
    container->RenderFrame();
    ASSERT_EQ(1, painter->renders);

    Matrix4 expected(&host);
    MetaFrame own(&host, inner);
    MetaFrame enclosing(&host, outer);
    // The order matters: the nested track's own values go in first and the container's on top. The
    // elements are compared exactly, which works because Render is expected to take the same steps
    // in the same order.
    expected.Reset();
    expected.SetFromParams(own, false);
    expected.SetFromParams(enclosing, false);
    Matrix4 alone(&host);
    alone.Reset();
    alone.SetFromParams(own, false);
    // Guards against an empty success: if the container's values changed nothing, the comparison
    // with expected would pass even though they were ignored.
    bool differs = false;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(expected.GetElement(r, c), painter->seen.GetElement(r, c)) << r << "," << c;
            differs = differs || alone.GetElement(r, c) != painter->seen.GetElement(r, c);
        }
    }
    EXPECT_TRUE(differs);
}

// Without pixels for the container's image the nested tracks are not drawn at all, rather than
// straight into the host's frame.
TEST_F(ContainerTrackTest, AContainerWithoutImageMemoryDrawsNothing)
{
    uint32_t pixels[2] = {kBlue, kBlue};
    // One pixel more than XGWorld::kMaxWidth leaves the container's image without pixels. Only two
    // pixels really stand behind this frame, so a painter falling back to it would write far
    // beyond the array. The call has to come before the first container is created.
    host.GetFrameWorld()->SetPixels(XGWorld::kMaxWidth + 1, 1, 8, pixels);
    ContainerTrack* container = NewContainer(1);
    PaintingShape* painter = AddPainter(container);
    container->RenderFrame();
    EXPECT_EQ(0, painter->renders);
    EXPECT_FALSE(container->GetShape()->GetImage().HasPixels());
    EXPECT_EQ(kBlue, pixels[0]);
    EXPECT_EQ(kBlue, pixels[1]);
}

TEST_F(ContainerTrackTest, ChildrenAndPasteIndexesSkipTheParameterTree)
{
    ContainerTrack* container = NewContainer(1);
    container->GetTrackList()->CreateTrack('shap', 0, 1);
    // No parameter tree is built in the engine alone: the nested tracks are the children.
    EXPECT_EQ(1, container->CountChildren());
    EXPECT_EQ(container->GetTrackList()->GetTrack(1), container->GetChild(1));
    EXPECT_TRUE(container->CanPaste(-1, 'shap'));
    EXPECT_TRUE(container->AcceptsScrapType('filt'));
    // Children count from 1. Index 0 matches nothing and must leave the nested list alone, so that
    // the next call still finds its track.
    EXPECT_FALSE(container->RemoveChild(0));
    EXPECT_TRUE(container->RemoveChild(1));
    EXPECT_EQ(0, container->GetTrackList()->Count());
}
