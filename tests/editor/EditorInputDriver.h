// A seeded stream of user input for a whole editor run: clicks, double clicks and drags at random
// points of the editor's windows, keys and typed text sent to whatever has the keyboard focus,
// commands picked among the enabled items of the windows' menus, and every dialog answered at
// random. Each event is posted to the real windows, one per timer tick, so the framework's own
// dispatch, targets and trackers take it after the one before has been handled. The stream comes
// from the engine's own generator, so a seed gives the same events again.
#pragma once
#include "imaging/ReferenceRandom.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

class EditorInputDriver {
public:
    struct Windows {
        std::vector<HWND> editor;  // the windows events go to
        std::vector<RECT> avoid;   // client rectangles (of editor[0]) clicks stay out of
    };

    // `wideNumbers` lets typed text hold negative, huge and overlong numbers too.
    EditorInputDriver(uint32_t seed, bool wideNumbers) : mRandom(seed), mWide(wideNumbers) {}

    uint64_t Events() const { return mEvents; }
    uint64_t Dialogs() const { return mDialogs; }

    // The last events, oldest first, for a failure's report.
    std::string LastEvents() const
    {
        std::string text;
        for (const std::string& line : mLast)
            text += "  " + line + "\n";
        return text;
    }

    // One event: the answer to an open dialog when one is up, else one among the editor's windows.
    // False when there was nothing to send it to: every window disabled and no dialog up.
    bool Next(const Windows& windows)
    {
        if (HWND dialog = OpenDialog(windows)) {
            Answer(dialog);
            return true;
        }
        std::vector<HWND> shown;
        for (HWND w : windows.editor)
            if (IsWindow(w) && IsWindowVisible(w) && IsWindowEnabled(w))
                shown.push_back(w);
        if (shown.empty())
            return false;
        HWND window = shown[Below(uint32_t(shown.size()))];
        const bool first = !windows.editor.empty() && window == windows.editor[0];
        switch (Below(20)) {
        case 0: case 1: case 2: case 3: case 4: case 5:
            Click(window, Point(window, first ? &windows.avoid : nullptr), false);
            break;
        case 6: case 7:
            Click(window, Point(window, first ? &windows.avoid : nullptr), true);
            break;
        case 8: case 9: case 10:
            Drag(window, Point(window, first ? &windows.avoid : nullptr), Point(window, first ? &windows.avoid : nullptr));
            break;
        case 11: case 12: case 13: case 14:
            Key(window);
            break;
        case 15: case 16: case 17:
            Type(window);
            break;
        default:
            Command(window);
            break;
        }
        return true;
    }

private:
    uint32_t Below(uint32_t n)
    {
        // Two draws of 15 bits: the generator's draws are 0..32767.
        const uint32_t wide = uint32_t(mRandom.Next()) << 15 | uint32_t(mRandom.Next());
        return n == 0 ? 0 : wide % n;
    }

    void Note(const std::string& what)
    {
        ++mEvents;
        char line[64];
        std::snprintf(line, sizeof line, "#%llu ", static_cast<unsigned long long>(mEvents));
        mLast.push_back(line + what);
        if (mLast.size() > 24)
            mLast.pop_front();
    }

    static std::string Name(HWND window)
    {
        char title[64] = {};
        GetWindowTextA(window, title, sizeof title);
        char id[96];
        std::snprintf(id, sizeof id, "\"%s\"", title);
        return id;
    }

    POINT Point(HWND window, const std::vector<RECT>* avoid)
    {
        RECT client = {};
        GetClientRect(window, &client);
        const int w = client.right > 0 ? client.right : 1, h = client.bottom > 0 ? client.bottom : 1;
        POINT p = {LONG(Below(uint32_t(w))), LONG(Below(uint32_t(h)))};
        // Ending the run is left to the stream's end: OK and Cancel are not clicked.
        for (int tries = 0; avoid != nullptr && tries < 8; ++tries) {
            bool inside = false;
            for (const RECT& r : *avoid)
                inside = inside || PtInRect(&r, p);
            if (!inside)
                break;
            p = POINT{LONG(Below(uint32_t(w))), LONG(Below(uint32_t(h)))};
        }
        return p;
    }

    static void CursorAt(HWND window, POINT client)
    {
        POINT screen = client;
        ClientToScreen(window, &screen);
        SetCursorPos(screen.x, screen.y);
    }

    // The window under the point, as the system would deliver the press there.
    static HWND Under(HWND window, POINT& client)
    {
        HWND child = ChildWindowFromPointEx(window, client, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED);
        if (child == nullptr || child == window)
            return window;
        MapWindowPoints(window, child, &client, 1);
        return child;
    }

    void Click(HWND top, POINT at, bool twice)
    {
        char what[128];
        std::snprintf(what, sizeof what, "%s %s (%ld,%ld)", twice ? "double click" : "click", Name(top).c_str(),
                      at.x, at.y);
        Note(what);
        CursorAt(top, at);
        HWND window = Under(top, at);
        const LPARAM where = MAKELPARAM(at.x, at.y);
        PostMessageA(window, WM_MOUSEMOVE, 0, where);
        PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
        PostMessageA(window, WM_LBUTTONUP, 0, where);
        if (twice) {
            PostMessageA(window, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
            PostMessageA(window, WM_LBUTTONUP, 0, where);
        }
    }

    void Drag(HWND top, POINT from, POINT to)
    {
        char what[128];
        std::snprintf(what, sizeof what, "drag %s (%ld,%ld)-(%ld,%ld)", Name(top).c_str(), from.x, from.y, to.x,
                      to.y);
        Note(what);
        CursorAt(top, from);
        POINT start = from;
        HWND window = Under(top, start);
        PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(start.x, start.y));
        PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.x, start.y));
        const int steps = 6;
        for (int i = 1; i <= steps; ++i) {
            POINT p = {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
            if (window != top)
                MapWindowPoints(top, window, &p, 1);
            PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        }
        CursorAt(top, to);
        POINT end = to;
        if (window != top)
            MapWindowPoints(top, window, &end, 1);
        PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(end.x, end.y));
    }

    // The keyboard's window: the focus when it is one of this thread's, else the window chosen.
    static HWND KeyWindow(HWND window)
    {
        HWND focus = GetFocus();
        return focus != nullptr ? focus : window;
    }

    static void PostKey(HWND window, WPARAM key, bool extended)
    {
        const UINT scan = MapVirtualKeyA(UINT(key), 0);
        const LPARAM bits = LPARAM(1 | scan << 16 | (extended ? 1u << 24 : 0u));
        PostMessageA(window, WM_KEYDOWN, key, bits);
        PostMessageA(window, WM_KEYUP, key, LPARAM(uint32_t(bits) | 0xC0000000u));
    }

    void Key(HWND window)
    {
        static const struct {
            WPARAM key;
            bool extended;
            const char* name;
        } kKeys[] = {{VK_LEFT, true, "Left"},     {VK_RIGHT, true, "Right"},   {VK_UP, true, "Up"},
                     {VK_DOWN, true, "Down"},     {VK_RETURN, false, "Return"}, {VK_RETURN, true, "Enter"},
                     {VK_TAB, false, "Tab"},      {VK_ESCAPE, false, "Escape"}, {VK_DELETE, true, "Delete"},
                     {VK_BACK, false, "Backspace"}, {VK_SPACE, false, "Space"}, {VK_HOME, true, "Home"},
                     {VK_END, true, "End"},       {VK_PRIOR, true, "Page Up"}, {VK_NEXT, true, "Page Down"},
                     {'0', false, "0"},           {'5', false, "5"},           {VK_OEM_MINUS, false, "-"}};
        const auto& k = kKeys[Below(sizeof kKeys / sizeof kKeys[0])];
        HWND target = KeyWindow(window);
        Note(std::string("key ") + k.name + " to " + Name(target));
        PostKey(target, k.key, k.extended);
    }

    void Type(HWND window)
    {
        static const char* const kTexts[] = {"", "0", "1", "7", "25", "50", "99", "12.5", "0.5", "abc", "x", "-",
                                             ".", "1..2", " ", "5e"};
        static const char* const kWideTexts[] = {"-1", "-250", "100000", "99999999999", "1e38", "-0.0001",
                                                 "2147483648"};
        std::string text;
        const uint32_t pick = Below(20);
        if (pick == 0)
            text.assign(300, 'q');
        else if (pick == 1 && mWide)
            text.assign(300, '9');
        else if (pick < 5 && mWide)
            text = kWideTexts[Below(sizeof kWideTexts / sizeof kWideTexts[0])];
        else
            text = kTexts[Below(sizeof kTexts / sizeof kTexts[0])];
        HWND target = KeyWindow(window);
        const bool tab = Below(3) == 0;
        Note("type \"" + (text.size() > 20 ? text.substr(0, 8) + "...(" + std::to_string(text.size()) + ")" : text) +
             "\" " + (tab ? "Tab" : "Return") + " to " + Name(target));
        char className[16] = {};
        GetClassNameA(target, className, sizeof className);
        if (lstrcmpiA(className, "EDIT") == 0)
            PostMessageA(target, EM_SETSEL, 0, -1);
        for (char c : text)
            PostMessageA(target, WM_CHAR, WPARAM(uint8_t(c)), 1);
        PostKey(target, tab ? VK_TAB : VK_RETURN, false);
    }

    static void EnabledItems(HMENU menu, HWND owner, std::vector<UINT>& items, int depth)
    {
        if (menu == nullptr || depth > 4)
            return;
        SendMessageA(owner, WM_INITMENUPOPUP, WPARAM(menu), 0);
        const int count = GetMenuItemCount(menu);
        for (int i = 0; i < count; ++i) {
            if (HMENU sub = GetSubMenu(menu, i)) {
                EnabledItems(sub, owner, items, depth + 1);
                continue;
            }
            const UINT id = GetMenuItemID(menu, i);
            const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
            if (id == UINT(-1) || id == 0 || (state & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)) != 0)
                continue;
            // Close and Exit end the run; the stream's end does that.
            if (id == 4 || id == 10)
                continue;
            items.push_back(id);
        }
    }

    void Command(HWND window)
    {
        HMENU bar = GetMenu(window);
        std::vector<UINT> items;
        if (bar != nullptr) {
            SendMessageA(window, WM_INITMENU, WPARAM(bar), 0);
            EnabledItems(bar, window, items, 0);
        }
        if (items.empty()) {
            Key(window);
            return;
        }
        const UINT id = items[Below(uint32_t(items.size()))];
        Note("command " + std::to_string(id) + " in " + Name(window));
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    }

    struct Search {
        const Windows* windows;
        HWND found;
    };
    static BOOL CALLBACK FindDialog(HWND window, LPARAM parameter)
    {
        auto* search = reinterpret_cast<Search*>(parameter);
        if (!IsWindowVisible(window) || !IsWindowEnabled(window))
            return TRUE;
        for (HWND w : search->windows->editor)
            if (w == window)
                return TRUE;
        // Any other enabled top window while the editor's own are disabled is a modal one.
        search->found = window;
        return FALSE;
    }

    static HWND OpenDialog(const Windows& windows)
    {
        bool editorDisabled = false;
        for (HWND w : windows.editor)
            editorDisabled = editorDisabled || (IsWindow(w) && IsWindowVisible(w) && !IsWindowEnabled(w));
        Search search = {&windows, nullptr};
        EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&search));
        char className[16] = {};
        if (search.found != nullptr)
            GetClassNameA(search.found, className, sizeof className);
        return search.found != nullptr && (editorDisabled || lstrcmpA(className, "#32770") == 0) ? search.found
                                                                                                 : nullptr;
    }

    void Answer(HWND dialog)
    {
        ++mDialogs;
        static const char* const kAnswers[] = {"OK", "Cancel", "Escape", "close box", "Return", "click"};
        const uint32_t answer = Below(sizeof kAnswers / sizeof kAnswers[0]);
        Note(std::string("answer ") + Name(dialog) + " with " + kAnswers[answer]);
        switch (answer) {
        case 0:
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            break;
        case 1:
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            break;
        case 2:
            PostKey(KeyWindow(dialog), VK_ESCAPE, false);
            break;
        case 3:
            PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case 4:
            PostKey(KeyWindow(dialog), VK_RETURN, false);
            break;
        default:
            Click(dialog, Point(dialog, nullptr), false);
            break;
        }
    }

    ReferenceRandom mRandom;
    bool mWide;
    uint64_t mEvents = 0;
    uint64_t mDialogs = 0;
    std::deque<std::string> mLast;
};
