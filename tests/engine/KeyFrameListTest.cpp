/*
 * Checks how a keyframe list stores, finds, moves, copies, evaluates and records parameter values
 * over times from 0 to 1. A test first calls ResetToDefault on its list, directly or through
 * FillSample, because the later steps count on the keys it leaves at 0 and 1; the host supplies
 * the frame count and the current frame. Keys are addressed by an index from 1, with 0 for no key,
 * and index order can differ from time order once keys have been moved. The record tests turn a
 * list into big-endian bytes, often damage them, and read them into a second list.
 */
#include "engine/KeyFrameList.h"
#include "engine/KeyFrame.h"
#include "base/Stream.h"
#include "tests/support/TestHost.h"
#include "tests/support/WrittenBytes.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <cmath>
#include <vector>

namespace {

const int32_t kOpacity = 3;  // type 0, range 0..100, default 100
const int32_t kColor = 13;   // type 6
const int32_t kPositionX = 4, kPositionY = 5;
const int32_t kShadowAngle = 16;

// The list never looks into its context; any non-null address stands in for one here.
EffectContext* StandInContext()
{
    static int storage;
    return reinterpret_cast<EffectContext*>(&storage);
}

struct Owner : ContextDependent {
    explicit Owner(Host* host) { SetOwner(StandInContext(), host); }
};

class KeyFrameListTest : public testing::Test {
protected:
    // The time follows from the frame count, which is 30 in these tests: frame 15 is time 0.5 and
    // frame 21 is 0.7.
    void SetNowFrame(int32_t frame) { host.SetCurrentFrameForTest(frame); }

    // The times come in index order, unsorted, so a comparison with this result also checks where
    // a new key was inserted.
    std::vector<float> Times() const
    {
        std::vector<float> times;
        for (int32_t i = 1; i <= list.Count(); ++i)
            times.push_back(list.GetKeyFrame(i)->GetTime());
        return times;
    }

    static std::vector<uint8_t> Record(const KeyFrameList& source) { return RecordOf(source); }

    // The order of these three is needed: owner is built from host and list from owner, and they
    // are destroyed the other way round.
    TestHost host;
    Owner owner{&host};
    KeyFrameList list{owner, nullptr};
};

} // namespace

TEST_F(KeyFrameListTest, FreshListAnswersDefaultsEverywhere)
{
    list.ResetToDefault();
    EXPECT_EQ((std::vector<float>{0.0f, 1.0f}), Times());
    for (float t : {0.0f, 0.3f, 1.0f}) {
        EXPECT_EQ(100.0f, list.GetValueAtTime(t, kOpacity));
        EXPECT_EQ(0.5f, list.GetValueAtTime(t, kPositionX));
        EXPECT_EQ(45.0f, list.GetValueAtTime(t, kShadowAngle));
    }
    EXPECT_EQ(0u, FloatToBits(list.GetValueAtTime(0.5f, kColor)));
}

TEST_F(KeyFrameListTest, ParameterKeyedInsideTheRangeBlendsWithItsDefaultAtTheEnds)
{
    list.ResetToDefault();
    // True means a key value was added, false that an existing one was changed. The keys at 0 and
    // 1 still hold no opacity, so the default of 100 stands in for it there.
    EXPECT_TRUE(list.SetValueAtTime(kOpacity, 10, false, 0.2f));
    EXPECT_TRUE(list.SetValueAtTime(kOpacity, 20, false, 0.8f));
    EXPECT_EQ((std::vector<float>{0.0f, 0.2f, 0.8f, 1.0f}), Times());
    EXPECT_EQ(10.0f, list.GetValueAtTime(0.2f, kOpacity));
    EXPECT_EQ(55.0f, list.GetValueAtTime(0.1f, kOpacity));  // halfway from the default 100
    EXPECT_EQ(15.0f, list.GetValueAtTime(0.5f, kOpacity));
    EXPECT_NEAR(60.0f, list.GetValueAtTime(0.9f, kOpacity), 1e-4);
    EXPECT_EQ(100.0f, list.GetValueAtTime(1.0f, kOpacity));
    // A value already keyed there is changed, not added.
    EXPECT_FALSE(list.SetValueAtTime(kOpacity, 30, false, 0.2f));
    EXPECT_EQ(30.0f, list.GetValueAtTime(0.2f, kOpacity));
}

TEST_F(KeyFrameListTest, SetValueRefusesOutOfRangeNumbersButNotColours)
{
    list.ResetToDefault();
    // 150 lies above the maximum of 100. The refusal comes before a key is made, so the list still
    // has its two keys.
    EXPECT_FALSE(list.SetValueChecked(kOpacity, 150, 0.5f));
    EXPECT_EQ(2, list.Count());
    EXPECT_TRUE(list.SetValueChecked(kColor, BitsToFloat(0xFF102030), 0.5f));
    // A colour travels as the bits of a float. It is compared as a word because many words, such
    // as 0xFFFFFFFF, are NaN as floats and would not even equal themselves.
    EXPECT_EQ(0xFF102030u, FloatToBits(list.GetValueAtTime(0.5f, kColor)));
    // Pixels in, fractions kept: 320 of a 640-wide frame.
    host.SetFrameSize(640, 480);
    EXPECT_TRUE(list.SetValueAtTime(kPositionX, 320, true, 0.25f));
    EXPECT_EQ(0.5f, list.GetValueAtTime(0.25f, kPositionX));
}

TEST_F(KeyFrameListTest, NewKeyTakesTheAnimatedValueAtItsTime)
{
    list.ResetToDefault();
    list.SetValueAtTime(kOpacity, 0, false, 0.0f);
    list.SetValueAtTime(kOpacity, 80, false, 1.0f);
    // The new key takes over what the animation shows at that moment, a quarter of the way from 0
    // to 80, so adding it does not change the value at 0.25. Only its kind, hold, alters what
    // follows.
    const int32_t k = list.EnsureKeyAt(kOpacity, 0.25f, kInterpHold);
    ASSERT_NE(0, k);
    EXPECT_EQ(0.25f, list.GetKeyFrame(k)->GetTime());
    EXPECT_EQ(20.0f, list.GetKeyFrame(k)->GetFloatValue(kOpacity));
    EXPECT_EQ(kInterpHold, list.GetKeyFrame(k)->GetInterpolation(kOpacity));
    EXPECT_EQ(20.0f, list.GetValueAtTime(0.9f, kOpacity));  // held until the key at 1
}

TEST_F(KeyFrameListTest, KeysSharingATimeLowerIndexAnswersHigherIndexBrackets)
{
    list.ResetToDefault();
    // 1.5 is limited to 1, where a second key is allowed; the same request at 0 is refused with
    // index 0.
    EXPECT_EQ(3, list.AddKeyFrameAtTime(1.5f));  // a second key at 1
    EXPECT_EQ((std::vector<float>{0.0f, 1.0f, 1.0f}), Times());
    EXPECT_EQ(0, list.AddKeyFrameAtTime(0.0f));
    list.GetKeyFrame(2)->SetInterpolation(kOpacity, kInterpLinear);
    list.GetKeyFrame(2)->SetFloatValue(kOpacity, 40);
    list.GetKeyFrame(3)->SetInterpolation(kOpacity, kInterpLinear);
    list.GetKeyFrame(3)->SetFloatValue(kOpacity, 70);
    EXPECT_EQ(2, list.FindKeyFrameAtTime(1.0f, 1));
    EXPECT_EQ(40.0f, list.GetValueAtTime(1.0f, kOpacity));
    int32_t before, after;
    list.FindBracket(kOpacity, 0.5f, false, before, after);
    // Key 1 carries no opacity value, so no key counts as lying before 0.5 and the answer is 0. Of
    // the two keys at 1 the bracket takes the higher index, whereas reading the value at exactly 1
    // used the lower.
    EXPECT_EQ(0, before);
    EXPECT_EQ(3, after);
}

TEST_F(KeyFrameListTest, MoveKeyToRefusesLandingWithinHalfAFrame)
{
    list.ResetToDefault();
    list.AddKeyFrameAtTime(0.5f);
    struct Case {
        float to, expected;
    } cases[] = {{0.51f, 0.5f}, {0.99f, 0.5f}, {0.7f, 0.7f}, {-0.5f, 0.0f}};
    // At 30 frames half a frame is about 0.017. 0.51 is that close to the key's own time and 0.99
    // to the key at 1, so neither moves it. The cases build on each other: the last starts from
    // 0.7 and ends at 0, even though key 1 is already there.
    for (const Case& c : cases) {
        list.MoveKeyTo(2, c.to);
        EXPECT_EQ(c.expected, list.GetKeyFrame(2)->GetTime()) << c.to;
    }
}

TEST_F(KeyFrameListTest, RescaleAboutACurrentKeyAtTheEndsDividesByNothing)
{
    // Array order is not time order: keys moved keep their places, so keys can lie on the
    // "other side" of a current key at 1 or 0.
    struct Case {
        const char* name;
        float current, moveTo, other;
    } cases[] = {
        {"current key at 1 moved earlier", 1.0f, 0.8f, 0.2f},
        {"current key at 0 moved before 0", 0.0f, -0.2f, 0.4f},
    };
    for (const Case& c : cases) {
        // The detour through 0.9 and 0.7 is needed because MoveKeyTo refuses a time close to
        // another key: each key has to leave its place before the next can take it.
        list.ResetToDefault();
        list.AddKeyFrameAtTime(0.5f);        // 0, 0.5, 1
        list.MoveKeyTo(3, 0.9f);             // 0, 0.5, 0.9
        list.MoveKeyTo(2, 0.7f);             // 0, 0.7, 0.9
        list.MoveKeyTo(1, c.other);          // other, 0.7, 0.9
        list.MoveKeyTo(3, 0.3f);             // other, 0.7, 0.3
        list.MoveKeyTo(2, c.current);        // other, current, 0.3
        list.SelectAtTime(c.current, false);
        ASSERT_EQ(2, list.GetCurrentIndex()) << c.name;
        // Keys before the current one scale by new / old and those after it by (1 - new) / (1 -
        // old). By index, key 3 comes after a current key at 1 and key 1 before a current key at
        // 0, so in both cases the divisor is 0.
        list.MoveSelected(c.moveTo, true, true);
        for (float t : Times()) {
            EXPECT_TRUE(std::isfinite(t)) << c.name;
            EXPECT_GE(t, 0.0f) << c.name;
            EXPECT_LE(t, 1.0f) << c.name;
        }
        // The key on the far side of the current key stays put instead of collapsing onto 0.
        if (c.current == 1.0f)
            EXPECT_EQ(0.3f, list.GetKeyFrame(3)->GetTime()) << c.name;
        else
            EXPECT_EQ(c.other, list.GetKeyFrame(1)->GetTime()) << c.name;
    }
}

TEST_F(KeyFrameListTest, MoveSelectedRescalesTheOthersProportionally)
{
    list.ResetToDefault();
    list.AddKeyFrameAtTime(0.25f);
    list.AddKeyFrameAtTime(0.5f);
    list.AddKeyFrameAtTime(0.75f);  // 0, 0.25, 0.5, 0.75, 1
    list.SelectAtTime(0.5f, false);
    list.MoveSelected(0.25f, false, false);  // onto 0.25: refused
    EXPECT_EQ(0.5f, list.GetKeyFrame(3)->GetTime());
    // With both flags set the keys on either side are stretched to fit. The ends stay fixed, since
    // 0 scaled is still 0 and a distance of 0 from 1 stays 0.
    list.MoveSelected(0.4f, true, true);
    // Before: 0.25 * 0.4 / 0.5 = 0.2; after: 1 - 0.25 * 0.6 / 0.5 = 0.7.
    EXPECT_NEAR(0.2f, list.GetKeyFrame(2)->GetTime(), 1e-6);
    EXPECT_NEAR(0.4f, list.GetKeyFrame(3)->GetTime(), 1e-6);
    EXPECT_NEAR(0.7f, list.GetKeyFrame(4)->GetTime(), 1e-6);
    EXPECT_EQ(1.0f, list.GetKeyFrame(5)->GetTime());
}

TEST_F(KeyFrameListTest, CopyAndPasteAtTheCurrentTime)
{
    list.ResetToDefault();
    list.SetValueAtTime(kOpacity, 20, false, 0.2f);
    list.SetValueAtTime(kOpacity, 60, false, 0.6f);
    Handle data = nullptr;
    // With no key selected there is nothing to copy, and the handle must be left as it was. The 0
    // asks for all parameters, not for a single one.
    EXPECT_EQ(KeyFrameList::kNoScrap, list.CopyKeyFramesToHandle(&data, 0));
    EXPECT_EQ(nullptr, data);
    list.SelectAtTime(0.2f, false);
    // True adds to the selection, so both keys are copied; false, as in the line above, starts a
    // new one.
    list.SelectAtTime(0.6f, true);
    ASSERT_EQ(KeyFrameList::kScrapType, list.CopyKeyFramesToHandle(&data, 0));
    ASSERT_NE(nullptr, data);
    // The copied data starts with three 16-bit numbers, high byte first: version, keyframe count
    // and current index. The index is written as 0 although a key was current during the copy.
    const uint8_t* bytes = static_cast<uint8_t*>(data->data);
    EXPECT_EQ(0x00, bytes[0]);  // version 3, two keyframes, current index 0
    EXPECT_EQ(0x03, bytes[1]);
    EXPECT_EQ(0x02, bytes[3]);
    EXPECT_EQ(0x00, bytes[5]);

    SetNowFrame(15);  // now = 0.5
    // The earliest copied key lands on the current time and the distances are kept: 0.2 and 0.6
    // become 0.5 and 0.9. With the four keys already there that makes six.
    list.PasteKeyFramesFromHandle(data, 0);
    std::vector<float> times = Times();
    ASSERT_EQ(6u, times.size());
    int pasted = 0;
    for (int32_t i = 1; i <= list.Count(); ++i) {
        KeyFrame* key = list.GetKeyFrame(i);
        const float t = key->GetTime();
        // 0.9 is the result of float arithmetic on the copied times, so it is matched with a small
        // tolerance, while 0.5 is met exactly.
        if (t == 0.5f || std::fabs(t - 0.9f) < 1e-6f) {
            ++pasted;
            EXPECT_TRUE(key->IsSelected());
            EXPECT_EQ(t == 0.5f ? 20.0f : 60.0f, key->GetFloatValue(kOpacity));
        } else {
            // The paste moves the selection to the new keys, so the two that were copied must have
            // lost it.
            EXPECT_FALSE(key->IsSelected()) << t;
        }
    }
    EXPECT_EQ(2, pasted);

    // Pasting again onto the same times skips both.
    list.PasteKeyFramesFromHandle(data, 0);
    EXPECT_EQ(6, list.Count());
    // Pasting leaves the data intact, which is why it could be used twice, and the caller disposes
    // of it in the end.
    DisposeMemHandle(data);
}

TEST_F(KeyFrameListTest, PasteOfOneParameterKeysItAtTheTarget)
{
    list.ResetToDefault();
    list.SetValueAtTime(kOpacity, 30, false, 0.2f);
    list.SetInterpolationAt(kOpacity, kInterpAccelerate, 0.2f);
    list.SelectAtTime(0.2f, false);
    Handle data = nullptr;
    // Copy and paste name the same parameter. The value and its interpolation kind both travel,
    // and the paste creates the key at 0.7, where there was none.
    ASSERT_EQ(KeyFrameList::kScrapType, list.CopyKeyFramesToHandle(&data, kOpacity));
    SetNowFrame(21);  // 0.7
    list.PasteKeyFramesFromHandle(data, kOpacity);
    const int32_t k = list.FindKeyFrameAtTime(0.7f, 1);
    ASSERT_NE(0, k);
    EXPECT_EQ(30.0f, list.GetKeyFrame(k)->GetFloatValue(kOpacity));
    EXPECT_EQ(kInterpAccelerate, list.GetKeyFrame(k)->GetInterpolation(kOpacity));
    DisposeMemHandle(data);
}

TEST_F(KeyFrameListTest, ResetToDefaultLeavesTwoEmptyKeys)
{
    list.ResetToDefault();
    for (float t : {0.1f, 0.4f, 0.8f})
        list.SetValueAtTime(kOpacity, 50, false, t);
    ASSERT_EQ(5, list.Count());
    list.ResetToDefault();
    EXPECT_EQ((std::vector<float>{0.0f, 1.0f}), Times());
    // Empty keys, not keys filled with defaults: a parameter without a value is answered from its
    // default when it is read.
    EXPECT_TRUE(list.GetKeyFrame(1)->GetValues().empty());
    EXPECT_TRUE(list.GetKeyFrame(2)->GetValues().empty());
}

TEST_F(KeyFrameListTest, ShadowOfATrackInAContainerComesFromTheContainer)
{
    KeyFrameList container(owner, nullptr);
    container.ResetToDefault();
    container.SetValueAtTime(kShadowAngle, 90, false, 0.0f);
    container.SetValueAtTime(kShadowAngle, 90, false, 1.0f);
    // The lambda passed to SetTrackLinks captures nothing, so it can reach the container only
    // through a static variable.
    static KeyFrameList* sContainer;
    static int trackStandIn;
    sContainer = &container;
    // The inner list needs a track to hand to the finder. The finder used here ignores its
    // argument, so any address will do.
    KeyFrameList inner(owner, reinterpret_cast<BaseTrack*>(&trackStandIn), nullptr);
    inner.ResetToDefault();
    // The track code's own links are put back afterwards: later tests in this program use them.
    const auto findContainer = KeyFrameList::GetContainerListFinder();
    const auto readActionParam = KeyFrameList::GetActionParamReader();
    KeyFrameList::SetTrackLinks([](BaseTrack*) { return sContainer; }, nullptr);
    // EXPECT, not ASSERT, matters here: a failed ASSERT would leave the function before the links
    // are put back. Opacity still comes from the inner list, as only the shadow belongs to the
    // container.
    EXPECT_EQ(90.0f, inner.GetCurrentParamValue(kShadowAngle).GetFloatValue());
    EXPECT_EQ(100.0f, inner.GetCurrentParamValue(kOpacity).GetFloatValue());
    KeyFrameList::SetTrackLinks(nullptr, nullptr);
    EXPECT_EQ(45.0f, inner.GetCurrentParamValue(kShadowAngle).GetFloatValue());
    KeyFrameList::SetTrackLinks(findContainer, readActionParam);
}

TEST_F(KeyFrameListTest, SmoothPointFollowsTheChordOfItsNeighbours)
{
    list.ResetToDefault();
    list.SetPairAtTime(kPositionX, 0.2f, kPositionY, 0.1f, 0.0f);
    list.SetPairAtTime(kPositionX, 0.6f, kPositionY, 0.5f, 1.0f);
    list.SmoothPointAt(kPositionX, kPositionY, 0.5f);
    const KeyFrame* key = list.GetKeyFrame(list.FindKeyFrameAtTime(0.5f, 1));
    ASSERT_NE(nullptr, key);
    EXPECT_EQ(kInterpEaseInOut, key->GetInterpolation(kPositionX));
    EXPECT_EQ(kInterpEaseInOut, key->GetInterpolation(kPositionY));
    // The neighbours lie 0.4 apart in both X and Y, and each handle is a fifth of that, 0.08,
    // pointing forward after the key and backward before it.
    EXPECT_NEAR(0.08f, key->GetHandleOffset(kPositionX, kHandleValueAfter), 1e-6);
    EXPECT_NEAR(-0.08f, key->GetHandleOffset(kPositionX, kHandleValueBefore), 1e-6);
    EXPECT_NEAR(0.08f, key->GetHandleOffset(kPositionY, kHandleValueAfter), 1e-6);
}

namespace {

// A record with Linear, Ease In/Out (with handles), colour and locked values, on frame times of 30.
void FillSample(KeyFrameList& list)
{
    list.ResetToDefault();
    // 0.2, 0.5 and 0.8 are frames 6, 15 and 24 of 30, so snapping on reading leaves them where
    // they are.
    list.SetValueAtTime(kOpacity, 25, false, 0.2f);
    list.SetValueAtTime(kColor, BitsToFloat(0xFF336699), false, 0.5f);
    list.SetInterpolationAt(kPositionX, kInterpEaseInOut, 0.8f);
    list.SetCurveHandleAt(0.8f, kPositionX, 0, 0.9f, 0.7f, 0);
    list.SetLockedAt(1, true, 0.8f);
    // Makes the key at 0.5 current, so the record carries a current index other than 0.
    list.SelectAtTime(0.5f, false);
}

void PutInt16(std::vector<uint8_t>& bytes, size_t at, int16_t value)
{
    // High byte first, as the big-endian reader expects. In the header the version is at 0, the
    // count at 2 and the current index at 4. The caller must make sure that both bytes exist.
    bytes[at] = uint8_t(uint16_t(value) >> 8);
    bytes[at + 1] = uint8_t(value);
}

} // namespace

TEST_F(KeyFrameListTest, RecordReadsBackWithTimesSnappedToFrames)
{
    FillSample(list);
    // SetTime stores the value as it is, off the frame grid. Reading snaps it: 0.4833 * 30 =
    // 14.499, nearest to frame 14.
    list.GetKeyFrame(2)->SetTime(0.4833f);  // snaps to 14/30
    std::vector<uint8_t> bytes = Record(list);

    KeyFrameList copy(owner, nullptr);
    StreamInPointer<BigEndian> in(bytes.data(), int32_t(bytes.size()));
    copy.ReadStream(in);
    EXPECT_EQ(noErr, in.GetError());
    EXPECT_EQ(0, in.GetBytesLeft());
    ASSERT_EQ(list.Count(), copy.Count());
    EXPECT_EQ(list.GetCurrentIndex(), copy.GetCurrentIndex());
    EXPECT_EQ(14.0f / 30.0f, copy.GetKeyFrame(2)->GetTime());
    // Only the sizes are compared, because the snapped time makes the bytes themselves differ.
    EXPECT_EQ(bytes.size(), Record(copy).size());
    EXPECT_EQ(0xFF336699u, FloatToBits(copy.GetValueAtTime(0.5f, kColor)));
    EXPECT_EQ(list.GetValueAtTime(0.6f, kPositionX), copy.GetValueAtTime(0.6f, kPositionX));
}

TEST_F(KeyFrameListTest, OlderListVersionsSkipTheirExtraFields)
{
    FillSample(list);
    std::vector<uint8_t> current = Record(list);
    struct Case {
        int16_t version;
        size_t extra;
    } cases[] = {{1, 2}, {2, 3}};
    for (const Case& c : cases) {
        // The six header bytes are kept, filler takes the place of the old extra fields and the
        // same keyframes follow. If the filler were not skipped, it would be read as the start of
        // a keyframe.
        std::vector<uint8_t> bytes(current.begin(), current.begin() + 6);
        PutInt16(bytes, 0, c.version);
        bytes.insert(bytes.end(), c.extra, 0xAB);
        bytes.insert(bytes.end(), current.begin() + 6, current.end());
        KeyFrameList copy(owner, nullptr);
        StreamInPointer<BigEndian> in(bytes.data(), int32_t(bytes.size()));
        copy.ReadStream(in);
        EXPECT_EQ(noErr, in.GetError()) << c.version;
        EXPECT_EQ(list.Count(), copy.Count()) << c.version;
        EXPECT_EQ(0, in.GetBytesLeft()) << c.version;
    }
}

TEST_F(KeyFrameListTest, BadRecordsLeaveAnEmptyListAndAnError)
{
    FillSample(list);
    const std::vector<uint8_t> good = Record(list);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"version 4", good},
        {"version 0", good},
        {"count beyond the stream", good},
        {"negative count", good},
        {"count one too many", good},
        {"cut inside a keyframe", std::vector<uint8_t>(good.begin(), good.end() - 7)},
        {"cut inside the header", std::vector<uint8_t>(good.begin(), good.begin() + 3)},
    };
    PutInt16(cases[0].bytes, 0, 4);
    PutInt16(cases[1].bytes, 0, 0);
    PutInt16(cases[2].bytes, 2, 30000);
    PutInt16(cases[3].bytes, 2, -2);
    PutInt16(cases[4].bytes, 2, int16_t(list.Count() + 1));
    for (Case& c : cases) {
        KeyFrameList copy(owner, nullptr);
        // The target starts with two keys, so a count of 0 afterwards shows that a failed read
        // emptied the list and left no half-read keyframes behind.
        copy.ResetToDefault();
        StreamInPointer<BigEndian> in(c.bytes.data(), int32_t(c.bytes.size()));
        copy.ReadStream(in);
        EXPECT_NE(noErr, in.GetError()) << c.name;
        EXPECT_EQ(0, copy.Count()) << c.name;
        EXPECT_EQ(0, copy.GetCurrentIndex()) << c.name;
    }
}

TEST_F(KeyFrameListTest, CurrentIndexBeyondTheKeyframesIsDropped)
{
    FillSample(list);
    std::vector<uint8_t> bytes = Record(list);
    PutInt16(bytes, 4, int16_t(list.Count() + 5));
    KeyFrameList copy(owner, nullptr);
    StreamInPointer<BigEndian> in(bytes.data(), int32_t(bytes.size()));
    copy.ReadStream(in);
    EXPECT_EQ(list.Count(), copy.Count());
    // A bad index costs only the current key, not the keyframes. 0 stands for no current key, and
    // MoveSelected has to cope with that.
    EXPECT_EQ(0, copy.GetCurrentIndex());
    copy.MoveSelected(0.3f, true, true);  // needs a current key: nothing happens
    EXPECT_EQ(list.Count(), copy.Count());
}

namespace {

// Bytes placed flush against an inaccessible page: a read past their end faults at once.
class GuardedBuffer {
public:
    GuardedBuffer()
    {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        mPage = info.dwPageSize;
        mBase = static_cast<uint8_t*>(VirtualAlloc(nullptr, mPage * 2, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        // Only the second page is closed off, so reads past the end are caught while reads before
        // the start are not.
        VirtualProtect(mBase + mPage, mPage, PAGE_NOACCESS, &old);
    }
    ~GuardedBuffer() { VirtualFree(mBase, 0, MEM_RELEASE); }
    const uint8_t* Place(const std::vector<uint8_t>& bytes)
    {
        // The data is pushed up against the closed page and must fit into one page. Empty data
        // gives a pointer to the closed page itself, so reading even one byte faults. The next
        // call overwrites this data.
        uint8_t* at = mBase + mPage - bytes.size();
        std::copy(bytes.begin(), bytes.end(), at);
        return at;
    }
    size_t Capacity() const { return mPage; }

private:
    uint8_t* mBase;
    size_t mPage;
};

struct Lcg {
    uint32_t state;
    uint32_t Next()
    {
        state = state * 1103515245u + 12345u;
        // The result has 15 bits, 0 to 32767. The fixed seed gives the same sequence in every run,
        // so a round number in a failure message is enough to reproduce it.
        return (state >> 16) & 0x7FFF;
    }
};

} // namespace

TEST_F(KeyFrameListTest, DamagedRecordsAreReadSafely)
{
    FillSample(list);
    list.SetValueAtTime(kOpacity, 75, false, 0.9f);
    list.SetInterpolationAt(kOpacity, kInterpEaseInOut, 0.9f);
    const std::vector<uint8_t> good = Record(list);
    GuardedBuffer buffer;
    ASSERT_LT(good.size(), buffer.Capacity());

    Lcg random{20240607u};
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = good;
        // 0 flips bits only, 1 only shortens the record, 2 does both, and 3 also overwrites the
        // keyframe count. The cut can leave anything from no bytes to the full record, so the
        // count is written only if its bytes still exist.
        const uint32_t how = random.Next() % 4;
        if (how != 1) {
            const int flips = 1 + int(random.Next() % 4);
            for (int f = 0; f < flips; ++f) {
                const size_t bit = random.Next() % (bytes.size() * 8);
                bytes[bit / 8] ^= uint8_t(1u << (bit % 8));
            }
        }
        if (how != 0)
            bytes.resize(random.Next() % (bytes.size() + 1));
        if (how == 3 && bytes.size() >= 4)
            PutInt16(bytes, 2, int16_t(random.Next() * 3));

        KeyFrameList copy(owner, nullptr);
        StreamInPointer<BigEndian> in(buffer.Place(bytes), int32_t(bytes.size()));
        copy.ReadStream(in);
        // A damaged record may still be accepted, for instance when a flip only changed a value.
        // The checks below therefore apply in both cases.
        if (in.GetError() != noErr) {
            ++refused;
            EXPECT_EQ(0, copy.Count()) << "round " << round;
        }
        ASSERT_GE(copy.GetCurrentIndex(), 0) << "round " << round;
        ASSERT_LE(copy.GetCurrentIndex(), copy.Count()) << "round " << round;
        for (int32_t i = 1; i <= copy.Count(); ++i) {
            const float t = copy.GetKeyFrame(i)->GetTime();
            // Written as two comparisons that must both hold, so a NaN time fails as well.
            ASSERT_TRUE(t >= 0.0f && t <= 1.0f) << "round " << round << " time " << t;
        }
        // What was read must still evaluate.
        copy.GetValueAtTime(0.5f, kOpacity);
        copy.GetValueAtTime(0.8f, kPositionX);
    }
    // At least one record must have been turned down, or the rounds would say nothing about how
    // errors are handled.
    EXPECT_GT(refused, 0);
}
