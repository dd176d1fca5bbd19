// The rollup window: a column of pages under title bars. The page dialog is a child of its
// panel, the panel of the scrolling column, the column of the rollup window, so the rollup
// window lies three levels above every page.
#include "sdk/max/CustomControls.h"
#include "sdk/max/core/ControlWindow.h"

#include <new>
#include <string>
#include <vector>

namespace max_core {

namespace {

// Stacks dialog pages in a column, each under a title bar that opens or closes it on a click. One
// object, tied to the rollup window, holds the panel list in display order; the column and the
// panels carry no object of their own, and a panel reaches the shared one by walking up its
// parents. Layout places all panels afresh after a page is added, deleted, resized, opened or
// closed. Indexes are positions in the list, so they shift when an earlier page is deleted.
const int kTitleHeight = 16;

class RollupWindow : public ControlWindow, public IRollupWindow {
public:
    // page is null from the making of the entry until its dialog exists. pageHeight leaves out the
    // title bar and is kept while the panel is closed.
    struct Panel {
        HWND panel;
        HWND page;
        int pageHeight;
        bool open;
        std::string title;
    };

    int AppendRollup(HINSTANCE instance, const char* dialogTemplate, DLGPROC proc, const char* title, LPARAM param,
                     DWORD flags) override
    {
        if (hwnd == nullptr || column == nullptr)
            return -1;
        RECT r;
        GetClientRect(column, &r);
        HWND panel = CreateWindowExA(0, "RollupPanel", title != nullptr ? title : "", WS_CHILD | WS_VISIBLE, 0, 0,
                                     r.right, kTitleHeight, column, nullptr, CoreModule(), nullptr);
        if (panel == nullptr)
            return -1;
        try {
            // The entry goes in before the dialog is made, so code run by the dialog's
            // initialisation already finds the panel counted. If the dialog cannot be made, the
            // entry and the panel window are taken back.
            panels.push_back(Panel{panel, nullptr, 0, true, title != nullptr ? title : ""});
        } catch (...) {
            DestroyWindow(panel);
            return -1;
        }
        const int index = int(panels.size()) - 1;
        HWND page = CreateDialogParamA(instance, dialogTemplate, panel, proc, param);
        if (page == nullptr) {
            panels.pop_back();
            DestroyWindow(panel);
            return -1;
        }
        RECT pr;
        GetWindowRect(page, &pr);
        panels[size_t(index)].page = page;
        panels[size_t(index)].pageHeight = pr.bottom - pr.top;
        // Only the position changes: the page moves down to clear the title bar.
        SetWindowPos(page, nullptr, 0, kTitleHeight, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(page, SW_SHOW);
        Layout();
        return index;
    }
    // Removes up to count pages from index on. Each erase moves the next page to the same index,
    // so with three pages, index 0 and count 2, the first two go. A range that runs past the end
    // stops there.
    void DeleteRollup(int index, int count) override
    {
        for (int i = 0; i < count && index >= 0 && index < int(panels.size()); ++i) {
            HWND panel = panels[size_t(index)].panel;
            panels.erase(panels.begin() + index);
            // The entry is gone by now, so messages sent during destruction do not find it. The
            // page dies with its parent panel.
            DestroyWindow(panel);
        }
        Layout();
    }
    int GetNumPanels() override { return int(panels.size()); }
    HWND GetPanelDlg(int index) override { return Valid(index) ? panels[size_t(index)].page : nullptr; }
    int GetPanelIndex(HWND page) override
    {
        // The null test keeps a panel still waiting for its dialog from matching a null page.
        for (size_t i = 0; i < panels.size(); ++i)
            if (panels[i].page == page && page != nullptr)
                return int(i);
        return -1;
    }
    void SetPageDlgHeight(int index, int height) override
    {
        if (!Valid(index))
            return;
        Panel& p = panels[size_t(index)];
        p.pageHeight = height;
        RECT r;
        GetWindowRect(p.page, &r);
        // The width stays. On a closed panel the new height shows once it is opened.
        SetWindowPos(p.page, nullptr, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Layout();
    }
    int GetPageDlgHeight(int index) override { return Valid(index) ? panels[size_t(index)].pageHeight : 0; }
    BOOL IsPanelOpen(int index) override { return Valid(index) && panels[size_t(index)].open; }
    void SetPanelOpen(int index, BOOL open, BOOL ignoreFlags) override
    {
        if (!Valid(index))
            return;
        panels[size_t(index)].open = open != FALSE;
        Layout();
    }
    HWND GetHwnd() override { return hwnd; }

    bool Valid(int index) const { return index >= 0 && index < int(panels.size()); }

    void Layout()
    {
        if (column == nullptr)
            return;
        RECT r;
        GetClientRect(column, &r);
        int y = 0;
        for (Panel& p : panels) {
            // With an open page 100 high followed by a closed one, the first panel takes 116 from
            // the top, the second starts at 118 with height 16, and a third would start at 136.
            const int h = kTitleHeight + (p.open ? p.pageHeight : 0);
            SetWindowPos(p.panel, nullptr, 0, y, r.right, h, SWP_NOZORDER | SWP_NOACTIVATE);
            if (p.page != nullptr)
                ShowWindow(p.page, p.open ? SW_SHOWNA : SW_HIDE);
            y += h + 2;
        }
    }

    void Toggle(HWND panel)
    {
        for (size_t i = 0; i < panels.size(); ++i)
            if (panels[i].panel == panel)
                SetPanelOpen(int(i), !panels[i].open, TRUE);
    }

    HWND column = nullptr;
    std::vector<Panel> panels;
};

// Null unless the column's parent is a rollup window with its object attached.
RollupWindow* RollupOfColumn(HWND column)
{
    return ControlOf<RollupWindow>(GetParent(column), ROLLUPWINDOWCLASS);
}

}  // namespace

LRESULT CALLBACK RollupWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: {
        RollupWindow* made = new (std::nothrow) RollupWindow;
        if (made == nullptr)
            return FALSE;
        made->hwnd = hwnd;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<ControlWindow*>(made)));
        break;
    }
    case WM_CREATE: {
        RollupWindow* control = ControlOf<RollupWindow>(hwnd, ROLLUPWINDOWCLASS);
        RECT r;
        GetClientRect(hwnd, &r);
        control->column = CreateWindowExA(0, "RollupScroll", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                          r.right, r.bottom, hwnd, nullptr, CoreModule(), nullptr);
        return control->column != nullptr ? 0 : -1;
    }
    case WM_SIZE: {
        RollupWindow* control = ControlOf<RollupWindow>(hwnd, ROLLUPWINDOWCLASS);
        if (control != nullptr && control->column != nullptr) {
            // The column is resized first, as Layout takes the panel width from it.
            MoveWindow(control->column, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            control->Layout();
        }
        return 0;
    }
    case WM_NCDESTROY:
        WindowGone(hwnd);
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK RollupScrollProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK RollupPanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        // Drawing is confined to the title strip; the page dialog sits below it.
        r.bottom = kTitleHeight;
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
        char title[128] = {0};
        // The title was set as the panel's window text on creation; at most 127 characters of it
        // are painted.
        GetWindowTextA(hwnd, title, sizeof title);
        SetBkMode(dc, TRANSPARENT);
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        DrawTextA(dc, title, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, old);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        // The strip covers rows 0 to 15. The panel's parent is the column, whose own parent is the
        // rollup window.
        if (short(HIWORD(lParam)) < kTitleHeight) {
            RollupWindow* rollup = RollupOfColumn(GetParent(hwnd));
            if (rollup != nullptr)
                rollup->Toggle(hwnd);
        }
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace max_core

IRollupWindow* GetIRollup(HWND control)
{
    return max_core::Acquire<max_core::RollupWindow>(control, ROLLUPWINDOWCLASS);
}

void ReleaseIRollup(IRollupWindow* rollup)
{
    max_core::ReleaseControl(dynamic_cast<max_core::RollupWindow*>(rollup));
}
