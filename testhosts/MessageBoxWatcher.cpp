// Polling message-box closer for tests.
#include "testhosts/MessageBoxWatcher.h"
#include <algorithm>

namespace {

// For a window of this process the text is fetched by a message to its thread, so the call can
// wait until that thread handles messages.
std::string WindowText(HWND w)
{
    int n = GetWindowTextLengthA(w);
    if (n <= 0)
        return std::string();
    std::string s(size_t(n) + 1, '\0');
    int got = GetWindowTextA(w, &s[0], n + 1);
    // The reported length may exceed the real one; this cuts the string to what was copied and
    // drops the terminator.
    s.resize(size_t(got > 0 ? got : 0));
    return s;
}

std::string ClassOf(HWND w)
{
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    return name;
}

BOOL CALLBACK CollectTopLevel(HWND w, LPARAM param)
{
    auto* found = reinterpret_cast<std::vector<HWND>*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(w) && ClassOf(w) == "#32770")
        found->push_back(w);
    return TRUE;
}

// Returning FALSE ends the enumeration at the first hit; statics without text, such as icons, are
// passed over.
BOOL CALLBACK FindStaticText(HWND w, LPARAM param)
{
    auto* text = reinterpret_cast<std::string*>(param);
    if (ClassOf(w) == "Static" || ClassOf(w) == "STATIC") {
        std::string t = WindowText(w);
        if (!t.empty()) {
            *text = t;
            return FALSE;
        }
    }
    return TRUE;
}

// The message text lives in the static control 0xFFFF; other dialogs: the first static with text.
std::string BoxText(HWND box)
{
    HWND item = GetDlgItem(box, 0xFFFF);
    if (item != nullptr)
        return WindowText(item);
    std::string text;
    EnumChildWindows(box, FindStaticText, reinterpret_cast<LPARAM>(&text));
    return text;
}

} // namespace

MessageBoxWatcher::MessageBoxWatcher(const std::string& caption, int button, Scope scope)
    : mCaption(caption), mButton(button), mScope(scope)
{
    mThread = std::thread([this] {
        // Nothing may escape the thread's entry.
        try {
            Poll();
        } catch (...) {
        }
    });
}

// The thread uses the members, so it must end before they go. Joining waits for the current poll
// and its sleep.
MessageBoxWatcher::~MessageBoxWatcher()
{
    mStop = true;
    if (mThread.joinable())
        mThread.join();
}

void MessageBoxWatcher::Poll()
{
    while (!mStop) {
        std::vector<HWND> boxes;
        EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&boxes));
        {
            std::lock_guard<std::mutex> guard(mLock);
            // Windows can reuse a handle value, so closed boxes are forgotten to let a later box
            // with the same value be answered.
            mPressed.erase(std::remove_if(mPressed.begin(), mPressed.end(), [](HWND w) { return !IsWindow(w); }),
                           mPressed.end());
        }
        for (HWND box : boxes)
            Handle(box);
        Sleep(15);
    }
}

// The lock is let go around the window calls, which may wait for the box's thread. A box that
// fails a filter is not remembered, so it is tested again at the next poll and a changed scope can
// still admit it.
void MessageBoxWatcher::Handle(HWND box)
{
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (std::find(mPressed.begin(), mPressed.end(), box) != mPressed.end())
            return;
    }
    std::string caption = WindowText(box);
    if (!mCaption.empty() && caption != mCaption)
        return;
    if (mScope == kMessageBoxesOnly && GetDlgItem(box, 0xFFFF) == nullptr)
        return;
    std::string text = BoxText(box);
    {
        // Recorded before the press is posted: once the box closes, the showing code may read the
        // count at once. mPressed keeps a box that is slow to close from being counted twice.
        std::lock_guard<std::mutex> guard(mLock);
        mTexts.push_back(text);
        mLastCaption = caption;
        mLastOwner = GetWindow(box, GW_OWNER);
        mPressed.push_back(box);
    }
    HWND button = GetDlgItem(box, mButton);
    // Posted, not sent, so the poll does not wait for whatever the box's thread does in answer.
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(mButton, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

int MessageBoxWatcher::Count() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return int(mTexts.size());
}

std::string MessageBoxWatcher::LastText() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mTexts.empty() ? std::string() : mTexts.back();
}

std::string MessageBoxWatcher::LastCaption() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mLastCaption;
}

HWND MessageBoxWatcher::LastOwner() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mLastOwner;
}

// Returns a copy made under the lock, since the polling thread may grow the vector at any moment.
std::vector<std::string> MessageBoxWatcher::Texts() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mTexts;
}

// Counts before looking at the clock, so a timeout of 0 still checks once. The lock is free during
// the sleep, which lets the poll record boxes.
bool MessageBoxWatcher::WaitForCount(int count, DWORD timeoutMs) const
{
    DWORD start = GetTickCount();
    while (Count() < count) {
        // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32
        // ms.
        if (GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(10);
    }
    return true;
}
