/*
 * Ties a view that is also a commander to a native window and to the port that draws in it.
 * Construction reads the window data, creates the native window, applies its colour table and
 * takes the frame from the native size; a failure on the way undoes what was built. After that
 * HandleWindowMessage is the way in for system events: mouse messages are offered to trackables
 * first, keys and menu commands go to the current command target, and paints run through
 * DrawWindow. Moves and resizes are made on the native window and then copied back by
 * SyncFrameToNative, while showing and selecting are left to UDesktop.
 */
#include "framework/LWindow.h"
#include "framework/LPeriodical.h"
#include "framework/LScrollBar.h"
#include "framework/LStream.h"
#include "framework/UDesktop.h"
#include "framework/UReanimator.h"
#include "port/LException.h"
#include "port/Menus.h"
#include "port/ProcedureGuard.h"
#include "port/QuickDraw.h"
#include "port/Regions.h"
#include "port/Resources.h"
#include "port/StringHelpers.h"
#include "port/WindowManager.h"
#include <cstring>
#include <string>

// The reads must keep this order: attributes and userCon take 4 bytes, the other eight fields 2
// each, 24 bytes in all.
static SWindowData ReadWindowData(LStream* stream)
{
    SWindowData d;
    d.resourceId = stream->ReadInt16();
    d.layer = stream->ReadInt16();
    d.attributes = stream->ReadUInt32();
    d.minWidth = stream->ReadInt16();
    d.minHeight = stream->ReadInt16();
    d.maxWidth = stream->ReadInt16();
    d.maxHeight = stream->ReadInt16();
    d.standardWidth = stream->ReadInt16();
    d.standardHeight = stream->ReadInt16();
    d.userCon = stream->ReadInt32();
    return d;
}

// Deletes a port whose destructor may raise (a bracket still open): the port is gone either way.
static void DeletePort(XGrafPort* port) noexcept
{
    // Called from catch blocks and the destructor, where a second exception would displace the
    // first or end the program.
    try {
        delete port;
    } catch (...) {
    }
}

LWindow::LWindow(LStream* stream) : mPort(new XGrafPort)
{
    try {
        InitFromWindowData(ReadWindowData(stream));
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the raw mPort
        // must be deleted here.
        DeletePort(mPort);
        throw;
    }
    // The panes read next go inside the window.
    LView::SetDefaultView(this);
    // Registered last, so that a constructor that throws leaves no entry behind.
    AddNativeWindow(this);
}

// Unlike the stream constructor, this one leaves the default view alone, as no panes are being
// read after it.
LWindow::LWindow(const SWindowData& data, LCommander* superCommander)
    : LCommander(superCommander), mPort(new XGrafPort)
{
    try {
        InitFromWindowData(data);
    } catch (...) {
        DeletePort(mPort);
        throw;
    }
    AddNativeWindow(this);
}

LWindow::~LWindow()
{
    if (mNativeWindow != nullptr) {
        UDesktop::HideDeskWindow(this);
        // The subpanes go while the native window and the port still exist; left to the LView
        // destructor, they would go after both.
        DeleteAllSubPanes();
        if (mPort->GetBracketCount() > 0)
            mPort->EndDrawing();
        // From here the handle finds no framework window: late messages go to the system.
        HWND handle = mNativeWindow;
        mNativeWindow = nullptr;
        SetWindowLongPtrA(handle, GWLP_USERDATA, 0);
        DestroyWindow(handle);
    }
    RemoveNativeWindow(this);
    XGrafPort* current = nullptr;
    GetPort(&current);
    // The current port must not stay set to one about to be deleted.
    if (current == mPort)
        SetPort(nullptr);
    DeletePort(mPort);
    mPort = nullptr;
}

LWindow* LWindow::CreateWindow(int16_t resourceId, LCommander* superCommander)
{
    LPane* top = UReanimator::CreateView(resourceId, nullptr, superCommander);
    auto* window = dynamic_cast<LWindow*>(top);
    // Covers both a null result and a top pane of another class; deleting null does nothing, so
    // one path serves for both.
    if (window == nullptr) {
        delete top;
        throw LException('nilP');
    }
    // Shown only now that the whole resource has been read, so the window does not appear half
    // built.
    if (window->HasAttribute(windAttr_ShowNew))
        window->Show();
    return window;
}

LWindow* LWindow::FetchWindowObject(HWND window)
{
    // Gives null both for a handle with no framework window and for a native window object of
    // another class.
    return dynamic_cast<LWindow*>(NativeWindowForHandle(window));
}

void LWindow::InitFromWindowData(const SWindowData& data)
{
    // Layer 0 is modal, 1 is floating, and any other value, negative ones included, is regular.
    // The bit is added to the attributes from the data without clearing any.
    const uint32_t layer = data.layer == 0 ? windAttr_Modal : (data.layer == 1 ? windAttr_Floating : windAttr_Regular);
    mAttributes = data.attributes | layer;
    mMinWidth = data.minWidth;
    mMinHeight = data.minHeight;
    // A negative maximum means no limit and becomes the constant that the WM_GETMINMAXINFO handler
    // compares with.
    mMaxWidth = data.maxWidth < 0 ? int16_t(kUnlimited) : data.maxWidth;
    mMaxHeight = data.maxHeight < 0 ? int16_t(kUnlimited) : data.maxHeight;
    mStandardSize.width = data.standardWidth < 0 ? int16_t(kStandardUnlimited) : data.standardWidth;
    mStandardSize.height = data.standardHeight < 0 ? int16_t(kStandardUnlimited) : data.standardHeight;
    mZoomed = false;
    SetUserCon(data.userCon);
    // Attributes and limits must be set before this: creating the native window already sends
    // messages to HandleWindowMessage, which reads them.
    InitWindowFromResource(data.resourceId);
    SetPort(mPort);
    // The port got its colours from the colour table during the call above; these copies let
    // ApplyForeAndBackColors restore them before each drawing.
    mPort->GetForeColor(&mForeColor);
    mPort->GetBackColor(&mBackColor);
    FocusDraw();
}

void LWindow::InitWindowFromResource(int16_t resourceId)
{
    // The resource ID doubles as the pane ID, and BuildFromResource finds the colour table by it.
    mPaneID = resourceId;
    const WindowTemplate windowTemplate = LoadWindowTemplate(resourceId);
    // "Timeline" gets the menu "TIMELINE": names match without regard to case; spaces become _.
    std::string menuName = windowTemplate.title;
    for (char& c : menuName)
        if (c == ' ')
            c = '_';
    mNativeMenu = menuName.empty() ? nullptr : LoadMenuA(GetNativeModule(), menuName.c_str());
    // WM_NCCREATE has already stored the handle during this call; the assignment matters on
    // failure, when it puts null back.
    mNativeWindow = CreateNativeWindow(this, resourceId, -1);
    if (mNativeWindow == nullptr) {
        // No window took the menu over, so it has to be destroyed here.
        if (mNativeMenu != nullptr)
            DestroyMenu(mNativeMenu);
        mNativeMenu = nullptr;
        throw LException('nilP');
    }
    try {
        BuildFromResource();
    } catch (...) {
        // Nothing may keep pointing at a window that was never finished.
        if (mPort->GetBracketCount() > 0)
            mPort->EndDrawing();
        // DestroyWindow sends messages before it returns, so the handle is cut loose from this
        // object first.
        HWND handle = mNativeWindow;
        mNativeWindow = nullptr;
        SetWindowLongPtrA(handle, GWLP_USERDATA, 0);
        DestroyWindow(handle);
        throw;
    }
}

void LWindow::BuildFromResource()
{
    Handle table = LoadMacResource('wctb', int16_t(mPaneID));
    if (table == nullptr) {
        // A failed load may leave ResError at 0, which would make an exception without an error,
        // so resNotFound stands in.
        const int32_t error = ResError();
        throw LException(error != 0 ? error : resNotFound);
    }
    LDataStream stream(table->data, GetMemHandleSize(table));
    ReleaseResource(table);
    stream.ReadInt32();  // seed
    stream.ReadInt16();  // flags
    // The table stores the number of entries less one: a stored 4 means five entries.
    int32_t count = int32_t(stream.ReadInt16()) + 1;
    // A table shorter than its count gives the entries it holds.
    const int32_t present = (stream.GetLength() - stream.GetMarker()) / 8;
    // An entry takes 8 bytes, a part code and three colour words, so 20 bytes left hold two
    // entries whatever the count claims.
    if (count > present)
        count = present;
    for (int32_t i = 0; i < count; ++i) {
        // All four words are read even for parts that are not used, or the next entry would start
        // at the wrong place. Part 0 sets the background and part 1 the foreground; others are
        // ignored.
        const int16_t part = stream.ReadInt16();
        RGBColor colour;
        colour.red = uint16_t(stream.ReadInt16());
        colour.green = uint16_t(stream.ReadInt16());
        colour.blue = uint16_t(stream.ReadInt16());
        if (part == 0)
            mPort->SetBackColor(&colour);
        else if (part == 1)
            mPort->SetForeColor(&colour);
    }
    SyncFrameToNative(false);
    // A new window starts hidden and inactive; Show and WM_ACTIVATE change that later.
    mVisible = triState_Off;
    mActive = triState_Off;
    mEnabled = HasAttribute(windAttr_Enabled) ? triState_On : triState_Off;
    std::memset(mAppearance, 0, sizeof(mAppearance));
}

void LWindow::SyncFrameToNative(bool refresh)
{
    RECT r = {};
    // This is the outer rectangle, borders and title included, so the pane's frame covers the
    // whole native window.
    GetWindowRect(mNativeWindow, &r);
    ResizeFrameTo(int16_t(r.right - r.left), int16_t(r.bottom - r.top), refresh);
    // The image is kept as large as the frame, so the window itself has nothing to scroll.
    ResizeImageTo(mFrameSize.width, mFrameSize.height, false);
    Rect frame;
    CalcPortFrameRect(frame);
    Point topLeft = {frame.top, frame.left}, bottomRight = {frame.bottom, frame.right};
    PortToGlobalPoint(topLeft);
    PortToGlobalPoint(bottomRight);
    mUserBounds = Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
}

void LWindow::GetMinMaxSize(Rect& limits) const
{
    // Not a real rectangle: top and left carry the minimum height and width, bottom and right the
    // maximum.
    limits = Rect{mMinHeight, mMinWidth, mMaxHeight, mMaxWidth};
}

void LWindow::GetForeAndBackColors(RGBColor* fore, RGBColor* back) const
{
    if (fore != nullptr)
        *fore = mForeColor;
    if (back != nullptr)
        *back = mBackColor;
}

void LWindow::ApplyForeAndBackColors() const
{
    mPort->SetForeColor(&mForeColor);
    mPort->SetBackColor(&mBackColor);
}

StringPtr LWindow::GetDescriptor(Str255 descriptor) const
{
    // Set empty first, so that a window without a native handle yields an empty title.
    descriptor[0] = 0;
    if (mNativeWindow != nullptr)
        GetWTitle(mNativeWindow, descriptor);
    return descriptor;
}

void LWindow::SetDescriptor(ConstStr255Param descriptor)
{
    if (mNativeWindow != nullptr)
        SetWTitle(mNativeWindow, descriptor);
}

// ---- Frame operations ----

void LWindow::MoveWindowBy(int16_t dh, int16_t dv)
{
    RECT r = {};
    GetWindowRect(mNativeWindow, &r);
    MoveWindowTo(int16_t(r.left + dh), int16_t(r.top + dv));
}

void LWindow::MoveWindowTo(int16_t h, int16_t v)
{
    MoveWindowGlobal(mNativeWindow, h, v, false);
    SyncFrameToNative(false);
}

void LWindow::ResizeWindowBy(int16_t dw, int16_t dh)
{
    RECT r = {};
    GetWindowRect(mNativeWindow, &r);
    // Only bottom and right change, so the top-left corner stays where it is.
    DoSetBounds(Rect{int16_t(r.top), int16_t(r.left), int16_t(r.bottom + dh), int16_t(r.right + dw)});
}

void LWindow::DoSetBounds(const Rect& bounds)
{
    // Resizing a native window sends WM_SIZE, whose handler calls this method again, so it must
    // stay fit for re-entry.
    SizeWindow(mNativeWindow, int16_t(bounds.right - bounds.left), int16_t(bounds.bottom - bounds.top), true);
    MoveWindowGlobal(mNativeWindow, bounds.left, bounds.top, false);
    SyncFrameToNative(true);
    // Setting bounds by any route ends the zoomed state; code that zooms has to set the flag after
    // this call.
    mZoomed = false;
}

void LWindow::FitStandardSize(const Rect& workArea, Rect& bounds) const
{
    RECT window = {}, client = {};
    GetWindowRect(mNativeWindow, &window);
    GetClientRect(mNativeWindow, &client);
    // The borders are measured as outer size minus client size, since the standard size describes
    // the content alone.
    const int frameWidth = (window.right - window.left) - (client.right - client.left);
    const int frameHeight = (window.bottom - window.top) - (client.bottom - client.top);
    // The 4 is a 2-pixel margin on both sides: a work area 1000 wide with 8 of border leaves 988,
    // and a standard width of 600 then wins as the smaller.
    int width = workArea.right - workArea.left - 4 - frameWidth;
    int height = workArea.bottom - workArea.top - 4 - frameHeight;
    if (mStandardSize.width < width)
        width = mStandardSize.width;
    if (mStandardSize.height < height)
        height = mStandardSize.height;
    // The content rectangle in global coordinates, moved inside the work area with a 2-pixel margin.
    POINT origin = {0, 0};
    ClientToScreen(mNativeWindow, &origin);
    const int inLeft = origin.x - window.left, inTop = origin.y - window.top;
    int left = origin.x, top = origin.y;
    // The border right of the content is frameWidth - inLeft. With a work area ending at 1000,
    // left 500, width 600 and 4 of border each side, 1104 exceeds 998, so left becomes 998 - 600 -
    // 4 = 394.
    if (left + width + (frameWidth - inLeft) > workArea.right - 2)
        left = workArea.right - 2 - width - (frameWidth - inLeft);
    if (top + height + (frameHeight - inTop) > workArea.bottom - 2)
        top = workArea.bottom - 2 - height - (frameHeight - inTop);
    // The size was capped beforehand, so moving right to meet this margin cannot push the far edge
    // out again.
    if (left - inLeft < workArea.left + 2)
        left = workArea.left + 2 + inLeft;
    if (top - inTop < workArea.top + 2)
        top = workArea.top + 2 + inTop;
    bounds = Rect{int16_t(top), int16_t(left), int16_t(top + height), int16_t(left + width)};
}

bool LWindow::ComputeZoomBounds(Rect& bounds) const
{
    RECT work = {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    FitStandardSize(Rect{int16_t(work.top), int16_t(work.left), int16_t(work.bottom), int16_t(work.right)}, bounds);
    RECT client = {};
    GetClientRect(mNativeWindow, &client);
    POINT origin = {0, 0};
    ClientToScreen(mNativeWindow, &origin);
    const Rect now = {int16_t(origin.y), int16_t(origin.x), int16_t(origin.y + client.bottom),
                      int16_t(origin.x + client.right)};
    // True means the content already lies exactly at the standard bounds; bounds is filled in
    // either way.
    return EqualRect(&bounds, &now);
}

void LWindow::DrawGrowBox()
{
    static HBITMAP sizeBox = LoadBitmapA(nullptr, MAKEINTRESOURCEA(32766));  // OBM_SIZE, kept
    // A window DC covers the borders too, so the coordinates below count from the window's outer
    // corner.
    HDC dc = GetWindowDC(mNativeWindow);
    if (dc == nullptr)
        return;
    RECT w = {};
    GetWindowRect(mNativeWindow, &w);
    const int W = w.right - w.left, H = w.bottom - w.top;
    RECT box = {W - 20, H - 20, W - 2, H - 2};
    ::FillRect(dc, &box, GetSysColorBrush(COLOR_ACTIVEBORDER));
    if (sizeBox != nullptr) {
        BITMAP info;
        HDC memory = CreateCompatibleDC(dc);
        if (memory != nullptr && GetObjectA(sizeBox, sizeof(info), &info)) {
            HGDIOBJ old = SelectObject(memory, sizeBox);
            StretchBlt(dc, W - 21, H - 21, info.bmWidth, info.bmHeight, memory, 0, 0, info.bmWidth, info.bmHeight,
                       SRCCOPY);
            // A bitmap must be selected out of the memory DC before that DC is deleted.
            SelectObject(memory, old);
        }
        if (memory != nullptr)
            DeleteDC(memory);
    }
    // One-pixel highlights along the top and left edges of the box.
    RECT across = {W - 20, H - 20, W - 4, H - 19}, down = {W - 20, H - 20, W - 19, H - 4};
    ::FillRect(dc, &across, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    ::FillRect(dc, &down, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    ReleaseDC(mNativeWindow, dc);
}

// ---- Desktop ----

void LWindow::Show()
{
    UDesktop::ShowDeskWindow(this);
}

void LWindow::Hide()
{
    UDesktop::HideDeskWindow(this);
}

void LWindow::Select()
{
    UDesktop::SelectDeskWindow(this);
}

void LWindow::ActivateWindow()
{
    LView::Activate();
    LCommander* target = LCommander::GetTarget();
    bool inChain = false;
    // A target already inside this window is kept, so a subpane that had the keyboard still has it
    // after reactivation; otherwise the window itself becomes the target.
    for (LCommander* c = target; c != nullptr && !inChain; c = c->GetSuperCommander())
        inChain = c == this;
    if (!inChain)
        LCommander::SwitchTarget(this);
}

void LWindow::DeactivateWindow()
{
    LView::Deactivate();
    mActive = triState_Off;
    // If the target is this window or something below it, it moves to the window's supercommander,
    // so that keys and commands do not stay with an inactive window.
    for (LCommander* c = LCommander::GetTarget(); c != nullptr; c = c->GetSuperCommander())
        if (c == this) {
            LCommander::SwitchTarget(GetSuperCommander());
            break;
        }
}

// ---- Commands and clicks ----

bool LWindow::ObeyCommand(CommandT command, void* parameter)
{
    if (command == cmd_Close && HasAttribute(windAttr_CloseBox)) {
        // This object may be deleted when AttemptClose returns, so nothing but the constant result
        // may follow.
        AttemptClose();
        return true;
    }
    return LCommander::ObeyCommand(command, parameter);
}

void LWindow::FindCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, uint16_t& mark,
                                unsigned char* name)
{
    // Must match the test in ObeyCommand: the status decides whether WM_COMMAND carries the
    // command out.
    if (command == cmd_Close && HasAttribute(windAttr_CloseBox)) {
        enabled = true;
        return;
    }
    LCommander::FindCommandStatus(command, enabled, usesMark, mark, name);
}

void LWindow::AttemptClose()
{
    // The window must have been made with new, and callers may not touch it afterwards.
    delete this;
}

void LWindow::ClickInContent(const EventRecord& event)
{
    // The event carries screen coordinates; they become port coordinates before any pane is asked.
    Point where = {int16_t(event.pt.y), int16_t(event.pt.x)};
    GlobalToPortPoint(where);
    SMouseDownEvent click = {event, where, where, false};
    bool respond = HasAttribute(windAttr_Enabled);
    // The window the system made active is the one the user sees selected, even where another
    // window was left stacked above it: its click acts, and it takes its place in front.
    const bool active = ActiveNativeWindow() == mNativeWindow;
    // The active flag above is read before Select, which may itself make the window active and so
    // hide which case this was.
    if (!UDesktop::WindowIsSelected(this)) {
        if (HasAttribute(windAttr_DelaySelect)) {
            // Clicked at once; selected only when the button is released over the window.
            click.delaySelect = true;
            Click(click);
            // Set after Click, replacing any pane the click recorded, so that the release reaches
            // this window's MouseUp wherever the button comes up.
            mAwaitingRelease = true;
            sLastPaneClicked = this;
            return;
        }
        Select();
        // Otherwise the click that brings the window forward does nothing more.
        respond = respond && (active || HasAttribute(windAttr_GetSelectClick));
    }
    if (respond)
        Click(click);
}

void LWindow::MouseUp(const EventRecord& event)
{
    if (!mAwaitingRelease) {
        LView::MouseUp(event);
        return;
    }
    mAwaitingRelease = false;
    HWND under = nullptr;
    // A release over another window leaves the stacking order alone, which lets a drag out of a
    // back window finish without raising it.
    FindWindowAtPoint(Point{int16_t(event.pt.y), int16_t(event.pt.x)}, &under);
    if (under == mNativeWindow)
        UDesktop::SelectDeskWindow(this);
    // The window stood in for the pane clicked only to hear this release.
    sLastPaneClicked = nullptr;
}

void LWindow::UpdatePort()
{
    // UpdateWindow paints at once if anything is waiting to be drawn, rather than when the queue
    // runs dry.
    if (mNativeWindow != nullptr)
        UpdateWindow(mNativeWindow);
}

void LWindow::DrawWindow()
{
    // The origin must be zero here so that the update region comes out in port coordinates, the
    // ones LView::Draw tests frames in.
    mPort->SetOrigin(0, 0);
    mPort->BeginUpdate(mNativeWindow);
    // Drawing moves the origin, which moves the port's region; the panes test a copy.
    HRGN update = NewRegion();
    CopyRgn(mPort->GetUpdateRegion(), update);
    try {
        SetPort(mPort);
        // What no pane covers shows the window's own background, not what the screen held.
        ApplyForeAndBackColors();
        mPort->EraseRgn(update);
        Draw(update);
    } catch (...) {
        DisposeRegion(update);
        throw;
    }
    DisposeRegion(update);
    // The panes leave the origin at their own image corner, so it is reset before the update is
    // closed.
    mPort->SetOrigin(0, 0);
    mPort->EndUpdate(nullptr);
}

void LWindow::UpdateMenuPopup(HMENU popup)
{
    LCommander* target = LCommander::GetTarget();
    const int count = GetMenuItemCount(popup);
    for (int position = 0; position < count; ++position) {
        const UINT id = GetMenuItemID(popup, position);
        if (id == UINT(-1) || id == 0)
            continue;  // submenus and separators
        const UINT state = GetMenuState(popup, UINT(position), MF_BYPOSITION);
        // Starts from the item's present state, so a target that leaves a value alone leaves the
        // item as it was.
        Boolean enabled = (state & (MF_GRAYED | MF_DISABLED)) == 0;
        Boolean usesMark = (state & MF_CHECKED) != 0;
        uint16_t mark = 0;
        char text[256] = {};
        GetMenuStringA(popup, UINT(position), text, 255, MF_BYPOSITION);
        // The accelerator text after a tab survives a renaming.
        std::string accelerator;
        // "Undo", tab, "Ctrl+Z" is split so that the target sees only "Undo"; if it answers
        // "Redo", the item becomes "Redo", tab, "Ctrl+Z".
        if (char* tab = std::strchr(text, '\t')) {
            accelerator = tab;
            *tab = 0;
        }
        Str255 name;
        CopyCToPascal(name, text);
        if (target != nullptr)
            target->ProcessCommandStatus(CommandT(id), enabled, usesMark, mark, name);
        else
            enabled = false;
        char renamed[256];
        CopyPascalToC(renamed, name);
        std::string full = std::string(renamed) + accelerator;
        // Rewriting the item also resets its check and grey flags, so those must be set after this
        // call.
        ModifyMenuA(popup, UINT(position), MF_BYPOSITION | MF_STRING, id, full.c_str());
        // A check needs a nonzero mark as well. An item checked before starts with usesMark true
        // but mark 0, so its check goes unless the target sets a mark again.
        CheckMenuItem(popup, id, MF_BYCOMMAND | ((usesMark && mark != 0) ? MF_CHECKED : MF_UNCHECKED));
        EnableMenuItem(popup, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    }
}

// ---- Messages ----

LRESULT LWindow::HandleWindowMessage(EventRecord& event)
{
    const HWND handle = event.hwnd;
    const UINT message = event.message;
    const WPARAM wParam = event.wParam;
    const LPARAM lParam = event.lParam;
    const bool growBox = HasAttribute(windAttr_GrowBox);
    switch (message) {
    case WM_NCCREATE:
        // Creation is still under way here and the creating call has not returned, so later
        // creation messages depend on the handle being stored now.
        mNativeWindow = handle;
        // The port holds the window's own DC for the window's life.
        mPort->BeginDrawing(handle);
        return DefWindowProcA(handle, message, wParam, lParam);
    case WM_CAPTURECHANGED:
        LView::OutOfFocus(nullptr);
        XTrackable::CancelTracking();
        return 0;
    case WM_LBUTTONDOWN:
        LView::OutOfFocus(nullptr);
        // A tracking in progress gets the mouse first; the panes see the click only when no
        // trackable takes it.
        if (!XTrackable::DispatchMouseDown(event))
            ClickInContent(event);
        return 0;
    case WM_MOUSEMOVE:
        LView::OutOfFocus(nullptr);
        // Moves that no trackable wants give the idlers their time.
        if (!XTrackable::DispatchMouseMove(event))
            LPeriodical::DevoteTimeToIdlers(event);
        return 0;
    case WM_LBUTTONUP:
        LView::OutOfFocus(nullptr);
        // The release goes to the pane that took the press, not to the one now under the pointer;
        // after a delayed selection that is the window itself.
        if (!XTrackable::DispatchMouseUp(event))
            if (LPane* pane = LPane::GetLastPaneClicked())
                pane->MouseUp(event);
        return 0;
    case WM_SETCURSOR:
        if (XTrackable::DispatchSetCursor(event))
            return 0;
        // The low word is the hit-test code: outside the client area the system picks the cursor,
        // such as the resize arrows on a border.
        if (LOWORD(lParam) == HTCLIENT) {
            Point where = {int16_t(event.pt.y), int16_t(event.pt.x)};
            GlobalToPortPoint(where);
            AdjustMouse(where, event);
            return 0;
        }
        return DefWindowProcA(handle, message, wParam, lParam);
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            DeactivateWindow();
        } else {
            SetPort(mPort);
            ActivateWindow();
            // Gives this native window the keyboard, so that WM_KEYDOWN arrives here and can be
            // passed to the command target.
            SetFocus(handle);
        }
        return 0;
    case WM_CLOSE:
        // The window may be gone when the command returns: nothing of it is touched after.
        ProcessCommand(cmd_Close, nullptr);
        return 0;
    case WM_GETMINMAXINFO: {
        // The system fills in its own limits first; only the sides limited below are then
        // overwritten.
        DefWindowProcA(handle, message, wParam, lParam);
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        RECT frame = {0, 0, 0, 0};
        // Adjusting an empty rectangle yields the border thickness. The limits describe the
        // content, so with 8 of border a minimum width of 200 becomes a track size of 208.
        AdjustWindowRectEx(&frame, DWORD(GetWindowLongA(handle, GWL_STYLE)), GetMenu(handle) != nullptr,
                           DWORD(GetWindowLongA(handle, GWL_EXSTYLE)));
        const int dx = frame.right - frame.left, dy = frame.bottom - frame.top;
        if (mMaxWidth != kUnlimited)
            info->ptMaxSize.x = info->ptMaxTrackSize.x = mMaxWidth + dx;
        if (mMaxHeight != kUnlimited)
            info->ptMaxSize.y = info->ptMaxTrackSize.y = mMaxHeight + dy;
        if (mMinWidth > 0)
            info->ptMinTrackSize.x = mMinWidth + dx;
        if (mMinHeight > 0)
            info->ptMinTrackSize.y = mMinHeight + dy;
        return 0;
    }
    case WM_SIZE:
        // Minimizing is left out, or the bounds of the icon would become the frame.
        if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) {
            RECT r = {};
            GetWindowRect(handle, &r);
            DoSetBounds(Rect{int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)});
        }
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // A scroll bar control reports to its parent, with its own handle in lParam; messages that
        // match no framework bar are dropped.
        if (LScrollBar* bar = LScrollBar::FromNativeBar(reinterpret_cast<HWND>(lParam)))
            bar->HandleScrollCode(int16_t(LOWORD(wParam)), int16_t(HIWORD(wParam)));
        return 0;
    case WM_CTLCOLOREDIT:
        return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    case WM_ERASEBKGND:
        // Claims the background is erased, because DrawWindow erases the update region itself; a
        // separate erase beforehand would flicker.
        return 1;
    case WM_PAINT: {
        if (IsIconic(handle)) {
            // Nothing is drawn, but the area counts as drawn so that no paint repeats forever.
            ValidateRect(handle, nullptr);
            return 0;
        }
        mPort->BeginPaintBuffered(handle);
        try {
            DrawWindow();
        } catch (...) {
            // The buffer must be closed on this path too before the exception goes on.
            mPort->EndPaintBuffered();
            if (growBox)
                DrawGrowBox();
            throw;
        }
        mPort->EndPaintBuffered();
        // Drawn again over what the panes painted into its corner. Cutting the corner out with a
        // window region instead left it black on screen between paints.
        if (growBox)
            DrawGrowBox();
        return 0;
    }
    case WM_NCPAINT: {
        // The system draws the borders first, since it would otherwise paint over the grow box.
        const LRESULT result = DefWindowProcA(handle, message, wParam, lParam);
        if (growBox)
            DrawGrowBox();
        return result;
    }
    case WM_NCHITTEST:
        if (growBox) {
            RECT w = {};
            GetWindowRect(handle, &w);
            const int x = LOWORD(lParam), y = HIWORD(lParam);
            if (x >= w.right - kGrowBoxSize && x < w.right && y >= w.bottom - kGrowBoxSize && y < w.bottom)
                return HTBOTTOMRIGHT;
        }
        return DefWindowProcA(handle, message, wParam, lParam);
    case WM_KEYDOWN:
        if (LCommander* target = LCommander::GetTarget())
            target->ProcessKeyPress(event);
        return 0;
    case WM_SYSKEYDOWN: {
        LCommander* target = LCommander::GetTarget();
        // Keys the target does not take go on to the system, which keeps Alt+F4 and menu access
        // working.
        if (target != nullptr && target->ProcessKeyPress(event))
            return 0;
        return DefWindowProcA(handle, message, wParam, lParam);
    }
    case WM_COMMAND: {
        LCommander* target = LCommander::GetTarget();
        // A child control's notification carries the control; it is no menu command.
        if (target == nullptr || lParam != 0)
            return 0;
        // The whole message is handed over, and when the call answers true the command is not
        // carried out now.
        if (DeferWhilePopupMenuIsUp(handle, message, wParam, lParam))
            return 0;
        const CommandT command = LOWORD(wParam);
        Boolean enabled = false, usesMark = false;
        uint16_t mark = 0;
        Str255 name = {0};
        // Asked again at the moment of the command; enabled starts false, so a command nobody
        // answers for is not run.
        target->ProcessCommandStatus(command, enabled, usesMark, mark, name);
        if (enabled)
            target->ProcessCommand(command, nullptr);
        return 0;
    }
    case WM_INITMENUPOPUP:
        // A nonzero high word marks the system menu, whose items are not framework commands.
        if (HIWORD(lParam) != 0)
            return DefWindowProcA(handle, message, wParam, lParam);
        UpdateMenuPopup(reinterpret_cast<HMENU>(wParam));
        return 0;
    default:
        return DefWindowProcA(handle, message, wParam, lParam);
    }
}
