// A seeded stream of user input for a whole editor run: clicks, double clicks and drags at random
// points of the editor's windows, keys and typed text sent to whatever has the keyboard focus,
// commands picked among the enabled items of the windows' menus, and every dialog answered at
// random. Each event is posted to the real windows, one per timer tick, so the framework's own
// dispatch, targets and trackers take it after the one before has been handled. The stream comes
// from the engine's own generator, so a seed gives the same events again.
//
// The full stream (`Options::full`) adds the editor's shortcuts and the timeline's modified keys
// (Shift, Ctrl and Alt held through the keyboard state the framework and the accelerators read),
// modified clicks, the keypad, time codes among the typed texts, file dialogs answered with names
// inside a scratch folder and any button of a message box; its clicks, drags and keys reach a
// window only while a user's could (UserInputGate). Without it the stream is the one the first
// runs were recorded with, so their seeds replay as they did.
#pragma once
#include "imaging/ReferenceRandom.h"
#include "tests/editor/UserInputGate.h"

#include <windows.h>
#include <dlgs.h>

#include <atomic>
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

    struct Options {
        bool wideNumbers = false;  // typed text holds negative, huge and overlong numbers too
        bool full = false;         // the full stream (see above)
        // Names (full paths) a file dialog is answered with; some of them cannot be written.
        std::vector<std::string> fileNames;
        bool keepAll = false;  // every event's line is kept (AllEvents), to tell where two runs part
    };

    EditorInputDriver(uint32_t seed, bool wideNumbers) : mRandom(seed), mWide(wideNumbers), mGate(false) {}
    EditorInputDriver(uint32_t seed, const Options& options)
        : mRandom(seed), mWide(options.wideNumbers), mFull(options.full), mKeepAll(options.keepAll),
          mFileNames(options.fileNames), mGate(options.full)
    {
        if (mFull)
            mKeys = KeysWindow();
    }
    ~EditorInputDriver()
    {
        if (mKeys != nullptr) {
            // Nothing stays held for the next run.
            HoldNow(0);
            DestroyWindow(mKeys);
        }
    }
    EditorInputDriver(const EditorInputDriver&) = delete;
    EditorInputDriver& operator=(const EditorInputDriver&) = delete;

    uint64_t Events() const { return mEvents; }
    uint64_t Dialogs() const { return mDialogs; }
    uint64_t FileDialogs() const { return mFileDialogs; }
    // A hash of every event sent, so that two runs of one seed can be compared whole.
    uint64_t Digest() const { return mDigest; }

    // The end of a run: an open popup menu or dialog is left the way that changes nothing
    // (Escape; Cancel, or No where a box has no Cancel; then Escape and the close box for one that
    // stays), not counted among the stream's events and drawing nothing from its generator.
    // False when nothing is open.
    bool Close(const Windows& windows)
    {
        if (HWND menu = OpenPopupMenu()) {
            Closing("close popup menu with Escape");
            PostKey(KeyWindow(windows.editor.empty() ? menu : windows.editor[0]), VK_ESCAPE, false);
            return true;
        }
        HWND dialog = OpenDialog(windows);
        if (dialog == nullptr)
            return false;
        const int id = GetDlgItem(dialog, IDCANCEL) == nullptr && GetDlgItem(dialog, IDNO) != nullptr ? IDNO : IDCANCEL;
        switch (mCloses++ % 3) {
        case 0:
            Closing("close " + Name(dialog) + (id == IDNO ? " with No" : " with Cancel"));
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
            break;
        case 1:
            Closing("close " + Name(dialog) + " with Escape");
            PostKey(KeyWindow(dialog), VK_ESCAPE, false);
            break;
        default:
            Closing("close " + Name(dialog) + " with the close box");
            PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        }
        return true;
    }

    // Every event's line, when the options asked for them.
    const std::vector<std::string>& AllEvents() const { return mAll; }

    // The last event's line.
    std::string LastEvent() const { return mLast.empty() ? std::string() : mLast.back(); }

    // The last events, oldest first, for a failure's report.
    std::string LastEvents() const
    {
        std::string text;
        for (const std::string& line : mLast)
            text += "  " + line + "\n";
        return text;
    }

    // The keyboard state as the framework reads it (its key-state reader): the modifiers the
    // stream holds, the rest as the system has it.
    static SHORT WINAPI KeyState(int key)
    {
        const uint8_t held = sHeld.load();
        switch (key) {
        case VK_SHIFT: case VK_LSHIFT:
            return (held & kShift) != 0 ? SHORT(0x8000) : 0;
        case VK_CONTROL: case VK_LCONTROL:
            return (held & kCtrl) != 0 ? SHORT(0x8000) : 0;
        case VK_MENU: case VK_LMENU:
            return (held & kAlt) != 0 ? SHORT(0x8000) : 0;
        case VK_RSHIFT: case VK_RCONTROL: case VK_RMENU:
            return 0;
        default:
            return GetAsyncKeyState(key);
        }
    }

    // One event: the answer to an open dialog when one is up, else one among the editor's windows.
    // False when there was nothing to send it to: every window disabled and no dialog up.
    bool Next(const Windows& windows)
    {
        // A popup menu takes the input while it tracks: it is answered before anything else.
        if (mFull && !windows.editor.empty()) {
            if (HWND menu = OpenPopupMenu()) {
                AnswerMenu(menu, windows.editor[0]);
                return true;
            }
        }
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
        const std::vector<RECT>* avoid = first ? &windows.avoid : nullptr;
        if (mFull) {
            switch (Below(24)) {
            case 0: case 1: case 2: case 3: case 4: case 5:
                Click(window, Point(window, avoid), false);
                break;
            case 6: case 7:
                Click(window, Point(window, avoid), true);
                break;
            case 8: case 9: case 10:
                Drag(window, Point(window, avoid), Point(window, avoid));
                break;
            case 11:
                ModifiedClick(window, Point(window, avoid));
                break;
            case 12: case 13: case 14: case 15:
                FullKey(window, kPlainKeys, sizeof kPlainKeys / sizeof kPlainKeys[0]);
                break;
            case 16: case 17:
                FullKey(window, kShortcuts, sizeof kShortcuts / sizeof kShortcuts[0]);
                break;
            case 18: case 19: case 20:
                Type(window);
                break;
            default:
                Command(window);
                break;
            }
            return true;
        }
        switch (Below(20)) {
        case 0: case 1: case 2: case 3: case 4: case 5:
            Click(window, Point(window, avoid), false);
            break;
        case 6: case 7:
            Click(window, Point(window, avoid), true);
            break;
        case 8: case 9: case 10:
            Drag(window, Point(window, avoid), Point(window, avoid));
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
    enum : uint8_t { kShift = 1, kCtrl = 2, kAlt = 4 };
    static constexpr UINT kHoldMessage = WM_APP + 41;

    struct Stroke {
        WPARAM key;
        bool extended;
        uint8_t modifiers;
        const char* name;
    };

    // Keys with the timeline's and the application's meanings (arrows with every modifier, Tab,
    // Return and F2, Home and End, J and K, Space, Help), the keypad, and keys fields take.
    static constexpr Stroke kPlainKeys[] = {
        {VK_LEFT, true, 0, "Left"}, {VK_RIGHT, true, 0, "Right"}, {VK_UP, true, 0, "Up"},
        {VK_DOWN, true, 0, "Down"}, {VK_LEFT, true, kShift, "Shift+Left"}, {VK_RIGHT, true, kShift, "Shift+Right"},
        {VK_LEFT, true, kCtrl, "Ctrl+Left"}, {VK_RIGHT, true, kCtrl, "Ctrl+Right"},
        {VK_LEFT, true, kCtrl | kShift, "Ctrl+Shift+Left"}, {VK_RIGHT, true, kCtrl | kShift, "Ctrl+Shift+Right"},
        {VK_LEFT, true, kAlt, "Alt+Left"}, {VK_RIGHT, true, kAlt, "Alt+Right"},
        {VK_LEFT, true, kCtrl | kAlt, "Ctrl+Alt+Left"}, {VK_RIGHT, true, kCtrl | kAlt, "Ctrl+Alt+Right"},
        {VK_UP, true, kShift, "Shift+Up"}, {VK_DOWN, true, kCtrl, "Ctrl+Down"}, {VK_RETURN, false, 0, "Return"},
        {VK_RETURN, true, 0, "keypad Enter"}, {VK_TAB, false, 0, "Tab"}, {VK_TAB, false, kShift, "Shift+Tab"},
        {VK_TAB, false, kCtrl, "Ctrl+Tab"}, {VK_ESCAPE, false, 0, "Escape"}, {VK_DELETE, true, 0, "Delete"},
        {VK_BACK, false, 0, "Backspace"}, {VK_SPACE, false, 0, "Space"}, {VK_HOME, true, 0, "Home"},
        {VK_END, true, 0, "End"}, {VK_PRIOR, true, 0, "Page Up"}, {VK_NEXT, true, 0, "Page Down"},
        {VK_F2, false, 0, "F2"}, {VK_HELP, false, 0, "Help"}, {VK_CLEAR, false, 0, "Clear"},
        {'J', false, 0, "J"}, {'K', false, 0, "K"}, {'0', false, 0, "0"}, {'5', false, 0, "5"},
        {VK_OEM_MINUS, false, 0, "-"}, {VK_NUMPAD0, false, 0, "keypad 0"}, {VK_NUMPAD7, false, 0, "keypad 7"},
        {VK_ADD, false, 0, "keypad +"}, {VK_SUBTRACT, false, 0, "keypad -"}, {VK_DECIMAL, false, 0, "keypad ."},
        {VK_MULTIPLY, false, 0, "keypad *"}};

    // The application's accelerator table, less Close (Ctrl+W) and Exit (Ctrl+Q): the stream's end
    // closes the editor.
    static constexpr Stroke kShortcuts[] = {
        {'O', false, kCtrl, "Ctrl+O"}, {'S', false, kCtrl, "Ctrl+S"}, {'Z', false, kCtrl, "Ctrl+Z"},
        {'Z', false, kCtrl | kShift, "Ctrl+Shift+Z"}, {'X', false, kCtrl, "Ctrl+X"}, {'C', false, kCtrl, "Ctrl+C"},
        {'V', false, kCtrl, "Ctrl+V"}, {'A', false, kCtrl, "Ctrl+A"}, {'D', false, kCtrl, "Ctrl+D"},
        {'R', false, kCtrl, "Ctrl+R"}, {'L', false, kCtrl, "Ctrl+L"}, {'M', false, kCtrl, "Ctrl+M"},
        {'F', false, kCtrl, "Ctrl+F"}, {'P', false, kCtrl, "Ctrl+P"}, {'P', false, kCtrl | kShift, "Ctrl+Shift+P"},
        {'G', false, kCtrl, "Ctrl+G"}, {'T', false, kCtrl, "Ctrl+T"}, {'E', false, kCtrl, "Ctrl+E"},
        {'H', false, kCtrl, "Ctrl+H"}, {VK_HELP, false, kCtrl, "Ctrl+Help"}, {'N', false, kCtrl, "Ctrl+N"},
        {'B', false, kCtrl, "Ctrl+B"}, {'J', false, kCtrl, "Ctrl+J"}, {'I', false, kCtrl, "Ctrl+I"},
        {'K', false, kCtrl, "Ctrl+K"}, {'N', false, kCtrl | kAlt, "Ctrl+Alt+N"}, {0xBA, false, kCtrl, "Ctrl+;"},
        {0xDE, false, 0, "'"}, {'1', false, kCtrl, "Ctrl+1"}, {VK_NUMPAD1, false, kCtrl, "Ctrl+keypad 1"},
        {0xBA, false, kCtrl | kAlt, "Ctrl+Alt+;"}, {'0', false, kCtrl, "Ctrl+0"},
        {VK_NUMPAD0, false, kCtrl, "Ctrl+keypad 0"}};

    uint32_t Below(uint32_t n)
    {
        // Two draws of 15 bits: the generator's draws are 0..32767.
        const uint32_t wide = uint32_t(mRandom.Next()) << 15 | uint32_t(mRandom.Next());
        return n == 0 ? 0 : wide % n;
    }

    void Note(const std::string& what)
    {
        ++mEvents;
        for (char c : what)
            mDigest = (mDigest ^ uint8_t(c)) * 1099511628211ull;
        mDigest = (mDigest ^ 0x0A) * 1099511628211ull;
        char line[64];
        std::snprintf(line, sizeof line, "#%llu ", static_cast<unsigned long long>(mEvents));
        mLast.push_back(line + what);
        if (mKeepAll)
            mAll.push_back(mLast.back());
        if (mLast.size() > 24)
            mLast.pop_front();
    }

    void Closing(const std::string& what)
    {
        mLast.push_back("end: " + what);
        if (mLast.size() > 24)
            mLast.pop_front();
    }

    // A top window by its title; a control by its class and its window's title, since what a
    // control shows (a track's name, a field's text) is the editor's state, not the stream's.
    static std::string Name(HWND window)
    {
        char title[64] = {}, className[32] = {};
        char id[128];
        if ((GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) != 0) {
            GetClassNameA(window, className, sizeof className);
            GetWindowTextA(GetAncestor(window, GA_ROOT), title, sizeof title);
            std::snprintf(id, sizeof id, "%s in \"%s\"", className, title);
        } else {
            GetWindowTextA(window, title, sizeof title);
            std::snprintf(id, sizeof id, "\"%s\"", title);
        }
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

    void Click(HWND top, POINT at, bool twice, uint8_t modifiers = 0, const char* prefix = "")
    {
        char what[160];
        std::snprintf(what, sizeof what, "%s%s %s (%ld,%ld)", prefix, twice ? "double click" : "click",
                      Name(top).c_str(), at.x, at.y);
        Note(what);
        CursorAt(top, at);
        HWND window = Under(top, at);
        const LPARAM where = MAKELPARAM(at.x, at.y);
        const WPARAM keys = ((modifiers & kShift) != 0 ? MK_SHIFT : 0) | ((modifiers & kCtrl) != 0 ? MK_CONTROL : 0);
        if (modifiers != 0)
            Hold(modifiers);
        mGate.Post(window, WM_MOUSEMOVE, keys, where);
        mGate.Post(window, WM_LBUTTONDOWN, MK_LBUTTON | keys, where);
        mGate.Post(window, WM_LBUTTONUP, keys, where);
        if (twice) {
            mGate.Post(window, WM_LBUTTONDBLCLK, MK_LBUTTON | keys, where);
            mGate.Post(window, WM_LBUTTONUP, keys, where);
        }
        if (modifiers != 0)
            Hold(0);
    }

    // Shift-, Ctrl- and Alt-clicks: extending selections, adding keyframes on curves.
    void ModifiedClick(HWND top, POINT at)
    {
        static const struct {
            uint8_t modifiers;
            const char* name;
        } kModifiers[] = {{kShift, "Shift+"}, {kCtrl, "Ctrl+"}, {kAlt, "Alt+"}, {kCtrl | kShift, "Ctrl+Shift+"}};
        const auto& m = kModifiers[Below(sizeof kModifiers / sizeof kModifiers[0])];
        Click(top, at, Below(4) == 0, m.modifiers, m.name);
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
        mGate.Post(window, WM_MOUSEMOVE, 0, MAKELPARAM(start.x, start.y));
        mGate.Post(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.x, start.y));
        const int steps = 6;
        for (int i = 1; i <= steps; ++i) {
            POINT p = {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
            if (window != top)
                MapWindowPoints(top, window, &p, 1);
            mGate.Post(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        }
        CursorAt(top, to);
        POINT end = to;
        if (window != top)
            MapWindowPoints(top, window, &end, 1);
        mGate.Post(window, WM_LBUTTONUP, 0, MAKELPARAM(end.x, end.y));
    }

    // The keyboard's window: the focus when it is one of this thread's, else the window chosen.
    static HWND KeyWindow(HWND window)
    {
        HWND focus = GetFocus();
        return focus != nullptr ? focus : window;
    }

    void PostKey(HWND window, WPARAM key, bool extended, bool system = false)
    {
        const UINT scan = MapVirtualKeyA(UINT(key), 0);
        const LPARAM bits = LPARAM(1 | scan << 16 | (extended ? 1u << 24 : 0u) | (system ? 1u << 29 : 0u));
        mGate.Post(window, system ? WM_SYSKEYDOWN : WM_KEYDOWN, key, bits);
        mGate.Post(window, system ? WM_SYSKEYUP : WM_KEYUP, key, LPARAM(uint32_t(bits) | 0xC0000000u));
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

    // A key of the table with its modifiers held while the window takes it. Alt alone makes a
    // system key, as the keyboard does.
    void FullKey(HWND window, const Stroke* table, size_t count)
    {
        const Stroke& k = table[Below(uint32_t(count))];
        HWND target = KeyWindow(window);
        Note(std::string("key ") + k.name + " to " + Name(target));
        if (k.modifiers != 0)
            Hold(k.modifiers);
        PostKey(target, k.key, k.extended, k.modifiers == kAlt);
        if (k.modifiers != 0)
            Hold(0);
    }

    void Type(HWND window)
    {
        static const char* const kTexts[] = {"", "0", "1", "7", "25", "50", "99", "12.5", "0.5", "abc", "x", "-",
                                             ".", "1..2", " ", "5e"};
        static const char* const kWideTexts[] = {"-1", "-250", "100000", "99999999999", "1e38", "-0.0001",
                                                 "2147483648"};
        // Time codes, frame counts and the characters some fields take for keys (#, $, & and ().
        static const char* const kFullTexts[] = {"00:00:01:00", "0:0:0:1", "99:99:99:99", "1:", ":", "-0", "+5",
                                                 "3.14159", "1,5", "0000001", "#$&(", "%", "1e5", "0x10"};
        std::string text;
        const uint32_t pick = Below(20);
        if (pick == 0)
            text.assign(300, 'q');
        else if (pick == 1 && mWide)
            text.assign(300, '9');
        else if (pick < 5 && mWide)
            text = kWideTexts[Below(sizeof kWideTexts / sizeof kWideTexts[0])];
        else if (mFull && pick >= 17)
            text = kFullTexts[Below(sizeof kFullTexts / sizeof kFullTexts[0])];
        else
            text = kTexts[Below(sizeof kTexts / sizeof kTexts[0])];
        HWND target = KeyWindow(window);
        const bool tab = Below(3) == 0;
        Note("type \"" + (text.size() > 20 ? text.substr(0, 8) + "...(" + std::to_string(text.size()) + ")" : text) +
             "\" " + (tab ? "Tab" : "Return") + " to " + Name(target));
        char className[16] = {};
        GetClassNameA(target, className, sizeof className);
        if (lstrcmpiA(className, "EDIT") == 0)
            mGate.Post(target, EM_SETSEL, 0, -1);
        for (char c : text)
            mGate.Post(target, WM_CHAR, WPARAM(uint8_t(c)), 1);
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
            if (mFull)
                FullKey(window, kPlainKeys, sizeof kPlainKeys / sizeof kPlainKeys[0]);
            else
                Key(window);
            return;
        }
        const UINT id = items[Below(uint32_t(items.size()))];
        Note("command " + std::to_string(id) + " in " + Name(window));
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    }

    struct Search {
        const Windows* windows;
        std::vector<HWND> found;
    };
    static BOOL CALLBACK FindDialog(HWND window, LPARAM parameter)
    {
        auto* search = reinterpret_cast<Search*>(parameter);
        if (!IsWindowVisible(window) || !IsWindowEnabled(window))
            return TRUE;
        for (HWND w : search->windows->editor)
            if (w == window)
                return TRUE;
        search->found.push_back(window);
        return TRUE;
    }

    // Any other enabled top window while an editor window is disabled is a modal one, and a system
    // dialog is one anyway. Of several, the one that owns none of the others (the one opened last)
    // and then the first by class and title: not the system's order of windows, which follows
    // activation and so timing.
    static HWND OpenDialog(const Windows& windows)
    {
        bool editorDisabled = false;
        for (HWND w : windows.editor)
            editorDisabled = editorDisabled || (IsWindow(w) && IsWindowVisible(w) && !IsWindowEnabled(w));
        Search search = {&windows, {}};
        EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&search));
        HWND best = nullptr;
        std::string bestKey;
        for (HWND candidate : search.found) {
            char className[16] = {};
            GetClassNameA(candidate, className, sizeof className);
            const bool system = lstrcmpA(className, "#32770") == 0;
            if (!editorDisabled && !system)
                continue;
            bool owner = false;
            for (HWND other : search.found)
                owner = owner || (other != candidate && GetWindow(other, GW_OWNER) == candidate);
            char title[64] = {};
            GetWindowTextA(candidate, title, sizeof title);
            const std::string key = std::string(owner ? "1" : "0") + (system ? "0" : "1") + className + "|" + title;
            if (best == nullptr || key < bestKey) {
                best = candidate;
                bestKey = key;
            }
        }
        return best;
    }

    static BOOL CALLBACK FindMenu(HWND window, LPARAM parameter)
    {
        char className[16] = {};
        GetClassNameA(window, className, sizeof className);
        if (IsWindowVisible(window) && lstrcmpA(className, "#32768") == 0) {
            *reinterpret_cast<HWND*>(parameter) = window;
            return FALSE;
        }
        return TRUE;
    }

    static HWND OpenPopupMenu()
    {
        HWND found = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), FindMenu, reinterpret_cast<LPARAM>(&found));
        return found;
    }

    // Escape, or an item chosen with the arrows and Return; the menu's loop takes the thread's keys.
    void AnswerMenu(HWND menu, HWND window)
    {
        ++mDialogs;
        const uint32_t downs = Below(6);
        HWND target = KeyWindow(window);
        if (downs == 0) {
            Note("answer popup menu with Escape");
            PostKey(target, VK_ESCAPE, false);
            return;
        }
        Note("answer popup menu with Down x" + std::to_string(downs) + " and Return");
        for (uint32_t i = 0; i < downs; ++i)
            PostKey(target, VK_DOWN, true);
        PostKey(target, VK_RETURN, false);
        (void)menu;
    }

    // The file-name box of a file dialog: a combo box on newer systems, an edit control on older.
    static HWND FileNameBox(HWND dialog)
    {
        HWND box = GetDlgItem(dialog, cmb13);
        return box != nullptr ? box : GetDlgItem(dialog, edt1);
    }

    static BOOL CALLBACK CollectButton(HWND window, LPARAM parameter)
    {
        char className[16] = {};
        GetClassNameA(window, className, sizeof className);
        const LONG style = LONG(GetWindowLongPtrA(window, GWL_STYLE));
        if (lstrcmpiA(className, "Button") == 0 && IsWindowVisible(window) && IsWindowEnabled(window) &&
            (style & 0x0F) <= BS_DEFPUSHBUTTON)
            reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
        return TRUE;
    }

    void Answer(HWND dialog)
    {
        ++mDialogs;
        if (mFull) {
            if (HWND box = FileNameBox(dialog)) {
                AnswerFileDialog(dialog, box);
                return;
            }
            // Any push button: Yes, No, Retry, a dialog's own.
            if (Below(4) == 0) {
                std::vector<HWND> buttons;
                EnumChildWindows(dialog, CollectButton, reinterpret_cast<LPARAM>(&buttons));
                if (!buttons.empty()) {
                    HWND button = buttons[Below(uint32_t(buttons.size()))];
                    Note("answer " + Name(dialog) + " with its button " + Name(button));
                    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), LPARAM(button));
                    return;
                }
            }
        }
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

    // A name inside the scratch folder and OK, mostly; else Cancel, Escape, the close box, or OK
    // on whatever the box holds.
    void AnswerFileDialog(HWND dialog, HWND box)
    {
        ++mFileDialogs;
        const uint32_t pick = Below(10);
        if (pick < 6 && !mFileNames.empty()) {
            const std::string& name = mFileNames[Below(uint32_t(mFileNames.size()))];
            Note("answer file dialog " + Name(dialog) + " with \"" + name + "\"");
            SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
            return;
        }
        static const char* const kAnswers[] = {"Cancel", "Escape", "close box", "OK as it is"};
        const uint32_t answer = Below(4);
        Note(std::string("answer file dialog ") + Name(dialog) + " with " + kAnswers[answer]);
        switch (answer) {
        case 0:
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDCANCEL)));
            break;
        case 1:
            PostKey(KeyWindow(dialog), VK_ESCAPE, false);
            break;
        case 2:
            PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        default:
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
            break;
        }
    }

    // Modifiers are held from the moment the window takes this posted message until the one
    // releasing them, so that they are down exactly while the key or click posted between is
    // handled, whatever loop (the editor's, a dialog's) takes it.
    void Hold(uint8_t modifiers)
    {
        if (mKeys != nullptr)
            PostMessageA(mKeys, kHoldMessage, modifiers, 0);
    }

    static void HoldNow(uint8_t modifiers)
    {
        sHeld = modifiers;
        BYTE state[256] = {};
        GetKeyboardState(state);
        const struct {
            int key;
            uint8_t bit;
        } keys[] = {{VK_SHIFT, kShift}, {VK_LSHIFT, kShift}, {VK_CONTROL, kCtrl},
                    {VK_LCONTROL, kCtrl}, {VK_MENU, kAlt}, {VK_LMENU, kAlt}};
        for (const auto& k : keys)
            state[k.key] = (modifiers & k.bit) != 0 ? BYTE(0x80) : BYTE(0);
        // Accelerators read the thread's keyboard state.
        SetKeyboardState(state);
    }

    static LRESULT CALLBACK KeysProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == kHoldMessage) {
            HoldNow(uint8_t(wParam));
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    static HWND KeysWindow()
    {
        WNDCLASSA kind = {};
        kind.lpfnWndProc = KeysProc;
        kind.hInstance = GetModuleHandleA(nullptr);
        kind.lpszClassName = "ZfxInputDriverKeys";
        RegisterClassA(&kind);  // fails harmlessly when already registered
        return CreateWindowExA(0, kind.lpszClassName, "keys", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, kind.hInstance,
                               nullptr);
    }

    static inline std::atomic<uint8_t> sHeld{0};

    ReferenceRandom mRandom;
    bool mWide;
    bool mFull = false;
    bool mKeepAll = false;
    std::vector<std::string> mFileNames;
    std::vector<std::string> mAll;
    HWND mKeys = nullptr;
    UserInputGate mGate;  // the full stream's clicks, drags and keys reach only windows that take input
    uint64_t mEvents = 0;
    uint64_t mDialogs = 0;
    uint64_t mFileDialogs = 0;
    uint64_t mCloses = 0;
    uint64_t mDigest = 14695981039346656037ull;
    std::deque<std::string> mLast;
};
