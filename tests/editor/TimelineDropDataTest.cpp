// Data pasted or dropped from elsewhere is read whole before anything is posted: copies the editor
// makes pass, and any copy cut short, or one that only a handler offers in part, is refused
// without touching the document.
#include "editor/timeline/DropDataCheck.h"
#include "editor/undo/PasteDataCheck.h"
#include "port/XDataHandler.h"
#include "port/XDataObject.h"
#include "tests/editor/UndoFixture.h"

namespace {

// The second top-level node. Selected alone it copies as 'shap', or as 'ZEkf' once one of its
// keyframes is selected too.
const NodePath kSphere = {2};

// Copy turns a selection into plain bytes, and Readable puts any leading part of those bytes back
// into a handle for the paste check, so a test can cut a copy at every length.
class TimelineDropDataTest : public UndoFixture {
protected:
    void SetUp() override
    {
        UndoFixture::SetUp();
        MakeFixtureEffect();
    }

    // Selects exactly the given nodes, copies them and leaves nothing selected. The kind goes out
    // through the pointer; a copy that gives no handle comes back as empty bytes.
    Bytes Copy(const std::vector<NodePath>& selected, OSType* kind)
    {
        Doc().DeselectAll(false);
        for (const NodePath& path : selected)
            Doc().SelectNode(path, true, false);
        Handle data = nullptr;
        *kind = Doc().CopySelection(&data);
        Bytes bytes;
        if (data != nullptr) {
            const uint8_t* p = static_cast<const uint8_t*>(data->data);
            bytes.assign(p, p + GetMemHandleSize(data));
            DisposeMemHandle(data);
        }
        Doc().DeselectAll(false);
        return bytes;
    }

    // Tries the first size bytes as a paste at path. size must not exceed bytes.size(), because
    // memcpy reads that many. The check leaves the handle to its caller, which disposes of it
    // here.
    bool Readable(const NodePath& path, OSType kind, const Bytes& bytes, size_t size)
    {
        Handle data = NewMemHandle(int32_t(size));
        if (size > 0)
            std::memcpy(data->data, bytes.data(), size);
        const bool readable = PasteDataIsReadable(Doc(), path, kind, data);
        DisposeMemHandle(data);
        return readable;
    }
};

TEST_F(TimelineDropDataTest, WholeCopiesReadAndEveryShortOneIsRefusedLeavingTheEffectAlone)
{
    struct Case {
        std::vector<NodePath> selected;
        OSType kind;
        NodePath target;
    };
    // Each row gives the nodes to copy, the kind that selection must produce and the node it is
    // tried on; an empty path is the effect itself.
    const Case cases[] = {
        {{{2}}, 'shap', {}},
        {{{3}}, 'cont', {}},
        {{{1}, {3}}, 'Kyfe', {3}},
    };
    // The copies carry a duration the effect does not have: a trial must not hand it over.
    host.SetFrameCountForTest(60);
    std::vector<Bytes> copies;
    for (const Case& c : cases) {
        OSType kind = 0;
        copies.push_back(Copy(c.selected, &kind));
        ASSERT_EQ(kind, c.kind);
    }
    // The copies were made at 60 frames. With the host now at 100 and willing to accept a
    // duration, a trial that handed its own over would show both in offeredDurations and in the
    // frame count.
    host.SetFrameCountForTest(100);
    host.acceptsDuration = true;
    host.offeredDurations.clear();
    // Taken after the copying, so the comparisons at the end cover the trial reads alone.
    const Bytes before = EffectBytes();
    spy.Take();

    for (size_t i = 0; i < copies.size(); ++i) {
        const Bytes& bytes = copies[i];
        EXPECT_TRUE(Readable(cases[i].target, cases[i].kind, bytes, bytes.size())) << i;
        // Runs from the empty handle up to one byte short: a copy of 5 bytes would be tried at 0,
        // 1, 2, 3 and 4.
        for (size_t cut = 0; cut < bytes.size(); ++cut)
            EXPECT_FALSE(Readable(cases[i].target, cases[i].kind, bytes, cut)) << i << " cut to " << cut;
    }
    EXPECT_TRUE(host.offeredDurations.empty());
    EXPECT_EQ(host.GetFrameCount(), 100);
    EXPECT_EQ(EffectBytes(), before);
    EXPECT_TRUE(spy.heard.empty());
}

TEST_F(TimelineDropDataTest, KeyframesReadOnlyIntoANodeWithKeyframes)
{
    OSType kind = 0;
    // Copied before the sphere gets its selected keyframe, so these bytes are the track and not a
    // keyframe list.
    const Bytes track = Copy({{2}}, &kind);
    KeyFrameList* keys = Keys(kSphere);
    keys->AddKeyFrameAtTime(0.2f);
    keys->SelectAtTime(0.2f, false);
    Doc().SelectNode(kSphere, true, false);
    Handle data = nullptr;
    ASSERT_EQ(Doc().CopySelection(&data), OSType('ZEkf'));
    const uint8_t* p = static_cast<const uint8_t*>(data->data);
    const Bytes bytes(p, p + GetMemHandleSize(data));
    DisposeMemHandle(data);
    const Bytes keysBefore = KeyBytes(kSphere);

    EXPECT_TRUE(Readable(kSphere, 'ZEkf', bytes, bytes.size()));
    EXPECT_FALSE(Readable({}, 'ZEkf', bytes, bytes.size()));
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(Readable(kSphere, 'ZEkf', bytes, cut)) << "cut to " << cut;
    // Track data is no keyframe list, and a kind the editor does not paste is never readable.
    EXPECT_FALSE(Readable(kSphere, 'ZEkf', track, track.size()));
    EXPECT_FALSE(Readable({}, 'TEXT', track, track.size()));
    EXPECT_EQ(KeyBytes(kSphere), keysBefore);
}

TEST_F(TimelineDropDataTest, AFlavorIsHandedOverOnlyWhenItReadsWhole)
{
    OSType kind = 0;
    const Bytes bytes = Copy({{2}}, &kind);
    // Each handler keeps its own reference, so releasing the creator's leaves the handler as the
    // only owner until SetDataObject(nullptr) at the end.
    XDataObject* object = new XDataObject;
    XDataHandler whole, cut;
    whole.SetDataObject(object);
    object->Release();
    ASSERT_EQ(whole.AddFlavor(kind, bytes.data(), int32_t(bytes.size()), 0), noErr);
    object = new XDataObject;
    cut.SetDataObject(object);
    object->Release();
    ASSERT_EQ(cut.AddFlavor(kind, bytes.data(), int32_t(bytes.size() / 2), 0), noErr);

    // A non-null dummy, never dereferenced: finding null after a failed read proves that the call
    // cleared the result itself.
    Handle data = reinterpret_cast<Handle>(1);
    EXPECT_EQ(ReadPastableFlavor(whole, kind, Doc(), {}, &data), noErr);
    ASSERT_NE(data, nullptr);
    // The handle may be larger than the flavor, so only its first bytes.size() bytes are compared.
    ASSERT_GE(GetMemHandleSize(data), int32_t(bytes.size()));
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(data->data), static_cast<uint8_t*>(data->data) + bytes.size()), bytes);
    DisposeMemHandle(data);

    data = reinterpret_cast<Handle>(1);
    // Data that is offered but cut short gives eofErr in particular; for a kind that is not
    // offered, any error will do.
    EXPECT_EQ(ReadPastableFlavor(cut, kind, Doc(), {}, &data), eofErr);
    EXPECT_EQ(data, nullptr);
    data = reinterpret_cast<Handle>(1);
    EXPECT_NE(ReadPastableFlavor(cut, 'cont', Doc(), {}, &data), noErr);  // not offered
    EXPECT_EQ(data, nullptr);
    whole.SetDataObject(nullptr);
    cut.SetDataObject(nullptr);
}

}  // namespace

namespace {

TEST_F(TimelineDropDataTest, ADragsDataIsReadOncePerKindAndKeyframesOncePerNode)
{
    OSType kind = 0;
    const Bytes track = Copy({{2}}, &kind);
    KeyFrameList* keys = Keys(kSphere);
    keys->AddKeyFrameAtTime(0.2f);
    keys->SelectAtTime(0.2f, false);
    Doc().SelectNode(kSphere, true, false);
    Handle copied = nullptr;
    ASSERT_EQ(Doc().CopySelection(&copied), OSType('ZEkf'));
    const Bytes frames(static_cast<uint8_t*>(copied->data),
                       static_cast<uint8_t*>(copied->data) + GetMemHandleSize(copied));
    DisposeMemHandle(copied);

    // The creator's reference is kept to the end here, so the object's count can be probed while
    // the check and the handler hold it.
    XDataObject* object = new XDataObject;
    XDataHandler handler;
    handler.SetDataObject(object);
    ASSERT_EQ(handler.AddFlavor('shap', track.data(), int32_t(track.size()), 0), noErr);
    ASSERT_EQ(handler.AddFlavor('ZEkf', frames.data(), int32_t(frames.size()), 0), noErr);
    ASSERT_EQ(handler.AddFlavor('cont', track.data(), int32_t(track.size() - 1), 0), noErr);
    {
        // The inner block destroys the check before the last count is taken.
        DropDataCheck check;
        EXPECT_TRUE(check.IsReadable(handler, 'shap', Doc(), {}));
        EXPECT_TRUE(check.IsReadable(handler, 'shap', Doc(), {3}));
        // One read answers for both target nodes, because the answer for this kind does not depend
        // on the node.
        EXPECT_EQ(check.CountReads(), 1);
        EXPECT_FALSE(check.IsReadable(handler, 'cont', Doc(), {}));
        EXPECT_FALSE(check.IsReadable(handler, 'cont', Doc(), {3}));
        // A refusal is kept as well: asking about 'cont' twice adds a single read.
        EXPECT_EQ(check.CountReads(), 2);
        EXPECT_TRUE(check.IsReadable(handler, 'ZEkf', Doc(), kSphere));
        EXPECT_FALSE(check.IsReadable(handler, 'ZEkf', Doc(), {}));  // the effect's own node keeps none
        EXPECT_TRUE(check.IsReadable(handler, 'ZEkf', Doc(), kSphere));
        // Keyframe answers depend on the node, and only the latest is kept: sphere, effect and
        // sphere again add three reads to the two before.
        EXPECT_EQ(check.CountReads(), 5);
        // The kept answer holds the object: ours and the handler's and the check's.
        object->AddRef();
        // AddRef followed by Release leaves the count as it was and returns it: 3 goes to 4 and
        // back to 3.
        EXPECT_EQ(object->Release(), 3u);
        // After Forget even the node asked about last is read again, which takes the count from 5
        // to 6.
        check.Forget();
        EXPECT_TRUE(check.IsReadable(handler, 'ZEkf', Doc(), kSphere));
        EXPECT_EQ(check.CountReads(), 6);
    }
    // Gone with the check.
    object->AddRef();
    EXPECT_EQ(object->Release(), 2u);
    handler.SetDataObject(nullptr);
    object->Release();
}

}  // namespace
