/*
 * Posts copy, cut, reset, duplicate and clear actions on selected keyframes and tracks, and judges
 * them by what reaches the system clipboard, by the Undo and Redo texts and by the effect's
 * written bytes. The clipboard belongs to the whole desktop, so a copy is read back twice: through
 * the editor's own reader and by plain Win32 calls. One test has a second thread hold the
 * clipboard open to make copy and cut fail. The last test needs no document and checks the names
 * added to an action's text.
 */
#include "editor/undo/ScrapClipboard.h"
#include "editor/undo/SelectionActions.h"
#include "engine/KeyFrame.h"
#include "port/LException.h"
#include "port/XClipboardDataHandler.h"
#include "port/XOleManager.h"
#include "tests/editor/UndoFixture.h"
#include <windows.h>
#include <atomic>
#include <thread>

namespace {

const NodePath kSphere = {2};

// What the clipboard offers: the flavours of its data object as the editor reads them, and the
// bytes under a registered format name as another program reads them.
struct ClipboardContents {
    std::vector<OSType> flavors;
    Bytes bytes;
};

// The format name is the flavour's four characters in memory order, so reversed on a little-endian
// machine: 'ZEkf' is registered as "fkEZ", 'Kyfe' as "efyK". If the clipboard can't be opened or
// lacks the format, bytes stays empty.
ClipboardContents ReadClipboard(const char* formatName)
{
    ClipboardContents contents;
    {
        // The inner block destroys this reader before the clipboard is opened directly below.
        XClipboardDataHandler reader(false);
        uint16_t count = 0;
        reader.CountFlavors(&count);
        // Flavours are numbered from 1, so the loop includes count itself.
        for (uint16_t i = 1; i <= count; ++i) {
            OSType type = 0;
            reader.GetFlavorType(i, &type);
            contents.flavors.push_back(type);
        }
    }
    if (!OpenClipboard(nullptr))
        return contents;
    HANDLE data = GetClipboardData(RegisterClipboardFormatA(formatName));
    const uint8_t* p = data != nullptr ? static_cast<const uint8_t*>(GlobalLock(data)) : nullptr;
    if (p != nullptr) {
        // The handle remains the clipboard's: copy before unlocking and closing, and don't free
        // it. GlobalSize may exceed the size asked for at allocation, so callers compare only a
        // prefix.
        contents.bytes.assign(p, p + GlobalSize(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return contents;
}

std::string Text(const Str255 text)
{
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

class SelectionActionsTest : public UndoFixture {
protected:
    void SetUp() override
    {
        UndoFixture::SetUp();
        MakeFixtureEffect();
    }
    void TearDown() override
    {
        ReleaseOleAtEditorClose();  // as the editor closes: the clipboard rendered, OLE let go
        UndoFixture::TearDown();
    }
    // The sphere's keyframes at 0 and 1, both selected.
    void SelectSphereKeys()
    {
        Doc().SelectNode(kSphere, true, false);
        Keys(kSphere)->SelectAtTime(0.0f, false);
        // Passing true here keeps the keyframe at 0 selected as well.
        Keys(kSphere)->SelectAtTime(1.0f, true);
    }
};

TEST_F(SelectionActionsTest, CopiedKeyframesAreOneItemOfTheirListStream)
{
    SelectSphereKeys();
    KeyFrameList* keys = Keys(kSphere);
    ASSERT_EQ(keys->Count(), 2);
    // Version 3, two keyframes, current index 0, then the keyframes' own records.
    Bytes expected = {0x00, 0x03, 0x00, 0x02, 0x00, 0x00};
    for (int32_t i = 1; i <= 2; ++i) {
        // Each keyframe writes its own record, so only the six header bytes, three big-endian
        // 16-bit numbers, are spelt out above.
        const Bytes key = WrittenBytes([&](Stream& out) { keys->GetKeyFrame(i)->WriteStream(out); });
        expected.insert(expected.end(), key.begin(), key.end());
    }
    Post(new CCopySelectionAction(document.get(), 0));
    const ClipboardContents clip = ReadClipboard("fkEZ");
    EXPECT_EQ(clip.flavors, std::vector<OSType>({'ZEkf'}));
    ASSERT_GE(clip.bytes.size(), expected.size());
    EXPECT_EQ(Bytes(clip.bytes.begin(), clip.bytes.begin() + std::ptrdiff_t(expected.size())), expected);
    // Copy is no undo step and changes nothing.
    EXPECT_EQ(UndoText(), "Can't Undo");
    EXPECT_EQ(EditorSettingsModified, 0);
    EXPECT_EQ(EditorDocumentChanged, 0);
}

TEST_F(SelectionActionsTest, TracksOfMixedKindsUseTheirOwnFormat)
{
    Doc().SelectNode({1}, true, false);
    Doc().SelectNode(kSphere, true, false);
    Post(new CCopySelectionAction(document.get(), 0));
    const ClipboardContents clip = ReadClipboard("efyK");
    EXPECT_EQ(clip.flavors, std::vector<OSType>({'Kyfe'}));
    ASSERT_GE(clip.bytes.size(), 2u);
    EXPECT_EQ(clip.bytes[0], 0x00);
    EXPECT_EQ(clip.bytes[1], 0x0E);  // an effect stream, version 14
}

TEST_F(SelectionActionsTest, CutOfKeyframesNamesThemAndUndoBringsThemBack)
{
    SelectSphereKeys();
    // Added after the selection was made: of three keyframes the cut takes two and leaves one.
    Keys(kSphere)->AddKeyFrameAtTime(0.5f);
    const Bytes before = EffectBytes();
    Post(new CCutSelectionAction(document.get()));
    EXPECT_EQ(UndoText(), "&Undo Cut KeyFrame");
    EXPECT_EQ(Keys(kSphere)->Count(), 1);
    EXPECT_EQ(ReadClipboard("fkEZ").flavors, std::vector<OSType>({'ZEkf'}));
    // Cleared after the cut, so the 1 expected below comes from Undo alone.
    EditorSettingsModified = 0;
    Undo();
    EXPECT_EQ(EffectBytes(), before);
    EXPECT_EQ(EditorSettingsModified, 1);
    EXPECT_EQ(RedoText(), "Redo Cut KeyFrame");
}

TEST_F(SelectionActionsTest, ABusyClipboardFailsTheCopyAndTheCutDeletesNothing)
{
    std::atomic<bool> held{false}, release{false};
    // Until the join, use only checks that don't return from the test: destroying a joinable
    // thread ends the whole process.
    std::thread holder([&] {
        HWND owner = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        if (OpenClipboard(owner)) {
            held = true;
            while (!release)
                Sleep(5);
            CloseClipboard();
        }
        // Also set when OpenClipboard failed, or the waiting loop below would never end.
        held = true;
        DestroyWindow(owner);
    });
    while (!held)
        Sleep(5);

    SelectSphereKeys();
    const Bytes before = EffectBytes();
    EXPECT_THROW(Post(new CCopySelectionAction(document.get(), 0)), LException);
    EXPECT_THROW(Post(new CCutSelectionAction(document.get())), LException);
    EXPECT_EQ(EffectBytes(), before);
    EXPECT_EQ(undoer->CountActions(), 0);
    // Must precede the join, since the holder loops until it sees this.
    release = true;
    holder.join();

    // The same cut now succeeds, and takes both keyframes because the failed attempts left them
    // selected.
    Post(new CCutSelectionAction(document.get()));
    EXPECT_EQ(Keys(kSphere)->Count(), 0);
}

TEST_F(SelectionActionsTest, ResetTextsTellKeyframesFromNodes)
{
    SelectSphereKeys();
    Post(new CResetSelectionAction(document.get()));
    EXPECT_EQ(UndoText(), "&Undo Reset KeyFrame");
    // The node stays selected, so the next reset names a track instead.
    Keys(kSphere)->DeselectAll();
    Post(new CResetSelectionAction(document.get()));
    EXPECT_EQ(UndoText(), "&Undo Reset Track");
    Post(new CDupSelectionAction(document.get()));
    EXPECT_EQ(UndoText(), "&Undo Duplicate Track");
    EXPECT_EQ(Doc().CountTracks(), 4);
    EXPECT_FALSE(Doc().IsNodeLocked({1}));
    // Duplicating left both tracks selected, so this takes four down to two.
    Post(new CClearSelectionAction(document.get()));
    EXPECT_EQ(UndoText(), "&Undo Delete Track");
    EXPECT_EQ(Doc().CountTracks(), 2);  // the duplicate and its original
}

TEST(ScrapKindNames, OnlyKnownKindsAddAName)
{
    struct Case {
        OSType kind;
        bool answer;
        const char* text;
    };
    // True means the kind is known, not that text was added: 'cont' answers true yet leaves "Cut"
    // as it was.
    const Case cases[] = {
        {0, false, "Cut"},           {0x3F3F3F3F, false, "Cut"},   {'cont', true, "Cut"},
        {'ZEkf', true, "Cut KeyFrame"}, {'Kyfe', true, "Cut Tracks"}, {'filt', true, "Cut Filter"},
        {'para', true, "Cut Parameter"}, {'shap', true, "Cut Track"},
    };
    for (const Case& c : cases) {
        // Rebuilt for each case because the call appends in place; the first byte is the length, 3
        // here and 12 for "Cut KeyFrame".
        Str255 text = {3, 'C', 'u', 't'};
        EXPECT_EQ(AppendScrapKindName(c.kind, text), c.answer);
        EXPECT_EQ(Text(text), c.text);
    }
}

}  // namespace
