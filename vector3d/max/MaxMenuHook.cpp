/*
 * Puts the Strokon3D menu into the host's menu bar and ties it to the production and draft
 * renderers. MaxWindowHook waits for the creation of the host's main window, finds the menu frame,
 * has SubclassMenuFrame install MenuFrameProc there and appends the menu. After that MenuFrameProc
 * refreshes check marks and greying on menu selections, carries out the menu's commands, and hands
 * other messages to the previous procedure through PassOn. The subclass record and the menu
 * handles are shared by all these functions, and RestoreMenuFrame undoes the subclassing.
 */
#include "vector3d/max/MaxMenuHook.h"

#include "sdk/max/CUIFrame.h"
#include "sdk/max/MaxDebug.h"
#include "vector3d/max/SplashScreen.h"
#include "vector3d/max/StrokonIds.h"
#include "vector3d/max/StrokonModule.h"
#include "vector3d/max/StyleRollup.h"
#include "vector3d/max/VectorRenderer.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Owned here: set by a successful SubclassMenuFrame, deleted by RestoreMenuFrame.
SubclassRecord* gSubclass = nullptr;
HMENU gMenuBar = nullptr;
HMENU gStrokonMenu = nullptr;
// Null selects ShellExecuteA.
ShellOpener gShellOpener = nullptr;

// Zero-based places of the two options popups in the menu. A popup has no command id, so it is
// enabled and greyed by position.
const int kProductionOptionsPosition = 1;
const int kDraftOptionsPosition = 4;

struct OptionItems {
    int fills, outlines, intersections, highlights;
};
const OptionItems kProductionItems = {IDM_PRODUCTION_FILLS, IDM_PRODUCTION_OUTLINES, IDM_PRODUCTION_INTERSECTIONS,
                                      IDM_PRODUCTION_HIGHLIGHTS};
const OptionItems kDraftItems = {IDM_DRAFT_FILLS, IDM_DRAFT_OUTLINES, IDM_DRAFT_INTERSECTIONS, IDM_DRAFT_HIGHLIGHTS};

// A true answer is what makes the casts from Renderer to VectorRenderer valid.
bool IsOurs(Renderer* r)
{
    return r != nullptr && r->ClassID() == kStrokonClassId;
}

void ShowInternalError(DWORD code)
{
    char text[1024];
    std::snprintf(text, sizeof text,
                  "There was an internal error, and it will not be possible to use the Strokon3D menu within 3D "
                  "Studio Max.\n\nAll other Strokon3D functionality will still work.\n\n(The error code was 0x%lx).",
                  code);
    MessageBoxA(nullptr, text, "Strokon3D", MB_ICONEXCLAMATION);
}

// Without a record or a previous procedure the system's default handling answers.
LRESULT PassOn(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (gSubclass != nullptr && gSubclass->previous != nullptr)
        return CallWindowProcA(gSubclass->previous, hwnd, message, wParam, lParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void Check(int id, bool on)
{
    CheckMenuItem(gStrokonMenu, UINT(id), MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void Enable(int id, bool on)
{
    EnableMenuItem(gStrokonMenu, UINT(id), MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

// Brings an options popup in step with its renderer as the user opens it; Fills off forces
// Outlines on.
void ShowOptions(VectorRenderer* r, const OptionItems& items)
{
    Check(items.fills, r->fills != 0);
    if (r->fills == 0) {
        r->outlines = 1;
        Check(items.outlines, true);
        Enable(items.outlines, false);
    } else {
        Check(items.outlines, r->outlines != 0);
        Enable(items.outlines, true);
    }
    Check(items.highlights, r->highlights != 0);
    Check(items.intersections, r->intersections != 0);
}

// Acts on two selections: our popup in the menu bar, which refreshes the renderer check marks and
// the greying of the options popups, and an options popup inside our menu, whose items are then
// set from its renderer.
LRESULT MenuSelect(Interface* ip, UINT item, UINT flags, HMENU menu)
{
    Renderer* production = ip->GetProductionRenderer();
    Renderer* draft = ip->GetDraftRenderer();
    const bool productionOurs = IsOurs(production);
    const bool draftOurs = IsOurs(draft);
    // With MF_POPUP the item is a position instead of a command id, so GetSubMenu can turn it into
    // a handle to compare with ours.
    if (menu == gMenuBar && (flags & MF_POPUP) && gStrokonMenu != nullptr &&
        GetSubMenu(menu, int(item)) == gStrokonMenu) {
        if (EnableMenuItem(gStrokonMenu, kProductionOptionsPosition,
                           MF_BYPOSITION | (productionOurs ? MF_ENABLED : MF_GRAYED)) == -1)
            DebugPrint("*** Unable to enable production options menu. GetLastError returned %lu.\n", GetLastError());
        if (EnableMenuItem(gStrokonMenu, kDraftOptionsPosition, MF_BYPOSITION | (draftOurs ? MF_ENABLED : MF_GRAYED)) ==
            -1)
            DebugPrint("*** Unable to enable draft options menu. GetLastError returned %lu.\n", GetLastError());
        Check(IDM_PRODUCTION_RENDERER, productionOurs);
        Check(IDM_DRAFT_RENDERER, draftOurs);
        return 0;
    }
    if (menu == gStrokonMenu && (flags & MF_POPUP) &&
        (item == kProductionOptionsPosition || item == kDraftOptionsPosition)) {
        const UINT state = GetMenuState(gStrokonMenu, item, MF_BYPOSITION);
        // All bits set means that there is no such item. For a popup the low byte holds the flags
        // and the next byte the item count, so the MF_GRAYED test works here too.
        if (state == UINT(-1) || (state & MF_GRAYED))
            return 0;
        const bool isProduction = item == kProductionOptionsPosition;
        Renderer* r = isProduction ? production : draft;
        if (IsOurs(r))
            ShowOptions(static_cast<VectorRenderer*>(r), isProduction ? kProductionItems : kDraftItems);
        return 0;
    }
    // Select notifications of other menus end here.
    return 0;
}

// The item's check mark serves as the current state: a checked item puts the host's scanline
// renderer back, an unchecked one installs a new VectorRenderer. The check mark and the options
// popup change only after a renderer was created, so a failure leaves both the menu and the
// renderer as they were.
void SwitchRenderer(Interface* ip, bool production)
{
    const int id = production ? IDM_PRODUCTION_RENDERER : IDM_DRAFT_RENDERER;
    const int position = production ? kProductionOptionsPosition : kDraftOptionsPosition;
    const bool checked = (GetMenuState(gStrokonMenu, UINT(id), MF_BYCOMMAND) & MF_CHECKED) != 0;
    if (checked) {
        Renderer* host = static_cast<Renderer*>(CreateInstance(RENDERER_CLASS_ID, SCANLINE_RENDERER_CLASS_ID));
        if (host == nullptr)
            return;
        if (production)
            ip->AssignNewRenderer(host);
        else
            ip->AssignDraftRenderer(host);
        DebugPrint(production ? "*** Production renderer off.\n" : "*** Draft renderer off.\n");
        Check(id, false);
        EnableMenuItem(gStrokonMenu, UINT(position), MF_BYPOSITION | MF_GRAYED);
    } else {
        VectorRenderer* ours = new (std::nothrow) VectorRenderer;
        if (ours == nullptr)
            return;
        if (production)
            ip->AssignNewRenderer(ours);
        else
            ip->AssignDraftRenderer(ours);
        DebugPrint(production ? "*** Production renderer on.\n" : "*** Draft renderer on.\n");
        Check(id, true);
        EnableMenuItem(gStrokonMenu, UINT(position), MF_BYPOSITION | MF_ENABLED);
    }
}

void ToggleOption(Interface* ip, int id)
{
    // Relies on the order of the ids: the production items must lie between outlines, the lowest,
    // and fills, the highest. Every other id counts as a draft item.
    const bool production = id >= IDM_PRODUCTION_OUTLINES && id <= IDM_PRODUCTION_FILLS;
    Renderer* r = production ? ip->GetProductionRenderer() : ip->GetDraftRenderer();
    if (!IsOurs(r))
        return;
    VectorRenderer* v = static_cast<VectorRenderer*>(r);
    const OptionItems& items = production ? kProductionItems : kDraftItems;
    // The new value is the opposite of the check mark, so it has to be read before Check changes
    // it.
    const bool on = (GetMenuState(gStrokonMenu, UINT(id), MF_BYCOMMAND) & MF_CHECKED) == 0;
    Check(id, on);
    if (id == items.fills) {
        v->fills = on;
        // Same rule as in ShowOptions. Turning fills on again only frees the outlines item;
        // outlines itself stays on until the user clears it.
        if (!on) {
            v->outlines = 1;
            Check(items.outlines, true);
            Enable(items.outlines, false);
        } else {
            Enable(items.outlines, true);
        }
    } else if (id == items.outlines) {
        v->outlines = on;
    } else if (id == items.intersections) {
        v->intersections = on;
    } else if (id == items.highlights) {
        v->highlights = on;
    }
}

// Adds text to the terminated string in out, or returns false and leaves out unchanged. The
// terminator counts: with size 8 and 3 characters present, 4 more fit (3 + 4 + 1 = 8) but 5 do
// not.
bool Append(char* out, size_t size, const char* text)
{
    const size_t used = std::strlen(out);
    const size_t more = std::strlen(text);
    if (used + more + 1 > size)
        return false;
    // The extra byte copies the terminator along with the text.
    std::memcpy(out + used, text, more + 1);
    return true;
}

bool AppendFolder(char* out, size_t size, const char* folder)
{
    if (!Append(out, size, folder))
        return false;
    const size_t n = std::strlen(out);
    return n > 0 && out[n - 1] == '\\' ? true : Append(out, size, "\\");
}

// The directory of the plug-in entry with the description, or null when there is none with a
// directory.
const char* PlugInFolder(Interface* ip, const char* description)
{
    const int n = ip->GetPlugInEntryCount();
    for (int i = 0; i < n; ++i) {
        const char* desc = ip->GetPlugInDesc(i);
        const char* dir = ip->GetPlugInDir(i);
        // The first match with a directory wins; a matching entry whose directory is null or empty
        // is passed over and the search goes on.
        if (desc != nullptr && std::strcmp(desc, description) == 0 && dir != nullptr && dir[0] != '\0')
            return dir;
    }
    return nullptr;
}

}  // namespace

// Null until AddStrokonMenu has loaded the menu.
HMENU StrokonMenu()
{
    return gStrokonMenu;
}

HMENU HostMenuBar()
{
    return gMenuBar;
}

SubclassRecord* MenuFrameSubclass()
{
    return gSubclass;
}

void SetShellOpener(ShellOpener opener)
{
    gShellOpener = opener;
}

// Exchanges the window's procedure for MenuFrameProc and keeps the old one for PassOn. Returns
// null on failure; the user is shown code 42 for a null window and 64 for a failed exchange, while
// a failed allocation is silent.
SubclassRecord* SubclassMenuFrame(HWND window)
{
    SubclassRecord* record = new (std::nothrow) SubclassRecord{nullptr, nullptr};
    if (record == nullptr) {
        gSubclass = nullptr;
        return nullptr;
    }
    DWORD error = 0;
    if (window == nullptr) {
        error = 42;
    } else {
        // The call can return 0 without having failed and does not clear the last error on
        // success, so the error is cleared first and read afterwards.
        SetLastError(0);
        record->window = window;
        record->previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MenuFrameProc)));
        if (GetLastError() != 0)
            error = 64;
    }
    if (error == 0) {
        gSubclass = record;
        return record;
    }
    ShowInternalError(error);
    delete record;
    return nullptr;
}

void RestoreMenuFrame()
{
    if (gSubclass == nullptr)
        return;
    HWND window = gSubclass->window;
    // The old procedure goes back only if the window still exists and ours is still the outermost
    // one. If someone subclassed the window after us, writing our saved procedure would cut theirs
    // out.
    if (window != nullptr && IsWindow(window) &&
        GetWindowLongPtrA(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(MenuFrameProc))
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gSubclass->previous));
    delete gSubclass;
    gSubclass = nullptr;
}

// Returns 1 once the popup is in the bar, and 0 when the window has no menu, the resource cannot
// be loaded or the append fails.
int AddStrokonMenu(HWND window, HINSTANCE instance)
{
    HMENU bar = GetMenu(window);
    if (bar == nullptr)
        return 0;
    HMENU menu = LoadMenuA(instance, MAKEINTRESOURCEA(IDR_STROKON_MENU));
    if (menu == nullptr)
        return 0;
    gMenuBar = bar;
    gStrokonMenu = menu;
    const BOOL appended = AppendMenuA(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(menu), "Strokon&3D");
    // Windows does not repaint a changed menu bar by itself.
    if (appended)
        DrawMenuBar(window);
    return appended != FALSE;
}

// The record type is that of a hook called after the window procedure has run, so at WM_CREATE the
// window has already handled its own creation.
LRESULT CALLBACK MaxWindowHook(int code, WPARAM wParam, LPARAM lParam)
{
    // The hook rules require negative codes to be passed on without processing.
    if (code < 0)
        return CallNextHookEx(StrokonHook(), code, wParam, lParam);
    try {
        StyleRollupState& rollup = RollupState();
        // Messages sent while a refresh is running can come through this hook as well; the
        // refreshing flag keeps them from starting another one inside it.
        if (rollup.pageAdded && !rollup.refreshing)
            RefreshRollupFromSelection();
        Interface* ip = GetCOREInterface();
        const CWPRETSTRUCT* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        // Creation messages of other windows are ignored, so the menu and the rollup page are set
        // up when the main window appears.
        if (ip != nullptr && call != nullptr && call->message == WM_CREATE && call->hwnd != nullptr &&
            call->hwnd == ip->GetMAXHWnd()) {
            CUIFrameMgr* frames = GetCUIFrameMgr();
            if (frames != nullptr) {
                HWND menuFrame = nullptr;
                for (int i = 0; i < frames->GetCount(); ++i) {
                    ICUIFrame* frame = frames->GetICUIFrame(i);
                    // The first frame that holds menus is taken as the menu bar's.
                    if (frame != nullptr && frame->GetContentType() == CUI_MENU) {
                        menuFrame = frame->GetHwnd();
                        break;
                    }
                }
                if (menuFrame == nullptr)
                    DebugPrint("*** Couldn't get 3DS menubar frame.\n");
                else if (SubclassMenuFrame(menuFrame) != nullptr)
                    AddStrokonMenu(menuFrame, StrokonInstance());
            }
            if (AddS3DRollup())
                rollup.pageAdded = true;
        }
    } catch (...) {
        // Nothing may unwind into the host's window procedure.
    }
    // Also reached after an exception, so the other hooks in the chain still get the message.
    return CallNextHookEx(StrokonHook(), code, wParam, lParam);
}

// Replaces the menu frame's procedure. Commands of our menu return 0 and do not reach the previous
// procedure; the same holds for WM_MENUSELECT once the host's interface exists.
LRESULT CALLBACK MenuFrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        Interface* ip = GetCOREInterface();
        if (message == WM_MENUSELECT) {
            if (ip == nullptr)
                return PassOn(hwnd, message, wParam, lParam);
            return MenuSelect(ip, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
        }
        // A menu command has 0 in the high word, while an accelerator has 1 and is passed on.
        if (message == WM_COMMAND && HIWORD(wParam) == 0) {
            const int id = LOWORD(wParam);
            switch (id) {
            case IDM_ABOUT:
                ShowAboutBox(hwnd, StrokonInstance());
                return 0;
            case IDM_PRODUCTION_RENDERER:
            case IDM_DRAFT_RENDERER:
                if (ip != nullptr)
                    SwitchRenderer(ip, id == IDM_PRODUCTION_RENDERER);
                return 0;
            case IDM_PRODUCTION_FILLS:
            case IDM_PRODUCTION_OUTLINES:
            case IDM_PRODUCTION_INTERSECTIONS:
            case IDM_PRODUCTION_HIGHLIGHTS:
            case IDM_DRAFT_FILLS:
            case IDM_DRAFT_OUTLINES:
            case IDM_DRAFT_INTERSECTIONS:
            case IDM_DRAFT_HIGHLIGHTS:
                if (ip != nullptr)
                    ToggleOption(ip, id);
                return 0;
            case IDM_SHOW_ADVANCED:
                if (ip != nullptr) {
                    ShowAdvancedControls(!RollupState().advancedShown);
                    // The mark is taken from the state after the call, so it shows what the
                    // controls really did.
                    Check(IDM_SHOW_ADVANCED, RollupState().advancedShown);
                }
                return 0;
            case IDM_HELP:
                OpenHelpPages(ip);
                return 0;
            }
        }
    } catch (...) {
        // An exception must not leave a window procedure; the message counts as handled.
        return 0;
    }
    return PassOn(hwnd, message, wParam, lParam);
}

// Builds the help folder, ending in a backslash, from the first source found: our own plug-in
// entry, the entry for additional plug-ins, or the host's root directory. A root of C:\Max gives
// C:\Max\Plugins\Strokon3D\. On false the buffer may hold part of a path and should not be used.
bool ComposeHelpFolder(Interface* ip, char* folder, size_t size)
{
    if (ip == nullptr || folder == nullptr || size == 0)
        return false;
    folder[0] = '\0';
    // Once an entry is found its result is final: a path that does not fit gives false instead of
    // a try with the next source.
    if (const char* own = PlugInFolder(ip, "Strokon3D"))
        return AppendFolder(folder, size, own);
    if (const char* additional = PlugInFolder(ip, "Additional 3D Studio MAX plug-ins"))
        return AppendFolder(folder, size, additional) && Append(folder, size, "Strokon3D\\");
    const char* root = ip->GetDir(APP_MAXROOT_DIR);
    if (root == nullptr || root[0] == '\0') {
        if (!Append(folder, size, "\\3DSMAX\\"))
            return false;
    } else if (!AppendFolder(folder, size, root)) {
        return false;
    }
    return Append(folder, size, "Plugins\\Strokon3D\\");
}

void OpenHelpPages(Interface* ip)
{
    if (ip == nullptr)
        return;
    char file[MAX_PATH];
    bool opened = false;
    // The folder and the file name share one buffer, and Append refuses a name that would pass its
    // end. A path that is too long thus ends in the same message as a shell that cannot open the
    // file.
    if (ComposeHelpFolder(ip, file, sizeof file) && Append(file, sizeof file, "html\\index.html")) {
        SetLastError(0);
        // The replacement must have the signature of ShellExecuteA, since both are called through
        // the same pointer.
        const ShellOpener open = gShellOpener != nullptr ? gShellOpener : ShellExecuteA;
        const HINSTANCE result = open(ip->GetMAXHWnd(), "open", file, nullptr, "", 10);
        // The shell answers a value above 32 on success.
        opened = reinterpret_cast<INT_PTR>(result) > 32;
    }
    if (!opened)
        MessageBoxA(ip->GetMAXHWnd(), "Unable to open help file.\n\nCheck that Strokon3D has been properly installed.",
                    "Strokon3D - Error", MB_ICONEXCLAMATION);
}
