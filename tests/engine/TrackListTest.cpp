/*
 * Checks how a list of effect tracks renders, selects, saves and loads its tracks, converts older
 * records and builds its default animation. Most tests fill the fixture's own list through
 * AddFilter, call one list operation and then inspect tracks and keyframe lists by 1-based
 * position. The reading tests build big-endian bytes by hand, feed them to a stream, and check the
 * error code and the bytes left as well as the tracks, because a reader that stops at the wrong
 * byte would spoil whatever follows. The legacy tests need two tracks in place before the read,
 * since that record only fills keyframe lists that already exist.
 */
#include "engine/EffectTrackList.h"
#include "engine/FilterTrack.h"
#include "tests/engine/TrackTestSupport.h"

namespace {

class TrackListTest : public TrackFixture {
protected:
    // A version-2 filter record with keys at 0 and 1.
    Bytes FilterRecord(int8_t number)
    {
        RecordBytes b;
        b.I16(2).I16(0).I8(1).I8(number);
        // A version-2 record with number 0 ends right after the number. Any other number is
        // followed by a keyframe list and a block, whose setting 10001 repeats the number.
        if (number != 0)
            b.Raw(KeyListRecord({0.0f, 1.0f})).Block({{10001, number}});
        return b.bytes;
    }
};

TEST_F(TrackListTest, RendersLastTrackFirst)
{
    FilterTrack* a = AddFilter(RecordingFilter::kNumber, 1);
    FilterTrack* b = AddFilter(RecordingFilter::kNumber, 2);
    FilterTrack* c = AddFilter(RecordingFilter::kNumber, 3);
    // Frame 50 of the fixture's 100 lies between the tracks' default keys at 0 and 1. A filter
    // track outside its key range would not render and would be missing from the order.
    host.SetCurrentFrameForTest(50);
    List().RenderFrame();
    const std::vector<const RecordingFilter*> expected = {RecorderOf(c), RecorderOf(b), RecorderOf(a)};
    EXPECT_EQ(RecordingFilter::renderOrder, expected);
}

TEST_F(TrackListTest, FirstSelectedIndexAndInsertTest)
{
    AddFilter(0, 1);
    AddFilter(0, 2);
    AddFilter(0, 3);
    EXPECT_EQ(List().FirstSelectedIndex(), 1);  // every new track is selected
    List().SelectAll(false);
    EXPECT_EQ(List().FirstSelectedIndex(), 3);  // none: the count
    List().GetTrack(2)->SetSelected(true);
    EXPECT_EQ(List().FirstSelectedIndex(), 2);

    // With all three tracks protected, a position between two of them is refused, while both ends
    // of the list stay open.
    for (int32_t i = 1; i <= 3; ++i)
        List().GetTrack(i)->SetFlag(RenderTreeNode::kProtected, true);
    EXPECT_TRUE(List().CanInsertAt(0));
    EXPECT_FALSE(List().CanInsertAt(1));
    EXPECT_FALSE(List().CanInsertAt(2));
    EXPECT_TRUE(List().CanInsertAt(3));  // the count
    List().GetTrack(3)->SetFlag(RenderTreeNode::kProtected, false);
    // Track 2 is still protected here, so one unprotected neighbour is enough to open the position
    // between tracks 2 and 3.
    EXPECT_TRUE(List().CanInsertAt(2));

    // An unknown type code yields no track and leaves the count as it was.
    EXPECT_EQ(List().CreateTrack('abcd', 0, 1), nullptr);
    EXPECT_EQ(List().Count(), 3);
}

TEST_F(TrackListTest, WriteThenReadKeepsTracksAndOrder)
{
    // The two recorder tracks get different values for setting 10002, so the value 3 found after
    // reading shows that the third record came back in third place.
    AddFilter(RecordingFilter::kNumber, 1)->GetFilter()->GetParams().Insert(10002, 1);
    AddFilter(0, 2);
    AddFilter(RecordingFilter::kNumber, 3)->GetFilter()->GetParams().Insert(10002, 3);
    List().SelectAll(false);
    Handle h = nullptr;
    {
        // The output stream's scope ends before the handle is examined, so the checks below see
        // the finished record.
        StreamOutHandle<BigEndian> out(h, 64);
        List().WriteStream(out);
    }
    // The header is put together byte by byte instead of through the engine's stream, so a
    // matching mistake in writer and reader can't hide. It holds version, track count and first
    // selected index as 16-bit words, and the first track's type code starts at byte 6.
    const uint8_t* p = static_cast<const uint8_t*>(h->data);
    EXPECT_EQ((p[0] << 8) | p[1], 2);
    EXPECT_EQ((p[2] << 8) | p[3], 3);
    EXPECT_EQ((p[4] << 8) | p[5], 3);  // no track selected: the count
    EXPECT_EQ(std::memcmp(p + 6, "filt", 4), 0);

    EffectTrackList back(context, nullptr);
    StreamInHandle<BigEndian> in(h);
    back.ReadStream(in, false);
    EXPECT_EQ(in.GetError(), noErr);
    EXPECT_EQ(in.GetBytesLeft(), 0);
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.GetTrack(1)->GetState(), RecordingFilter::kNumber);
    EXPECT_EQ(back.GetTrack(2)->GetState(), 0);
    EXPECT_EQ(RecorderOf(back.GetTrack(3))->GetParams().Find(10002), 3);
    // Tracks made by reading belong to the list that read them, and that list holds the single
    // reference.
    EXPECT_EQ(back.GetTrack(1)->GetParentList(), &back);
    EXPECT_EQ(back.GetTrack(1)->GetRefCount(), 1);
    DisposeMemHandle(h);
}

TEST_F(TrackListTest, OlderListRecords)
{
    {
        // Version 1 filter chain: a filter that reads as number 0 is dropped.
        RecordBytes b;
        // Version 1 has no type code before each track: the filter records follow the three header
        // words directly.
        b.I16(1).I16(3).I16(0).Raw(FilterRecord(RecordingFilter::kNumber)).Raw(FilterRecord(0));
        b.Raw(FilterRecord(RecordingFilter::kNumber));
        StreamInPointer<BigEndian> in(b.bytes.data(), int32_t(b.bytes.size()));
        EffectTrackList list(context, nullptr);
        list.ReadStream(in, true);
        // The dropped filter's record is still read in full. Otherwise the third record would
        // start at the wrong byte.
        EXPECT_EQ(in.GetBytesLeft(), 0);
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list.GetTrack(1)->GetState(), RecordingFilter::kNumber);
        EXPECT_EQ(list.GetTrack(2)->GetState(), RecordingFilter::kNumber);
    }
    {
        // Version 2 with an unknown type code: no track, and the bytes after it are the next type.
        RecordBytes b;
        // The unknown code uses up one of the two counted tracks. The first step reads 'zzzz' and
        // makes nothing, the second reads 'filt' and its record, so one track results and no bytes
        // remain.
        b.I16(2).I16(2).I16(0).Code('zzzz').Code('filt').Raw(FilterRecord(RecordingFilter::kNumber));
        StreamInPointer<BigEndian> in(b.bytes.data(), int32_t(b.bytes.size()));
        EffectTrackList list(context, nullptr);
        list.ReadStream(in, false);
        EXPECT_EQ(in.GetBytesLeft(), 0);
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.GetTrack(1)->GetState(), RecordingFilter::kNumber);
    }
    {
        // A refused version leaves the list empty.
        RecordBytes b;
        b.I16(3).I16(0).I16(0);
        StreamInPointer<BigEndian> in(b.bytes.data(), int32_t(b.bytes.size()));
        // The list gets a track before the read, so the final count of 0 shows that a refused
        // record also removes what was there.
        AddFilter(0, 1);
        List().ReadStream(in, false);
        EXPECT_EQ(in.GetError(), 5);
        EXPECT_EQ(List().Count(), 0);
    }
}

TEST_F(TrackListTest, CountsThatLieAreRefused)
{
    // Each count here is impossible for the bytes that follow. The list stays empty even though
    // one real record is present, so the count must be refused before the first track is made.
    const struct {
        const char* what;
        int16_t version;
        int16_t count;
        int32_t tracks;  // real filter records that follow
    } cases[] = {
        {"more tracks than bytes", 2, 30000, 1},
        {"negative count", 2, -5, 1},
        {"v1 count too large", 1, 200, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordBytes b;
        b.I16(c.version).I16(c.count).I16(0);
        for (int32_t i = 0; i < c.tracks; ++i) {
            // Only version 2 and later put a type code in front of each track.
            if (c.version >= 2)
                b.Code('filt');
            b.Raw(FilterRecord(RecordingFilter::kNumber));
        }
        StreamInPointer<BigEndian> in(b.bytes.data(), int32_t(b.bytes.size()));
        EffectTrackList list(context, nullptr);
        list.ReadStream(in, true);
        EXPECT_EQ(in.GetError(), eofErr);
        EXPECT_EQ(list.Count(), 0);
    }
    {
        // A count one above the records present: the real track stays, reading stops at the end.
        RecordBytes b;
        // This count is small enough to pass the check that refuses 30000. The second record
        // breaks off after its version word, so the error comes while that track is being read.
        b.I16(2).I16(2).I16(0).Code('filt').Raw(FilterRecord(RecordingFilter::kNumber)).Code('filt').I16(3);
        StreamInPointer<BigEndian> in(b.bytes.data(), int32_t(b.bytes.size()));
        EffectTrackList list(context, nullptr);
        list.ReadStream(in, false);
        EXPECT_NE(in.GetError(), noErr);
        // At least one, not exactly one: whether the half-read second track stays in the list is
        // left open.
        EXPECT_GE(list.Count(), 1);
        EXPECT_EQ(list.GetTrack(1)->GetState(), RecordingFilter::kNumber);
    }
}

// ---- Legacy two-track records ----

struct LegacyKeySpec {
    // One key slot of a legacy record. The two lock bytes set the locks of values 1 and 9, and an
    // id of -1 gives the slot no chosen value.
    float time;
    int8_t lock1;
    int8_t lock9;
    int32_t id;  // one value given, 1..17 (0 gives the ignored value 0)
    float value;
    int16_t interpolation;
};

// Builds a legacy record, which has the same length whatever the arguments: 20 key slots of 152
// bytes are written even when the counts are smaller, and the name is padded to 63 bytes. The name
// must not be longer than 63 characters, or the padding length turns negative.
Bytes LegacyRecord(int16_t firstCount, int16_t secondCount, const std::vector<LegacyKeySpec>& keys,
                   const std::string& name)
{
    RecordBytes b;
    b.I16(11).I16(12);
    for (int i = 0; i < 6; ++i)
        b.I8(i + 1);
    b.Zeros(6).I16(1).I16(2).I32(3).Zeros(64);
    b.I16(firstCount).I16(secondCount);
    for (size_t k = 0; k < 20; ++k) {
        LegacyKeySpec spec = k < keys.size() ? keys[k] : LegacyKeySpec{0.5f, 0, 0, -1, 0.0f, 0};
        b.F32(spec.time).I8(1).I8(1).I8(spec.lock1).I8(spec.lock9);
        for (int32_t v = 0; v < 18; ++v) {
            // The other value slots hold 99 with interpolation 0, so a reader that converted them
            // by mistake would create parameters the tests can notice.
            if (v == spec.id)
                b.F32(spec.value).I16(spec.interpolation).I8(0).I8(0);
            else
                b.F32(99.0f).I16(0).I8(0).I8(0);
        }
    }
    b.I8(0).I8(0).I16(0).I32(0).Zeros(64).I16(0).I32(0).Zeros(64);
    b.I8(int(name.size()));
    for (char ch : name)
        b.I8(ch);
    b.Zeros(63 - int(name.size()));
    return b.bytes;
}

TEST_F(TrackListTest, LegacyKeysGoToTheTwoTracks)
{
    AddFilter(0, 1);
    AddFilter(0, 2);
    List().GetTrack(1)->GetKeyFrameList()->ResetToDefault();
    List().GetTrack(2)->GetKeyFrameList()->ResetToDefault();
    // The counts split the slots in order: the first two keys go to track 1, the next one to track
    // 2, and the fourth lies beyond 2 + 1.
    const Bytes record = LegacyRecord(2, 1,
                                      {{0.5f, 1, 0, 3, 40.0f, kInterpLinear},
                                       {0.25f, 0, 1, 0, 7.0f, kInterpLinear},
                                       {0.75f, 0, 0, 17, -2.0f, kInterpHold},
                                       {0.6f, 0, 0, 5, 1.0f, kInterpLinear}},
                                      "Old/Swap");
    StreamInPointer<BigEndian> in(record.data(), int32_t(record.size()));
    List().ReadLegacySettings(in);
    EXPECT_EQ(in.GetError(), noErr);
    EXPECT_EQ(in.GetBytesLeft(), 0);
    // The name is a Pascal string with its length in byte 0, and the slash has become a dash.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(context.GetName() + 1), context.GetName()[0]), "Old-Swap");

    KeyFrameList* one = List().GetTrack(1)->GetKeyFrameList();
    KeyFrameList* two = List().GetTrack(2)->GetKeyFrameList();
    ASSERT_EQ(one->Count(), 4);  // 0, 1 and the two first-part keys
    ASSERT_EQ(two->Count(), 3);  // the fourth key (count 3) is not converted
    KeyFrame* half = one->GetKeyFrame(one->FindKeyFrameAtTime(0.5f, 1));
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->GetInterpolation(3), kInterpLinear);
    EXPECT_EQ(half->GetFloatValue(3), 40.0f);
    EXPECT_TRUE(half->IsLocked(1));
    EXPECT_FALSE(half->IsLocked(9));
    EXPECT_FALSE(half->HasParam(17));  // value slots without interpolation are skipped
    KeyFrame* quarter = one->GetKeyFrame(one->FindKeyFrameAtTime(0.25f, 1));
    ASSERT_NE(quarter, nullptr);
    EXPECT_TRUE(quarter->IsLocked(9));
    EXPECT_FALSE(quarter->HasParam(0));  // legacy value 0 is ignored
    KeyFrame* late = two->GetKeyFrame(two->FindKeyFrameAtTime(0.75f, 1));
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->GetInterpolation(17), kInterpHold);
    EXPECT_EQ(late->GetFloatValue(17), -2.0f);
}

TEST_F(TrackListTest, LegacyKeyCountsAreClampedToTheRecord)
{
    AddFilter(0, 1);
    AddFilter(0, 2);
    for (int32_t t = 1; t <= 2; ++t)
        List().GetTrack(t)->GetKeyFrameList()->ResetToDefault();
    std::vector<LegacyKeySpec> keys;
    // Times run from 0.02 to 0.78 in steps of 0.04, so no key meets another or the default keys at
    // 0 and 1, and each converted key raises the count by one.
    for (int k = 0; k < 20; ++k)
        keys.push_back({0.02f + 0.04f * float(k), 0, 0, 1, float(k), kInterpLinear});
    // The first count is limited to 0 .. 20 and the second to the slots left over. For 15 and 400,
    // track 1 gets 15 keys and track 2 the remaining 5; for -3 and 2 they get 0 and 2.
    const struct {
        int16_t first;
        int16_t second;
        int32_t toOne;
        int32_t toTwo;
    } cases[] = {{30, 5, 20, 0}, {15, 400, 15, 5}, {-3, 2, 0, 2}, {32767, 32767, 20, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        for (int32_t t = 1; t <= 2; ++t)
            List().GetTrack(t)->GetKeyFrameList()->ResetToDefault();
        const Bytes record = LegacyRecord(c.first, c.second, keys, "x");
        StreamInPointer<BigEndian> in(record.data(), int32_t(record.size()));
        List().ReadLegacySettings(in);
        EXPECT_EQ(in.GetBytesLeft(), 0);
        EXPECT_EQ(List().GetTrack(1)->GetKeyFrameList()->Count(), 2 + c.toOne);
        EXPECT_EQ(List().GetTrack(2)->GetKeyFrameList()->Count(), 2 + c.toTwo);
    }
    // A record cut short converts nothing and reads nothing.
    Bytes shortRecord = LegacyRecord(2, 0, keys, "cut");
    // The cut removes only name padding, so all the keys are still complete. That none is
    // converted shows that the length is checked before anything is read.
    shortRecord.resize(shortRecord.size() - 10);
    for (int32_t t = 1; t <= 2; ++t)
        List().GetTrack(t)->GetKeyFrameList()->ResetToDefault();
    StreamInPointer<BigEndian> in(shortRecord.data(), int32_t(shortRecord.size()));
    List().ReadLegacySettings(in);
    EXPECT_EQ(in.GetError(), eofErr);
    EXPECT_EQ(in.GetBytesLeft(), int32_t(shortRecord.size()));
    EXPECT_EQ(List().GetTrack(1)->GetKeyFrameList()->Count(), 2);
}

TEST_F(TrackListTest, DefaultAnimationAndReset)
{
    AddFilter(0, 1);
    AddFilter(0, 2);
    // The preference is set to hold so that two things show: the animation's own keys are linear,
    // and the user's preference is unchanged afterwards.
    host.GetUserPrefs().defaultInterpolation = kInterpHold;
    List().InitDefaultAnimation();
    EXPECT_EQ(host.GetUserPrefs().defaultInterpolation, kInterpHold);
    KeyFrameList* one = List().GetKeyFrameListOf(1);
    KeyFrameList* two = List().GetKeyFrameListOf(2);
    ASSERT_EQ(one->Count(), 2);
    EXPECT_EQ(one->GetFirstTime(), 0.0f);
    EXPECT_EQ(one->GetLastTime(), 0.5f);
    ASSERT_EQ(two->Count(), 2);
    EXPECT_EQ(two->GetFirstTime(), 0.5f);
    EXPECT_EQ(two->GetLastTime(), 1.0f);
    // Both tracks have a key at 0.5, where the first one's range ends and the second one's begins.
    // Values 8 and 7 have opposite signs on the two sides, while 1 and 2 agree.
    KeyFrame* mid1 = one->GetKeyFrame(one->FindKeyFrameAtTime(0.5f, 1));
    KeyFrame* mid2 = two->GetKeyFrame(two->FindKeyFrameAtTime(0.5f, 1));
    const int32_t ids[4] = {8, 7, 1, 2};
    const float v1[4] = {90.0f, 22.0f, 75.0f, 75.0f};
    const float v2[4] = {-90.0f, -22.0f, 75.0f, 75.0f};
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(mid1->GetInterpolation(ids[j]), kInterpLinear);
        EXPECT_EQ(mid1->GetFloatValue(ids[j]), v1[j]);
        EXPECT_EQ(mid2->GetFloatValue(ids[j]), v2[j]);
    }
    EXPECT_TRUE(List().GetTrack(1)->IsSelected());
    EXPECT_TRUE(List().GetTrack(2)->IsSelected());

    AddFilter(0, 3);
    // The first track ended at 0.5 before this call, so a last time of 1.0 shows that its keys
    // were rebuilt. Only the first track stays selected.
    List().ResetAll();
    for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(List().GetKeyFrameListOf(i)->Count(), 2);
        EXPECT_EQ(List().GetKeyFrameListOf(i)->GetLastTime(), 1.0f);
        EXPECT_EQ(List().GetTrack(i)->IsSelected(), i == 1);
    }
}

}  // namespace
