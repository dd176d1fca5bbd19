/*
 * Tests the parameter block and the filter track that carries it, mainly through their saved
 * records. Hand-made bytes of each older version go through a constructor that takes a stream, and
 * the tests then compare the resulting filter, flags, keyframes and settings; other tests write a
 * track and read it back. A filter number other than 0 brings keyframes and a block in these
 * records, while from version 2 on number 0 brings neither, and many expected values follow from
 * that. The remaining tests cover rendering inside the key range, replacing and resetting filters,
 * and reference counts shared between lists.
 */
#include "engine/BaseTrack.h"
#include "engine/FilterTrack.h"
#include "engine/TrackAction.h"
#include "tests/engine/TrackTestSupport.h"

namespace {

// ---- Parameter block ----

TEST(TrackActionTest, OlderBlocksAndTheTreeCode)
{
    {
        // Version 1: byte i of the 16-byte name becomes setting 10000 + i.
        RecordBytes b;
        // The length word says 2, so only the bytes 1 and 200 belong to the name, and 0x55 lies
        // past the block.
        b.I16(1).I8(3).I16(2).I8(1).I8(200).I8(0x55);
        StreamInPointer<BigEndian> in(b.bytes.data(), int32_t(b.bytes.size()));
        TrackAction action(&in, nullptr);
        EXPECT_EQ(action.GetByteValue(), 3);
        EXPECT_EQ(action.GetParams().Find(10000), 1);
        // Name bytes are unsigned: 200 must not come back as -56.
        EXPECT_EQ(action.GetParams().Find(10001), 200);
        // The rest of the 16 settings exist with value 0; they are not simply absent.
        for (uint32_t id = 10002; id <= 10015; ++id)
            EXPECT_TRUE(action.GetParams().Contains(id) && action.GetParams().Find(id) == 0) << id;
        EXPECT_EQ(in.GetBytesLeft(), 1);  // nothing past the name's length and bytes
    }
    {
        // Version 2 ends after the settings: no tree code is read.
        RecordBytes b;
        // Setting id 0 closes the list, so the four bytes of 'ptab' must stay unread in a
        // version-2 block.
        b.I16(2).I8(0).I16(1).Code(10003).I32(-7).Code(0).Code('ptab');
        StreamInPointer<BigEndian> in(b.bytes.data(), int32_t(b.bytes.size()));
        TrackAction action(nullptr, nullptr);
        // This setting is made before the read, which has to add to the registry and not replace
        // it.
        action.GetParams().Insert(10005, 9);
        action.ReadStream(in);
        EXPECT_EQ(in.GetBytesLeft(), 4);
        EXPECT_EQ(action.GetParams().Find(10003), -7);
        EXPECT_EQ(action.GetParams().Find(10005), 9);  // entries already held stay
    }
    {
        // Written without a tree, a block ends with "empt" and reads back without one.
        TrackAction action(nullptr, nullptr);
        // A negative value checks that the byte comes back signed.
        action.SetByteValue(-2);
        action.GetParams().Insert(10001, 77);
        Handle h = nullptr;
        {
            StreamOutHandle<BigEndian> out(h, 16);
            action.WriteStream(out);
        }
        const uint8_t* p = static_cast<const uint8_t*>(h->data);
        const int32_t size = GetMemHandleSize(h);
        // Without this check, a shorter record would make the comparison below start in front of
        // the data.
        ASSERT_GE(size, 4);
        EXPECT_EQ(std::memcmp(p + size - 4, "empt", 4), 0);
        StreamInHandle<BigEndian> in(h);
        TrackAction back(&in, nullptr);
        EXPECT_EQ(in.GetError(), noErr);
        EXPECT_EQ(in.GetBytesLeft(), 0);
        EXPECT_EQ(back.GetByteValue(), -2);
        EXPECT_EQ(back.GetParams().Find(10001), 77);
        EXPECT_EQ(back.GetBuiltParamTree(), nullptr);
        DisposeMemHandle(h);
    }
    {
        // A saved tree cannot be measured without the editor's tree reader: the stream stops.
        RecordBytes b;
        // Removes the closing 'empt' so that a tree code can take its place: an empty block is 13
        // bytes, and 9 remain. Block has to run before size() is evaluated, an order that C++17
        // guarantees.
        b.Block({}).bytes.resize(b.bytes.size() - 4);
        b.Code('ptab').I16(1).Zeros(8);
        StreamInPointer<BigEndian> in(b.bytes.data(), int32_t(b.bytes.size()));
        TrackAction action(&in, nullptr);
        EXPECT_EQ(in.GetError(), paramErr);
        EXPECT_EQ(action.GetBuiltParamTree(), nullptr);
    }
    {
        // A refused version reads nothing.
        RecordBytes b;
        // The byte after the refused version is 9, so a byte value of 0 shows that the reader went
        // no further.
        b.I16(4).I8(9);
        StreamInPointer<BigEndian> in(b.bytes.data(), int32_t(b.bytes.size()));
        TrackAction action(&in, nullptr);
        EXPECT_EQ(in.GetError(), 5);
        EXPECT_EQ(action.GetByteValue(), 0);
    }
    TrackAction plain(nullptr, nullptr);
    Str255 name;
    plain.GetName(name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "None");
}

// ---- Filter tracks ----

class FilterTrackTest : public TrackFixture {};

// One old record and the track it must turn into. Flags of 0 mean "not compared", which the
// version 1 and 2 rows use because their records hold no node flags.
struct OldFilterRecord {
    const char* what;
    Bytes bytes;
    int8_t number;
    bool recorder;  // the catalogue's filter was made (else the plain one)
    bool switchedOn;
    int16_t flags;  // checked when not 0
    int32_t keyCount;
    float first;
    float last;
    std::vector<std::pair<uint32_t, int32_t>> settings;
    OSErr error;
};

TEST_F(FilterTrackTest, OlderRecordsConvert)
{
    // Keys at 0.25 and 0.75 differ from the default 0 and 1, so the expected times tell a list
    // that was read from one that was made by default.
    const Bytes keys = KeyListRecord({0.25f, 0.75f});
    std::vector<OldFilterRecord> cases;
    {
        RecordBytes b;  // v1: dropped word, switched off, keyframes, number, block always
        // In version 1 the keyframes come before the filter number; from version 2 on the number
        // comes first, because it decides whether keyframes follow at all.
        b.I16(1).I16(123).I8(0).Raw(keys).I8(RecordingFilter::kNumber).Block({{10007, 5}});
        cases.push_back({"v1", b.bytes, RecordingFilter::kNumber, true, false, 0, 2, 0.25f, 0.75f, {{10007, 5}}, noErr});
    }
    {
        RecordBytes b;  // v1 with number 0 still holds a block, read by the plain filter
        b.I16(1).I16(0).I8(1).Raw(keys).I8(0).Block({{10002, 8}});
        cases.push_back({"v1 plain", b.bytes, 0, false, true, 0, 2, 0.25f, 0.75f, {{10002, 8}}, noErr});
    }
    {
        RecordBytes b;  // v2 number 0: no keyframes, no block; two default keyframes
        b.I16(2).I16(0).I8(1).I8(0);
        cases.push_back({"v2 plain", b.bytes, 0, false, true, 0, 2, 0.0f, 1.0f, {}, noErr});
    }
    {
        RecordBytes b;  // v2 with a version-1 block
        b.I16(2).I16(9).I8(0).I8(RecordingFilter::kNumber).Raw(keys);
        // The inner block has its own version. Its two name bytes become settings 10000 and 10001,
        // and 10002 is filled with 0.
        b.I16(1).I8(3).I16(2).I8(1).I8(200);
        cases.push_back({"v2 old block", b.bytes, RecordingFilter::kNumber, true, false, 0, 2, 0.25f, 0.75f,
                         {{10000, 1}, {10001, 200}, {10002, 0}}, noErr});
    }
    {
        RecordBytes b;  // v3: node flags and mask follow
        b.I16(3).I8(RecordingFilter::kNumber).Raw(keys).Block({{10001, -1}}).Flags(0x1D).EmptyMask();
        cases.push_back({"v3", b.bytes, RecordingFilter::kNumber, true, true, 0x1D, 2, 0.25f, 0.75f, {{10001, -1}}, noErr});
    }
    {
        RecordBytes b;  // v3 number 0
        // From version 3 on, the node flags replace the separate on/off byte. Flags 0x1D and 0x18
        // give a track that is on and 0x08 one that is off, so bit 0x10 makes the difference.
        b.I16(3).I8(0).Flags(0x08).EmptyMask();
        cases.push_back({"v3 plain", b.bytes, 0, false, false, 0x08, 2, 0.0f, 1.0f, {}, noErr});
    }
    {
        RecordBytes b;  // a number outside the catalogue keeps its number with the plain filter
        b.I16(3).I8(99).Raw(keys).Block({}).Flags(0x18).EmptyMask();
        cases.push_back({"v3 unknown number", b.bytes, 99, false, true, 0x18, 2, 0.25f, 0.75f, {}, noErr});
    }
    for (const OldFilterRecord& c : cases) {
        SCOPED_TRACE(c.what);
        StreamInPointer<BigEndian> in(c.bytes.data(), int32_t(c.bytes.size()));
        // The track is given a parent list but isn't added to it, so the test has to give up the
        // track itself with Release.
        FilterTrack* track = new FilterTrack(context, &List(), 0, &in);
        EXPECT_EQ(in.GetError(), c.error);
        // No bytes may remain for any version, because in a track list the next record starts
        // right here.
        EXPECT_EQ(in.GetBytesLeft(), 0);
        EXPECT_EQ(track->GetState(), c.number);
        ASSERT_NE(track->GetFilter(), nullptr);
        EXPECT_EQ(RecorderOf(track) != nullptr, c.recorder);
        EXPECT_EQ(track->IsSwitchedOn(), c.switchedOn);
        if (c.flags != 0) {
            EXPECT_EQ(track->GetFlags(), c.flags);
        }
        KeyFrameList* list = track->GetKeyFrameList();
        EXPECT_EQ(list->Count(), c.keyCount);
        EXPECT_EQ(list->GetFirstTime(), c.first);
        EXPECT_EQ(list->GetLastTime(), c.last);
        for (const auto& s : c.settings)
            EXPECT_EQ(track->GetFilter()->GetParams().Find(s.first), s.second) << s.first;
        track->Release();
    }
}

TEST_F(FilterTrackTest, RefusedRecordLeavesNoFilterAndSavesAsPlain)
{
    RecordBytes b;
    // Version 4 is refused, so the filter number after it is never used and the track ends up with
    // neither filter nor keyframes.
    b.I16(4).I8(RecordingFilter::kNumber);
    StreamInPointer<BigEndian> in(b.bytes.data(), int32_t(b.bytes.size()));
    FilterTrack* track = new FilterTrack(context, &List(), 0, &in);
    EXPECT_EQ(in.GetError(), 5);
    EXPECT_EQ(track->GetFilter(), nullptr);
    EXPECT_EQ(track->GetKeyFrameList()->Count(), 0);
    track->RenderFrame();  // nothing to render, nothing used

    Handle h = nullptr;
    {
        StreamOutHandle<BigEndian> out(h, 64);
        // Such a track is written as number 0, a record that needs no keyframes and no block and
        // can therefore be read back without error.
        track->WriteStream(out);
    }
    StreamInHandle<BigEndian> again(h);
    FilterTrack* back = new FilterTrack(context, &List(), 0, &again);
    EXPECT_EQ(again.GetError(), noErr);
    EXPECT_EQ(again.GetBytesLeft(), 0);
    EXPECT_EQ(back->GetState(), 0);
    back->Release();
    track->Release();
    DisposeMemHandle(h);
}

TEST_F(FilterTrackTest, RendersInsideItsKeyRangeOnly)
{
    FilterTrack* track = AddFilter(RecordingFilter::kNumber, 1);
    ASSERT_NE(RecorderOf(track), nullptr);
    SetKeyTimes(track->GetKeyFrameList(), 0.25f, 0.75f);
    // Both ends of the range count as inside. With 100 frames, frame 25 is time 0.25 and frame 75
    // is 0.75, so both render, while 24 and 76 do not.
    const struct {
        int32_t frame;
        bool renders;
    } frames[] = {{24, false}, {25, true}, {50, true}, {75, true}, {76, false}, {0, false}, {100, false}};
    for (const auto& f : frames) {
        // Cleared for each frame, so the size is 1 or 0 for this frame alone.
        RecorderOf(track)->renderedFrames.clear();
        host.SetCurrentFrameForTest(f.frame);
        List().RenderFrame();
        EXPECT_EQ(RecorderOf(track)->renderedFrames.size(), f.renders ? 1u : 0u) << f.frame;
    }
    // Switched off: never, whatever the time.
    track->SetFlag(RenderTreeNode::kSwitchedOn, false);
    RecorderOf(track)->renderedFrames.clear();
    for (int32_t frame : {25, 50, 75}) {
        host.SetCurrentFrameForTest(frame);
        List().RenderFrame();
    }
    EXPECT_TRUE(RecorderOf(track)->renderedFrames.empty());
}

TEST_F(FilterTrackTest, RecordRoundTrip)
{
    FilterTrack* track = AddFilter(RecordingFilter::kNumber, 1);
    SetKeyTimes(track->GetKeyFrameList(), 0.1f, 0.9f);
    track->GetFilter()->GetParams().Insert(10009, 31);
    track->SetFlags(0x1B);
    Handle h = nullptr;
    {
        StreamOutHandle<BigEndian> out(h, 64);
        track->WriteStream(out);
    }
    StreamInHandle<BigEndian> in(h);
    FilterTrack* back = new FilterTrack(context, &List(), 0, &in);
    EXPECT_EQ(in.GetError(), noErr);
    EXPECT_EQ(in.GetBytesLeft(), 0);
    EXPECT_EQ(back->GetState(), RecordingFilter::kNumber);
    EXPECT_NE(RecorderOf(back), nullptr);
    EXPECT_EQ(back->GetFlags(), 0x1B);
    EXPECT_EQ(back->GetFilter()->GetParams().Find(10009), 31);
    // These checks allow a few units of rounding, since 0.1 and 0.9 have no exact binary form.
    EXPECT_FLOAT_EQ(back->GetKeyFrameList()->GetFirstTime(), 0.1f);
    EXPECT_FLOAT_EQ(back->GetKeyFrameList()->GetLastTime(), 0.9f);
    back->Release();
    DisposeMemHandle(h);

    // Filter number 0 writes neither keyframes nor a block: version, number, flags, mask.
    FilterTrack* plain = AddFilter(0, 2);
    Handle p = nullptr;
    {
        StreamOutHandle<BigEndian> out(p, 64);
        plain->WriteStream(out);
    }
    // Version word, number byte, node-flags record and empty mask record: 19 bytes, the same
    // layout as the "v3 plain" record above.
    EXPECT_EQ(GetMemHandleSize(p), 2 + 1 + 4 + 12);
    DisposeMemHandle(p);
}

TEST_F(FilterTrackTest, FactoryFailureAndStateChanges)
{
    // The switch is static and outlives this test's fixture, so it has to be turned off again
    // before any other filter is made.
    TestFilterCatalogue::failCreation = true;
    FilterTrack* failed = AddFilter(RecordingFilter::kNumber, 1);
    // When creation fails, the number falls back to 0 along with the filter. A record with the
    // unknown number 99 differs: it gets the plain filter but keeps its number.
    EXPECT_EQ(failed->GetState(), 0);
    ASSERT_NE(failed->GetFilter(), nullptr);
    EXPECT_EQ(RecorderOf(failed), nullptr);
    TestFilterCatalogue::failCreation = false;

    FilterTrack* track = AddFilter(RecordingFilter::kNumber, 1);
    SetKeyTimes(track->GetKeyFrameList(), 0.2f, 0.6f);
    Str255 name;
    track->GetName(name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Recorder");
    // Changing the state replaces the filter but leaves the keyframes alone, so the times 0.2 and
    // 0.6 must survive.
    track->SetState(0);
    EXPECT_EQ(track->GetState(), 0);
    EXPECT_EQ(RecorderOf(track), nullptr);
    EXPECT_EQ(track->GetKeyFrameList()->Count(), 2);
    EXPECT_EQ(track->GetKeyFrameList()->GetFirstTime(), 0.2f);
    EXPECT_EQ(track->GetKeyFrameList()->GetLastTime(), 0.6f);
    EXPECT_EQ(track->GetScrapType(), OSType('filt'));
    EXPECT_EQ(track->GetViewPPobID(), 12130);
    EXPECT_FALSE(track->AcceptsScrapType('filt'));
}

TEST_F(FilterTrackTest, ResetWithoutKeySelectionAlsoResetsSettings)
{
    FilterTrack* track = AddFilter(RecordingFilter::kNumber, 1);
    // The reference is used across both resets, so the test relies on a reset refilling the same
    // filter's settings and not making a new filter.
    IdRegistry& params = track->GetFilter()->GetParams();
    params.Insert(10001, 5);
    // With a keyframe selected only that keyframe is reset.
    track->GetKeyFrameList()->GetKeyFrame(1)->SetSelected(true);
    track->ResetKeyFrames();
    EXPECT_EQ(params.Find(10001), 5);
    // With the key still selected, the second reset would again touch only that key and leave the
    // settings as they are.
    track->GetKeyFrameList()->DeselectAll();
    track->ResetKeyFrames();
    // The added setting disappears and the filter's own default comes back, so the settings are
    // refilled and not just emptied.
    EXPECT_FALSE(params.Contains(10001));
    EXPECT_EQ(params.Find(RecordingFilter::kDefaultSetting), 42);
}

TEST_F(FilterTrackTest, ReferencesAndParentLists)
{
    FilterTrack* track = AddFilter(0, 1);
    EXPECT_EQ(track->GetRefCount(), 1);
    EffectTrackList other(context, nullptr);
    // Each list holds its own reference: adding the track here raises the count to 2, and removing
    // it from the first list lowers it to 1 without destroying it.
    other.AddTrack(track, 1);
    EXPECT_EQ(track->GetRefCount(), 2);
    List().RemoveTrack(1);
    EXPECT_EQ(track->GetRefCount(), 1);  // alive in the other list
    EXPECT_EQ(other.GetTrack(1), track);
    track->SetParentList(&other);
    EXPECT_EQ(track->GetParentList(), &other);

    // A parent list has to belong to the track's own effect. This list comes from a second
    // context, so the call throws and the old parent stays.
    EffectContext foreign(host, false);
    try {
        track->SetParentList(foreign.GetTrackList());
        ADD_FAILURE() << "no exception";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), 'asrt');
    }
    EXPECT_EQ(track->GetParentList(), &other);
}

}  // namespace
