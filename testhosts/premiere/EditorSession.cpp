#include "testhosts/premiere/EditorSession.h"

#include "testhosts/premiere/EditorWindowWatcher.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

const DWORD kPollMs = 50;
// The windows count as settled once nothing moved or waited for paint for this long.
const int kSettledPolls = 8;
// A step waits this long at most for the windows to settle or show.
const int kMostPolls = 400;
// The timeline window's New KeyFrame menu command.
const WORD kNewKeyFrameCommand = 1020;
// Places in the timeline's client area: the first track row's middle, the ruler, a row of the track table
// below it, a row of the mini timeline's view box above its strip, where the track side starts,
// and the zoom buttons' middles from the right edge.
const int kFirstRowMiddle = 81;
const int kRulerRow = 60;
const int kEmptyTableRow = 160;
const int kViewBoxRow = 3;
const int kTrackSideLeft = 256;
const int kZoomFromRight = 10;
const int kZoomOutMiddle = 47;
const int kZoomInMiddle = 62;
// The triangles of Track 1, its Transformations, their Position page and its Scale X % row, one
// under another as each opens; the Scale X % curve is drawn below them, between these rows.
const POINT kCurveRowTriangles[] = {{13, 81}, {25, 120}, {37, 140}, {49, 161}};
const int kCurveTop = 170;
const int kCurveBottom = 272;
// The Edit menu's Undo.
const WORD kUndoCommand = 11;
// The plug-in page's first row, a pop-up option, in the control window's client area: below the
// 35-pixel tabs, 3 pixels into its row; its menu box starts 70 pixels into the 170-pixel view
// that sits 12 pixels in.
const POINT kFirstRowPopup = {12 + 70 + 50, 35 + 3 + 11};
const UINT kGetMenuHandle = 0x01E1;  // MN_GETHMENU

struct Found {
    std::vector<HWND>* windows;
};

BOOL CALLBACK CollectEditField(HWND window, LPARAM parameter)
{
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    if (lstrcmpiA(className, "EDIT") == 0)
        reinterpret_cast<Found*>(parameter)->windows->push_back(window);
    return TRUE;
}

bool TitleStartsWith(HWND window, const char* prefix)
{
    char title[256] = {};
    GetWindowTextA(window, title, sizeof title);
    return std::strncmp(title, prefix, std::strlen(prefix)) == 0;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The client rectangle of `child` in its parent's client coordinates.
RECT ChildRect(HWND child)
{
    RECT r = {};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

EditorSession::EditorSession(DWORD hostThread, const std::string& pictureStem, int32_t frame,
                             const std::string& scaleText, Kind kind)
    : mHostThread(hostThread), mPictureStem(pictureStem), mFrame(frame), mScaleText(scaleText), mKind(kind)
{
    mThread = std::thread([this] {
        try {
            Play();
        } catch (...) {
            // Nothing may leave the thread; the editor is ended unsaved.
            if (!mQuitPosted)
                mQuitPosted = PostThreadMessageA(mHostThread, WM_QUIT, 0, 0) != 0;
        }
        mDone = true;
    });
}

void EditorSession::Finish()
{
    // The last step notes the editor gone a poll after the call has returned.
    for (int poll = 0; poll < 40 && !mDone; ++poll)
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    mStop = true;
    if (mThread.joinable())
        mThread.join();
}

EditorSession::~EditorSession()
{
    Finish();
    if (mQuitPosted && GetCurrentThreadId() == mHostThread) {
        MSG quit;
        while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
}

std::vector<std::string> EditorSession::Steps() const
{
    std::lock_guard<std::mutex> hold(mLock);
    return mSteps;
}

std::vector<std::string> EditorSession::Pictures() const
{
    std::lock_guard<std::mutex> hold(mLock);
    return mPictures;
}

void EditorSession::Record(const std::string& step)
{
    std::lock_guard<std::mutex> hold(mLock);
    mSteps.push_back(step);
}

std::vector<HWND> EditorSession::EditorWindows() const
{
    return EditorWindowWatcher::EditorWindowsOf(mHostThread);
}

bool EditorSession::Sleep(DWORD ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return !mStop;
}

bool EditorSession::FindWindows()
{
    for (int poll = 0; poll < kMostPolls && Sleep(kPollMs); ++poll) {
        Windows found;
        int64_t largest = 0;
        for (HWND window : EditorWindows()) {
            if (TitleStartsWith(window, "Controls")) {
                found.controls = window;
            } else if (TitleStartsWith(window, "Composite")) {
                found.preview = window;
            } else {
                // The timeline is titled after the effect; it is the largest of the others.
                RECT r = {};
                GetWindowRect(window, &r);
                const int64_t area = int64_t(r.right - r.left) * int64_t(r.bottom - r.top);
                if (area > largest) {
                    largest = area;
                    found.timeline = window;
                }
            }
        }
        if (found.timeline != nullptr && found.controls != nullptr && found.preview != nullptr) {
            mWindows = found;
            return true;
        }
    }
    // What was shown instead, for the report.
    for (HWND window : EditorWindows()) {
        char title[256] = {};
        GetWindowTextA(window, title, sizeof title);
        Record(std::string("shown \"") + title + "\"");
    }
    return false;
}

bool EditorSession::WaitSettled()
{
    std::vector<HWND> last;
    std::vector<RECT> lastRects;
    int settled = 0;
    for (int poll = 0; poll < kMostPolls && Sleep(kPollMs); ++poll) {
        if (!IsWindow(mWindows.timeline))
            return false;
        const std::vector<HWND> windows = EditorWindows();
        std::vector<RECT> rects;
        bool painting = false;
        for (HWND window : windows) {
            RECT r = {};
            GetWindowRect(window, &r);
            rects.push_back(r);
            painting = painting || GetUpdateRect(window, nullptr, FALSE);
        }
        bool same = windows == last;
        for (size_t i = 0; same && i < rects.size(); ++i)
            same = SameRect(rects[i], lastRects[i]);
        settled = same && !painting ? settled + 1 : 0;
        last = windows;
        lastRects = rects;
        if (settled >= kSettledPolls)
            return true;
    }
    return false;
}

void EditorSession::Click(HWND window, POINT client)
{
    POINT screen = client;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    const LPARAM at = MAKELPARAM(client.x, client.y);
    PostMessageA(window, WM_MOUSEMOVE, 0, at);
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    // The button is held a moment, as a hand holds it, for controls that follow the press.
    Sleep(100);
    SetCursorPos(screen.x, screen.y);
    PostMessageA(window, WM_LBUTTONUP, 0, at);
}

void EditorSession::Drag(HWND window, POINT from, POINT to)
{
    POINT screen = from;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(from.x, from.y));
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    Sleep(100);
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        const POINT at = {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
        POINT s = at;
        ClientToScreen(window, &s);
        SetCursorPos(s.x, s.y);
        PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        Sleep(40);
    }
    POINT end = to;
    ClientToScreen(window, &end);
    SetCursorPos(end.x, end.y);
    PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
}

EditorSession::Grab EditorSession::GrabTimeline() const
{
    Grab grab;
    RECT client = {};
    GetClientRect(mWindows.timeline, &client);
    POINT origin = {0, 0};
    ClientToScreen(mWindows.timeline, &origin);
    const RECT area = {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    if (EditorWindowWatcher::CaptureScreenArea(area, grab.pixels)) {
        grab.width = client.right;
        grab.height = client.bottom;
    }
    return grab;
}

int EditorSession::CurrentTimeColumn() const
{
    // Below the effect's one track row: the line is white, then (0x28, 0x21, 0x28).
    const Grab grab = GrabTimeline();
    const int y = kEmptyTableRow;
    for (int x = 0; x + 1 < grab.width; ++x)
        if (grab.At(x, y) == 0xFFFFFFu && grab.At(x + 1, y) == 0x282128u)
            return x;
    return -1;
}

bool EditorSession::CurveRun(int column, int& top, int& bottom) const
{
    // The point is drawn with a black outline: the first and last black pixel down the column.
    const Grab grab = GrabTimeline();
    top = bottom = -1;
    for (int y = kCurveTop; y < kCurveBottom; ++y)
        if (grab.At(column, y) == 0u) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    return top >= 0;
}

int EditorSession::CurveLineRow(int column) const
{
    int top = -1, bottom = -1;
    return CurveRun(column, top, bottom) ? top : -1;
}

bool EditorSession::ViewBox(int& left, int& right) const
{
    // The box is painted in (0xC5, 0xC5, 0xC5) above and below the strip, from the track side on.
    const Grab grab = GrabTimeline();
    left = right = -1;
    for (int x = kTrackSideLeft; x < grab.width; ++x) {
        if (grab.At(x, kViewBoxRow) == 0xC5C5C5u) {
            if (left < 0)
                left = x;
            right = x;
        }
    }
    return left >= 0;
}

void EditorSession::PressKey(HWND window, WPARAM key)
{
    const UINT scan = MapVirtualKeyA(UINT(key), 0);
    PostMessageA(window, WM_KEYDOWN, key, LPARAM(1 | scan << 16));
    PostMessageA(window, WM_KEYUP, key, LPARAM(1 | scan << 16 | 0xC0000000u));
}

HWND EditorSession::ScaleXField() const
{
    std::vector<HWND> fields;
    Found found = {&fields};
    EnumChildWindows(mWindows.controls, CollectEditField, reinterpret_cast<LPARAM>(&found));
    HWND best = nullptr;
    RECT bestRect = {};
    for (HWND field : fields) {
        const RECT r = ChildRect(field);
        if (best == nullptr || r.top < bestRect.top || (r.top == bestRect.top && r.left < bestRect.left)) {
            best = field;
            bestRect = r;
        }
    }
    return best;
}

void EditorSession::Picture(int index, const char* step)
{
    if (mPictureStem.empty())
        return;
    std::vector<HWND> windows = {mWindows.controls, mWindows.preview, mWindows.timeline};
    const std::vector<std::string> written = EditorWindowWatcher::SaveWindowPictures(
        mPictureStem + "-" + std::to_string(index) + "-" + step, windows);
    std::lock_guard<std::mutex> hold(mLock);
    mPictures.insert(mPictures.end(), written.begin(), written.end());
}

bool EditorSession::TakeStep(const char* name)
{
    const std::string step = name;
    if (step == "open")
        return FindWindows() && WaitSettled();
    if (step == "select") {
        // The name table's first row: rows of 20 below the time fields.
        Click(mWindows.timeline, POINT{100, 80});
        return WaitSettled();
    }
    if (step == "frame") {
        for (int32_t i = 0; i < mFrame; ++i)
            PressKey(mWindows.timeline, VK_RIGHT);
        return WaitSettled();
    }
    if (step == "keyframe") {
        PostMessageA(mWindows.timeline, WM_COMMAND, MAKEWPARAM(kNewKeyFrameCommand, 0), 0);
        return WaitSettled();
    }
    if (step == "scale") {
        HWND field = ScaleXField();
        if (field == nullptr)
            return false;
        const RECT r = ChildRect(field);
        // The field's own control shows once the field has become the target; a click is tried
        // again should the first be lost.
        for (int click = 0; click < 3 && !IsWindowVisible(field); ++click) {
            Click(mWindows.controls, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            for (int poll = 0; poll < kMostPolls / 4 && !IsWindowVisible(field) && Sleep(kPollMs); ++poll) {
            }
        }
        if (!IsWindowVisible(field))
            return false;
        // All of the old text selected, as a drag across it does, then typed over.
        PostMessageA(field, EM_SETSEL, 0, -1);
        for (char c : mScaleText)
            PostMessageA(field, WM_CHAR, WPARAM(uint8_t(c)), 1);
        PostMessageA(field, WM_CHAR, WPARAM('\r'), 1);
        return WaitSettled();
    }
    if (step == "kfclick") {
        // The mark sits where the line is at the keyframe's frame. A click on the ruler further
        // left moves the time away (and makes the timeline the keyboard's target), and a Right
        // arrow then measures a frame.
        mMarkColumn = CurrentTimeColumn();
        if (mMarkColumn < 0)
            return false;
        Click(mWindows.timeline, POINT{mMarkColumn - 60, kRulerRow});
        if (!WaitSettled())
            return false;
        const int away = CurrentTimeColumn();
        PressKey(mWindows.timeline, VK_RIGHT);
        if (!WaitSettled())
            return false;
        mFrameWidth = CurrentTimeColumn() - away;
        if (away < 0 || away >= mMarkColumn || mFrameWidth <= 0)
            return false;
        Click(mWindows.timeline, POINT{mMarkColumn, kFirstRowMiddle});
        return WaitSettled() && std::abs(CurrentTimeColumn() - mMarkColumn) <= 1;
    }
    if (step == "kfdrag") {
        if (mMarkColumn < 0 || mFrameWidth <= 0)
            return false;
        const int target = mMarkColumn + 5 * mFrameWidth;
        Drag(mWindows.timeline, POINT{mMarkColumn, kFirstRowMiddle}, POINT{target, kFirstRowMiddle});
        if (!WaitSettled())
            return false;
        // Away and back by a click on the mark: the time snaps to where the mark now is.
        PressKey(mWindows.timeline, VK_LEFT);
        PressKey(mWindows.timeline, VK_LEFT);
        if (!WaitSettled())
            return false;
        Click(mWindows.timeline, POINT{target, kFirstRowMiddle});
        return WaitSettled() && std::abs(CurrentTimeColumn() - target) <= 1;
    }
    if (step == "zoomin" || step == "zoomout") {
        int left = 0, right = 0;
        if (!ViewBox(left, right))
            return false;
        RECT client = {};
        GetClientRect(mWindows.timeline, &client);
        const bool in = step == "zoomin";
        Click(mWindows.timeline, POINT{client.right - kZoomFromRight, in ? kZoomInMiddle : kZoomOutMiddle});
        int newLeft = 0, newRight = 0;
        if (!WaitSettled() || !ViewBox(newLeft, newRight))
            return false;
        return in ? newRight - newLeft < right - left : newRight - newLeft > right - left;
    }
    if (step == "boxright" || step == "boxleft") {
        int left = 0, right = 0;
        if (!ViewBox(left, right) || right - left < 20)
            return false;
        const int move = step == "boxright" ? 120 : -120;
        const int y = kViewBoxRow + 4;
        Drag(mWindows.timeline, POINT{(left + right) / 2, y}, POINT{(left + right) / 2 + move, y});
        int newLeft = 0, newRight = 0;
        if (!WaitSettled() || !ViewBox(newLeft, newRight))
            return false;
        // The box follows the mouse, give or take the frames it snaps to.
        return std::abs((newLeft - left) - move) <= 8;
    }
    if (step == "curve") {
        // Track 1, its Transformations, their Position page and its Scale X % row opened in turn
        // by their triangles: the row's curve shows under it.
        for (const POINT triangle : kCurveRowTriangles) {
            Click(mWindows.timeline, triangle);
            if (!WaitSettled())
                return false;
        }
        // The moved keyframe's point on the curve, found down a column of its outline beside the
        // current-time line that runs through its middle; then dragged up.
        int top = -1, bottom = -1;
        if (!CurveRun(DraggedColumn() + 2, top, bottom))
            return false;
        mCurveBefore = CurveLineRow(DraggedColumn() - 4);
        const int middle = (top + bottom) / 2;
        Drag(mWindows.timeline, POINT{DraggedColumn(), middle}, POINT{DraggedColumn(), middle - 30});
        if (!WaitSettled())
            return false;
        const int after = CurveLineRow(DraggedColumn() - 4);
        return mCurveBefore >= 0 && after >= 0 && after < mCurveBefore - 10;
    }
    if (step == "curveundo") {
        PostMessageA(mWindows.timeline, WM_COMMAND, MAKEWPARAM(kUndoCommand, 0), 0);
        return WaitSettled() && CurveLineRow(DraggedColumn() - 4) == mCurveBefore;
    }
    if (step == "popup") {
        // The press alone opens the menu; the click in it comes next.
        POINT screen = kFirstRowPopup;
        ClientToScreen(mWindows.controls, &screen);
        SetCursorPos(screen.x, screen.y);
        const LPARAM at = MAKELPARAM(kFirstRowPopup.x, kFirstRowPopup.y);
        PostMessageA(mWindows.controls, WM_MOUSEMOVE, 0, at);
        PostMessageA(mWindows.controls, WM_LBUTTONDOWN, MK_LBUTTON, at);
        return WaitForMenu(true) != nullptr && Sleep(300);
    }
    if (step == "choose") {
        HWND menu = WaitForMenu(true);
        HMENU items = menu != nullptr ? reinterpret_cast<HMENU>(SendMessageA(menu, kGetMenuHandle, 0, 0)) : nullptr;
        RECT r = {};
        if (items == nullptr || !GetMenuItemRect(nullptr, items, 2, &r))
            return false;
        // The menu's loop takes a mouse message's place from its lParam, in screen coordinates.
        const POINT screen = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        const LPARAM at = MAKELPARAM(screen.x, screen.y);
        SetCursorPos(screen.x, screen.y);
        PostMessageA(menu, WM_MOUSEMOVE, 0, at);
        PostMessageA(menu, WM_LBUTTONDOWN, MK_LBUTTON, at);
        Sleep(100);
        PostMessageA(menu, WM_LBUTTONUP, 0, at);
        if (WaitForMenu(false) != nullptr)
            return false;
        // The press that opened the menu ends where it began.
        PostMessageA(mWindows.controls, WM_LBUTTONUP, 0, MAKELPARAM(kFirstRowPopup.x, kFirstRowPopup.y));
        return WaitSettled();
    }
    if (step == "ok") {
        RECT client = {};
        GetClientRect(mWindows.timeline, &client);
        // The OK button keeps its place from the window's lower right corner. The click alone must
        // end the editor; an editor that stays fails the step, and the quit that follows ends it
        // unsaved.
        Click(mWindows.timeline, POINT{client.right - 41, client.bottom - 10});
        return WaitGone(kMostPolls);
    }
    return false;
}

bool EditorSession::WaitGone(int polls)
{
    for (int poll = 0; poll < polls && Sleep(kPollMs); ++poll)
        if (!IsWindow(mWindows.timeline) || !IsWindowVisible(mWindows.timeline))
            return true;
    return false;
}

HWND EditorSession::WaitForMenu(bool open)
{
    for (int poll = 0; poll < kMostPolls / 4 && Sleep(kPollMs); ++poll) {
        HWND menu = FindWindowA("#32768", nullptr);
        const bool shown = menu != nullptr && IsWindowVisible(menu);
        if (shown == open)
            return shown ? menu : nullptr;
    }
    HWND menu = FindWindowA("#32768", nullptr);
    return menu != nullptr && IsWindowVisible(menu) ? menu : nullptr;
}

void EditorSession::Play()
{
    const std::vector<const char*> shapeSteps = {"open",    "select",  "frame",  "keyframe", "scale",
                                                 "kfclick", "kfdrag",  "boxright", "boxleft", "zoomout",
                                                 "zoomin",  "curve",   "curveundo", "ok"};
    const std::vector<const char*> hostedSteps = {"open", "select", "popup", "choose", "ok"};
    int index = 0;
    for (const char* step : mKind == kHostedPage ? hostedSteps : shapeSteps) {
        if (!TakeStep(step)) {
            Record(std::string("failed:") + step);
            if (!mStop)
                mQuitPosted = PostThreadMessageA(mHostThread, WM_QUIT, 0, 0) != 0;
            return;
        }
        Record(step);
        if (std::strcmp(step, "ok") != 0)
            Picture(++index, step);
    }
}
