/*
 * Polls the top-level windows of one thread from a second thread, and once they hold still posts
 * WM_QUIT to the first. Each poll gathers a sorted window list, compares it and its rectangles
 * with the previous poll's, and so counts how long nothing has changed. Pictures go from a screen
 * copy into a pixel vector and from there, row by row, to the BMP writer. The two threads share
 * the stop and quit flags, which are atomic, and the picture list, which a mutex guards. The
 * static helpers use none of this state and work without a watcher.
 */
#include "testhosts/premiere/EditorWindowWatcher.h"

#include "testhosts/premiere/BmpWriter.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// The limits below count polls of this length: 20 are about one second, 400 about 20 seconds and
// 100 about five.
const DWORD kPollMs = 50;
// The editor's windows count as drawn once nothing moved or waited for paint for this long.
const int kSettledPolls = 20;
// The editor is pictured and quit after this long at the latest, settled or not.
const int kMostPolls = 400;
// A quit a modal loop took is posted again after this many polls with the editor still shown.
const int kRepostPolls = 100;

struct Found {
    std::vector<HWND>* windows;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM parameter)
{
    auto* found = reinterpret_cast<Found*>(parameter);
    if (!IsWindowVisible(window))
        return TRUE;
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    // Message boxes are the box watcher's to answer.
    if (std::strcmp(className, "#32770") != 0)
        found->windows->push_back(window);
    // TRUE keeps the enumeration going, so skipped windows do not end it.
    return TRUE;
}

struct Shot {
    const uint32_t* pixels;
    int32_t width;
};

// Row callback for WriteBmpFile. Widening to size_t before multiplying keeps the offset from
// overflowing 32 bits; at width 1920, row 2 starts at pixel 3840.
const uint32_t* ShotRow(const void* shot, int32_t y)
{
    const Shot* s = static_cast<const Shot*>(shot);
    return s->pixels + size_t(y) * size_t(s->width);
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

EditorWindowWatcher::EditorWindowWatcher(DWORD hostThread, const std::string& pictureStem)
    : mHostThread(hostThread), mPictureStem(pictureStem)
{
    // Started in the body, once the other members are initialised, because Watch reads them at
    // once.
    mThread = std::thread([this] {
        try {
            Watch();
        } catch (...) {
            // Nothing may leave the thread; the set-up call then waits for a person.
        }
    });
}

EditorWindowWatcher::~EditorWindowWatcher()
{
    mStop = true;
    // The join must come before the queue is emptied, or Watch could still post a quit afterwards.
    if (mThread.joinable())
        mThread.join();
    // PeekMessage sees only the calling thread's queue, hence the thread check. The loop allows
    // for several quits, as Watch may have posted more than one.
    if (mQuitPosted && GetCurrentThreadId() == mHostThread) {
        MSG quit;
        while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
}

std::vector<std::string> EditorWindowWatcher::Pictures() const
{
    std::lock_guard<std::mutex> hold(mLock);
    return mPictures;
}

std::string EditorWindowWatcher::FileNamePart(const std::string& title)
{
    std::string part;
    // A gap is only remembered here and written before the next letter or digit, so none can lead
    // or trail: "Scale X %" gives "scale-x".
    bool gap = false;
    for (char c : title) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        const bool capital = c >= 'A' && c <= 'Z';
        if (letter || capital) {
            if (gap && !part.empty())
                part += '-';
            part += capital ? char(c - 'A' + 'a') : c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return part.empty() ? std::string("window") : part;
}

std::vector<HWND> EditorWindowWatcher::EditorWindowsOf(DWORD hostThread)
{
    std::vector<HWND> windows;
    Found found = {&windows};
    EnumThreadWindows(hostThread, CollectWindow, reinterpret_cast<LPARAM>(&found));
    // Top to bottom, then left to right, so that a run names its pictures the same way each time.
    std::sort(windows.begin(), windows.end(), [](HWND a, HWND b) {
        RECT ra = {}, rb = {};
        GetWindowRect(a, &ra);
        GetWindowRect(b, &rb);
        return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
    });
    return windows;
}

void EditorWindowWatcher::Watch()
{
    std::vector<HWND> last;
    std::vector<RECT> lastRects;
    int shown = 0, settled = 0, sinceQuit = 0;
    // An empty stem counts as already pictured, which skips the saving and shortens the settling
    // wait to 3 polls.
    bool pictured = mPictureStem.empty();
    while (!mStop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        const std::vector<HWND> windows = EditorWindows();
        if (windows.empty()) {
            shown = settled = 0;
            continue;
        }
        ++shown;
        if (mQuitPosted) {
            // Counts only polls with windows showing.
            if (++sinceQuit >= kRepostPolls) {
                PostThreadMessageA(mHostThread, WM_QUIT, 0, 0);
                sinceQuit = 0;
            }
            continue;
        }
        std::vector<RECT> rects;
        bool painting = false;
        for (HWND window : windows) {
            RECT r = {};
            GetWindowRect(window, &r);
            rects.push_back(r);
            // With a null rectangle and FALSE this only asks whether a repaint is pending and
            // erases nothing.
            painting = painting || GetUpdateRect(window, nullptr, FALSE);
        }
        // Equal lists have equal lengths, so lastRects[i] exists whenever the loop below reads it.
        bool same = windows == last;
        for (size_t i = 0; same && i < rects.size(); ++i)
            same = SameRect(rects[i], lastRects[i]);
        // The first poll that finds windows differs from the empty list and gives 0, so a count of
        // 3 is reached on the fourth poll at the earliest.
        settled = same && !painting ? settled + 1 : 0;
        last = windows;
        lastRects = rects;
        // Without pictures a short pause lets the editor reach its loop before the quit comes.
        if (settled < (pictured ? 3 : kSettledPolls) && shown < kMostPolls)
            continue;
        if (!pictured) {
            // Saved before the quit is posted, while the windows still show, and outside the lock
            // so that Pictures() need not wait for the disk.
            std::vector<std::string> written = SaveWindowPictures(mPictureStem, windows);
            std::lock_guard<std::mutex> hold(mLock);
            mPictures = written;
            pictured = true;
        }
        // A failed post leaves the flag false, so a later poll tries again.
        mQuitPosted = PostThreadMessageA(mHostThread, WM_QUIT, 0, 0) != 0;
    }
}

std::vector<std::string> EditorWindowWatcher::SaveWindowPictures(const std::string& stem,
                                                                  const std::vector<HWND>& windows)
{
    // These metrics cover the primary monitor only; a window wholly outside it gets no picture,
    // and one partly outside is clipped.
    const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    std::vector<std::string> written;
    const std::string screenPath = stem + "-screen.bmp";
    if (SaveScreenArea(screen, screenPath))
        written.push_back(screenPath);
    std::vector<std::string> names;
    for (HWND window : windows) {
        char title[256] = {};
        GetWindowTextA(window, title, sizeof title);
        std::string name = FileNamePart(title);
        // Repeated titles are numbered from 2: three windows titled "Preview" become preview,
        // preview-2 and preview-3.
        const std::string base = name;
        for (int n = 2; std::find(names.begin(), names.end(), name) != names.end(); ++n)
            name = base + "-" + std::to_string(n);
        names.push_back(name);
        RECT r = {};
        GetWindowRect(window, &r);
        RECT area = {};
        if (!IntersectRect(&area, &r, &screen))
            continue;
        const std::string path = stem + "-" + name + ".bmp";
        if (SaveScreenArea(area, path))
            written.push_back(path);
    }
    return written;
}

bool EditorWindowWatcher::CaptureScreenArea(const RECT& area, std::vector<uint32_t>& pixels)
{
    const int32_t width = area.right - area.left, height = area.bottom - area.top;
    // Cleared first, so that a failure leaves no old pixels behind.
    pixels.clear();
    if (width <= 0 || height <= 0)
        return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    // Each handle is made only if the one before it succeeded; the null checks at the end release
    // whatever was made.
    HDC memory = screen != nullptr ? CreateCompatibleDC(screen) : nullptr;
    void* bits = nullptr;
    HBITMAP picture = memory != nullptr ? CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    bool ok = false;
    if (picture != nullptr && bits != nullptr) {
        HGDIOBJ before = SelectObject(memory, picture);
        ok = BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY | CAPTUREBLT) != 0;
        // GDI may batch its drawing, so it is flushed before the bits are read directly.
        GdiFlush();
        // The bitmap must be out of the device context before DeleteObject can delete it.
        SelectObject(memory, before);
        if (ok) {
            const uint32_t* p = static_cast<const uint32_t*>(bits);
            // The bits belong to the bitmap, so they are copied before it is deleted; 32-bit rows
            // have no padding, so one block covers them all.
            pixels.assign(p, p + size_t(width) * size_t(height));
            for (uint32_t& pixel : pixels)
                pixel &= 0xFFFFFFu;
        }
    }
    if (picture != nullptr)
        DeleteObject(picture);
    if (memory != nullptr)
        DeleteDC(memory);
    if (screen != nullptr)
        ReleaseDC(nullptr, screen);
    return ok;
}

bool EditorWindowWatcher::SaveScreenArea(const RECT& area, const std::string& path)
{
    std::vector<uint32_t> pixels;
    if (!CaptureScreenArea(area, pixels))
        return false;
    // Borrows the vector's memory, so pixels must outlive the write.
    const Shot shot = {pixels.data(), area.right - area.left};
    return WriteBmpFile(path, area.right - area.left, area.bottom - area.top, ShotRow, &shot);
}
