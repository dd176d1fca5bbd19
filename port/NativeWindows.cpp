/*
 * Ties framework windows to native handles and turns the messages of those handles into event
 * records. RegisterWindowClass has to come before CreateNativeWindow, because a window is bound
 * only if its class is in the table with an atom. CreateNativeWindow hands the framework window
 * over as the creation parameter; NativeWindowProc picks it up at WM_NCCREATE, stores it in the
 * handle's user data and tells the window its handle. Later messages find their window through the
 * window list or, while it is not listed, through that user data. An exception thrown while a
 * message is handled is stored for the message loop instead of leaving the procedure.
 */
#include "port/NativeWindows.h"
#include "port/ErrorBox.h"
#include "port/LException.h"
#include "port/MemoryHandles.h"
#include "port/ProcedureGuard.h"
#include "port/Resources.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

const char kWindowClassName[] = "ZFX:LWindow";

// ---- The list of all windows ----

static std::vector<XNativeWindow*>& WindowList()
{
    // Built on the first call, so code that runs during static initialisation can already add
    // windows.
    static std::vector<XNativeWindow*> list;
    return list;
}

void AddNativeWindow(XNativeWindow* window)
{
    WindowList().push_back(window);
}

void RemoveNativeWindow(XNativeWindow* window)
{
    auto& list = WindowList();
    // The remaining windows keep their order but move down, so indices for NativeWindowAt change.
    // A window that is not listed is ignored.
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
}

XNativeWindow* NativeWindowForHandle(HWND handle)
{
    if (handle == nullptr)
        return nullptr;
    // Each window is asked for its current handle, so the list needs no update when a handle is
    // bound or changes.
    for (XNativeWindow* window : WindowList())
        if (window->GetNativeWindow() == handle)
            return window;
    return nullptr;
}

int32_t CountNativeWindows()
{
    return int32_t(WindowList().size());
}

XNativeWindow* NativeWindowAt(int32_t index)
{
    auto& list = WindowList();
    return (index >= 0 && size_t(index) < list.size()) ? list[size_t(index)] : nullptr;
}

HWND XNativeWindow::GetNativeParent() const
{
    // The stored handle may outlive its native window, hence the IsWindow test before the parent
    // is asked for.
    HWND handle = GetNativeWindow();
    if (handle != nullptr && IsWindow(handle))
        return GetParent(handle);
    return MainWindowHandle;
}

HINSTANCE XNativeWindow::GetNativeModule() const
{
    return GetModuleInstance();
}

const char* XNativeWindow::GetWindowClassName() const
{
    return kWindowClassName;
}

// ---- The window-class table ----

namespace {

// Lives until the engine is unloaded; unregisters every class it registered.
class WindowClassTable {
public:
    ~WindowClassTable()
    {
        if (mEntries == nullptr)
            return;
        // Entries with atom 0 never became native classes and are passed over.
        for (const SWindowTableEntry& entry : *mEntries)
            if (entry.atom != 0)
                UnregisterClassA(entry.className, GetModuleInstance());
        delete mEntries;
        mEntries = nullptr;
    }
    std::vector<SWindowTableEntry>* Entries(bool create)
    {
        // The nothrow form yields null when memory runs out, which RegisterWindowClass turns into
        // an LException.
        if (mEntries == nullptr && create)
            mEntries = new (std::nothrow) std::vector<SWindowTableEntry>;
        return mEntries;
    }
    // The comparison is case-sensitive. The returned pointer holds only until the next new class
    // is registered, since the insertion moves entries.
    SWindowTableEntry* Find(const char* name)
    {
        if (mEntries == nullptr || name == nullptr)
            return nullptr;
        for (SWindowTableEntry& entry : *mEntries)
            if (std::strcmp(entry.className, name) == 0)
                return &entry;
        return nullptr;
    }
    bool HasAtom(ATOM atom) const
    {
        if (mEntries == nullptr || atom == 0)
            return false;
        for (const SWindowTableEntry& entry : *mEntries)
            if (entry.atom == atom)
                return true;
        return false;
    }

private:
    std::vector<SWindowTableEntry>* mEntries = nullptr;
};

WindowClassTable gClassTable;
ClassRegistrar gRegistrar = RegisterClassA;

}  // namespace

ClassRegistrar SetClassRegistrar(ClassRegistrar registrar)
{
    ClassRegistrar previous = gRegistrar;
    gRegistrar = registrar != nullptr ? registrar : RegisterClassA;
    return previous;
}

void RegisterWindowClass(const char* className, WindowCreationCallback callback)
{
    std::vector<SWindowTableEntry>* entries = gClassTable.Entries(true);
    if (entries == nullptr)
        throw LException('nilP');
    if (SWindowTableEntry* entry = gClassTable.Find(className)) {
        // Opened again in the same process: the class stays registered.
        entry->callback = callback;
        return;
    }
    WNDCLASSA windowClass = {};
    // CS_OWNDC gives each window a device context of its own, and the two redraw styles repaint
    // the whole client area when its size changes.
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = NativeWindowProc;
    windowClass.hInstance = GetModuleInstance();
    windowClass.hIcon = LoadIconA(GetResourceModule(), MAKEINTRESOURCEA(1));
    windowClass.lpszClassName = className;
    const ATOM atom = gRegistrar(&windowClass);
    // Kept even when the registrar answers 0. IsTableClass then refuses the class, so its windows
    // are not bound.
    SWindowTableEntry entry = {className, callback, atom};
    // Finds the first entry whose name is not less than the new one, which keeps the table sorted
    // by class name.
    auto at = std::lower_bound(entries->begin(), entries->end(), entry,
                               [](const SWindowTableEntry& a, const SWindowTableEntry& b) {
                                   return std::strcmp(a.className, b.className) < 0;
                               });
    entries->insert(at, entry);
}

ATOM GetWindowClassAtom(const char* className)
{
    const SWindowTableEntry* entry = gClassTable.Find(className);
    return entry != nullptr ? entry->atom : 0;
}

WindowCreationCallback GetWindowClassCallback(const char* className)
{
    const SWindowTableEntry* entry = gClassTable.Find(className);
    return entry != nullptr ? entry->callback : nullptr;
}

// The class of a CREATESTRUCT is a name or an atom.
static bool IsTableClass(LPCSTR className)
{
    // An atom arrives as a small integer in the pointer's place; comparing it as a string would
    // read from an invalid address.
    if (IS_INTRESOURCE(className))
        return gClassTable.HasAtom(ATOM(reinterpret_cast<ULONG_PTR>(className)));
    const SWindowTableEntry* entry = gClassTable.Find(className);
    return entry != nullptr && entry->atom != 0;
}

// ---- The threads that make the windows ----

static std::atomic<DWORD> gWindowThread{0};
static std::atomic<bool> gManyWindowThreads{false};

static void NoteWindowThread()
{
    const DWORD thread = GetCurrentThreadId();
    DWORD first = 0;
    // A failed exchange writes the stored id into first. Thread 7 stores itself over 0; when 7
    // comes again, first becomes 7 and nothing changes; when 9 comes, first is 7, differs, and the
    // flag is set for good.
    if (!gWindowThread.compare_exchange_strong(first, thread) && first != thread)
        gManyWindowThreads = true;
}

DWORD ProgramWindowThread()
{
    return gManyWindowThreads ? kManyWindowThreads : gWindowThread.load();
}

// ---- The window procedure ----

static XNativeWindow* BoundWindow(HWND handle)
{
    if (XNativeWindow* window = NativeWindowForHandle(handle))
        return window;
    // While it is being built, a window is not yet in the list; it was bound at WM_NCCREATE.
    auto* window = reinterpret_cast<XNativeWindow*>(GetWindowLongPtrA(handle, GWLP_USERDATA));
    // The handle must match as well, so user data whose window now names another handle is not
    // used.
    return (window != nullptr && window->GetNativeWindow() == handle) ? window : nullptr;
}

LRESULT CALLBACK NativeWindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        // Done before the binding, so a window that ends up unbound is counted too.
        if (message == WM_NCCREATE)
            NoteWindowThread();
        XNativeWindow* window = BoundWindow(handle);
        if (window == nullptr && message == WM_NCCREATE) {
            auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            // For a class outside the table the creation parameter may point to something else
            // entirely, so it is cast only after this test.
            if (create != nullptr && create->lpCreateParams != nullptr && IsTableClass(create->lpszClass)) {
                window = static_cast<XNativeWindow*>(create->lpCreateParams);
                SetWindowLongPtrA(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
                // Has to happen now: further messages arrive before CreateWindowExA returns, and
                // BoundWindow accepts the user data only when the window already answers this
                // handle.
                window->SetNativeWindow(handle);
            }
        }
        // Windows sends this before WM_NCCREATE, when nothing is bound yet. The large limits keep
        // a template bigger than the screen from being cut down to the default maximum size.
        if (window == nullptr && message == WM_GETMINMAXINFO) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMaxSize = POINT{32767, 32767};
            info->ptMaxTrackSize = POINT{32767, 32767};
            return 0;
        }
        if (window != nullptr) {
            EventRecord event;
            event.FromCurrentMessage(handle, message, wParam, lParam);
            return window->HandleWindowMessage(event);
        }
        return DefWindowProcA(handle, message, wParam, lParam);
    } catch (...) {
        // Kept for the message loop, which rethrows it after DispatchMessageA.
        StoreProcedureException(std::current_exception());
        return 0;
    }
}

// ---- Creation ----

WindowTemplate LoadWindowTemplate(int16_t templateId)
{
    Handle resource = LoadMacResource('WIND', templateId);
    if (resource == nullptr) {
        // Read before any other resource call can replace the error.
        const int32_t error = ResError();
        throw LException(error != 0 ? error : resNotFound);
    }
    const int32_t size = GetMemHandleSize(resource);
    const auto* bytes = static_cast<const uint8_t*>(resource->data);
    // The fixed fields take 20 bytes and the title follows them; a record of exactly 20 bytes has
    // an empty title.
    if (size < 20 || bytes == nullptr) {
        ReleaseResource(resource);
        throw LException(resNotFound);
    }
    // The low byte comes first: 0x0A at offset 18 and 0x28 at 19 give 0x280A, which is
    // kCentreOnParent.
    auto word = [bytes](int offset) { return int16_t(bytes[offset] | (bytes[offset + 1] << 8)); };
    WindowTemplate result;
    result.bounds = Rect{word(0), word(2), word(4), word(6)};
    result.kind = word(8);
    result.closeBox = bytes[12] != 0;
    result.positioning = uint16_t(word(18));
    // The title runs to its NUL or to the end of the record, whichever comes first.
    const char* title = reinterpret_cast<const char*>(bytes + 20);
    result.title.assign(title, strnlen(title, size_t(size - 20)));
    ReleaseResource(resource);
    return result;
}

void WindowStylesFor(const WindowTemplate& windowTemplate, bool hasParent, DWORD* style, DWORD* exStyle)
{
    *style = WS_POPUP | WS_CLIPCHILDREN | WS_CAPTION;
    *exStyle = 0;
    switch (windowTemplate.kind) {
    case 0:
    case 4:
    case 8:
        *style |= WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX;
        if (!hasParent)
            *style |= WS_MINIMIZEBOX;
        *exStyle = WS_EX_CLIENTEDGE;
        break;
    case kFloatingWindowKind:
        *exStyle = WS_EX_TOOLWINDOW;
        break;
    default:
        break;
    }
    // The caption's close button needs WS_SYSMENU, so a kind that did not get it above has one
    // only when the template asks for it.
    if (windowTemplate.closeBox)
        *style |= WS_SYSMENU;
}

HWND CreateNativeWindow(XNativeWindow* window, int16_t templateId, int32_t)
{
    // A missing or short template throws here, before any native window exists; a failure of the
    // creation itself is answered as null.
    const WindowTemplate windowTemplate = LoadWindowTemplate(templateId);
    HWND parent = window->GetNativeParent();
    DWORD style, exStyle;
    WindowStylesFor(windowTemplate, parent != nullptr, &style, &exStyle);
    RECT r = {windowTemplate.bounds.left, windowTemplate.bounds.top, windowTemplate.bounds.right,
              windowTemplate.bounds.bottom};
    // The template gives the client area. The rectangle grows outward by the frame, caption and
    // menu bar, so the client area keeps its place and size.
    AdjustWindowRectEx(&r, style, window->GetNativeMenu() != nullptr, exStyle);
    if (windowTemplate.positioning == kCentreOnParent) {
        RECT around = {};
        // Without a parent the window is centred on the screen.
        if (parent == nullptr || !GetWindowRect(parent, &around))
            GetWindowRect(GetDesktopWindow(), &around);
        // Moves the rectangle by half the difference of the edge sums. For a parent from 100 to
        // 500 and a window from 0 to 200 that is (600 - 200) / 2 = 200, so the window lies from
        // 200 to 400, around the same middle of 300.
        OffsetRect(&r, (around.left + around.right - r.left - r.right) / 2,
                   (around.top + around.bottom - r.top - r.bottom) / 2);
    }
    return CreateWindowExA(exStyle, kWindowClassName, windowTemplate.title.c_str(), style, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, parent, window->GetNativeMenu(),
                           window->GetNativeModule(), window);
}
