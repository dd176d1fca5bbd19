// Relinking a missing file in the media files window of a running editor, the way the user does
// it (Replace, Search and Cancel, Replace, Done): an alert about the chosen file holds the window it
// is about, and every way out still ends the run, whatever has the keyboard.
#include "editor/document/RenderTree.h"
#include "editor/media/CMediaWindow.h"
#include "engine/FileBasedMedia.h"
#include "engine/MediaNode.h"
#include "engine/RenderTreeNode.h"
#include "framework/LPane.h"
#include "port/MissingFileSearch.h"
#include "tests/editor/EditorRunFixture.h"
#include "tests/support/FileDialogScript.h"
#include "tests/media/MediaTestFiles.h"
#include "tests/support/PostedClick.h"

#include <atomic>
#include <functional>
#include <thread>

namespace {

using namespace filedialogscript;

// The drive search walks the Windows folder: long enough to be cancelled.
bool WindowsFolderRoot(std::vector<std::string>& roots)
{
    char folder[MAX_PATH] = {};
    GetWindowsDirectoryA(folder, MAX_PATH);
    roots.assign(1, std::string(folder) + "\\");
    return true;
}

// The first node of the document that shows media.
MediaNode* FirstMediaNode(RenderTreeNode* node)
{
    if (node == nullptr)
        return nullptr;
    if (MediaNode* media = node->GetMediaNode())
        return media;
    for (int16_t i = 1; i <= node->CountChildren(); ++i)
        if (MediaNode* media = FirstMediaNode(node->GetChild(i)))
            return media;
    return nullptr;
}

BOOL CALLBACK CollectSearchBox(HWND w, LPARAM param)
{
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(w) && GetDlgItem(w, IDCANCEL) != nullptr &&
        GetDlgItem(w, 100) != nullptr && NameBox(w) == nullptr) {
        *reinterpret_cast<HWND*>(param) = w;
        return FALSE;
    }
    return TRUE;
}

// The first visible window of this process that the enumeration procedure picks, waited for in
// steps of `stepMs`.
HWND WaitForWindow(WNDENUMPROC collect, DWORD timeoutMs, DWORD stepMs)
{
    for (DWORD waited = 0; waited < timeoutMs; waited += stepMs) {
        HWND found = nullptr;
        EnumWindows(collect, reinterpret_cast<LPARAM>(&found));
        if (found != nullptr)
            return found;
        Sleep(stepMs);
    }
    return nullptr;
}

HWND WaitForSearchBox(DWORD timeoutMs)
{
    return WaitForWindow(CollectSearchBox, timeoutMs, 10);
}

POINT CentreOf(LWindow* window, PaneIDT id)
{
    Rect frame = {0, 0, 0, 0};
    if (LPane* pane = window->FindPaneByID(id))
        pane->CalcPortFrameRect(frame);
    return POINT{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
}

// Keys as the keyboard gives them, to whatever window has the keyboard.
void TypeKeys(std::initializer_list<WORD> held, WORD key)
{
    std::vector<INPUT> input;
    for (WORD k : held) {
        INPUT down = {};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = k;
        input.push_back(down);
    }
    INPUT press = {};
    press.type = INPUT_KEYBOARD;
    press.ki.wVk = key;
    input.push_back(press);
    press.ki.dwFlags = KEYEVENTF_KEYUP;
    input.push_back(press);
    for (auto k = held.end(); k != held.begin();) {
        INPUT up = {};
        up.type = INPUT_KEYBOARD;
        up.ki.wVk = *--k;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        input.push_back(up);
    }
    SendInput(UINT(input.size()), input.data(), sizeof(INPUT));
}

// A click as the system gives it: the button pressed and let go on the point. A disabled window
// does not get it. The press and the release carry the point themselves: a pointer move the
// display reports late (the pointer where it stood when the windows were mapped) can put the
// cursor back after SetCursorPos, and a bare press would land there, on another window.
void SystemClick(HWND window, POINT client)
{
    POINT screen = client;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    // Absolute input is in 1/65536 of the screen; rounded up so that the system's own rounding
    // down gives back the pixel.
    const LONG width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input[2] = {};
    for (INPUT& i : input) {
        i.type = INPUT_MOUSE;
        i.mi.dx = LONG((int64_t(screen.x) * 65536 + width - 1) / width);
        i.mi.dy = LONG((int64_t(screen.y) * 65536 + height - 1) / height);
    }
    input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP;
    SendInput(2, input, sizeof(INPUT));
}

BOOL CALLBACK CollectAlert(HWND w, LPARAM param)
{
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    char name[16] = {};
    GetClassNameA(w, name, sizeof name);
    if (process == GetCurrentProcessId() && IsWindowVisible(w) && std::string(name) == "#32770" &&
        NameBox(w) == nullptr && GetDlgItem(w, 100) == nullptr) {
        *reinterpret_cast<HWND*>(param) = w;
        return FALSE;
    }
    return TRUE;
}

HWND WaitForAlert(DWORD timeoutMs)
{
    return WaitForWindow(CollectAlert, timeoutMs, 20);
}

struct Places {
    HWND media, timeline;
    POINT replace, search, done, ok, cancel;
};

class MediaRelinkRun : public EditorRunTest {
protected:
    void SetUp() override
    {
        EditorRunTest::SetUp();
        mediatest::LE targa = mediatest::TargaHeaderBytes(2, 2, 2, 24);
        for (int i = 0; i < 4; ++i)
            targa.U8(10 * i).U8(20).U8(30);
        present = scratch.Write("present.tga", targa.bytes);
        broken = scratch.Write("broken.tga", mediatest::Bytes{1, 2, 3});
        lost = scratch.PathOf("gone\\lost.tga");
        savedLister = SetSearchRootLister(WindowsFolderRoot);
    }
    void TearDown() override
    {
        SetSearchRootLister(savedLister);
        EditorRunTest::TearDown();
    }

    // One run: a missing file is put in the effect and the media files window opened for it, as
    // after opening settings whose file is missing; then the script plays the user.
    int16_t Run(std::function<void(const Places&)> script)
    {
        bool opened = false;
        std::thread player;
        std::vector<Step> steps = {[&](CZFXApp& app) {
            MediaNode* node = FirstMediaNode(app.GetRenderTree()->FindNodeByPath(NodePath()));
            ASSERT_NE(node, nullptr);
            ++EditorAlertSuppression;
            node->SetMedia(new FileBasedMedia(*app.GetContext(), FileSpec(lost.c_str()), BaseMedia::kStillPicture));
            --EditorAlertSuppression;
            app.CheckMissingMedia();
            CMediaWindow* media = nullptr;
            for (HWND h = GetTopWindow(nullptr); h != nullptr && media == nullptr; h = GetNextWindow(h, GW_HWNDNEXT))
                media = dynamic_cast<CMediaWindow*>(LWindow::FetchWindowObject(h));
            ASSERT_NE(media, nullptr);
            opened = true;
            LWindow* timeline = app.GetTimelineWindow();
            const Places at = {media->GetNativeWindow(), timeline->GetNativeWindow(), CentreOf(media, 'Rplc'),
                               CentreOf(media, 'Srch'), CentreOf(media, 'Done'), CentreOf(timeline, 'OK  '),
                               CentreOf(timeline, 'Cncl')};
            player = std::thread([script, at] { script(at); });
        }};
        // The script ends the run itself; these only give it time.
        steps.resize(400, [](CZFXApp&) {});
        const int16_t result = RunSetup(steps);
        if (player.joinable())
            player.join();
        EXPECT_TRUE(opened);
        return result;
    }

    mediatest::ScratchDir scratch;
    std::string present, broken, lost;
    SearchRootLister savedLister = nullptr;
};

}  // namespace

// The user picks a file that cannot be read and does not see the alert that says so: the alert
// stands in front of the media files window and holds it and the editor's other windows, so that
// Done, Ctrl+S and the timeline's OK or Cancel do nothing under it; once it is answered, OK or
// Cancel on the timeline end the run.
TEST_F(MediaRelinkRun, AnUnreadableChoiceIsToldInFrontOfItsWindowAndTheRunStillEnds)
{
    for (PaneIDT button : {PaneIDT('OK  '), PaneIDT('Cncl')}) {
        SCOPED_TRACE(button == 'OK  ' ? "OK" : "Cancel");
        bool ownedByMedia = false;
        bool mediaHeld = false, timelineHeld = false, alertStayed = false, alertGone = false;
        const int16_t result = Run([&](const Places& at) {
            SystemClick(at.media, at.replace);
            HWND dialog = WaitForFileDialog(10000);
            if (dialog == nullptr)
                return;
            TypeAndPressOk(dialog, broken);
            HWND alert = WaitForAlert(5000);
            if (alert == nullptr)
                return;
            ownedByMedia = GetWindow(alert, GW_OWNER) == at.media;
            mediaHeld = !IsWindowEnabled(at.media);
            // Done and Ctrl+S, as a user who missed the alert gives them.
            SystemClick(at.media, at.done);
            SetForegroundWindow(at.timeline);
            TypeKeys({VK_CONTROL}, 'S');
            Sleep(300);
            timelineHeld = !IsWindowEnabled(at.timeline);
            SystemClick(at.timeline, button == 'OK  ' ? at.ok : at.cancel);
            Sleep(300);
            alertStayed = IsWindow(alert) != FALSE;
            PostMessageA(alert, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(alert, IDOK)));
            alertGone = WaitUntilGone(alert, 5000);
            SystemClick(at.timeline, button == 'OK  ' ? at.ok : at.cancel);
        });
        EXPECT_FALSE(sTimedOut);
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(ownedByMedia);
        EXPECT_TRUE(mediaHeld);
        EXPECT_TRUE(timelineHeld);
        EXPECT_TRUE(alertStayed);
        EXPECT_TRUE(alertGone);
        EXPECT_TRUE(IsWindowEnabled(parent));
        EnableWindow(parent, TRUE);
    }
}

// The whole relinking: Replace by an unreadable file (the alert answered), Search and Cancel,
// Replace by a good file, Done; then Ctrl+S opens the save dialog (the keyboard is the timeline's,
// not the gone media window's), and each way out ends the run: Cancel keeps the host's word, OK
// and File > Exit > Yes (Ctrl+Q, the question answered) hand the relinked effect to the host. The
// search box's going can leave the timeline stacked above the active media window: the second
// click on Replace still opens the file dialog.
TEST_F(MediaRelinkRun, AfterRelinkingCtrlSSavesAndEveryWayOutEndsTheRun)
{
    enum Way { kOk, kCancel, kExitYes };
    const struct {
        const char* name;
        Way way;
        int16_t result;
    } cases[] = {
        // Cancel first: it leaves the host the word it had, which a saving run changes.
        {"Cancel", kCancel, 1},
        {"OK", kOk, 0},
        {"File > Exit > Yes", kExitYes, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct Seen {
            bool alerted = false, searched = false, cancelled = false, replaced = false, closed = false;
            bool saveDialog = false, question = true;
        } seen;
        const Way way = c.way;
        const int16_t result = Run([&seen, way, this](const Places& at) {
            SystemClick(at.media, at.replace);
            HWND dialog = WaitForFileDialog(10000);
            if (dialog == nullptr)
                return;
            TypeAndPressOk(dialog, broken);
            HWND alert = WaitForAlert(5000);
            seen.alerted = alert != nullptr;
            if (alert != nullptr) {
                Press(alert, IDOK);
                WaitUntilGone(alert, 5000);
            }
            Sleep(200);
            SystemClick(at.media, at.search);
            HWND box = WaitForSearchBox(10000);
            seen.searched = box != nullptr;
            if (box != nullptr) {
                HWND cancel = GetDlgItem(box, IDCANCEL);
                RECT r = {};
                GetClientRect(cancel, &r);
                PostClickAt(cancel, POINT{r.right / 2, r.bottom / 2});
                seen.cancelled = WaitUntilGone(box, 10000);
            }
            Sleep(200);
            SystemClick(at.media, at.replace);
            dialog = WaitForFileDialog(10000);
            if (dialog == nullptr)
                return;
            TypeAndPressOk(dialog, present);
            WaitUntilGone(dialog, 5000);
            Sleep(200);
            seen.replaced = true;
            SystemClick(at.media, at.done);
            seen.closed = WaitUntilGone(at.media, 5000);
            SetForegroundWindow(at.timeline);
            Sleep(200);
            TypeKeys({VK_CONTROL}, 'S');
            dialog = WaitForFileDialog(5000);
            seen.saveDialog = dialog != nullptr;
            if (dialog != nullptr) {
                Press(dialog, IDCANCEL);
                WaitUntilGone(dialog, 5000);
            }
            Sleep(200);
            if (way == kExitYes) {
                TypeKeys({VK_CONTROL}, 'Q');
                HWND question = WaitForAlert(5000);
                seen.question = question != nullptr;
                if (question != nullptr)
                    Press(question, IDYES);
            } else {
                SystemClick(at.timeline, way == kOk ? at.ok : at.cancel);
            }
        });
        EXPECT_TRUE(seen.alerted);
        EXPECT_TRUE(seen.searched);
        EXPECT_TRUE(seen.cancelled);
        EXPECT_TRUE(seen.replaced);
        EXPECT_TRUE(seen.closed);
        EXPECT_TRUE(seen.saveDialog);
        EXPECT_TRUE(seen.question);
        EXPECT_FALSE(sTimedOut);
        // The relinked file counts as a change.
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(IsWindowEnabled(parent));
        EnableWindow(parent, TRUE);
    }
}
