/*
 * Checks how EditorHost behaves between an effect editor and the program that hosts it: render
 * quality, alerts, the modal bracket round the editor, writing settings back on closing, and
 * preferences kept in an ini file. Each test sets the call kind and the host's answers on a
 * TestHost, calls the method under test, then looks at return values, window state, message boxes
 * seen by a watcher, or the settings handle. The closing tests call BeginModal first where they
 * check the parent window, because a successful close also ends the modal state. The preference
 * tests work on the real ini file in the Windows folder, so they delete it when they finish.
 */
#include "base/EditorHost.h"

#include "engine/EffectTrackList.h"
#include "base/Stream.h"
#include "base/EditorSeam.h"
#include "engine/EffectContext.h"
#include "base/IniPreferenceStore.h"
#include "base/ReaderLayerSeam.h"
#include "port/IniFile.h"
#include "tests/hosts/BlobTestSupport.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Puts the Windows folder in front of the bare file name that IniFile reports, so that the tests
// can delete the file by its full path.
std::string IniPath()
{
    char folder[MAX_PATH] = {};
    GetWindowsDirectoryA(folder, sizeof(folder));
    return std::string(folder) + "\\" + IniFile().FileName();
}

// A set-up host whose alerts go through EditorHost, as a real host's do.
class AlertingHost : public TestHost {
public:
    // The qualified call goes past TestHost's own handling, so a real message box comes up for the
    // watcher to count.
    void ShowAlert(int16_t item) override { EditorHost::ShowAlert(item); }
};

// The two editor variables are globals that outlive a test. They are cleared both before and after
// each one, so a test that sets them and stops early at a failed ASSERT can't change the next
// test's result.
class EditorHostTest : public testing::Test {
protected:
    void SetUp() override
    {
        EditorDocumentChanged = 0;
        EditorAlertSuppression = 0;
    }
    void TearDown() override
    {
        EditorDocumentChanged = 0;
        EditorAlertSuppression = 0;
    }
};

// A hidden top-level window that serves as parent or owner. STATIC is a system class, so nothing
// has to be registered, and a window can be enabled or disabled without being visible.
class TopWindow {
public:
    TopWindow()
    {
        hwnd = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    }
    ~TopWindow()
    {
        if (hwnd != nullptr)
            DestroyWindow(hwnd);
    }
    HWND hwnd;
};

}  // namespace

TEST_F(EditorHostTest, RenderQualityFollowsCallKindAndPreferences)
{
    // A set-up call takes the preview quality whatever the other fields say. A render call follows
    // the host only if useHostSettings is on and the host reports a quality: draft gives 1, best
    // gives 2. Otherwise draftRender decides, 1 giving 1 and 0 giving 2. The fourth row sets
    // draftRender against a host that asks for best, and the answer is 2.
    const struct {
        TestHost::CallKind call;
        int16_t previewQuality;
        uint8_t useHostSettings, draftRender;
        bool hasQuality, draft;
        uint8_t quality;
    } cases[] = {
        {TestHost::kSetupCall, 0, 1, 0, true, true, 0},    // set-up: the preview quality
        {TestHost::kSetupCall, 2, 1, 1, true, true, 2},
        {TestHost::kRenderCall, 0, 1, 0, true, true, 1},   // the host's draft
        {TestHost::kRenderCall, 0, 1, 1, true, false, 2},  // the host's best beats the draft preference
        {TestHost::kRenderCall, 0, 0, 1, true, false, 1},  // host not followed: the preference
        {TestHost::kRenderCall, 0, 1, 1, false, false, 1}, // host reports no quality
        {TestHost::kRenderCall, 0, 1, 0, false, true, 2},
    };
    for (const auto& c : cases) {
        TestHost host;
        host.renderQuality = -1;
        host.callKind = c.call;
        host.GetUserPrefs().previewQuality = c.previewQuality;
        host.GetUserPrefs().useHostSettings = c.useHostSettings;
        host.GetUserPrefs().draftRender = c.draftRender;
        host.hasQualitySetting = c.hasQuality;
        host.draftQuality = c.draft;
        // The row number printed on failure is the distance of c from the start of the array,
        // which works only while c is a reference into it and not a copy.
        EXPECT_EQ(host.GetRenderQuality(), c.quality) << int(&c - cases);
    }
}

TEST_F(EditorHostTest, AlertsOnlyInSetUpCallsWithoutPendingError)
{
    AlertingHost host;
    MessageBoxWatcher watcher("", IDOK);
    host.callKind = TestHost::kRenderCall;
    host.ShowAlert(5);
    EXPECT_EQ(watcher.Count(), 0);

    host.callKind = TestHost::kSetupCall;
    // A set-up call alone is not enough: while an error is pending the alert stays away, and it
    // appears once the error is cleared below.
    host.SetPendingErrorForTest(5);
    host.ShowAlert(5);
    EXPECT_EQ(watcher.Count(), 0);

    host.SetPendingErrorForTest(noErr);
    host.ShowAlert(5);
    ASSERT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.LastText(), "These settings are not compatible with this version of Zelko FX.");

    // The out-of-memory alert appears in any call.
    AlertingHost render;
    render.callKind = TestHost::kRenderCall;
    // The qualified name again picks EditorHost's version. The watcher counts the boxes of both
    // hosts, so the total goes from 1 to 2.
    render.EditorHost::ShowOutOfMemoryAlert();
    EXPECT_EQ(watcher.Count(), 2);
}

TEST_F(EditorHostTest, CaptionedAlertsStayHiddenWhileTheEditorSuppressesThem)
{
    TestHost host;
    host.callKind = TestHost::kSetupCall;
    // A Pascal string: the first byte is the length, 8 for "clip.mov". The literal is split
    // because a hex escape takes in all hex digits that follow, and the "c" of "clip" would become
    // part of it.
    const unsigned char caption[] = "\x08" "clip.mov";
    MessageBoxWatcher watcher("", IDOK);
    EditorAlertSuppression = 1;
    host.ShowAlertWithCaption(11, caption);
    EXPECT_EQ(watcher.Count(), 0);
    EditorAlertSuppression = 0;
    host.ShowAlertWithCaption(11, caption);
    ASSERT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.LastCaption(), "clip.mov");
    // With suppression off again, the call kind alone now keeps the box away, so the count stays
    // at 1.
    host.callKind = TestHost::kRenderCall;
    host.ShowAlertWithCaption(11, caption);
    EXPECT_EQ(watcher.Count(), 1);
}

TEST_F(EditorHostTest, EditorAnswersAndTimeCode)
{
    TestHost host;
    EXPECT_FALSE(host.CanSetTimeCursor());
    EXPECT_FALSE(host.CanGetTimeCursor());
    EXPECT_FALSE(host.CanShowFrame());
    EXPECT_FALSE(host.HasTimeCode());
    // A recognisable start value: the refused GetTimeCursor must leave the caller's variable
    // alone, so 77 has to survive.
    int32_t frame = 77;
    EXPECT_FALSE(host.SetTimeCursor(3));
    EXPECT_FALSE(host.GetTimeCursor(&frame));
    EXPECT_EQ(frame, 77);
    EXPECT_EQ(host.GetStartTimeCode(), 0);
    EXPECT_EQ(host.GetResultWord(), 1);

    EXPECT_EQ(host.GetTimeCodeFormat(), 1);  // 29.97
    host.videoWidth = 720;
    host.videoHeight = 576;
    // Rounding to the nearest whole rate would give 26 here, so the value tells truncation and
    // rounding apart.
    host.videoRate = 25.9f;  // truncated to 25
    EXPECT_EQ(host.GetTimeCodeFormat(), 0);

    // The flag is just the low byte of viewTime: 0x0102 gives 0x02, and the 0x01 above it is
    // dropped.
    host.GetUserPrefs().viewTime = 0x0102;
    EXPECT_EQ(host.GetUserPrefsFlag(), 0x02);
}

TEST_F(EditorHostTest, TiffHandlersAreRegisteredForTheLifeOfTheHost)
{
    // The count is compared with its value at the start and not with zero, so registrations made
    // elsewhere in the process don't matter.
    const int32_t before = TiffHandlerRegistrations();
    {
        TestHost host;
        EXPECT_EQ(TiffHandlerRegistrations(), before + 1);
    }
    EXPECT_EQ(TiffHandlerRegistrations(), before);
}

TEST_F(EditorHostTest, ModalBracketDisablesAndRestoresTheParent)
{
    TopWindow parent;
    ASSERT_NE(parent.hwnd, nullptr);
    TestHost host;
    host.parentWindow = parent.hwnd;
    host.BeginModal();
    EXPECT_FALSE(IsWindowEnabled(parent.hwnd));
    host.EndModal();
    EXPECT_TRUE(IsWindowEnabled(parent.hwnd));

    // A parent that was disabled before stays disabled.
    EnableWindow(parent.hwnd, FALSE);
    // BeginModal has to remember the state it found. An EndModal that simply enabled the window
    // would pass the first half of this test and fail here.
    host.BeginModal();
    host.EndModal();
    EXPECT_FALSE(IsWindowEnabled(parent.hwnd));
}

TEST_F(EditorHostTest, ClosingAnUnchangedEffectAsksAndWritesNothing)
{
    TopWindow parent;
    TestHost host;
    host.callKind = TestHost::kSetupCall;
    host.parentWindow = parent.hwnd;
    EffectContext effect(host, true);
    // The watcher stands ready to answer Yes, so a question asked by mistake would be counted and
    // could also lead to written settings, which the checks below would notice.
    MessageBoxWatcher watcher("", IDYES);
    host.BeginModal();
    EXPECT_TRUE(host.CloseEditorAsking(effect, parent.hwnd));
    EXPECT_EQ(watcher.Count(), 0);
    EXPECT_EQ(host.settings, nullptr);
    EXPECT_EQ(host.GetResultWord(), 1);
    EXPECT_TRUE(IsWindowEnabled(parent.hwnd));  // the modal state ended

    // The close above already ended the modal state, so the bracket is opened again before the
    // second way of closing is tried.
    host.BeginModal();
    EXPECT_TRUE(host.CloseEditorSaving(effect, parent.hwnd));
    EXPECT_EQ(host.settings, nullptr);
    EXPECT_EQ(host.GetResultWord(), 1);
    EXPECT_TRUE(IsWindowEnabled(parent.hwnd));
}

TEST_F(EditorHostTest, ClosingAChangedEffectFollowsTheAnswer)
{
    // Yes writes the settings and closes, No closes without writing, Cancel does neither. The
    // result word is 0 only when settings were written and 1 in the other two cases.
    const struct {
        int button;
        bool closes;
        bool written;
    } cases[] = {{IDYES, true, true}, {IDNO, true, false}, {IDCANCEL, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        TopWindow parent;
        TopWindow editorWindow;  // owns the question, as the editor's window does
        TestHost host;
        host.callKind = TestHost::kSetupCall;
        host.parentWindow = parent.hwnd;
        // Declared after the host it refers to, so it is destroyed first.
        EffectContext effect(host, true);
        EditorDocumentChanged = 1;
        MessageBoxWatcher watcher("", c.button);
        host.BeginModal();
        EXPECT_EQ(host.CloseEditorAsking(effect, editorWindow.hwnd), c.closes);
        ASSERT_EQ(watcher.Count(), 1);
        EXPECT_EQ(watcher.LastText(), "Save effect settings with host?");
        EXPECT_EQ(host.settings != nullptr, c.written);
        EXPECT_EQ(host.GetResultWord(), c.written ? 0 : 1);
        // Cancel keeps the editor, and with it the modal state.
        EXPECT_EQ(IsWindowEnabled(parent.hwnd) != FALSE, c.closes);
        if (c.written) {
            EXPECT_EQ(HandleBytes(host.settings), BlobOf(effect));
        }
    }
}

TEST_F(EditorHostTest, WritingBackReplacesTheHostHandleWithExactlyTheBlob)
{
    TestHost host;
    host.callKind = TestHost::kSetupCall;
    EffectContext effect(host, true);
    const Bytes blob = BlobOf(effect);
    // The version takes two bytes, the duration four and the name's length one, so a blob with any
    // content after that fixed start is longer than 7 bytes. The version is stored high byte
    // first: 14 is 00 0E.
    ASSERT_GT(blob.size(), 7u);
    EXPECT_EQ(blob[0], 0x00);
    EXPECT_EQ(blob[1], 14);

    // A handle the host already had keeps its identity and holds just the blob.
    const Bytes junk(3000, 0xEE);
    // The old contents are 3000 bytes of a filler value, so a write that failed to set the
    // handle's size to the blob's would show in the comparison below.
    host.SetSettingsBytes(junk.data(), int32_t(junk.size()));
    Handle before = host.settings;
    EditorDocumentChanged = 1;
    EXPECT_TRUE(host.CloseEditorSaving(effect, nullptr));
    EXPECT_EQ(host.settings, before);
    EXPECT_EQ(HandleBytes(host.settings), blob);
    EXPECT_EQ(host.GetResultWord(), 0);
    EXPECT_EQ(host.settingsRefRequests, 1);
}

TEST_F(EditorHostTest, PreferencesComeFromTheIniAndHostValuesAreNotSaved)
{
    const std::string ini = IniPath();
    // Removes what an earlier run may have left, since the first block needs an empty store. If
    // there is no file the call just fails, and its result doesn't matter.
    DeleteFileA(ini.c_str());
    {
        // Nothing stored: defaults, still marked changed.
        TestHost host;
        host.LoadPreferences();
        EXPECT_EQ(host.GetUserPrefs().changed, 1);
        EXPECT_EQ(host.GetUserPrefs().frameWidth, 640);
        // Saved once it changed.
        host.GetUserPrefs().colorSafeOutput = 1;
        // Stored as 2 here, shown as 0 by the host without frames in the second block, and
        // expected as 2 again in the third.
        host.GetUserPrefs().previewImage = 2;
        host.SavePreferences();
        EXPECT_EQ(host.GetUserPrefs().changed, 0);
    }
    {
        TestHost host;
        host.canFetchFrames = false;
        host.videoWidth = 720;
        host.videoHeight = 486;
        host.videoRate = 25.0f;
        host.LoadPreferences();
        const UserPrefs& prefs = host.GetUserPrefs();
        EXPECT_EQ(prefs.colorSafeOutput, 1);
        EXPECT_EQ(prefs.previewImage, 0);  // the host cannot deliver frames: the proxy picture
        EXPECT_EQ(prefs.frameWidth, 720);
        EXPECT_EQ(prefs.frameHeight, 486);
        EXPECT_EQ(prefs.frameRate, 25.0f);
        // Values laid over the preferences from the host do not count as a change. If they did,
        // the SavePreferences below would write 720 and 0 to the file, and the last block would
        // find them in place of 640 and 2.
        EXPECT_EQ(prefs.changed, 0);
        host.SavePreferences();  // unchanged: the host's values stay out of the file
    }
    {
        TestHost host;
        host.LoadPreferences();
        EXPECT_EQ(host.GetUserPrefs().frameWidth, 640);
        EXPECT_EQ(host.GetUserPrefs().previewImage, 2);
    }
    DeleteFileA(ini.c_str());
}

namespace {

std::vector<std::string> gNotes;
// Receives the notes through SetNoteWriter. It has no object to keep them in, so they go to the
// global list.
void KeepNote(const char* text)
{
    gNotes.push_back(text);
}

}  // namespace

// A frame size or rate in the file outside its range (an emptied field saved as 0) is not trusted:
// the default stands in, is saved back by the next set-up call, and is told once per process.
TEST_F(EditorHostTest, StoredFrameSizeOrRateOutOfRangeGivesWayToTheDefault)
{
    const std::string ini = IniPath();
    struct Case {
        int16_t width, height;
        float rate;
        bool replaced;
        int16_t loadedWidth, loadedHeight;
        float loadedRate;
    };
    // The accepted ranges are 1 to 8191 for the width, 1 to 32767 for the height and 1 to 120 for
    // the rate, ends included. Each field is judged alone: 8192 x 32767 at 120.01 loads as 640 x
    // 32767 at 29.97. The NaN row matters because NaN fails every ordered comparison, so a check
    // that only looks for "too small" or "too large" would let it through.
    const Case cases[] = {
        {0, 480, 29.97f, true, 640, 480, 29.97f},
        {720, 0, 25.0f, true, 720, 480, 25.0f},
        {720, 576, 0.0f, true, 720, 576, 29.97f},
        {-1, -480, -25.0f, true, 640, 480, 29.97f},
        {8192, 32767, 120.01f, true, 640, 32767, 29.97f},
        {720, 486, std::nanf(""), true, 720, 486, 29.97f},
        {1, 1, 1.0f, false, 1, 1, 1.0f},
        {8191, 32767, 120.0f, false, 8191, 32767, 120.0f},
        {720, 486, 0.99f, true, 720, 486, 29.97f},
    };
    gNotes.clear();
    // The note writer is shared by the whole process, so the previous one is kept and put back at
    // the end.
    const EditorHost::NoteWriter saved = EditorHost::SetNoteWriter(KeepNote);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.rate);
        UserPrefs stored;
        stored.frameWidth = c.width;
        stored.frameHeight = c.height;
        stored.frameRate = c.rate;
        // Stored directly through the ini store, which lets the test put values in the file that a
        // host would have replaced on loading.
        ASSERT_EQ(IniPreferenceStore::SavePreferencesToIni(stored), 0);
        TestHost host;
        host.callKind = TestHost::kRenderCall;
        host.LoadPreferences();
        EXPECT_EQ(host.GetFrameWidth(), float(c.loadedWidth));
        EXPECT_EQ(host.GetFrameHeight(), float(c.loadedHeight));
        EXPECT_EQ(host.GetFrameRate(), c.loadedRate);
        // A replaced value marks the preferences as changed, and that mark is what makes a later
        // SavePreferences write the default to the file.
        EXPECT_EQ(host.GetUserPrefs().changed, c.replaced ? 1 : 0);
    }
    // Every bad file above was told of, but only the first time.
    EXPECT_EQ(gNotes.size(), 1u);

    // A set-up call writes the default back; a render call never writes the file.
    UserPrefs stored;
    stored.frameWidth = 0;
    ASSERT_EQ(IniPreferenceStore::SavePreferencesToIni(stored), 0);
    {
        TestHost host;
        host.callKind = TestHost::kSetupCall;
        host.LoadPreferences();
        host.SavePreferences();
    }
    UserPrefs reread;
    // Read through the store and not through a host: a host's LoadPreferences would itself turn a
    // stored 0 into 640 and hide a write that never happened.
    ASSERT_EQ(IniPreferenceStore::LoadPreferencesFromIni(reread), 0);
    EXPECT_EQ(reread.frameWidth, 640);
    EXPECT_EQ(gNotes.size(), 1u);
    EditorHost::SetNoteWriter(saved);
    DeleteFileA(ini.c_str());
}
