/*
 * Checks how selected tracks and keyframes are copied into a handle and pasted back as new tracks,
 * and how the effect behaves as the root node of its tracks. Each copy starts from a selection the
 * test sets up: CopySelected fills the handle and answers the type of what it wrote, and
 * PasteTracks builds tracks from that handle in a list. Selected keyframes can change what is
 * copied, so the tests clear the keyframe selection before they copy whole tracks.
 */
#include "engine/EffectTrack.h"
#include "engine/EffectTrackList.h"
#include "engine/FilterTrack.h"
#include "shapes/BaseShape.h"
#include "tests/engine/TrackTestSupport.h"

namespace {

class TrackClipboardTest : public TrackFixture {
protected:
    OSType Copy(Handle& data) { return List().CopySelected(data); }
};

TEST_F(TrackClipboardTest, ClipboardTypeFollowsTheSelection)
{
    BaseTrack* shape = List().CreateTrack('shap', 0, 1);
    BaseTrack* filter = AddFilter(RecordingFilter::kNumber, 2);
    ASSERT_NE(shape, nullptr);
    // A single selected track with selected keyframes would copy those keyframes, so none may be
    // left selected before the track itself is copied.
    shape->GetKeyFrameList()->DeselectAll();
    filter->GetKeyFrameList()->DeselectAll();

    List().SelectAll(false);
    Handle none = nullptr;
    EXPECT_EQ(Copy(none), RenderTreeNode::kNoScrap);
    EXPECT_EQ(none, nullptr);  // nothing written

    shape->SetSelected(true);
    Handle one = nullptr;
    EXPECT_EQ(Copy(one), OSType('shap'));
    ASSERT_NE(one, nullptr);
    EXPECT_GT(GetMemHandleSize(one), 0);

    filter->SetSelected(true);
    Handle mixed = nullptr;
    // A shape and a filter together have no common track type, so the answer is 'Kyfe' instead of
    // either one.
    EXPECT_EQ(Copy(mixed), OSType('Kyfe'));
    ASSERT_NE(mixed, nullptr);

    // One selected track with selected keyframes copies its keyframes instead.
    List().SelectAll(false);
    filter->SetSelected(true);
    filter->GetKeyFrameList()->GetKeyFrame(1)->SetSelected(true);
    Handle keys = nullptr;
    EXPECT_EQ(Copy(keys), OSType('ZEkf'));

    // The copied tracks stay where they were, with the references they had.
    EXPECT_EQ(List().Count(), 2);
    // A count of 1 shows that copying gave back each reference it may have taken; one too many
    // would keep the track alive after its list lets go of it.
    EXPECT_EQ(shape->GetRefCount(), 1);
    EXPECT_EQ(filter->GetRefCount(), 1);
    for (Handle h : {one, mixed, keys}) {
        // The test can get here with keys still null, because its copy is checked with EXPECT,
        // which does not stop the test.
        if (h != nullptr)
            DisposeMemHandle(h);
    }
}

TEST_F(TrackClipboardTest, SelectedFilterInsideAnUnselectedShapeIsFound)
{
    EffectTrack* shape = static_cast<EffectTrack*>(List().CreateTrack('shap', 0, 1));
    ASSERT_NE(shape, nullptr);
    EffectTrackList* chain = shape->GetTrackList();
    ASSERT_NE(chain, nullptr);
    BaseTrack* inner = chain->CreateTrack('filt', RecordingFilter::kNumber, 1);
    List().SelectAll(false);
    // Only the filter in the shape's own list is selected, so the copy has to look inside a shape
    // that is itself unselected.
    inner->SetSelected(true);
    inner->GetKeyFrameList()->DeselectAll();
    Handle data = nullptr;
    EXPECT_EQ(Copy(data), OSType('filt'));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(inner->GetRefCount(), 1);

    // Pasted into the top list, after its last track.
    List().PasteTracks(-1, data, true);
    ASSERT_EQ(List().Count(), 2);
    BaseTrack* pasted = List().GetTrack(2);
    EXPECT_EQ(pasted->GetScrapType(), OSType('filt'));
    EXPECT_NE(RecorderOf(pasted), nullptr);
    // The copy came from the shape's inner list, but the pasted track must belong to the list it
    // was pasted into.
    EXPECT_EQ(pasted->GetParentList(), &List());
    DisposeMemHandle(data);
}

TEST_F(TrackClipboardTest, PastingTwoTracksAtMinusOneAppends)
{
    // The values 11 and 22 under the same id mark the two filters, so the checks after the paste
    // can tell which came first.
    AddFilter(RecordingFilter::kNumber, 1)->GetFilter()->GetParams().Insert(10001, 11);
    AddFilter(RecordingFilter::kNumber, 2)->GetFilter()->GetParams().Insert(10001, 22);
    List().SelectAll(false);
    List().GetTrack(1)->SetSelected(true);
    List().GetTrack(2)->SetSelected(true);
    for (int32_t i = 1; i <= 2; ++i)
        List().GetTrack(i)->GetKeyFrameList()->DeselectAll();
    Handle data = nullptr;
    ASSERT_EQ(Copy(data), OSType('filt'));
    // Added after the copy, so it is not in the handle; the pasted tracks must land behind it, at
    // 4 and 5.
    AddFilter(0, 3);
    List().SelectAll(false);

    List().PasteTracks(-1, data, true);
    ASSERT_EQ(List().Count(), 5);
    for (int32_t i = 4; i <= 5; ++i) {
        BaseTrack* track = List().GetTrack(i);
        EXPECT_TRUE(track->IsSelected()) << i;
        EXPECT_TRUE(track->HasFlag(RenderTreeNode::kProtected)) << i;
        EXPECT_EQ(track->GetRefCount(), 1) << i;
        EXPECT_EQ(track->GetParentList(), &List()) << i;
    }
    EXPECT_EQ(RecorderOf(List().GetTrack(4))->GetParams().Find(10001), 11);
    EXPECT_EQ(RecorderOf(List().GetTrack(5))->GetParams().Find(10001), 22);
    for (int32_t i = 1; i <= 3; ++i)
        EXPECT_FALSE(List().GetTrack(i)->HasFlag(RenderTreeNode::kProtected)) << i;
    EXPECT_FALSE(List().CanInsertAt(4));  // between the two pasted tracks
    // The index counts the tracks in front of the gap, so 3 is the place between the last old
    // track and the first pasted one.
    EXPECT_TRUE(List().CanInsertAt(3));

    // Pasting at 0 puts them first; unselected pastes come without the protection bit.
    List().PasteTracks(0, data, false);
    ASSERT_EQ(List().Count(), 7);
    EXPECT_EQ(RecorderOf(List().GetTrack(1))->GetParams().Find(10001), 11);
    EXPECT_FALSE(List().GetTrack(1)->IsSelected());
    EXPECT_FALSE(List().GetTrack(1)->HasFlag(RenderTreeNode::kProtected));
    DisposeMemHandle(data);
}

TEST_F(TrackClipboardTest, NodeOperationsOnTheEffect)
{
    AddFilter(0, 1);
    AddFilter(0, 2);
    // The effect is used through its base class, so its tracks are seen as child nodes with
    // indexes from 1.
    RenderTreeNode& root = context;
    EXPECT_EQ(root.CountChildren(), 2);
    EXPECT_EQ(root.GetChild(0), nullptr);
    EXPECT_EQ(root.GetChild(3), nullptr);
    EXPECT_TRUE(root.CanPaste(-1, 'filt'));
    EXPECT_TRUE(root.CanPaste(2, 'Kyfe'));
    // With two tracks, 2 is the place after the last one and 3 is out of range.
    EXPECT_FALSE(root.CanPaste(3, 'filt'));
    EXPECT_FALSE(root.CanPaste(-1, 'TEXT'));

    // Two adjacent selected tracks are both deleted: the same index is tried again.
    List().SelectAll(true);
    for (int32_t i = 1; i <= 2; ++i)
        List().GetTrack(i)->GetKeyFrameList()->DeselectAll();
    AddFilter(0, 3)->SetSelected(false);
    List().GetTrack(3)->SetFlag(RenderTreeNode::kProtected, true);
    // All three tracks are now selected, so protection alone decides which one survives.
    List().GetTrack(3)->SetSelected(true);
    EXPECT_FALSE(root.DeleteSelection(false));
    // The first two are gone, so the protected track has moved from index 3 to index 1.
    ASSERT_EQ(List().Count(), 1);  // the protected one stays
    EXPECT_TRUE(List().GetTrack(1)->HasFlag(RenderTreeNode::kProtected));
}

}  // namespace
