// The media files window built from its view resource over the fixture effect, with the drive
// search pointed at a scratch folder; and the face track rows it lists its files in, which are the
// timeline's channel and media rows too.
#include "base/EditorSeam.h"
#include "editor/app/EditorClassRegistry.h"
#include "editor/media/CMediaWindow.h"
#include "editor/timeline/CFaceTrackView.h"
#include "editor/timeline/CPaneTable.h"
#include "editor/undo/CMultipleUndoer.h"
#include "engine/Channel.h"
#include "engine/EffectTrack.h"
#include "engine/FileBasedMedia.h"
#include "engine/HostMedia.h"
#include "engine/MediaNode.h"
#include "engine/MovieFileMedia.h"
#include "engine/SolidColorMedia.h"
#include "engine/VectorFileMedia.h"
#include "framework/LButtonControls.h"
#include "framework/LStaticText.h"
#include "framework/LTableSelector.h"
#include "media/DefaultFolders.h"
#include "port/MissingFileSearch.h"
#include "tests/editor/EditorRunFixture.h"
#include "tests/editor/TimelineFixture.h"
#include "tests/media/MediaTestFiles.h"
#include "tests/support/FileDialogWatcher.h"
#include "tests/support/PostedClick.h"
#include <memory>
#include <string>
#include <vector>

namespace {

using mediatest::ScratchDir;

const NodePath kFirstChannel = {2, 1};
const NodePath kSecondChannel = {2, 2};

// The one root the drive search walks in these tests.
std::string gSearchRoot;
// The search takes its roots from a plain function, which cannot capture a fixture, so the folder
// reaches it through gSearchRoot. Replacing the whole list keeps the search away from the real
// drives.
bool ScratchRoot(std::vector<std::string>& roots)
{
    roots.assign(1, gSearchRoot);
    return true;
}

// A 2 x 2 24-bit Targa file.
mediatest::Bytes SmallTarga()
{
    // Four pixels of three bytes each follow the header, so the file is complete and loads.
    mediatest::LE t = mediatest::TargaHeaderBytes(2, 2, 2, 24);
    for (int i = 0; i < 4; ++i)
        t.U8(10 * i).U8(20).U8(30);
    return t.bytes;
}

// Makes the inherited DrawSelf public, so that a test can draw a row straight into a surface
// without waiting for a paint message.
class FaceRow : public CFaceTrackView {
public:
    using CFaceTrackView::CFaceTrackView;
    using CFaceTrackView::DrawSelf;
};

// Opens the media files window over media that each test has put on the channels. Tests either
// send the window a button's message directly, which runs it at once, or click through Press,
// which needs the message loop. Missing files lie in the scratch folder, and the search root is an
// empty folder inside it until a test writes there.
class MediaWindowTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        // The window is built from its view resource, so its classes must be registered before
        // Open; TearDown disposes of them.
        RegisterEditorClasses();
        MakeFixtureEffect();
        savedLister = SetSearchRootLister(ScratchRoot);
        // The trailing backslash matters: file names are appended to this root as it stands.
        gSearchRoot = scratch.Folder() + "found\\";
        CreateDirectoryA(gSearchRoot.c_str(), nullptr);
    }
    void TearDown() override
    {
        // A test may have closed the window through "Done", which leaves `media` pointing at an
        // object that is gone. The saved handle tells whether there is still something to delete.
        if (media != nullptr && IsWindow(mediaWindowHandle))
            delete media;
        media = nullptr;
        SetSearchRootLister(savedLister);
        // A failed assertion in Open returns with suppression still at 1, so it is set back here
        // before the next test.
        EditorAlertSuppression = 0;
        URegistrar::DisposeClasses();
        TimelineFixture::TearDown();
    }

    MediaNode* MediaAt(const NodePath& path) { return Node(path)->GetMediaNode(); }
    // Puts a file on a channel and returns the media for later comparison. The list shows the
    // newest media first, so the order of these calls decides the rows.
    FileBasedMedia* ShowFile(const NodePath& path, const std::string& file, uint8_t type = BaseMedia::kStillPicture)
    {
        auto* made = new FileBasedMedia(context.get(), FileSpec(file.c_str()), type);
        MediaAt(path)->SetMedia(made);
        return made;
    }
    // Opens the window as the application does; the missing files' load alerts stay hidden, as when
    // the application opens it after finding missing media.
    void Open(LCommander* application = nullptr)
    {
        EditorAlertSuppression = 1;
        // The application, when given, becomes the window's commander and has to outlive it.
        LWindow* window = LWindow::CreateWindow(CMediaWindow::kViewResource, application);
        media = dynamic_cast<CMediaWindow*>(window);
        ASSERT_NE(media, nullptr);
        mediaWindowHandle = media->GetNativeWindow();
        // Fills the list and selects its first row. It stays inside the suppressed stretch,
        // because missing files are met while the list is made.
        media->SetRenderTree(document.get());
        EditorAlertSuppression = 0;
    }
    std::string Text(PaneIDT id)
    {
        Str255 text = {0};
        media->FindPaneByID(id)->GetDescriptor(text);
        return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
    }
    bool Enabled(PaneIDT id) { return media->FindPaneByID(id)->IsEnabled(); }
    TableIndexT Rows()
    {
        TableIndexT rows = 0, cols = 0;
        media->GetMediaTable()->GetTableSize(rows, cols);
        return rows;
    }
    // Rows count from 1, and the rows stand in the table's column 1.
    CFaceTrackView* Row(TableIndexT row)
    {
        return dynamic_cast<CFaceTrackView*>(media->GetMediaTable()->GetCellPane(STableCell(row, 1)));
    }
    // Selects the row of that media, as a click on it does.
    void Select(const BaseMedia* shown)
    {
        // Looks the media up by address. If no row shows it, the selection stays as it was and the
        // assertion below fails, unless that media was selected already.
        for (TableIndexT row = 1; row <= Rows(); ++row)
            if (Row(row)->GetMedia() == shown)
                media->GetMediaTable()->SelectCell(STableCell(row, 1));
        ASSERT_EQ(media->GetSelectedMedia(), shown);
    }

    // Runs the loop a while, as the user's pauses between actions do.
    void Pump(int turns = 20)
    {
        // Empties the queue on each turn and then sleeps 5 ms, so messages posted by handlers or
        // by the system in between are still taken. Twenty turns last at least about a tenth of a
        // second.
        MSG message;
        for (int i = 0; i < turns; ++i) {
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            Sleep(5);
        }
    }
    // A click in the middle of a button of the window, taken by its own loop.
    void Press(PaneIDT id)
    {
        // Finds the middle of the button from its frame in the window. PostClickAt only queues the
        // click, so nothing happens until Pump dispatches it; a dialog the button opens therefore
        // runs inside Pump.
        Rect frame;
        media->FindPaneByID(id)->CalcPortFrameRect(frame);
        PostClickAt(mediaWindowHandle, POINT{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2});
        Pump();
    }

    ScratchDir scratch;
    SearchRootLister savedLister = nullptr;
    CMediaWindow* media = nullptr;
    // Kept apart from `media` so that IsWindow can still be asked once the window object is gone.
    HWND mediaWindowHandle = nullptr;
};

TEST_F(MediaWindowTest, HostInputsAndColoursOnlyGiveAnEmptyListAndNoButtons)
{
    // A file no channel shows any more is not listed either.
    ShowFile(kFirstChannel, scratch.PathOf("unused.tga"));
    // Takes the file just set off the channel. The list must follow what the channels show, so
    // neither the row nor the count may include it.
    MediaAt(kFirstChannel)->SetMedia(new SolidColorMedia(*context, 0xFF102030u));
    MediaAt(kSecondChannel)->SetMedia(new HostMedia(*context, 0, BaseMedia::kNoAlpha));
    Open();
    EXPECT_EQ(Rows(), 0u);
    EXPECT_EQ(Text('MFIU'), "0");
    EXPECT_EQ(Text('MFMG'), "0");
    EXPECT_FALSE(Enabled('Rvl '));
    EXPECT_FALSE(Enabled('Srch'));
    EXPECT_FALSE(Enabled('Rplc'));
    EXPECT_TRUE(Enabled('Done'));
    // Search and Replace with nothing selected do nothing.
    media->ListenToMessage('Srch', nullptr);
    media->ListenToMessage('Rplc', nullptr);
    // Both messages arrived although their buttons are disabled, so the window has to check the
    // selection itself.
    EXPECT_EQ(EditorDocumentChanged, 0);

    // "Done" closes the window once the press is over.
    media->ListenToMessage(900, nullptr);
    EXPECT_TRUE(IsWindow(mediaWindowHandle));
    MSG message;
    // Gives the closing up to 200 turns of 5 ms, about a second, and stops as soon as the window
    // is gone.
    for (int i = 0; i < 200 && IsWindow(mediaWindowHandle); ++i) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (IsWindow(mediaWindowHandle))
            Sleep(5);
    }
    EXPECT_FALSE(IsWindow(mediaWindowHandle));
}

TEST_F(MediaWindowTest, ASearchThatFindsTheMissingFileRelocatesIt)
{
    // The folder "gone" is not created, so the file cannot load.
    const std::string lost = scratch.PathOf("gone\\picture.tga");
    // The context lists its media newest first: the missing file is the first row.
    FileBasedMedia* present = ShowFile(kSecondChannel, scratch.Write("present.tga", SmallTarga()));
    FileBasedMedia* file = ShowFile(kFirstChannel, lost);
    Open();
    ASSERT_EQ(Rows(), 2u);
    EXPECT_EQ(Text('MFIU'), "2");
    EXPECT_EQ(Text('MFMG'), "1");
    // The first row is selected as the list is made: the missing file.
    ASSERT_EQ(media->GetSelectedMedia(), file);
    EXPECT_TRUE(Row(1)->IsSelected());
    EXPECT_FALSE(Row(2)->IsSelected());
    EXPECT_TRUE(Enabled('Rvl '));
    EXPECT_TRUE(Enabled('Rplc'));
    EXPECT_TRUE(Enabled('Srch'));
    std::string line;
    // Starts as the opposite of what is expected, so a description that leaves the flag alone
    // fails.
    bool italic = false;
    ASSERT_TRUE(Row(1)->GetDescription(line, italic));
    EXPECT_TRUE(italic);

    // Nowhere to be found yet: nothing changes.
    media->ListenToMessage('Srch', nullptr);
    // The search root holds no such file yet, so the path, the missing count and the Search button
    // all stay as they were.
    EXPECT_EQ(file->GetFile().GetPath(), lost);
    EXPECT_EQ(Text('MFMG'), "1");
    EXPECT_TRUE(Enabled('Srch'));
    EXPECT_EQ(EditorDocumentChanged, 0);

    // Selecting the present file offers no search.
    Select(present);
    EXPECT_FALSE(Row(1)->IsSelected());
    // Search is offered for a missing file, while Replace stays on for a present one too.
    EXPECT_FALSE(Enabled('Srch'));
    EXPECT_TRUE(Enabled('Rplc'));
    Select(file);
    EXPECT_TRUE(Enabled('Srch'));

    // The same name now lies in the search root. The search goes by name, so this is what the next
    // 'Srch' finds.
    scratch.Write("found\\picture.tga", SmallTarga());
    // Empties the spy, so that the single message counted below belongs to the search that
    // succeeds.
    spy.Take();
    media->ListenToMessage('Srch', nullptr);
    EXPECT_EQ(file->GetFile().GetPath(), gSearchRoot + "picture.tga");
    EXPECT_FALSE(file->HasLoadFailed());
    EXPECT_EQ(Text('MFMG'), "0");
    EXPECT_FALSE(Enabled('Srch'));
    EXPECT_TRUE(Enabled('Rvl '));
    // The failed search added nothing, so this 1 is the relocation. It counts as a change of the
    // document, not of the settings.
    EXPECT_EQ(EditorDocumentChanged, 1);
    EXPECT_EQ(EditorSettingsModified, 0);
    EXPECT_EQ(spy.CountOf(msg_MediaChanged), 1);
    ASSERT_TRUE(Row(1)->GetDescription(line, italic));
    EXPECT_FALSE(italic);
}

TEST_F(MediaWindowTest, ReplacingCountsOnlyAMissingFileFoundAndKeepsAnUnreadableChoiceOff)
{
    const std::string present = scratch.Write("present.tga", SmallTarga());
    const std::string other = scratch.Write("other.tga", SmallTarga());
    // Three bytes are no image: the file exists and can be chosen, but fails to load.
    const std::string broken = scratch.Write("broken.tga", mediatest::Bytes{1, 2, 3});
    FileBasedMedia* file = ShowFile(kFirstChannel, present);
    FileBasedMedia* lost = ShowFile(kSecondChannel, scratch.PathOf("lost.tga"));
    Open();
    ASSERT_EQ(Rows(), 2u);
    ASSERT_EQ(Text('MFMG'), "1");

    // The missing file was made last and so is the first, preselected row; the present one has to
    // be selected by hand.
    Select(file);
    {
        // A present file by an unreadable one: the media keeps its file, which still reads.
        FileDialogWatcher chooser(broken);
        // The unreadable choice raises an alert, which would hold the test until somebody answered
        // it.
        EditorAlertSuppression = 1;
        media->ListenToMessage('Rplc', nullptr);
        EditorAlertSuppression = 0;
        EXPECT_EQ(chooser.Count(), 1);
    }
    EXPECT_EQ(file->GetFile().GetPath(), present);
    EXPECT_FALSE(file->HasLoadFailed());
    EXPECT_EQ(EditorDocumentChanged, 0);
    {
        // By a readable one: the file changes, the count does not.
        FileDialogWatcher chooser(other);
        media->ListenToMessage('Rplc', nullptr);
    }
    EXPECT_EQ(file->GetFile().GetPath(), other);
    // The count still stands for the other file: replacing a file that was present must not lower
    // it.
    EXPECT_EQ(Text('MFMG'), "1");
    EXPECT_EQ(EditorDocumentChanged, 1);

    Select(lost);
    {
        // A missing file by an unreadable one stays missing, and searchable.
        FileDialogWatcher chooser(broken);
        EditorAlertSuppression = 1;
        media->ListenToMessage('Rplc', nullptr);
        EditorAlertSuppression = 0;
    }
    EXPECT_EQ(lost->GetFile().GetPath(), scratch.PathOf("lost.tga"));
    // The failed choice leaves both the old path and the failed state, which is what keeps Search
    // on offer.
    EXPECT_TRUE(lost->HasLoadFailed());
    EXPECT_TRUE(Enabled('Srch'));
    EXPECT_EQ(Text('MFMG'), "1");
    {
        FileDialogWatcher chooser(present);
        media->ListenToMessage('Rplc', nullptr);
    }
    EXPECT_EQ(lost->GetFile().GetPath(), present);
    // Here a missing file gets a readable one, so the count falls from 1 to 0.
    EXPECT_EQ(Text('MFMG'), "0");
    EXPECT_FALSE(Enabled('Srch'));
}

TEST_F(MediaWindowTest, AClickedRowAloneIsFramedInTheSelectionColour)
{
    ShowFile(kFirstChannel, scratch.Write("one.tga", SmallTarga()));
    ShowFile(kSecondChannel, scratch.Write("two.tga", SmallTarga()));
    Open();
    ASSERT_EQ(Rows(), 2u);
    // The colours are read from the screen, so the window has to be visible and painted before the
    // first pixel is taken.
    media->Show();
    Pump();
    // A point in a row's left margin, outside its bar, and one in its bar, as the screen shows them.
    auto margin = [&](TableIndexT row) {
        Rect frame;
        Row(row)->CalcPortFrameRect(frame);
        HDC dc = GetDC(mediaWindowHandle);
        // The bar starts 8 pixels in from the left, so 3 pixels in lies in the margin, where the
        // selection frame shows.
        const COLORREF pixel = GetPixel(dc, frame.left + 3, (frame.top + frame.bottom) / 2);
        ReleaseDC(mediaWindowHandle, dc);
        return pixel;
    };
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    // Multiplying by 257 widens an 8-bit part to 16 bits exactly: 255 becomes 65535. Shown then
    // gives the colour as it appears on the display.
    const COLORREF selected = Shown(GetRValue(highlight) * 257, GetGValue(highlight) * 257, GetBValue(highlight) * 257);
    const COLORREF background = Shown(14417, 29490, 38010);
    // If the system's highlight colour matched the row background, the checks below could not tell
    // a framed row from a plain one.
    ASSERT_NE(selected, background);
    EXPECT_EQ(margin(1), selected);
    EXPECT_EQ(margin(2), background);

    Rect second;
    Row(2)->CalcPortFrameRect(second);
    // The click lands in the middle of the second row, on its bar, and takes effect in the Pump
    // that follows.
    PostClickAt(mediaWindowHandle, POINT{(second.left + second.right) / 2, (second.top + second.bottom) / 2});
    Pump();
    EXPECT_EQ(media->GetSelectedMedia(), Row(2)->GetMedia());
    // The frame must leave the old row as well as appear on the new one, so both margins are read
    // again.
    EXPECT_EQ(margin(1), background);
    EXPECT_EQ(margin(2), selected);
}

TEST_F(MediaWindowTest, ReplaceStartsInTheMissingFilesFolderOrTheMediaFolderWhenThatIsGone)
{
    // A name typed without a folder is taken from the folder the chooser shows.
    const std::string library = scratch.Folder() + "library\\";
    CreateDirectoryA(library.c_str(), nullptr);
    scratch.Write("library\\stand-in.tga", SmallTarga());
    const std::string kept = scratch.Folder() + "kept\\";
    CreateDirectoryA(kept.c_str(), nullptr);
    scratch.Write("kept\\near.tga", SmallTarga());
    // Makes "library" the default media folder, where the chooser is to start when a missing
    // file's own folder is gone.
    mediatest::FolderValue mediaFolder(kDefaultMediaPathKey, library);
    FileBasedMedia* inGoneFolder = ShowFile(kFirstChannel, scratch.PathOf("gone\\ball0001.tga"));
    FileBasedMedia* inKeptFolder = ShowFile(kSecondChannel, scratch.PathOf("kept\\ball0002.tga"));
    Open();
    ASSERT_EQ(Text('MFMG'), "2");
    media->Show();
    Pump();

    // The typed name has no folder, so the path the media ends up with shows where the chooser
    // stood. `offered` is the missing file's own name, which the chooser has to propose.
    struct Case {
        FileBasedMedia* file;
        const char* typed;
        std::string expected;
        std::string offered;
    } cases[] = {
        {inGoneFolder, "stand-in.tga", library + "stand-in.tga", "ball0001.tga"},
        // The folder is there: the chooser starts in it, not in the media folder it last took from.
        {inKeptFolder, "near.tga", kept + "near.tga", "ball0002.tga"},
    };
    // The order counts: the first case takes a file from "library", and the second then shows that
    // the chooser does not simply stay there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Select(c.file);
        Pump();
        // The watcher has to exist before Press, because the dialog opens and is answered while
        // Press pumps messages.
        FileDialogWatcher chooser(c.typed);
        Press('Rplc');
        EXPECT_EQ(chooser.Count(), 1);
        EXPECT_EQ(chooser.InitialName(), c.offered);
        EXPECT_EQ(std::string(c.file->GetFile().GetPath()), c.expected);
        EXPECT_FALSE(c.file->HasLoadFailed());
    }
    EXPECT_EQ(Text('MFMG'), "0");
}

TEST_F(MediaWindowTest, AReplacementUndoesAndRedoesAndLeavesTheNextMissingFileReadyToSearch)
{
    LCommander application(nullptr);
    // The undoer hangs on this commander and the window is opened under it, so the replacement and
    // the Undo and Redo commands below meet at the same undoer.
    application.AddAttachment(new CMultipleUndoer(document.get()));
    LCommander::SwitchTarget(&application);
    const std::string firstPath = scratch.PathOf("gone\\first.tga");
    const std::string secondPath = scratch.PathOf("gone\\second.tga");
    const std::string replacement = scratch.Write("replacement.tga", SmallTarga());
    FileBasedMedia* second = ShowFile(kSecondChannel, secondPath);
    // Made last, so it is the first row and is selected when the window opens.
    FileBasedMedia* first = ShowFile(kFirstChannel, firstPath);
    Open(&application);
    media->Show();
    Pump();
    ASSERT_EQ(media->GetSelectedMedia(), first);
    ASSERT_EQ(Text('MFMG'), "2");
    // The effect's bytes are taken before the change, after it and after each undo or redo, so a
    // leftover anywhere in the saved effect shows up, not just in the path.
    const Bytes before = EffectBytes();

    {
        FileDialogWatcher chooser(replacement);
        Press('Rplc');
        EXPECT_EQ(chooser.Count(), 1);
    }
    EXPECT_EQ(std::string(first->GetFile().GetPath()), replacement);
    EXPECT_EQ(Text('MFMG'), "1");
    // The other file is still missing: it is selected, and Search is offered for it.
    EXPECT_EQ(media->GetSelectedMedia(), second);
    EXPECT_TRUE(Enabled('Srch'));
    const Bytes after = EffectBytes();
    // Without this difference the byte checks after undo and redo would prove nothing.
    EXPECT_NE(after, before);

    application.ProcessCommand(cmd_Undo, nullptr);
    Pump();
    EXPECT_EQ(std::string(first->GetFile().GetPath()), firstPath);
    // Undo has to bring back the failed state with the path; otherwise the file would not count as
    // missing again.
    EXPECT_TRUE(first->HasLoadFailed());
    EXPECT_EQ(Text('MFMG'), "2");
    EXPECT_EQ(EffectBytes(), before);

    application.ProcessCommand(CMultipleUndoer::cmd_Redo, nullptr);
    Pump();
    EXPECT_EQ(std::string(first->GetFile().GetPath()), replacement);
    EXPECT_FALSE(first->HasLoadFailed());
    EXPECT_EQ(Text('MFMG'), "1");
    EXPECT_EQ(EffectBytes(), after);
    // The window goes before the application it answers to.
    LCommander::SwitchTarget(nullptr);
    delete media;
    media = nullptr;
}

TEST_F(MediaWindowTest, SearchLooksNearWhereTheFileWasBeforeTheDrives)
{
    // The file's own folder is gone; the one above it is left and holds the file further down.
    CreateDirectoryA(scratch.PathOf("shoot").c_str(), nullptr);
    // "day1", the folder the missing file names, is not created. The search has to go up to
    // "shoot" and down into "moved" to find the file.
    CreateDirectoryA(scratch.PathOf("shoot\\moved").c_str(), nullptr);
    const std::string now = scratch.Write("shoot\\moved\\ball0001.tga", SmallTarga());
    FileBasedMedia* file = ShowFile(kFirstChannel, scratch.PathOf("shoot\\day1\\ball0001.tga"));
    Open();
    media->Show();
    Pump();
    ASSERT_EQ(media->GetSelectedMedia(), file);
    ASSERT_TRUE(Enabled('Srch'));
    Press('Srch');
    // The search root is empty in this test, so the file can only have come from the folders near
    // its old place.
    EXPECT_EQ(std::string(file->GetFile().GetPath()), now);
    EXPECT_FALSE(file->HasLoadFailed());
    EXPECT_EQ(Text('MFMG'), "0");
}

BOOL CALLBACK CollectMediaWindow(HWND window, LPARAM list)
{
    // Windows that are not media files windows give null from the cast and are passed over.
    if (auto* media = dynamic_cast<CMediaWindow*>(LWindow::FetchWindowObject(window)))
        reinterpret_cast<std::vector<CMediaWindow*>*>(list)->push_back(media);
    // Goes on to the last window, because the callers count how many there are.
    return TRUE;
}

// The media files windows of this thread.
std::vector<CMediaWindow*> MediaWindows()
{
    std::vector<CMediaWindow*> found;
    EnumThreadWindows(GetCurrentThreadId(), CollectMediaWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

}  // namespace

// The steps run inside the editor's own loop and leave what they see in the locals, which are
// checked once RunSetup has returned.
TEST_F(EditorRunTest, TheMediaFilesCommandOpensAWindowOverTheEditedEffectAndDoneClosesIt)
{
    const Bytes original = DefaultEffectBytes();
    host.SetSettingsBytes(original.data(), int32_t(original.size()));
    // The starting values of `opened`, `inUse`, `searchable` and `left` are all wrong answers, so
    // a step that does not run, or returns early, fails the checks at the end.
    size_t opened = 0;
    std::string inUse;
    bool searchable = true;
    size_t left = 1;
    RunSetup({
        [&](CZFXApp& app) {
            app.ProcessCommand(cmd_ZFXMediaFilesWindow, nullptr);
            const std::vector<CMediaWindow*> windows = MediaWindows();
            opened = windows.size();
            if (opened != 1)
                return;
            Str255 text = {0};
            windows[0]->FindPaneByID('MFIU')->GetDescriptor(text);
            inUse.assign(reinterpret_cast<const char*>(text + 1), text[0]);
            searchable = windows[0]->FindPaneByID('Srch')->IsEnabled();
            // The window closes only after this message has been handled, so the next step, not
            // this one, counts what is left.
            windows[0]->ListenToMessage(900, nullptr);
        },
        [&](CZFXApp&) { left = MediaWindows().size(); },
        [](CZFXApp& app) { app.ProcessCommand(cmd_Quit, nullptr); },
    });
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(opened, 1u);
    EXPECT_EQ(inUse, "0");
    EXPECT_FALSE(searchable);
    EXPECT_EQ(left, 0u);
}

namespace {

// Tests rows on their own, without the timeline or the media files window around them. A row comes
// in two kinds: one made from a document, a path and a tick counter follows a node, and one made
// from a media stands for that media itself.
class FaceTrackViewTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        MakeFixtureEffect();
    }
    MediaNode* MediaAt(const NodePath& path) { return Node(path)->GetMediaNode(); }
    // A row placed in the test window, drawn into a fresh surface.
    DibSurface& Draw(FaceRow& row, int16_t width, int16_t height)
    {
        // The row is put at the window's origin and given its size before drawing, so pixel
        // positions on the surface are positions in the row.
        row.PutInside(window.get(), true);
        row.ResizeFrameTo(width, height, false);
        row.PlaceInSuperImageAt(0, 0, false);
        row.Show();
        DibSurface& s = BeginDrawing(width, height);
        row.DrawSelf();
        return s;
    }
};

TEST_F(FaceTrackViewTest, PaletteIsOneColourPerStateOverTheBaseBackground)
{
    FaceRow row(document.get(), kFirstChannel, counter.get());
    const CBaseTrackView::Palette& p = row.GetPalette();
    EXPECT_EQ(row.GetBarHeight(), 12);
    // 0.22, 0.52, 0.65 and 0.26, 0.60, 0.76 of 65535, truncated.
    for (const RGBColor* c : {&p.bar, &p.barLight, &p.barDark}) {
        // The parts are cut, not rounded: 0.22 of 65535 is 14417.7 and gives 14417, and 0.65 gives
        // 42597 from 42597.75. The plain, light and dark bar colours are equal, so the bar has no
        // bevel.
        EXPECT_EQ(c->red, 14417);
        EXPECT_EQ(c->green, 34078);
        EXPECT_EQ(c->blue, 42597);
    }
    for (const RGBColor* c : {&p.selectedBar, &p.selectedBarLight, &p.selectedBarDark}) {
        EXPECT_EQ(c->red, 17039);
        // 0.60 of 65535 is exactly 39321, while the blue part, 0.76, is cut from 49806.6.
        EXPECT_EQ(c->green, 39321);
        EXPECT_EQ(c->blue, 49806);
    }
    // The base's background: 0.22, 0.45, 0.58.
    EXPECT_EQ(p.background.green, 29490);
    EXPECT_EQ(row.GetCellKind(), 1);
    EXPECT_EQ(row.FindHitPart(Point{5, 5}), hitPart_Select);
}

TEST_F(FaceTrackViewTest, DescriptionLinesByMediaKind)
{
    const std::string path = "C:\\clips\\a.tga";
    struct Case {
        const char* what;
        BaseMedia* media;
        const char* line;
        bool italic;
    };
    // Colour lines split the value into its parts: 0xFF0A80FF reads 10, 128 and 255. Transparent
    // and black differ in alpha alone, 0x00 against 0xFF, so it is the alpha that picks the text.
    // Host inputs are numbered from 1 in the text, so index 1 reads "Host Video 2".
    const Case cases[] = {
        {"still", new FileBasedMedia(context.get(), FileSpec(path.c_str()), BaseMedia::kStillPicture),
         "Type :  Still Image File         Path : C:\\clips\\a.tga", false},
        {"movie", new MovieFileMedia(*context, FileSpec("C:\\clips\\b.avi"), 0, 0),
         "Type :  Movie File          Path : C:\\clips\\b.avi", false},
        {"vector", new VectorFileMedia(*context, FileSpec("C:\\art\\c.ai")),
         "Type :  Vector File         Path : C:\\art\\c.ai", false},
        {"colour", new SolidColorMedia(*context, 0xFF0A80FFu),
         "Type :  Solid Color\r         R : 10  G : 128  B : 255", false},
        {"transparent", new SolidColorMedia(*context, 0x00000000u), "Type :  Transparent Media", false},
        {"black", new SolidColorMedia(*context, 0xFF000000u), "Type :  Solid Color\r         R : 0  G : 0  B : 0",
         false},
        {"host", new HostMedia(*context, 1, BaseMedia::kNoAlpha), "Type :  Host Video 2", false},
    };
    for (const Case& c : cases) {
        // The timeline row reads what its node shows.
        MediaAt(kFirstChannel)->SetMedia(c.media);
        FaceRow timelineRow(document.get(), kFirstChannel, counter.get());
        std::string line;
        // Starts as true, so GetDescription has to clear it for these media.
        bool italic = true;
        ASSERT_TRUE(timelineRow.GetDescription(line, italic)) << c.what;
        EXPECT_EQ(line, c.line) << c.what;
        EXPECT_EQ(italic, c.italic) << c.what;
        EXPECT_EQ(timelineRow.GetMedia(), MediaAt(kFirstChannel)->GetMedia()) << c.what;
    }

    // A missing file is set in italics.
    EditorAlertSuppression = 1;
    auto* lost = new FileBasedMedia(context.get(), FileSpec("C:\\nowhere\\lost.tga"), BaseMedia::kStillPicture);
    MediaAt(kSecondChannel)->SetMedia(lost);
    EXPECT_TRUE(lost->IsMissing());
    EditorAlertSuppression = 0;
    // Built from the media itself, so the row needs neither a path nor a tick counter.
    FaceRow mediaRow(lost, document.get());
    std::string line;
    bool italic = false;
    ASSERT_TRUE(mediaRow.GetDescription(line, italic));
    EXPECT_TRUE(italic);
    EXPECT_EQ(line, "Type :  Still Image File         Path : C:\\nowhere\\lost.tga");

    // A node without media, and a path to nothing, describe nothing.
    FaceRow filterRow(document.get(), {1}, counter.get());
    // The node at {1} shows no media: GetMedia gives null, and GetDescription returns false
    // instead of an empty line.
    EXPECT_EQ(filterRow.GetMedia(), nullptr);
    EXPECT_FALSE(filterRow.GetDescription(line, italic));
}

TEST_F(FaceTrackViewTest, MediaRowsKeepTheirOwnSelectionAndTimelineRowsTheNodes)
{
    auto* file = new FileBasedMedia(context.get(), FileSpec("C:\\clips\\a.tga"), BaseMedia::kStillPicture);
    MediaAt(kFirstChannel)->SetMedia(file);
    FaceRow mediaRow(file, document.get());
    EXPECT_TRUE(mediaRow.IsSelectable());
    EXPECT_FALSE(mediaRow.IsSelected());
    mediaRow.SetSelected(true, true);
    EXPECT_TRUE(mediaRow.IsSelected());
    // The media is on this very channel, yet selecting its row must leave the node unselected and
    // send no message; otherwise picking a file in the list would change the timeline's selection.
    EXPECT_FALSE(Doc().IsNodeSelected(kFirstChannel));
    EXPECT_EQ(spy.CountOf(msg_NodeSelectionChanged), 0);

    FaceRow timelineRow(document.get(), kFirstChannel, counter.get());
    timelineRow.SetSelected(true, false);
    // The timeline row writes its selection to the document, and IsSelected has to agree with it.
    EXPECT_TRUE(Doc().IsNodeSelected(kFirstChannel));
    EXPECT_TRUE(timelineRow.IsSelected());
}

TEST_F(FaceTrackViewTest, BarsRunAcrossTheDurationOrTheMediaRow)
{
    const RGBColor kBackground = {14417, 29490, 38010};
    const COLORREF background = Shown(kBackground.red, kBackground.green, kBackground.blue);
    const COLORREF bar = Shown(14417, 34078, 42597);
    const COLORREF selectedBar = Shown(17039, 39321, 49806);
    MediaAt(kFirstChannel)->SetMedia(new HostMedia(*context, 0, BaseMedia::kNoAlpha));

    // A media row 300 x 16: the bar is inset by 2 above and below and by 8 at each side.
    {
        // In a row of 300 by 16 the bar covers x from 8 to 291 and y from 2 to 13. The points at 7
        // and 292 and at y = 1 lie just outside it.
        FaceRow row(MediaAt(kFirstChannel)->GetMedia(), document.get());
        DibSurface& s = Draw(row, 300, 16);
        EXPECT_EQ(s.Pixel(150, 1), background);
        EXPECT_EQ(s.Pixel(7, 8), background);
        EXPECT_EQ(s.Pixel(292, 8), background);
        EXPECT_EQ(s.Pixel(8, 2), bar);
        EXPECT_EQ(s.Pixel(8, 8), bar);
        EXPECT_EQ(s.Pixel(291, 8), bar);
        EXPECT_EQ(s.Pixel(290, 13), bar);
        // The description is written in black from x = 14.
        bool black = false;
        // Looks for one pure black pixel inside the bar instead of for letter shapes, so the check
        // does not hang on the font.
        for (int x = 14; x < 120 && !black; ++x)
            for (int y = 2; y < 14 && !black; ++y)
                black = s.Pixel(x, y) == RGB(0, 0, 0);
        EXPECT_TRUE(black);
        // Lies between the bar's left edge and the start of the text, so it still has the bar's
        // own colour.
        EXPECT_EQ(s.Pixel(10, 8), bar);

        row.SetSelected(true, false);
        DibSurface& selected = Draw(row, 300, 16);
        EXPECT_EQ(selected.Pixel(8, 2), selectedBar);
        EXPECT_EQ(selected.Pixel(291, 8), selectedBar);
        // The selected media row is framed in the selection colour around its bar.
        const COLORREF mark = GetSysColor(COLOR_HIGHLIGHT);
        const COLORREF framed = Shown(GetRValue(mark) * 257, GetGValue(mark) * 257, GetBValue(mark) * 257);
        // One pixel above the bar and one in the left margin: the frame fills the space that was
        // background before the row was selected.
        EXPECT_EQ(selected.Pixel(150, 1), framed);
        EXPECT_EQ(selected.Pixel(3, 8), framed);
    }

    // A collapsed channel at 16 pixels a frame over 10 frames: the bar from x = 8 to 168.
    host.SetFrameCountForTest(10);
    // Ten frames at 16 pixels each are 160 pixels, so a bar starting at 8 has its last pixel at
    // 167, and 168 is background again. The counter is made anew once the frame count is set.
    counter.reset(new CTickCounter(document.get(), 16.0f));
    Node({2})->SetFlag(RenderTreeNode::kExpanded, true);
    Node(kFirstChannel)->SetFlag(RenderTreeNode::kExpanded, false);
    {
        FaceRow row(document.get(), kFirstChannel, counter.get());
        DibSurface& s = Draw(row, 200, 20);
        EXPECT_EQ(s.Pixel(7, 10), background);
        // The bar is 12 high and centred: (20 - 12) / 2 is 4, so y = 4 is its first line and y = 3
        // is still background. In the row of 16 above, the same sum gives 2.
        EXPECT_EQ(s.Pixel(8, 4), bar);
        EXPECT_EQ(s.Pixel(167, 10), bar);
        EXPECT_EQ(s.Pixel(168, 10), background);
        EXPECT_EQ(s.Pixel(100, 3), background);

        // Expanded, it is a plain row.
        Node(kFirstChannel)->SetFlag(RenderTreeNode::kExpanded, true);
        // The same row object is drawn again, so it has to read the flag while drawing and not
        // keep what it saw when it was made.
        DibSurface& plain = Draw(row, 200, 20);
        // Both ends of the row and three points within the old bar's span, so a bar left at any of
        // them shows.
        for (int x : {0, 8, 100, 167, 199})
            EXPECT_EQ(plain.Pixel(x, 10), background) << x;
    }
}

}  // namespace
