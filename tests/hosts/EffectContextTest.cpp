/*
 * Checks an effect's life as data and as a picture: it is written to a byte blob, read back in
 * current and older layouts, given default tracks, rendered into the host's frame and saved to a
 * file. Most tests build a context on a TestHost, turn it into bytes with BlobOf, sometimes alter
 * those bytes, and feed them to a second context with ReadBlob. The host doubles as a recorder,
 * keeping the durations offered to it and the alerts asked for. Its call kind, source count and
 * pending error also steer what a new or reading context does, so they have to be set before that
 * step.
 */
#include "engine/EffectContext.h"

#include "engine/BaseMedia.h"
#include "engine/EffectTrack.h"
#include "engine/EffectTrackList.h"
#include "engine/KeyFrame.h"
#include "engine/KeyFrameList.h"
#include "engine/SolidColorMedia.h"
#include "base/EditorHost.h"
#include "tests/hosts/BlobTestSupport.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The tests start from a transition in a render call. The host is a member of the fixture, so it
// outlives the contexts that a test body makes on it.
class EffectContextTest : public testing::Test {
protected:
    EffectContextTest()
    {
        host.callKind = TestHost::kRenderCall;
        host.transition = true;
    }
    TestHost host;
};

// Rect lists top, left, bottom, right, so the height goes before the width: FrameRect(6, 4) is {0,
// 0, 4, 6}.
Rect FrameRect(int16_t width, int16_t height)
{
    return Rect{0, 0, height, width};
}

}  // namespace

TEST_F(EffectContextTest, TopRecordRoundTripsByteForByte)
{
    host.SetFrameCountForTest(40);  // keyframe times stay on its frame grid
    EffectContext effect(host, true);
    Str255 name;
    SetPName(name, "Round");
    effect.SetName(name);
    ASSERT_EQ(effect.GetTrackList()->Count(), 2);
    const Bytes blob = BlobOf(effect);
    // Version 14 in two bytes, the duration 40 (0x28) in four, the name's length 5, then its
    // characters. Numbers are stored high byte first.
    const Bytes head = {0x00, 0x0E, 0x00, 0x00, 0x00, 0x28, 0x05, 'R', 'o', 'u', 'n', 'd'};
    ASSERT_GT(blob.size(), head.size());
    EXPECT_EQ(Bytes(blob.begin(), blob.begin() + head.size()), head);

    // With false the context starts without tracks, so the two counted after the read can only
    // have come from the blob.
    EffectContext copy(host, false);
    EXPECT_EQ(copy.GetTrackList()->Count(), 0);
    EXPECT_EQ(ReadBlob(copy, blob), noErr);
    EXPECT_EQ(NameOf(copy), "Round");
    EXPECT_EQ(copy.GetTrackList()->Count(), 2);
    EXPECT_EQ(host.offeredDurations, std::vector<int32_t>{40});
    const Bytes again = BlobOf(copy);
    EXPECT_EQ(again.size(), blob.size());
    // Reports only the first byte that differs, with up to 16 bytes before it and 24 from it
    // onwards, instead of printing two whole blobs. The ends are clamped to the data: a difference
    // at byte 5 prints from byte 0 to byte 28.
    for (size_t i = 0; i < std::min(again.size(), blob.size()); ++i) {
        if (again[i] != blob[i]) {
            ADD_FAILURE() << "first difference at byte " << i << ": " << testing::PrintToString(Bytes(blob.begin() + std::max<int>(0, int(i) - 16), blob.begin() + std::min(blob.size(), i + 24))) << " vs " << testing::PrintToString(Bytes(again.begin() + std::max<int>(0, int(i) - 16), again.begin() + std::min(again.size(), i + 24)));
            break;
        }
    }
}

TEST_F(EffectContextTest, FieldRenderingHalvesTheStoredDurationAndDoublesTheReadOne)
{
    host.fieldRendering = true;
    // An odd count shows the rounding: 61 halves to 30 in the blob and comes back as 60, so the
    // odd frame is lost on the way.
    host.SetFrameCountForTest(61);
    EffectContext effect(host, true);
    const Bytes blob = BlobOf(effect);
    EXPECT_EQ(Bytes(blob.begin() + 2, blob.begin() + 6), (Bytes{0, 0, 0, 30}));

    EffectContext copy(host, false);
    EXPECT_EQ(ReadBlob(copy, blob), noErr);
    EXPECT_EQ(host.offeredDurations, std::vector<int32_t>{60});

    // A duration of 0 or below is not offered; a huge one is held at the largest count.
    Bytes none = blob;
    none[2] = none[3] = none[4] = none[5] = 0;
    EXPECT_EQ(ReadBlob(copy, none), noErr);
    Bytes huge = blob;
    // 0x7FFFFFFF is already the largest int32_t, so doubling it for fields has to stop there
    // instead of overflowing.
    huge[2] = 0x7F;
    huge[3] = huge[4] = huge[5] = 0xFF;
    EXPECT_EQ(ReadBlob(copy, huge), noErr);
    // The list goes straight from 60 to the maximum, which shows that the zero duration in between
    // was not offered.
    EXPECT_EQ(host.offeredDurations, (std::vector<int32_t>{60, INT32_MAX}));
}

TEST_F(EffectContextTest, NamesLoseTheCharactersFileNamesRefuse)
{
    EffectContext effect(host, false);
    EXPECT_EQ(NameOf(effect), "Untitled");
    Str255 name;
    SetPName(name, "a/b:c");
    effect.SetName(name);
    EXPECT_EQ(NameOf(effect), "a-b-c");
    // Nine refused characters followed by four allowed ones. Each refused one turns into a dash,
    // so the length stays 13 and the name fills bytes 7 to 19 of the blob, after the length byte
    // at 6.
    SetPName(name, "\"*/:<>?\\|x.;'");
    effect.SetName(name);
    EXPECT_EQ(NameOf(effect), "---------x.;'");
    const Bytes blob = BlobOf(effect);
    EXPECT_EQ(std::string(blob.begin() + 7, blob.begin() + 20), "---------x.;'");

    // A name read from a blob is cleaned too.
    Bytes dirty = blob;
    // Overwrites the first dash in the stored name with a refused character, as a blob from
    // elsewhere might hold.
    dirty[7] = '?';
    EffectContext copy(host, false);
    EXPECT_EQ(ReadBlob(copy, dirty), noErr);
    EXPECT_EQ(NameOf(copy), "---------x.;'");

    // The clipboard's carrier keeps the owner's name and belongs to the owner's effect.
    EffectContext carrier(effect);
    EXPECT_EQ(NameOf(carrier), "---------x.;'");
    // An ordinary context names itself as its context. The carrier names its owner instead, yet
    // has a track list of its own, which starts empty.
    EXPECT_EQ(carrier.GetContext(), &effect);
    EXPECT_EQ(carrier.GetHost(), &host);
    ASSERT_NE(carrier.GetTrackList(), nullptr);
    EXPECT_EQ(carrier.GetTrackList()->Count(), 0);
}

TEST_F(EffectContextTest, AcceptedVersionsReadTheirLayouts)
{
    host.SetFrameCountForTest(50);
    EffectContext effect(host, true);
    Str255 name;
    SetPName(name, "Layouts");
    effect.SetName(name);
    const Bytes blob = BlobOf(effect);
    // Versions 7 and 13 are left out because they are refused, as a later test checks. The stored
    // duration begins with version 11, so older layouts must offer the host nothing.
    for (int16_t version : {5, 6, 8, 9, 10, 11, 12, 14}) {
        SCOPED_TRACE(version);
        // The host is shared by all passes, so its record is emptied before each version is read.
        host.offeredDurations.clear();
        EffectContext copy(host, false);
        EXPECT_EQ(ReadBlob(copy, WithTopVersion(blob, version)), noErr);
        EXPECT_EQ(NameOf(copy), "Layouts");
        EXPECT_EQ(copy.GetTrackList()->Count(), 2);
        EXPECT_EQ(host.offeredDurations.size(), version >= 11 ? 1u : 0u);
    }
}

TEST_F(EffectContextTest, VersionFourIsTheOldTwoTrackRecord)
{
    // 88 bytes of head, two key counts, 20 keys of 152 bytes, 142 bytes of tail, a 64-byte name.
    const size_t kBody = 88 + 4 + 20 * 152 + 142 + 64;
    Bytes blob = {0x00, 0x04};
    blob.resize(2 + kBody, 0);
    const char kOld[] = "Old:1";
    // The name field is the last 64 bytes: its length byte is at 3276 and its text starts at 3277.
    // The array's size counts the closing zero, hence the minus 1.
    blob[2 + kBody - 64] = uint8_t(sizeof kOld - 1);
    std::memcpy(&blob[2 + kBody - 63], kOld, sizeof kOld - 1);

    EffectContext effect(host, false);
    EXPECT_EQ(ReadBlob(effect, blob), noErr);
    // Both tracks exist although the two key counts in the zero-filled record are 0.
    EXPECT_EQ(effect.GetTrackList()->Count(), 2);
    EXPECT_EQ(NameOf(effect), "Old-1");
    EXPECT_TRUE(host.offeredDurations.empty());

    EffectContext cut(host, false);
    // The missing byte is only padding in the name field, but the record has a fixed size, so one
    // byte too few must already give an error.
    EXPECT_NE(ReadBlob(cut, Bytes(blob.begin(), blob.end() - 1)), noErr);
}

TEST_F(EffectContextTest, RefusedVersionsSetErrorFiveAndKeepTheEffectEmpty)
{
    EffectContext source(host, true);
    const Bytes blob = BlobOf(source);
    for (int16_t version : {1, 2, 3, 7, 13, 0, 15, -1}) {
        for (TestHost::CallKind call : {TestHost::kSetupCall, TestHost::kRenderCall}) {
            SCOPED_TRACE(testing::Message() << "version " << version << " call " << call);
            TestHost reader;
            reader.callKind = call;
            Bytes refused = blob;
            // Only the version word is changed and the rest stays a valid version 14 blob, so the
            // refusal can come from nothing else. Going through uint16_t stores -1 as FF FF.
            refused[0] = uint8_t(uint16_t(version) >> 8);
            refused[1] = uint8_t(version);
            reader.SetSettingsBytes(refused.data(), int32_t(refused.size()));
            // Here the constructor itself reads the host's settings. Although it is asked to fill
            // the effect, a refused blob must not be replaced by the default tracks.
            EffectContext effect(reader, true);
            EXPECT_EQ(reader.GetPendingError(), 5);
            EXPECT_EQ(effect.GetTrackList()->Count(), 0);
            EXPECT_EQ(NameOf(effect), "Untitled");
            EXPECT_TRUE(reader.offeredDurations.empty());
            // The alert reaches the user in a set-up call only.
            EXPECT_EQ(reader.askedAlerts, std::vector<int16_t>{5});
            EXPECT_EQ(reader.shownAlerts.size(), call == TestHost::kSetupCall ? 1u : 0u);
        }
    }
}

TEST_F(EffectContextTest, ContextKeepsItsTracksWhenAnErrorIsAlreadyPending)
{
    EffectContext source(host, true);
    const Bytes blob = BlobOf(source);
    EffectContext effect(host, false);
    // The read still returns noErr while another error is pending, but it leaves the list empty. A
    // caller can't take the return value alone as proof that tracks arrived. The same blob gives
    // both tracks once the error is cleared.
    host.SetPendingErrorForTest(-39);
    EXPECT_EQ(ReadBlob(effect, blob), noErr);
    EXPECT_EQ(effect.GetTrackList()->Count(), 0);
    host.SetPendingErrorForTest(noErr);
    EXPECT_EQ(ReadBlob(effect, blob), noErr);
    EXPECT_EQ(effect.GetTrackList()->Count(), 2);
}

TEST_F(EffectContextTest, VersionNineAndBelowTurnSphereAndCylinderTheOtherWay)
{
    EffectContext effect(host, false);
    EffectTrackList* list = effect.GetTrackList();
    const int8_t kinds[] = {2, 3, 0};  // sphere, cylinder, flat
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(list->CreateTrack(RenderTreeNode::kShapeScrap, kinds[i], i + 1), nullptr);
    // Tracks and keyframes are counted from 1. Every key gets 30 in value 7 and 40 in value 8, two
    // different numbers, so that a swap of the two would show as well as a wrong sign.
    for (int i = 1; i <= 3; ++i) {
        KeyFrameList* keys = list->GetTrack(i)->GetKeyFrameList();
        ASSERT_GT(keys->Count(), 0);
        for (int32_t k = 1; k <= keys->Count(); ++k) {
            keys->GetKeyFrame(k)->PutFloatValue(7, 30.0f);
            keys->GetKeyFrame(k)->PutFloatValue(8, 40.0f);
        }
    }
    const Bytes blob = BlobOf(effect);
    // Up to version 9 the sphere changes sign in both values and the cylinder only in value 7,
    // while the flat shape keeps its 30. Versions 9 and 10 stand on either side of the boundary,
    // and version 5 shows that the rule also holds further down.
    const struct {
        int16_t version;
        float sphereTumble, sphereSpin, cylinderTumble, cylinderSpin, flatTumble;
    } cases[] = {{9, -30, -40, -30, 40, 30}, {5, -30, -40, -30, 40, 30}, {10, 30, 40, 30, 40, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        EffectContext copy(host, false);
        ASSERT_EQ(ReadBlob(copy, WithTopVersion(blob, c.version)), noErr);
        ASSERT_EQ(copy.GetTrackList()->Count(), 3);
        KeyFrameList* sphere = copy.GetTrackList()->GetTrack(1)->GetKeyFrameList();
        KeyFrameList* cylinder = copy.GetTrackList()->GetTrack(2)->GetKeyFrameList();
        KeyFrameList* flat = copy.GetTrackList()->GetTrack(3)->GetKeyFrameList();
        for (int32_t k = 1; k <= sphere->Count(); ++k) {
            EXPECT_EQ(sphere->GetKeyFrame(k)->GetFloatValue(7), c.sphereTumble);
            EXPECT_EQ(sphere->GetKeyFrame(k)->GetFloatValue(8), c.sphereSpin);
            EXPECT_EQ(cylinder->GetKeyFrame(k)->GetFloatValue(7), c.cylinderTumble);
            EXPECT_EQ(cylinder->GetKeyFrame(k)->GetFloatValue(8), c.cylinderSpin);
            EXPECT_EQ(flat->GetKeyFrame(k)->GetFloatValue(7), c.flatTumble);
        }
    }
}

TEST_F(EffectContextTest, DefaultEffectFollowsSourcesAndCallKind)
{
    {
        SCOPED_TRACE("one source, render");
        // The source count has to be set before the context is made, because the default tracks
        // are built in its constructor.
        host.sourceCount = 1;
        EffectContext effect(host, true);
        EXPECT_EQ(effect.GetTrackList()->Count(), 1);
        EXPECT_EQ(NameOf(effect), "Untitled");
    }
    {
        SCOPED_TRACE("two sources, render: the default transition");
        host.sourceCount = 2;
        EffectContext effect(host, true);
        ASSERT_EQ(effect.GetTrackList()->Count(), 2);
        KeyFrameList* first = effect.GetTrackList()->GetTrack(1)->GetKeyFrameList();
        KeyFrameList* second = effect.GetTrackList()->GetTrack(2)->GetKeyFrameList();
        // In the default transition the first track's keys end at 0.5, where the second's begin,
        // so one hands over to the other halfway. In a set-up call the first track instead runs to
        // 1.0.
        EXPECT_EQ(first->GetLastTime(), 0.5f);
        EXPECT_EQ(second->GetFirstTime(), 0.5f);
        EXPECT_TRUE(effect.GetTrackList()->GetTrack(1)->IsSelected());
        EXPECT_TRUE(effect.GetTrackList()->GetTrack(2)->IsSelected());
    }
    {
        SCOPED_TRACE("two sources, set-up: defaults, first selected");
        host.callKind = TestHost::kSetupCall;
        EffectContext effect(host, true);
        ASSERT_EQ(effect.GetTrackList()->Count(), 2);
        EXPECT_EQ(effect.GetTrackList()->GetTrack(1)->GetKeyFrameList()->GetLastTime(), 1.0f);
        EXPECT_TRUE(effect.GetTrackList()->GetTrack(1)->IsSelected());
        EXPECT_FALSE(effect.GetTrackList()->GetTrack(2)->IsSelected());
    }
}

TEST_F(EffectContextTest, ClearFrameStartsFiltersTransparentAndTransitionsOpaque)
{
    const struct {
        TestHost::CallKind call;
        bool transition;
        uint32_t clear;
    } cases[] = {
        {TestHost::kRenderCall, true, 0xFF000000u},
        {TestHost::kRenderCall, false, 0x00000000u},
        {TestHost::kSetupCall, true, 0x00000000u},
    };
    for (const auto& c : cases) {
        TestHost h;
        h.callKind = c.call;
        h.transition = c.transition;
        ASSERT_TRUE(h.GetFrameWorld()->SetBounds(FrameRect(6, 4)));
        // Fills the frame with a value that no row expects, so pixels that ClearFrame missed can't
        // pass by chance.
        h.GetFrameWorld()->FillRect(FrameRect(6, 4), 0x12345678u);
        EffectContext effect(h, false);
        effect.ClearFrame();
        EXPECT_TRUE(AllPixelsAre(*h.GetFrameWorld(), c.clear)) << int(&c - cases);
    }
}

TEST_F(EffectContextTest, ColorSafeOutputClampsColoursToVideoLevelsAndKeepsAlpha)
{
    BlobTestCatalogue catalogue;
    const struct {
        uint32_t fill;
        uint8_t colorSafe;
        uint32_t expected;
    } cases[] = {
        {0xFFFFFFFFu, 1, 0xFFEBEBEBu},
        {0x80FFFFFFu, 1, 0x80EBEBEBu},
        {0x40050AFFu, 1, 0x401010EBu},
        {0x00000000u, 1, 0x00101010u},
        {0x7F10EB80u, 1, 0x7F10EB80u},
        {0x80FFFFFFu, 0, 0x80FFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(&c - cases));
        TestHost h;
        h.transition = false;
        ASSERT_TRUE(h.GetFrameWorld()->SetBounds(FrameRect(5, 3)));
        EffectContext effect(h, false);
        ASSERT_NE(effect.GetTrackList()->CreateTrack(RenderTreeNode::kFilterScrap, int8_t(FillFilter::kNumber), 1),
                  nullptr);
        // The colour is a static of the filter, shared by all rows, so it has to be set before
        // each Render.
        FillFilter::fillColour = c.fill;
        h.GetUserPrefs().colorSafeOutput = c.colorSafe;
        EXPECT_EQ(effect.Render(true), noErr);
        EXPECT_TRUE(AllPixelsAre(*h.GetFrameWorld(), c.expected));
    }
}

TEST_F(EffectContextTest, MediaListLinksOnlyAtTheHeadAndIsDeletedWithTheContext)
{
    EffectContext effect(host, false);
    // Made with new and handed over: DeleteMediaList below deletes the linked media, so the test
    // has no delete of its own and must not use the pointers after that call.
    auto* first = new SolidColorMedia(effect, 0xFF102030u);
    effect.LinkMedia(*first);
    EXPECT_EQ(effect.FirstMedia(), first);

    auto* second = new SolidColorMedia(effect, 0xFF405060u);
    try {
        // LinkMedia accepts a medium only if its next link already equals the current head. For
        // the first one both were null. Here the link is still null while the head is first, so it
        // throws and the list stays as it was. After SetNextMedia(first) the same call succeeds.
        effect.LinkMedia(*second);  // its link does not point at the head
        ADD_FAILURE() << "no exception";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), int32_t('asrt'));
    }
    EXPECT_EQ(effect.FirstMedia(), first);
    second->SetNextMedia(first);
    effect.LinkMedia(*second);
    EXPECT_EQ(effect.GetMediaList(), second);
    EXPECT_EQ(second->GetNextMedia(), first);

    effect.DeleteMediaList();
    EXPECT_EQ(effect.FirstMedia(), nullptr);
    ASSERT_NE(effect.GetTrackList(), nullptr);
    EXPECT_EQ(effect.GetTrackList()->Count(), 0);
}

TEST_F(EffectContextTest, NodeAnswers)
{
    ASSERT_TRUE(host.GetFrameWorld()->SetBounds(FrameRect(8, 8)));
    EffectContext effect(host, true);
    EXPECT_EQ(effect.GetViewPPobID(), int32_t('Root'));
    EXPECT_EQ(effect.GetPixWorld(), host.GetFrameWorld());
    EXPECT_EQ(effect.GetParentList(), effect.GetTrackList());
    EXPECT_EQ(effect.CountChildren(), 2);
    EXPECT_TRUE(effect.HasFlag(RenderTreeNode::kExpanded));
    EXPECT_EQ(effect.GetContext(), &effect);
    EXPECT_EQ(effect.GetContextTrackList(), effect.GetTrackList());
    Str255 name;
    effect.GetName(name);
    // The first byte of a Str255 is the length and the text starts at the second. It has no
    // closing zero to rely on, so the length is passed along.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Untitled");
}

namespace {

// A scratch folder that is the current folder while it lives (the effect's own file is looked for
// there); everything in it goes with it.
class CurrentScratchFolder {
public:
    CurrentScratchFolder()
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        // The process id and the tick count keep folders of different runs apart. GetTempPathA
        // ends its path with a backslash, so none is added here.
        mPath = std::string(temp) + "zfx-save-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(GetTickCount());
        CreateDirectoryA(mPath.c_str(), nullptr);
        // Has to come before the change of folder, since the destructor needs the old one to go
        // back to.
        GetCurrentDirectoryA(MAX_PATH, mBefore);
        SetCurrentDirectoryA(mPath.c_str());
    }
    const std::string& Path() const { return mPath; }
    ~CurrentScratchFolder()
    {
        // Windows does not remove a folder that is a process's current one, and RemoveDirectoryA
        // takes only an empty one. So the order is to leave it, delete its files, then remove it.
        SetCurrentDirectoryA(mBefore);
        for (const std::string& name : Names())
            DeleteFileA((mPath + "\\" + name).c_str());
        RemoveDirectoryA(mPath.c_str());
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((mPath + "\\*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            return names;
        do {
            // Skipping folders also drops the "." and ".." entries that the search returns.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(found.cFileName);
        } while (FindNextFileA(find, &found));
        FindClose(find);
        return names;
    }
    // The bare name lands in the scratch folder because that is the current one. CREATE_ALWAYS
    // empties an existing file, so each pass of the save test starts from the same contents.
    void Write(const std::string& name, const Bytes& bytes) const
    {
        HANDLE f = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD put = 0;
        WriteFile(f, bytes.data(), DWORD(bytes.size()), &put, nullptr);
        CloseHandle(f);
    }
    // Gives no bytes if the file can't be opened, so a missing file shows up as a failed
    // comparison in the test.
    Bytes Read(const std::string& name) const
    {
        Bytes bytes;
        HANDLE f = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE)
            return bytes;
        bytes.resize(GetFileSize(f, nullptr));
        DWORD got = 0;
        ReadFile(f, bytes.data(), DWORD(bytes.size()), &got, nullptr);
        CloseHandle(f);
        return bytes;
    }

private:
    std::string mPath;
    char mBefore[MAX_PATH] = {};
};

}  // namespace

// Saving over the effect's existing file: the file then holds the effect, or, when anything on
// the way fails (the effect cannot be written out whole, the file cannot be replaced), it keeps
// what it held byte for byte, the user is told (alert 1) and no other file is left behind.
TEST_F(EffectContextTest, SavingOverAFileReplacesItWholeOrLeavesItAsItWas)
{
    BlobTestCatalogue catalogue;
    CurrentScratchFolder folder;
    const Bytes old = {'o', 'l', 'd', ' ', 's', 'e', 't', 't', 'i', 'n', 'g', 's'};
    enum Failure { kNone, kSerialisation, kFileInUse };
    // The failing saves come first and the good one last. Every pass writes the old contents
    // again, so none depends on what the one before it left.
    for (Failure failure : {kSerialisation, kFileInUse, kNone}) {
        SCOPED_TRACE(int(failure));
        folder.Write("Saved.zfx", old);
        EffectContext effect(host, false);
        ASSERT_NE(effect.GetTrackList()->CreateTrack(RenderTreeNode::kFilterScrap, ThrowingFilter::kNumber, 1),
                  nullptr);
        Str255 name;
        SetPName(name, "Saved.zfx");
        effect.SetName(name);
        host.askedAlerts.clear();
        host.askedTexts.clear();
        // Raised only for the save itself. It is lowered before the checks because BlobOf writes
        // the effect out as well and would run into the same exception.
        ThrowingFilter::throwOnWrite = failure == kSerialisation;
        // A share mode of 0 shuts out every other open of the file while this handle lives, which
        // makes replacing it fail. The handle is closed again before the checks, or Read could not
        // open the file either.
        HANDLE held = failure == kFileInUse
                          ? CreateFileA("Saved.zfx", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                          : INVALID_HANDLE_VALUE;
        // Starts as true, so the false expected after a failure must really come from SaveToFile.
        // The filter's exception has to be caught inside that call and turned into the return
        // value.
        bool saved = true;
        EXPECT_NO_THROW(saved = effect.SaveToFile(nullptr, false));
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        ThrowingFilter::throwOnWrite = false;
        // The old file's name must be the only one in the folder after success and failure alike,
        // so a helper file used during the save may not stay behind.
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"Saved.zfx"});
        if (failure == kNone) {
            EXPECT_TRUE(saved);
            EXPECT_TRUE(host.askedAlerts.empty());
            EXPECT_EQ(folder.Read("Saved.zfx"), BlobOf(effect));
        } else {
            EXPECT_FALSE(saved);
            EXPECT_TRUE(host.askedAlerts.empty());
            // The failure reaches the user as one finished text that names the file and its
            // folder, and the list of numbered alerts stays empty.
            ASSERT_EQ(host.askedTexts.size(), 1u);
            EXPECT_EQ(host.askedTexts[0], "The settings file \"Saved.zfx\" could not be saved in:\n" + folder.Path() + "\\");
            EXPECT_EQ(folder.Read("Saved.zfx"), old);
        }
    }
}
